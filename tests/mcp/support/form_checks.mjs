// The checks of elements that every toolkit's form goes through (the forms
// of apps/: a labelled entry holding "Zoé", a button "Envoyer", a checked
// box "Abonné", a password field holding "secret"), each toolkit's file
// giving how its form starts and what its tree calls things: the roles and
// names, the texts (never a password's), the focus and where Tab takes it, a
// click by element id that the form says its widget got, and ids that hold
// until the next elements call only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { elementNamed, startAccessibleDesktop } from './accessible.mjs';

// form: { window: [role, name], entry: [role, name], tabTo: [role, name],
//         start(desktop): { presses: Lines, press: RegExp whose group 1 is the widget's name },
//         beforeStart: whether elements is called before the form starts (its tree needs it),
//         prepare(desktop): what is done on the desktop before that }
// For the forms of apps/ written in Python: starts it with its arguments,
// once it says it is ready; the presses are on its standard output.
export function pythonForm(script, args = [], env = {}) {
  return async (desktop) => {
    const form = desktop.startApp('/usr/bin/python3', [fileURLToPath(new URL(`../apps/${script}`, import.meta.url)),
      ...args], env);
    await form.out.match(/^ready$/);
    return { presses: form.out };
  };
}

export function formTests(form) {
  let desktop;
  let app;

  before(async () => {
    desktop = await startAccessibleDesktop(1600, 1000);
    await form.prepare?.(desktop);
    // The first call makes the applications that start later expose their trees.
    if (form.beforeStart) assert.deepEqual((await desktop.elements()).elements, []);
    app = await form.start(desktop);
  });

  after(() => desktop?.close());

  const shown = (value) => value.elements.some((e) => e.role === 'push button' && e.name === 'Envoyer');
  // The name of the widget of the first press the form reports from line from on.
  const pressed = async (from) => (await app.presses.match(form.press, from)).match(form.press)[1];

  test('the form\'s elements: roles, names, states and texts, and the focused one', async () => {
    const value = await desktop.elementsUntil((v) => shown(v) && v.focused !== null);
    assert.equal(value.capped, false);
    const frame = elementNamed(value, ...form.window);
    const entry = elementNamed(value, ...form.entry);
    assert.equal(entry.text, 'Zoé');
    assert.deepEqual(entry.states, ['focused', 'editable']);
    assert.equal(value.focused, entry.id);
    assert.deepEqual(elementNamed(value, 'check box', 'Abonné').states, ['checked']);
    assert.deepEqual(elementNamed(value, 'push button', 'Envoyer').states, []);
    const password = value.elements.find((e) => e.role === 'password text');
    assert.ok(password, JSON.stringify(value));
    assert.equal(password.text, '');
    assert.ok(!JSON.stringify(value).includes('secret'));
    // Within the window, in screenshot pixels (the screen is scaled to 1280x800).
    for (const element of value.elements) {
      const { x, y, width, height } = element.bounds;
      assert.ok(width > 0 && height > 0 && x >= frame.bounds.x && y >= frame.bounds.y, JSON.stringify(element));
      assert.ok(x + width <= frame.bounds.x + frame.bounds.width + 1, JSON.stringify(element));
      assert.ok(x + width <= 1280 && y + height <= 800, JSON.stringify(element));
      assert.equal(element.window_relative, undefined);
    }
    assert.equal(new Set(value.elements.map((e) => e.id)).size, value.elements.length);
  });

  test('a click on an element id lands on that element', async () => {
    const value = await desktop.elementsUntil(shown);
    const from = app.presses.seen.length;
    const result = await desktop.call('click', { element: elementNamed(value, 'check box', 'Abonné').id });
    assert.equal(result.isError, false, JSON.stringify(result));
    assert.equal(await pressed(from), 'abonne');
    await desktop.elementsUntil((v) => !elementNamed(v, 'check box', 'Abonné').states.includes('checked'));
  });

  test('Tab moves the focus, and elements says where it went', async () => {
    await desktop.call('click', { element: elementNamed(await desktop.elementsUntil(shown), ...form.entry).id });
    await desktop.elementsUntil((v) => v.focused === elementNamed(v, ...form.entry).id);
    await desktop.call('key', { keys: 'Tab' });
    const value = await desktop.elementsUntil((v) => v.focused === elementNamed(v, ...form.tabTo).id);
    const only = await desktop.elements({ focused_only: true });
    assert.equal(only.elements.length, 1);
    assert.deepEqual([only.elements[0].role, only.elements[0].name], form.tabTo);
    assert.equal(only.focused, only.elements[0].id);
    assert.deepEqual(only.elements[0].bounds, elementNamed(value, ...form.tabTo).bounds);
  });

  test('an id of an earlier list, or of none, is refused and posts nothing', async () => {
    const old = await desktop.elementsUntil(shown);
    const send = elementNamed(old, 'push button', 'Envoyer').id;
    const fresh = await desktop.elementsUntil(shown);
    const current = elementNamed(fresh, 'push button', 'Envoyer').id;
    assert.notEqual(current, send);
    const from = app.presses.seen.length;
    for (const [name, args] of [['click', { element: send }], ['mouse_move', { element: 'nope' }],
      ['scroll', { element: send, direction: 'down', amount: 1 }], ['drag', { path: [{ element: send }, [5, 5]] }]]) {
      const refused = await desktop.call(name, args);
      assert.equal(refused.isError, true, name);
      assert.equal(refused.content[0].text, `élément inconnu : ${args.element ?? send} (un identifiant vaut jusqu'au ` +
        'prochain appel d\'elements)');
    }
    const both = await desktop.call('click', { element: current, x: 1, y: 1 });
    assert.equal(both.content[0].text, 'element : element ou x et y, pas les deux');
    // Nothing reached the form: the next press it reports is the one that follows.
    await desktop.call('click', { element: current });
    assert.equal(await pressed(from), 'envoyer');
  });

  return { desktop: () => desktop, app: () => app, shown };
}
