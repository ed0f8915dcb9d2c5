// morvik-input mcp as a process on a real X server, line by line: what its
// standard output carries, a desktop that cannot be reached, and a signal in
// the middle of a held key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { setTimeout as sleep } from 'node:timers/promises';
import { programs, startRawSession, startRecorder, startXvfb } from './support/desktop.mjs';

const line = (message) => `${JSON.stringify(message)}\n`;
const request = (id, method, params) => line({ jsonrpc: '2.0', id, method, ...(params ? { params } : {}) });
const callTool = (id, name, args = {}) => request(id, 'tools/call', { name, arguments: args });
const initialize = request(0, 'initialize', { protocolVersion: '2025-11-25', capabilities: {},
  clientInfo: { name: 'raw', version: '1' } });

function session(display, env = {}) {
  return startRawSession(programs.input, [], { PATH: process.env.PATH, DISPLAY: display, ...env });
}

test('standard output holds JSON-RPC only; the capture trace goes to standard error', async () => {
  const xvfb = await startXvfb(800, 600);
  try {
    const raw = session(xvfb.display, { MORVIK_CAPTURE_DEBUG: '' });
    await raw.send(initialize);
    await raw.send(callTool(1, 'screenshot'));
    await raw.send(callTool(2, 'mouse_move', { x: 400, y: 300, look: true }));
    await raw.send(callTool(3, 'settle', { min_ms: 50, calm_ms: 50, max_ms: 500 }));
    const ended = raw.end();
    const ids = [];
    for (let text = await raw.next(); text !== null; text = await raw.next()) ids.push(JSON.parse(text).id);
    assert.deepEqual(ids, [0, 1, 2, 3]);
    assert.deepEqual(await ended, { code: 0, signal: null });
    assert.match(raw.stderr(), /^\[capture\] \d/m);
  } finally {
    await xvfb.stop();
  }
});

test('without a desktop every tool says why, and the session goes on', async () => {
  // A display that no server has: the tools fail, the protocol does not.
  const raw = session(':65000');
  await raw.send(initialize);
  assert.equal((await raw.message()).result.protocolVersion, '2025-11-25');
  for (const [id, name, args] of [[1, 'screenshot', {}], [2, 'click', { x: 1, y: 1 }], [3, 'type', { text: 'a' }],
    [4, 'cursor_position', {}], [5, 'elements', {}]]) {
    await raw.send(callTool(id, name, args));
    assert.deepEqual((await raw.message()).result,
      { content: [{ type: 'text', text: 'X : affichage inaccessible' }], isError: true }, name);
  }
  await raw.send(request(6, 'tools/list'));
  assert.equal((await raw.message()).result.tools.length, 20);
  assert.deepEqual(await raw.end(), { code: 0, signal: null });
  // Said once for the process, on standard error, not with every tool.
  assert.equal(raw.stderr(),
    'morvik-input : aucun bureau joignable : DISPLAY=:65000 injoignable, WAYLAND_DISPLAY absent\n');
});

test('a signal during hold_key lets go of the key, and the process ends by that signal', async () => {
  const xvfb = await startXvfb(800, 600);
  const recorder = await startRecorder(xvfb.display, 0, 0, 800, 600);
  const raw = session(xvfb.display);
  try {
    await raw.send(initialize);
    await raw.message();
    await raw.send(callTool(1, 'hold_key', { keys: 'ctrl+shift', duration: 30 }));
    let pressed = [];
    for (let tries = 0; pressed.length === 0 && tries < 100; tries += 1) {
      pressed = (await recorder.events()).filter((event) => event.kind === 'key-press');
      if (pressed.length === 0) await sleep(20);
    }
    // Shift, pressed as the key, and Control, held for its flag.
    await sleep(200);
    pressed.push(...(await recorder.events()).filter((event) => event.kind === 'key-press'));
    assert.equal(pressed.length, 2);
    const exited = once(raw.child, 'exit');
    raw.child.kill('SIGTERM');
    assert.deepEqual(await exited, [null, 'SIGTERM']);
    const released = (await recorder.events()).filter((event) => event.kind === 'key-release');
    assert.deepEqual(released.map((event) => event.keycode).sort(), pressed.map((event) => event.keycode).sort());
  } finally {
    await raw.stop();
    await recorder.stop();
    await xvfb.stop();
  }
});
