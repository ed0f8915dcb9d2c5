# Stands in for the pointer and keyboard of a GNOME desktop that a person
# uses: a headless compositor has no input devices, so its seat would have
# neither until the tool's own joined it, and clients would find a pointer
# and a keyboard only then. A remote desktop session of its own, whose
# devices join the seat with one event each and stay until it is ended (the
# session ends with its bus connection). Prints "ready" once they are there.
import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.gnome.Mutter.RemoteDesktop"
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
(path,) = bus.call_sync(NAME, "/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession", None,
                        GLib.VariantType("(o)"), Gio.DBusCallFlags.NONE, -1, None).unpack()


def call(method, arguments=None):
    bus.call_sync(NAME, path, NAME + ".Session", method, arguments, None, Gio.DBusCallFlags.NONE, -1, None)


call("Start")
# Shift down and up types nothing; a move by nothing moves nothing.
call("NotifyKeyboardKeycode", GLib.Variant("(ub)", (42, True)))
call("NotifyKeyboardKeycode", GLib.Variant("(ub)", (42, False)))
call("NotifyPointerMotionRelative", GLib.Variant("(dd)", (0.0, 0.0)))
print("ready", flush=True)

GLib.MainLoop().run()
