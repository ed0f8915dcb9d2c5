// elements on a GTK 3 form (support/form_checks.mjs): GTK 3 gives screen
// coordinates and names an entry by the label whose mnemonic it is.
import { formTests, pythonForm } from './support/form_checks.mjs';

formTests({
  window: ['frame', 'Formulaire GTK 3'],
  entry: ['text', 'Nom'],
  tabTo: ['push button', 'Envoyer'],
  press: /^press (.*)$/,
  start: pythonForm('gtk_form.py', ['3']),
});
