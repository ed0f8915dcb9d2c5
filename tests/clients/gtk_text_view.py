# A GTK 3 window holding one text view, which has the keyboard focus and
# keeps Tab and line breaks as typed. Prints "ready" once it has the focus;
# after each change, the whole text on a line of its own, in base64 (UTF-8).
import base64
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def focused(*_):
    print("ready", flush=True)
    return False


def changed(buffer):
    text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
    print(base64.b64encode(text.encode("utf-8")).decode("ascii"), flush=True)


window = Gtk.Window(title="text")
window.set_default_size(800, 300)
view = Gtk.TextView()
view.connect("focus-in-event", focused)
view.get_buffer().connect("changed", changed)
window.add(view)
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.present()
Gtk.main()
