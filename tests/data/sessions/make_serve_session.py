#!/usr/bin/env python3
"""Writes serve_mixed.in: a few hundred serve requests of every kind, good and
bad, in an order that mixes them, drawn from a fixed seed so that the file is
the same every time it is made. The recorded replies and events beside it
(serve_mixed.out, serve_mixed.log) are what the program answered; a change of
the program's shape must keep them byte for byte."""
import base64
import random

rng = random.Random(20270103)
buttons = ["left", "right", "middle", "back", "other", "LEFT", ""]
mods = ["-", "shift", "ctrl", "alt", "cmd", "shift+ctrl", "Ctrl,Alt", "meta+option", "bogus", "SHIFT+command"]
numbers = ["0", "5", "-3", "1919", "1920", "5000", "12.7", "abc", "1e2", "0x10", "-0", "2147483648"]
combos = ["ctrl+c", "cmd+shift+z", "shift+Tab", "F5", "Return", "a", "A", "ctrl++", "plus", "minus", "return",
          "Plus", "page_down", "Page_Down", "KP_0", "XF86AudioMute", "ctrl,alt+x", "é", "!", "a+b", "",
          "shift", "ctrl", "cmd+alt", "Shift_L", "+", "++", "F20", "F21", "space", "ctrl+" + "x" * 300]
texts = ["ab", "Hello, world", "é à ç", "\u00df\u00f1", "中文字", "😀👍", "line\nbreak", "tab\there", "\r\n",
         "a" * 40, "mixed é中😀\tx\ny", ""]


def number():
    return rng.choice(numbers)


def request():
    kind = rng.choice(["info", "permissions", "cursor", "move", "click", "mouse", "drag", "scroll", "key",
                       "keydown", "keyup", "type", "bad_type", "unknown", "short", "shot", "settle"])
    if kind in ("info", "permissions", "cursor"):
        return kind + rng.choice(["", " extra"])
    if kind == "move":
        return f"move {number()} {number()}"
    if kind == "click":
        x = rng.choice([number(), "-"])
        y = rng.choice([number(), "-"])
        return f"click {x} {y} {rng.choice(buttons)} {rng.choice(['1', '2', '3', '0', '-1', 'x'])} {rng.choice(mods)}"
    if kind == "mouse":
        return f"mouse {rng.choice(['down', 'up', 'sideways'])} {rng.choice(buttons)}"
    if kind == "drag":
        points = [f"{number()},{number()}" for _ in range(rng.randint(1, 4))]
        if rng.random() < 0.2:
            points.append(rng.choice(["1;2", "x", "3,", ",4"]))
        return f"drag {rng.choice(mods)} " + " ".join(points)
    if kind == "scroll":
        x = rng.choice([number(), "-"])
        return (f"scroll {x} {number()} {rng.choice(['up', 'down', 'left', 'right', 'diagonal'])} "
                f"{rng.choice(['1', '3', '0', '-2'])} {rng.choice(mods)}")
    if kind in ("key", "keydown", "keyup"):
        count = f" {rng.choice(['1', '2', '3'])}" if kind == "key" and rng.random() < 0.3 else ""
        return f"{kind} {rng.choice(combos)}{count}".rstrip()
    if kind == "type":
        return "type " + base64.b64encode(rng.choice(texts).encode()).decode()
    if kind == "bad_type":
        return "type " + rng.choice(["gA==", "/w==", "wA==", "7aCA"])
    if kind == "unknown":
        return rng.choice(["bogus", "Move 1 2", "serve", "mcp", "help", "--help"])
    if kind == "short":
        return rng.choice(["move 1", "click 1 2 left 1", "mouse down", "drag -", "scroll 1 2 up 1", "key",
                           "keydown", "shot 100", "settle 1 2"])
    if kind == "shot":
        return f"shot {rng.choice(['16', '64', '15', '8193', '40'])} {rng.choice(['16', '48', '10'])}" + \
            rng.choice(["", " 0.5", " 2", " 0"])
    return f"settle {rng.choice(['0', '5'])} {rng.choice(['10', '20'])} {rng.choice(['30', '50'])}"


with open("serve_mixed.in", "w") as out:
    for index in range(1, 401):
        out.write(f"{index} {request()}\n")
