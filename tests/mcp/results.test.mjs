// What the tools give besides pictures: data as structuredContent under an
// outputSchema, progress while long calls run, annotations that say what
// each tool does, screenshots that wait for the input just posted, and
// wait_for_change. The official client on a private Xvfb with the painter;
// the order of progress and result line by line, on the simulated desktop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { programs, startDesktop, startRawSession } from './support/desktop.mjs';
import { decodedImage, near, textOf } from './support/pictures.mjs';

let desktop;
let painter;
const call = (name, args, options) => desktop.call(name, args, options);

before(async () => {
  // The agent size is the screen's: bounds of a change come back exact.
  desktop = await startDesktop(1280, 800, { painter: true, recorder: false });
  ({ painter } = desktop);
});

after(() => desktop?.close());

const red = [255, 0, 0];
const green = [0, 255, 0];
const blue = [0, 0, 255];

// A call with a progress callback: its result and every notification it got.
async function withProgress(name, args) {
  const told = [];
  const result = await call(name, args, { onprogress: (progress) => told.push(progress) });
  return { result, told };
}

function assertGrowing(told, total) {
  assert.ok(told.length >= 2, JSON.stringify(told));
  for (let i = 1; i < told.length; i += 1) assert.ok(told[i].progress > told[i - 1].progress, JSON.stringify(told));
  for (const { progress, total: said } of told) {
    assert.equal(said, total);
    assert.ok(progress > 0 && progress <= total, JSON.stringify(told));
  }
}

test('a screenshot taken at once after a click shows what the program painted a moment later', async () => {
  await painter.paint('solid FF0000');
  const still = await call('screenshot');
  // No input yet in this session: no wait, and nothing said of one.
  assert.doesNotMatch(textOf(still), /ms$/m);
  assert.ok(near(decodedImage(still).pixel(100, 100), red));
  // As a menu that opens 90 ms after the press: after the click has returned.
  await painter.paint('paint-on-click 00FF00 90');
  assert.equal((await call('click', { x: 640, y: 400 })).isError, false);
  const shot = await call('screenshot');
  assert.ok(near(decodedImage(shot).pixel(100, 100), green), `${decodedImage(shot).pixel(100, 100)}`);
  assert.match(textOf(shot), /^écran calme après \d+ ms$/m);
});

test('annotations: the read-only tools are those that only look or wait, and every tool says all four hints', async () => {
  const { tools } = await desktop.client.listTools();
  const readOnly = tools.filter((tool) => tool.annotations.readOnlyHint).map((tool) => tool.name).sort();
  assert.deepEqual(readOnly, ['cursor_position', 'elements', 'read_clipboard', 'screenshot', 'settle', 'wait', 'wait_for_change',
    'windows', 'zoom']);
  for (const tool of tools) {
    for (const hint of ['readOnlyHint', 'destructiveHint', 'idempotentHint', 'openWorldHint'])
      assert.equal(typeof tool.annotations[hint], 'boolean', `${tool.name} ${hint}`);
    // What acts on the desktop reaches whatever its programs reach; looking does not.
    assert.equal(tool.annotations.openWorldHint, !tool.annotations.readOnlyHint, tool.name);
  }
  const of = (name) => tools.find((tool) => tool.name === name).annotations;
  // A second click is a double click; a second move to the same point changes nothing.
  assert.deepEqual([of('click').idempotentHint, of('click').destructiveHint], [false, true]);
  assert.deepEqual([of('mouse_move').idempotentHint, of('mouse_move').destructiveHint], [true, false]);
  assert.deepEqual([of('type').idempotentHint, of('key').destructiveHint], [false, true]);
  // Writing the clipboard replaces what it held; bringing a window forward twice is once.
  assert.deepEqual([of('write_clipboard').idempotentHint, of('write_clipboard').destructiveHint], [true, true]);
  assert.deepEqual([of('activate_window').idempotentHint, of('activate_window').destructiveHint], [true, false]);
});

test('every tool that returns data has an outputSchema, and its results pass the client\'s check', async () => {
  const { tools } = await desktop.client.listTools();
  const withData = tools.filter((tool) => tool.outputSchema).map((tool) => tool.name).sort();
  assert.deepEqual(withData, ['cursor_position', 'elements', 'read_clipboard', 'settle', 'wait_for_change', 'windows']);
  await call('mouse_move', { x: 321, y: 123 });
  // The client refuses a result without structuredContent, or one that breaks the schema.
  for (const [name, args] of [['cursor_position', {}], ['settle', { min_ms: 0, calm_ms: 50, max_ms: 500 }],
    ['settle', { min_ms: 0, calm_ms: 50, max_ms: 500, look: true }], ['wait_for_change', { timeout_ms: 0 }],
    ['read_clipboard', {}]]) {
    const result = await call(name, args);
    assert.equal(result.isError, false, name);
    const json = result.content.filter((part) => part.type === 'text').at(-1).text;
    assert.deepEqual(JSON.parse(json), result.structuredContent, name);
  }
  assert.deepEqual((await call('cursor_position')).structuredContent, { x: 321, y: 123 });
  const settled = (await call('settle', { min_ms: 0, calm_ms: 50, max_ms: 2000 })).structuredContent;
  assert.equal(settled.calm, true);
  assert.ok(settled.waited_ms < 2000, JSON.stringify(settled));
  await painter.paint('animate 20');
  const busy = (await call('settle', { min_ms: 150, calm_ms: 200, max_ms: 400 })).structuredContent;
  assert.ok(!busy.calm && busy.waited_ms >= 400, JSON.stringify(busy));
  await painter.paint('still');
  // Tools without data have none.
  assert.equal((await call('key', { keys: 'Escape' })).structuredContent, undefined);
});

