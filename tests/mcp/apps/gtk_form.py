# A small GTK form (GTK 3 or 4, the first argument): a labelled entry, a
# button, a check box, a password field, the entry given the focus. Prints
# "ready" once the window is shown, then "press NAME" for every button press
# a widget gets.
import sys

import gi

major = sys.argv[1] if len(sys.argv) > 1 else "3"
gi.require_version("Gtk", f"{major}.0")
from gi.repository import GLib, Gtk  # noqa: E402

sys.stdout.reconfigure(encoding="utf-8", line_buffering=True)
gtk4 = Gtk.get_major_version() == 4

window = Gtk.Window(title=f"Formulaire GTK {major}")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
label = Gtk.Label(label="_Nom", use_underline=True)
name = Gtk.Entry()
name.set_text("Zoé")
label.set_mnemonic_widget(name)
send = Gtk.Button(label="Envoyer")
subscribed = Gtk.CheckButton(label="Abonné")
subscribed.set_active(True)
if gtk4:
    password = Gtk.PasswordEntry()
else:
    password = Gtk.Entry()
    password.set_visibility(False)
password.set_text("secret")
widgets = {"nom": name, "envoyer": send, "abonne": subscribed, "mot-de-passe": password}


def told(widget_name):
    print(f"press {widget_name}", flush=True)


for widget_name, widget in widgets.items():
    if gtk4:
        gesture = Gtk.GestureClick()
        gesture.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
        gesture.connect("pressed", lambda *_, n=widget_name: told(n))
        widget.add_controller(gesture)
    else:
        widget.connect("button-press-event", lambda *_, n=widget_name: told(n) or False)

for widget in [label, name, send, subscribed, password]:
    if gtk4:
        box.append(widget)
    else:
        box.pack_start(widget, False, False, 0)


shown = []


def ready(*_):
    # Once: a window may be mapped again (made floating, moved).
    if not shown:
        shown.append(True)
        print("ready", flush=True)
    return False


loop = GLib.MainLoop()
if gtk4:
    window.set_child(box)
    window.connect("close-request", lambda *_: loop.quit())
    window.connect("map", ready)
    window.present()
else:
    window.add(box)
    window.connect("destroy", lambda *_: loop.quit())
    window.connect("map-event", ready)
    window.show_all()
    window.present()
name.grab_focus()
loop.run()
