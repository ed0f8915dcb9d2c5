// elements on a GTK 3 form (support/form_checks.mjs): GTK 3 gives screen
// coordinates and names an entry by the label whose mnemonic it is. serve's
// elements gives the same elements in the desktop's coordinates.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { programs } from './support/desktop.mjs';
import { elementNamed } from './support/accessible.mjs';
import { formTests, pythonForm } from './support/form_checks.mjs';

const form = formTests({
  window: ['frame', 'Formulaire GTK 3'],
  entry: ['text', 'Nom'],
  tabTo: ['push button', 'Envoyer'],
  press: /^press (.*)$/,
  start: pythonForm('gtk_form.py', ['3']),
});

test('serve gives the same elements in the desktop\'s coordinates', async () => {
  const desktop = form.desktop();
  const agent = await desktop.elementsUntil(form.shown);
  const served = spawnSync(programs.input, ['serve'], { env: desktop.env, input: '1 elements\n2 elements nope\n',
    encoding: 'utf8' });
  const [first, second] = served.stdout.trim().split('\n');
  assert.equal(second, '2 err elements : [all|focused]');
  assert.match(first, /^1 ok \{/);
  const screen = JSON.parse(first.slice('1 ok '.length));
  const inAgent = elementNamed(agent, 'push button', 'Envoyer').bounds;
  const onScreen = elementNamed(screen, 'push button', 'Envoyer').bounds;
  // The screen is 1600x1000 and the screenshots 1280x800: a factor of 1.25, to a pixel.
  for (const side of ['x', 'y', 'width', 'height'])
    assert.ok(Math.abs(onScreen[side] - inAgent[side] * 1.25) <= 2, `${side}: ${onScreen[side]} ${inAgent[side]}`);
});
