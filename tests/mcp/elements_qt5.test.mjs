// elements on a Qt 5 form (support/form_checks.mjs). Qt 5 may find the
// accessibility bus on the root window's AT_SPI_BUS, which the first
// elements call sets, replacing one that names a bus that is gone (as a
// server run with -noreset keeps it from an earlier session).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { formTests, pythonForm } from './support/form_checks.mjs';

const rootBus = (desktop) => execFileSync('xprop', ['-root', 'AT_SPI_BUS'], { env: desktop.env, encoding: 'utf8' });

const form = formTests({
  window: ['filler', 'Formulaire Qt'],
  entry: ['text', 'Nom'],
  tabTo: ['push button', 'Envoyer'],
  press: /^press (.*)$/,
  beforeStart: true,
  start: pythonForm('qt_form.py', [], { QT_QPA_PLATFORM: 'xcb' }),
  prepare(desktop) {
    execFileSync('xprop', ['-root', '-f', 'AT_SPI_BUS', '8s', '-set', 'AT_SPI_BUS', 'unix:path=/nonexistent/bus'],
      { env: desktop.env });
    assert.match(rootBus(desktop), /nonexistent/);
  },
});

test('the root window names the live accessibility bus in place of the one that is gone', () => {
  const [, path] = rootBus(form.desktop()).match(/^AT_SPI_BUS\(STRING\) = "unix:path=([^,"]+)/);
  assert.ok(path.startsWith(form.desktop().env.XDG_RUNTIME_DIR), path);
  assert.ok(existsSync(path), path);
});
