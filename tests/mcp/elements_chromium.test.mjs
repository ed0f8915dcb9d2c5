// elements on a web form in Chromium (support/form_checks.mjs). The
// Chromium of Debian 12 (156) builds its tree only with
// --force-renderer-accessibility: IsEnabled, which the first elements call
// sets, and ACCESSIBILITY_ENABLED=1 leave its windows empty. Its hidden
// documents are marked focused too; the focus is the field's. A page with
// more elements than a list holds says so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { elementNamed } from './support/accessible.mjs';
import { formTests } from './support/form_checks.mjs';

const page = new URL('./apps/form.html', import.meta.url).href;

const form = formTests({
  window: ['frame', 'Formulaire web - Chromium'],
  entry: ['entry', 'Nom'],
  tabTo: ['check box', 'Abonné'],
  press: /"press (.*)", source:/,
  beforeStart: true,
  async start(desktop) {
    const browser = desktop.startApp('chromium', ['--no-sandbox', '--test-type', '--disable-dev-shm-usage',
      `--user-data-dir=${join(desktop.env.XDG_RUNTIME_DIR, 'chromium')}`, '--no-first-run',
      '--no-default-browser-check', '--disable-gpu', '--disable-background-networking', '--password-store=basic',
      '--enable-logging=stderr', '--force-renderer-accessibility', '--window-position=0,0', '--window-size=1000,700', page]);
    return { presses: browser.err };
  },
});

test('a page with more elements than a list holds says so', async () => {
  const desktop = form.desktop();
  const before = await desktop.elementsUntil(form.shown);
  await desktop.call('click', { element: elementNamed(before, 'push button', 'Beaucoup').id });
  const many = await desktop.elementsUntil((v) => v.capped);
  assert.equal(many.elements.length, 400);
  assert.ok(many.elements.some((e) => e.role === 'push button' && /^\d+$/.test(e.name)));
});
