#!/usr/bin/env python3
"""Writes mcp_mixed.in: an MCP session of a few hundred JSON-RPC lines, tool
calls of every kind with good and bad arguments among pings, notifications
and lines that are no request, drawn from a fixed seed so that the file is the
same every time it is made. mcp_mixed.out is what the program answered; a
change of the program's shape must keep it byte for byte."""
import json
import random

rng = random.Random(20270104)
modifier_words = ["shift", "ctrl", "control", "alt", "option", "super", "cmd", "command", "meta", "hyper"]
keys = ["ctrl+c", "cmd+shift+z", "Return", "F5", "a", "A", "plus", "return", "Page_Down", "é", "", "ctrl+", "Tab"]
texts = ["ab", "é à ç", "中文", "😀", "line\nbreak", "tab\there", "", "x" * 30]


def coordinate():
    return rng.choice([0, 5, 640, 1279, 1280, 799, 800, 5000, -1, 1.5, "7", None])


def point(arguments):
    if rng.random() < 0.8:
        arguments["x"] = coordinate()
        arguments["y"] = coordinate()
    elif rng.random() < 0.5:
        arguments["x"] = coordinate()
    return arguments


def maybe(arguments, name, values, chance=0.5):
    if rng.random() < chance:
        arguments[name] = rng.choice(values)
    return arguments


def tool_call():
    tool = rng.choice(["screenshot", "zoom", "click", "mouse_move", "mouse_down", "mouse_up", "drag", "scroll",
                       "type", "key", "hold_key", "cursor_position", "wait", "settle", "no_such_tool"])
    a = {}
    if tool == "zoom":
        a["region"] = rng.choice([[0, 0, 640, 400], [10, 10, 20, 20], [5, 5, 1, 1], [0, 0, 1280], [0, 0, 9999, 9999]])
    elif tool == "click":
        point(a)
        maybe(a, "button", ["left", "right", "middle", "back", "forward", "sideways"])
        maybe(a, "count", [1, 2, 3, 0, 4])
        maybe(a, "modifiers", [["shift"], ["ctrl", "alt"], ["hyper"], "shift", []])
    elif tool in ("mouse_move", "mouse_down", "mouse_up"):
        point(a)
        if tool != "mouse_move":
            maybe(a, "button", ["left", "right", "forward", 3])
    elif tool == "drag":
        a["path"] = rng.choice([[[0, 0], [100, 100]], [[5, 5], [10, 10], [20, 5]], [[1, 1]], [[1, 2, 3], [4, 5]],
                                [[2000, 0], [0, 0]], "0,0 1,1"])
        maybe(a, "modifiers", [["shift"], ["cmd"]])
    elif tool == "scroll":
        point(a)
        maybe(a, "direction", ["up", "down", "left", "right", "diagonal"], 0.9)
        maybe(a, "amount", [1, 3, 0, -1, 11], 0.9)
    elif tool == "type":
        maybe(a, "text", texts + [5], 0.9)
    elif tool == "key":
        maybe(a, "keys", keys, 0.9)
        maybe(a, "count", [1, 2, 0, 101])
    elif tool == "hold_key":
        maybe(a, "keys", keys, 0.9)
        maybe(a, "duration", [0, 0.02, -1, 61], 0.9)
    elif tool == "wait":
        maybe(a, "duration", [0, 0.01, 0.02, -1, 61, "1"], 0.9)
    elif tool == "settle":
        maybe(a, "min_ms", [0, 5, -1])
        maybe(a, "calm_ms", [10, 20])
        maybe(a, "max_ms", [30, 50, 70000])
    if tool not in ("screenshot", "zoom", "cursor_position", "wait", "settle", "no_such_tool"):
        maybe(a, "look", [False, True, "yes"], 0.2)
    if rng.random() < 0.05:
        a["unexpected"] = 1
    params = {"name": tool, "arguments": a}
    if rng.random() < 0.03:
        params["arguments"] = rng.choice([[], "x", None])
    return params


def message(index):
    roll = rng.random()
    if roll < 0.75:
        return {"jsonrpc": "2.0", "id": index, "method": "tools/call", "params": tool_call()}
    if roll < 0.82:
        return {"jsonrpc": "2.0", "id": rng.choice([index, str(index), f"s-{index}"]), "method": "ping"}
    if roll < 0.86:
        return {"jsonrpc": "2.0", "id": index, "method": rng.choice(["tools/list", "resources/list", "nope"])}
    if roll < 0.94:
        return rng.choice(['{"jsonrpc":"2.0","id":', "[]", "[1]", '"text"', '{"id":3,"method":"ping"}',
                           '{"jsonrpc":"1.0","id":4,"method":"ping"}', '{"jsonrpc":"2.0","id":5,"method":7}',
                           '{"jsonrpc":"2.0","id":6,"method":"tools/call","params":[]}'])
    return {"jsonrpc": "2.0", "id": index, "method": "tools/call",
            "params": {"name": rng.choice([7, "type"]), "arguments": rng.choice([{}, {"text": "q"}])}}


with open("mcp_mixed.in", "w") as out:
    out.write(json.dumps({"jsonrpc": "2.0", "id": 0, "method": "tools/call", "params": {"name": "wait"}}) + "\n")
    out.write(json.dumps({"jsonrpc": "2.0", "id": "init", "method": "initialize",
                          "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                                     "clientInfo": {"name": "recorded", "version": "1"}}}) + "\n")
    out.write(json.dumps({"jsonrpc": "2.0", "method": "notifications/initialized"}) + "\n")
    for index in range(1, 301):
        line = message(index)
        out.write((line if isinstance(line, str) else json.dumps(line, ensure_ascii=False)) + "\n")
