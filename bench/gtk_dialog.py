# A GTK 3 dialog of a settings kind: a grid of labelled entries, check
# boxes, a combo box, a spin button and the dialog's buttons.
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

dialog = Gtk.Dialog(title="Préférences")
dialog.add_button("Annuler", Gtk.ResponseType.CANCEL)
dialog.add_button("Enregistrer", Gtk.ResponseType.OK)
grid = Gtk.Grid(row_spacing=4, column_spacing=8)
for row, field in enumerate(["Nom", "Prénom", "Adresse", "Ville", "Code postal", "Pays", "Courriel", "Téléphone"]):
    label = Gtk.Label(label=field, xalign=0)
    entry = Gtk.Entry()
    entry.set_text(f"{field} de Zoé")
    label.set_mnemonic_widget(entry)
    grid.attach(label, 0, row, 1, 1)
    grid.attach(entry, 1, row, 1, 1)
    grid.attach(Gtk.CheckButton(label=f"Afficher {field.lower()}"), 2, row, 1, 1)
combo = Gtk.ComboBoxText()
for choice in ["Français", "Deutsch", "English"]:
    combo.append_text(choice)
combo.set_active(0)
grid.attach(combo, 1, 8, 1, 1)
grid.attach(Gtk.SpinButton.new_with_range(0, 100, 1), 2, 8, 1, 1)
dialog.get_content_area().add(grid)
dialog.connect("destroy", Gtk.main_quit)
dialog.show_all()
print("ready", flush=True)
Gtk.main()
