# A GTK 3 window holding one entry, which has the keyboard focus. Prints
# "ready" once it has it; at each Return, the text typed since the last one on
# a line of its own (UTF-8), then empties the entry.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

sys.stdout.reconfigure(encoding="utf-8")


def focused(*_):
    # Once: a desktop whose only keyboard is a virtual one that comes and
    # goes gives the focus again each time one joins the seat.
    global told
    if not told:
        print("ready", flush=True)
        told = True
    return False


told = False


def returned(entry):
    print(entry.get_text(), flush=True)
    entry.set_text("")


window = Gtk.Window(title="entry")
window.set_default_size(800, 100)
entry = Gtk.Entry()
entry.connect("focus-in-event", focused)
entry.connect("activate", returned)
window.add(entry)
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.present()
Gtk.main()
