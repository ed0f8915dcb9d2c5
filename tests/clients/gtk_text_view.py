# A GTK 3 window holding one text view, which has the keyboard focus and
# keeps Tab and line breaks as typed; with the argument "fullscreen" it
# covers the screen (for a desktop that tiles nothing). Prints "ready" once
# it first has the focus;
# for each line on standard input, its whole text on a line of its own, in
# base64 (UTF-8). It writes only when asked, so that a reader busy elsewhere
# never blocks it while the text comes.
import base64
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


told = False


def focused(*_):
    # Once: the focus comes again after a while elsewhere.
    global told
    if not told:
        print("ready", flush=True)
        told = True
    return False


def asked(source, condition):
    if condition & GLib.IO_IN and sys.stdin.readline():
        buffer = view.get_buffer()
        text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
        print(base64.b64encode(text.encode("utf-8")).decode("ascii"), flush=True)
        return True
    Gtk.main_quit()
    return False


window = Gtk.Window(title="text")
window.set_default_size(800, 300)
view = Gtk.TextView()
# Lines wrap inside a window that keeps its size: a long line would grow the
# window past what GTK can draw.
view.set_wrap_mode(Gtk.WrapMode.CHAR)
view.connect("focus-in-event", focused)
scrolled = Gtk.ScrolledWindow()
scrolled.add(view)
window.add(scrolled)
window.connect("destroy", Gtk.main_quit)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, asked)
if sys.argv[1:] == ["fullscreen"]:
    window.fullscreen()
window.show_all()
window.present()
view.grab_focus()
Gtk.main()
