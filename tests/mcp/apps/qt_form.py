# A small Qt 5 form: a labelled line edit, a button, a check box, a password
# field. Prints "ready" once shown, then "press NAME" for every button press
# a widget gets.
import sys

from PyQt5.QtCore import QEvent, QObject
from PyQt5.QtWidgets import QApplication, QCheckBox, QLabel, QLineEdit, QPushButton, QVBoxLayout, QWidget

sys.stdout.reconfigure(encoding="utf-8", line_buffering=True)


class PressLog(QObject):
    def eventFilter(self, watched, event):
        if event.type() == QEvent.MouseButtonPress and watched.objectName():
            print(f"press {watched.objectName()}", flush=True)
        return False


app = QApplication(sys.argv)
log = PressLog()
window = QWidget()
window.setWindowTitle("Formulaire Qt")
layout = QVBoxLayout(window)
label = QLabel("&Nom")
name = QLineEdit("Zoé")
label.setBuddy(name)
send = QPushButton("Envoyer")
subscribed = QCheckBox("Abonné")
subscribed.setChecked(True)
password = QLineEdit("secret")
password.setEchoMode(QLineEdit.Password)
password.setAccessibleName("Mot de passe")
for object_name, widget in [("nom", name), ("envoyer", send), ("abonne", subscribed), ("mot-de-passe", password)]:
    widget.setObjectName(object_name)
    widget.installEventFilter(log)
for widget in [label, name, send, subscribed, password]:
    layout.addWidget(widget)
window.show()
name.setFocus()
print("ready", flush=True)
sys.exit(app.exec_())
