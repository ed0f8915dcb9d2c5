# A GTK 3 window covering the screen, holding one multi-line text view, which
# takes the keyboard focus: Tab and Return go into the text as they do in an
# editor. Prints "ready" once it has the focus, then after each change the
# whole text, base64 of its UTF-8, on a line of its own.
import base64
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

told = False


def focused(*_):
    # Once: the focus comes again after a while elsewhere.
    global told
    if not told:
        print("ready", flush=True)
        told = True
    return False


def changed(buffer):
    text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
    print(base64.b64encode(text.encode("utf-8")).decode("ascii"), flush=True)


window = Gtk.Window(title="text")
view = Gtk.TextView()
view.get_buffer().connect("changed", changed)
view.connect("focus-in-event", focused)
window.add(view)
window.connect("destroy", Gtk.main_quit)
window.fullscreen()
window.show_all()
window.present()
view.grab_focus()
Gtk.main()