test('progress: a long text tells its characters typed, a drag its points, a wait its milliseconds', async () => {
  // 240 characters, 60 of them outside the Basic Multilingual Plane: two units each, one character.
  const text = 'ab🙂d'.repeat(60);
  const typing = await withProgress('type', { text });
  assert.equal(typing.result.isError, false);
  assertGrowing(typing.told, 240);

  // The client drops a notification that comes right before the result; the
  // last one is checked line by line below.
  const drag = await withProgress('drag', { path: [[10, 10], [200, 10], [200, 200]] });
  assert.deepEqual(drag.told.map(({ progress, total }) => [progress, total]).slice(0, 2), [[1, 3], [2, 3]]);

  const waiting = await withProgress('wait', { duration: 1 });
  assertGrowing(waiting.told, 1000);
  // Elapsed time, a quarter of a second apart.
  assert.ok(waiting.told[0].progress >= 200 && waiting.told[0].progress < 500, JSON.stringify(waiting.told));
});

test('wait_for_change: the bounds and time of a change since the last screenshot, and a timeout', async () => {
  await painter.paint('solid 0000FF');
  await call('mouse_move', { x: 1279, y: 799 });
  assert.ok(near(decodedImage(await call('screenshot')).pixel(300, 300), blue));

  // A box painted while the call waits.
  const waiting = call('wait_for_change', { timeout_ms: 5000 });
  await new Promise((resolve) => { setTimeout(resolve, 300); });
  await painter.paint('boxes FF0000 100 200 50 40');
  const seen = (await waiting).structuredContent;
  assert.equal(seen.changed, true);
  assert.deepEqual(seen.bounds, { x: 100, y: 200, width: 50, height: 40 });
  assert.ok(seen.after_ms >= 250 && seen.after_ms < 5000, JSON.stringify(seen));

  // Still measured against that screenshot: a region away from the box sees
  // nothing until its timeout, with progress meanwhile; the whole screen sees the box at once.
  const away = await withProgress('wait_for_change',
    { timeout_ms: 600, region: { x: 600, y: 0, width: 100, height: 100 } });
  assert.deepEqual(away.result.structuredContent.bounds, { x: 0, y: 0, width: 0, height: 0 });
  assert.equal(away.result.structuredContent.changed, false);
  assert.ok(away.result.structuredContent.after_ms >= 600);
  assertGrowing(away.told, 600);
  const part = await call('wait_for_change', { timeout_ms: 5000, region: { x: 120, y: 0, width: 500, height: 220 } });
  assert.deepEqual(part.structuredContent.bounds, { x: 120, y: 200, width: 30, height: 20 });
  assert.ok(part.structuredContent.after_ms < 200, JSON.stringify(part.structuredContent));

  // After a new screenshot, nothing differs.
  await call('screenshot');
  const calm = await call('wait_for_change', { timeout_ms: 300 });
  assert.equal(calm.structuredContent.changed, false);

  const off = await call('wait_for_change', { timeout_ms: 10, region: { x: 1200, y: 0, width: 81, height: 10 } });
  assert.equal(off.isError, true);
  assert.equal(textOf(off), 'region : hors de la capture d\'écran (1280x800)');
});

test('progress comes before the result, the last one at the total, and never after it', async () => {
  const raw = startRawSession(programs.sim, [], { PATH: process.env.PATH, MORVIK_SIM_DISPLAY: '1280x800' });
  const send = (message) => raw.send(`${JSON.stringify({ jsonrpc: '2.0', ...message })}\n`);
  try {
    await send({ id: 0, method: 'initialize', params: { protocolVersion: '2025-11-25' } });
    await raw.message();
    const told = async (id, name, args, token) => {
      await send({ id, method: 'tools/call', params: { name, arguments: args, _meta: { progressToken: token } } });
      const before = [];
      for (let message = await raw.message(); message.id !== id; message = await raw.message()) {
        assert.equal(message.method, 'notifications/progress');
        assert.equal(message.params.progressToken, token);
        before.push(message.params);
      }
      return before;
    };
    const typed = await told(1, 'type', { text: 'ab🙂d'.repeat(60) }, 't');
    assert.deepEqual(typed.at(-1), { progressToken: 't', progress: 240, total: 240 });
    const dragged = await told(5, 'drag', { path: [[0, 0], [5, 5], [9, 1], [20, 20]] }, 'd');
    assert.deepEqual(dragged.map(({ progress, total }) => [progress, total]), [[1, 4], [2, 4], [3, 4], [4, 4]]);
    const waited = await told(4, 'wait', { duration: 0.8 }, 7);
    assert.ok(waited.length >= 2 && waited.every(({ progress, total }) => progress < total && total === 800));
    // A calm longer than max_ms is never reached: settle waits its max_ms.
    const settled = await told(6, 'settle', { min_ms: 0, calm_ms: 5000, max_ms: 700 }, 's');
    assert.ok(settled.length >= 2 && settled.every(({ progress, total }) => progress < total && total === 700));
    // A call without a token gets none; and after the result nothing more comes before the next answer.
    await send({ id: 2, method: 'tools/call', params: { name: 'wait', arguments: { duration: 0.6 } } });
    assert.equal((await raw.message()).id, 2);
    await send({ id: 3, method: 'ping' });
    assert.deepEqual(await raw.message(), { jsonrpc: '2.0', id: 3, result: {} });
  } finally {
    await raw.stop();
  }
});
