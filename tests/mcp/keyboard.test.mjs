// type, key and hold_key through the official client, arriving at the
// recorder as the keys and the text asked for.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { recordedText, startDesktop } from './support/desktop.mjs';
import { textOf } from './support/pictures.mjs';

let desktop;
let recorder;
const call = (name, args, options) => desktop.call(name, args, options);

before(async () => {
  desktop = await startDesktop(1280, 800, { recorder: true });
  ({ recorder } = desktop);
});

after(() => desktop?.close());

const presses = (events) => events.filter((event) => event.kind === 'key-press');
const typed = (events) => presses(events).map((event) => recordedText(event.text)).join('');
const keysym = (event) => Number(event.keysym);

test('type: mixed Unicode arrives intact, tabs and line breaks as their keys', async () => {
  await recorder.events();
  const text = 'Grüße, Ελλάδα! 東京タワー — ½ € ✓ 🙂 ok';
  assert.deepEqual(await call('type', { text }), { content: [{ type: 'text', text: 'ok' }], isError: false });
  assert.equal(typed(await recorder.events()), text);

  await call('type', { text: 'a\tb\nc' });
  const keys = presses(await recorder.events());
  assert.deepEqual(keys.map(keysym), [0x61, 0xff09, 0x62, 0xff0d, 0x63]);
});

test('key: a combination, with its modifiers held, and repeated', async () => {
  await recorder.events();
  await call('key', { keys: 'ctrl+a' });
  const [control, a] = presses(await recorder.events());
  assert.equal(keysym(control), 0xffe3);
  assert.equal(keysym(a), 0x61);
  assert.equal(Number(a.state) & 0x4, 0x4, 'Control held');

  await call('key', { keys: 'Right', repeat: 3 });
  assert.deepEqual(presses(await recorder.events()).map(keysym), [0xff53, 0xff53, 0xff53]);
});

test('key: keysym names beyond the usual ones, on the layout or not', async () => {
  await recorder.events();
  for (const [keys, expected, state] of [['Page_Down', 0xff56, 0], ['ctrl+Print', 0xff61, 0x4], ['comma', 0x2c, 0],
    ['XF86AudioMute', 0x1008ff12, 0]]) {
    assert.equal(textOf(await call('key', { keys })), 'ok', keys);
    const last = presses(await recorder.events()).at(-1);
    assert.equal(keysym(last), expected, keys);
    assert.equal(Number(last.state) & 0xff, state, keys);
  }
  const result = await call('key', { keys: 'page_down' });
  assert.equal(result.isError, true);
  assert.equal(textOf(result), 'Touche inconnue : page_down');
});

test('hold_key: down for the duration, then up', async () => {
  await recorder.events();
  const started = Date.now();
  const holding = call('hold_key', { keys: 'shift+x', duration: 1 });
  await sleep(400);
  const meanwhile = await recorder.events();
  // The server repeats a key held down, as for a real keyboard.
  assert.deepEqual([...new Set(presses(meanwhile).map(keysym))], [0xffe1, 0x58]);
  assert.deepEqual(meanwhile.filter((event) => event.kind === 'key-release' && keysym(event) === 0xffe1), []);
  assert.equal((await holding).isError, false);
  assert.ok(Date.now() - started >= 1000);
  const released = (await recorder.events()).filter((event) => event.kind === 'key-release');
  assert.deepEqual([...new Set(released.map(keysym))].sort(), [0x58, 0xffe1].sort());
});

test('hold_key cancelled by the client lets go at once', async () => {
  await recorder.events();
  const cancel = new AbortController();
  const holding = call('hold_key', { keys: 'alt', duration: 30 }, { signal: cancel.signal });
  await sleep(300);
  assert.equal(presses(await recorder.events()).length, 1);
  const cancelled = Date.now();
  cancel.abort();
  await assert.rejects(holding);
  let released = [];
  while (released.length === 0 && Date.now() - cancelled < 5000) {
    released = (await recorder.events()).filter((event) => event.kind === 'key-release');
    if (released.length === 0) await sleep(20);
  }
  assert.equal(released.length, 1);
  // The server goes on with the next call.
  assert.equal((await call('key', { keys: 'b' })).isError, false);
  assert.deepEqual(presses(await recorder.events()).map(keysym), [0x62]);
});

test('a key that does not exist is the tool\'s failure, and nothing is pressed', async () => {
  await recorder.events();
  for (const [keys, message] of [['ctrl+NoSuchKey', 'Touche inconnue : NoSuchKey'], ['return', 'Touche inconnue : return']]) {
    const result = await call('key', { keys });
    assert.equal(result.isError, true);
    assert.equal(textOf(result), message);
  }
  const hold = await call('hold_key', { keys: 'shift+Nope', duration: 5 });
  assert.equal(hold.isError, true);
  assert.deepEqual(await recorder.events(), []);
});
