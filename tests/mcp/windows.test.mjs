// windows and activate_window through the official client, on a private Xvfb
// with openbox and two real windows (managed recorders): titles, classes,
// processes and places as the X server has them, and an activation that the
// window manager carries out, after which keys reach that window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { connectClient, programs, run, startRecorder, startWindowManager, startXvfb, withDisplay }
  from './support/desktop.mjs';
import { textOf } from './support/pictures.mjs';

let xvfb;
let client;
const recorders = [];
const stops = [];
const call = async (name, args = {}) => client.callTool({ name, arguments: args });

before(async () => {
  xvfb = await startXvfb(1280, 800);
  stops.push(() => xvfb.stop());
  const manager = await startWindowManager(xvfb.display);
  stops.unshift(() => manager.stop());
  for (const [x, y, width, height, title] of [[100, 120, 400, 300, 'Première fenêtre'], [600, 250, 500, 400, 'Second ✓']]) {
    const recorder = await startRecorder(xvfb.display, x, y, width, height, [`--managed=${title}`]);
    recorder.title = title;
    recorders.push(recorder);
    stops.unshift(() => recorder.stop());
  }
  client = await connectClient(xvfb.display);
  stops.unshift(() => client.close());
});

after(async () => {
  for (const stop of stops) await stop();
});

const env = () => withDisplay(xvfb.display);

// The active window as the window manager tells it, read with xprop.
async function activeWindow() {
  const { stdout } = await run('xprop', ['-root', '_NET_ACTIVE_WINDOW'], { env: env() });
  return `0x${stdout.trim().split('0x')[1]}`;
}

// The window's inner area on the root, as xwininfo tells it.
async function placeOf(window) {
  const { stdout } = await run('xwininfo', ['-id', window], { env: env() });
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(stdout)[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'),
    height: field('Height') };
}

const listed = async () => JSON.parse(textOf(await call('windows'))).windows;
const same = (a, b) => Number(a) === Number(b);

test('windows: both listed with their titles, class, processes, places and the active one', async () => {
  const windows = await listed();
  const active = await activeWindow();
  for (const recorder of recorders) {
    const window = windows.find((each) => same(each.id, recorder.window));
    assert.ok(window, `${recorder.title} listed`);
    assert.equal(window.title, recorder.title);
    assert.equal(window.app, 'MorvikRecorder');
    assert.equal(window.pid, recorder.pid);
    assert.deepEqual(window.bounds, await placeOf(recorder.window));
    assert.equal(window.active, same(window.id, active));
  }
  assert.equal(windows.filter((window) => window.active).length, 1);
});

test('activate_window: the window manager makes it active, and keys reach it alone', async () => {
  for (const [target, other] of [[recorders[0], recorders[1]], [recorders[1], recorders[0]]]) {
    const { id } = (await listed()).find((window) => same(window.id, target.window));
    assert.deepEqual(await call('activate_window', { id }), { content: [{ type: 'text', text: 'ok' }], isError: false });
    assert.ok(same(await activeWindow(), target.window));
    assert.ok((await listed()).find((window) => same(window.id, target.window)).active);
    await target.events();
    await other.events();
    assert.equal((await call('key', { keys: 'x' })).isError, false);
    assert.deepEqual((await target.events()).filter((event) => event.kind === 'key-press').map((e) => Number(e.keysym)),
      [0x78]);
    assert.deepEqual((await other.events()).filter((event) => event.kind === 'key-press'), []);
  }
});

test('activate_window: an id that names no window is refused and changes nothing', async () => {
  const before = await activeWindow();
  for (const id of ['0x1', 'abc', `${recorders[0].window}0`]) {
    const result = await call('activate_window', { id });
    assert.equal(result.isError, true, id);
    assert.equal(textOf(result), `Fenêtre inconnue : ${id}`);
  }
  assert.equal(await activeWindow(), before);
  const missing = await call('activate_window', {});
  assert.equal(missing.isError, true);
  assert.equal(textOf(missing), 'argument manquant : id');
});

test('windows: bounds in the screenshot\'s coordinates when it is scaled down', async () => {
  // The simulated desktop, twice the screenshot's size.
  const scaled = await connectClient(':0', { program: programs.sim, env: {
    MORVIK_SIM_DISPLAY: '2560x1600',
    MORVIK_SIM_WINDOWS: '*0x7|42|100,200,640x360|App|Scaled;0x8|43|-|App|Nowhere' } });
  try {
    const windows = JSON.parse(textOf(await scaled.callTool({ name: 'windows', arguments: {} }))).windows;
    assert.deepEqual(windows, [
      { id: '0x7', title: 'Scaled', app: 'App', pid: 42, active: true, bounds: { x: 50, y: 100, width: 320, height: 180 } },
      { id: '0x8', title: 'Nowhere', app: 'App', pid: 43, active: false, bounds: null }]);
  } finally {
    await scaled.close();
  }
});
