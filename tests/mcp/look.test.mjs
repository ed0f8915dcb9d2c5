// Act, then look: an input tool with look: true returns, in the same result,
// a screenshot of the screen as the program left it after the input.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { connectClient, startDesktop } from './support/desktop.mjs';
import { decodedImage, near, textOf } from './support/pictures.mjs';

let desktop;
let painter;
const call = (name, args) => desktop.call(name, args);

before(async () => {
  desktop = await startDesktop(1600, 1000, { painter: true });
  ({ painter } = desktop);
});

after(() => desktop?.close());

const red = [255, 0, 0];
const green = [0, 255, 0];

test('click with look: the picture shows what the program painted after the click', async () => {
  await painter.paint('quads');
  // Away from the pointer: the top left quarter is red before the click.
  assert.ok(near(decodedImage(await call('screenshot')).pixel(200, 150), red));
  // The painter answers a click 60 ms after it, the way a program takes its time.
  await painter.paint('paint-on-click 00FF00 60');
  const result = await call('click', { x: 900, y: 600, look: true });
  assert.equal(result.isError, false);
  assert.equal(result.content[0].text, 'ok');
  assert.match(textOf(result), /capture 1280x800 de l'écran 1600x1000/);
  const after = decodedImage(result);
  assert.equal(after.width, 1280);
  assert.ok(near(after.pixel(200, 150), green), `${after.pixel(200, 150)}`);
  assert.ok(near(after.pixel(1100, 700), green));
});

test('look before any screenshot starts the capture first, so the change is seen', async () => {
  // A new session: no capture stream yet.
  const fresh = await connectClient(desktop.display);
  try {
    await painter.paint('solid 0000FF');
    await painter.paint('paint-on-click FF0000 60');
    const result = await fresh.callTool({ name: 'click', arguments: { x: 10, y: 10, look: true } });
    assert.ok(near(decodedImage(result).pixel(640, 400), red));
  } finally {
    await fresh.close();
  }
});

test('keys, typing, moves, waits and settling can look too', async () => {
  await painter.paint('solid 00FF00');
  for (const [name, args] of [['key', { keys: 'Escape' }], ['type', { text: 'a' }], ['mouse_move', { x: 5, y: 5 }],
    ['scroll', { direction: 'down', amount: 1 }], ['wait', { duration: 0.05 }], ['settle', { max_ms: 1000 }]]) {
    const result = await call(name, { ...args, look: true });
    assert.equal(result.isError, false, name);
    assert.ok(near(decodedImage(result).pixel(640, 400), green), name);
  }
  // Without look there is no picture.
  const plain = await call('key', { keys: 'Escape' });
  assert.deepEqual(plain.content, [{ type: 'text', text: 'ok' }]);
});

test('settle waits while the screen changes and says so', async () => {
  await painter.paint('animate 10');
  const busy = await call('settle', { min_ms: 200, calm_ms: 300, max_ms: 800 });
  assert.match(busy.content[0].text, /^l'écran change encore après \d+ ms$/);
  await painter.paint('still');
  const calm = await call('settle', { min_ms: 0, calm_ms: 200, max_ms: 3000 });
  const [, waited] = calm.content[0].text.match(/^écran calme après (\d+) ms$/);
  assert.ok(Number(waited) < 3000);
});
