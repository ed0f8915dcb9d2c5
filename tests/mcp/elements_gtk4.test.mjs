// elements on a GTK 4 form (support/form_checks.mjs): GTK 4 gives extents
// within its window, which the window's place on the X screen turns into
// screen coordinates, and marks nothing as shown.
import { formTests, pythonForm } from './support/form_checks.mjs';

formTests({
  window: ['frame', 'Formulaire GTK 4'],
  entry: ['text', 'Nom'],
  tabTo: ['push button', 'Envoyer'],
  press: /^press (.*)$/,
  start: pythonForm('gtk_form.py', ['4']),
});
