// The official MCP client against morvik-input mcp on a private Xvfb:
// initialize, the tools and their schemas, screenshots and zoom.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import Ajv2020 from 'ajv/dist/2020.js';
import { startDesktop } from './support/desktop.mjs';
import { decodedImage, makePicture, near, textOf, writeRawPicture } from './support/pictures.mjs';

let desktop;
let client;
let painter;

before(async () => {
  desktop = await startDesktop(1920, 1080, { painter: true });
  ({ client, painter } = desktop);
});

after(() => desktop?.close());

// The painter draws in bands: a shot waits until the last one is in.
const calm = () => client.callTool({ name: 'settle', arguments: { min_ms: 50, calm_ms: 150 } });

test('initialize: the newest version, our name, tools and instructions', async () => {
  assert.equal(client.getServerVersion().name, 'morvik-input');
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.match(client.getInstructions(), /screenshot/);
  await client.ping();
});

// For each tool, arguments its schema takes and arguments it refuses.
const samples = {
  screenshot: [[{}, { settle: false }], [{ quality: 1 }, { settle: 'no' }]],
  zoom: [[{ region: [0, 0, 10, 10] }], [{}, { region: [0, 0, 10] }, { region: [0, 0, 1, 1.5] }]],
  click: [[{}, { x: 1, y: 2, button: 'forward', count: 3, modifiers: ['ctrl', 'super'], look: true }],
    [{ x: 1 }, { count: 0 }, { button: 'side' }, { modifiers: 'ctrl' }]],
  mouse_move: [[{ x: 0, y: 0 }, { element: '1-2' }], [{ x: 0 }, { x: -1, y: 0 }, { element: '' }]],
  mouse_down: [[{}, { button: 'right', x: 3, y: 4 }], [{ y: 4 }]],
  mouse_up: [[{ button: 'middle' }], [{ button: 1 }]],
  drag: [[{ path: [[0, 0], [5, 5], [9, 1]], modifiers: ['shift'] }, { path: [{ element: '1-2' }, [5, 5]] }],
    [{ path: [[0, 0]] }, { path: [[0, 0], [1]] }, { path: [{ id: '1-2' }, [5, 5]] }, { path: ['1-2', [5, 5]] }]],
  scroll: [[{ direction: 'down', amount: 3 }, { x: 1, y: 1, direction: 'left', amount: 1 }],
    [{ direction: 'down' }, { direction: 'sideways', amount: 1 }, { direction: 'up', amount: 0 }]],
  type: [[{ text: '' }, { text: 'été 🙂', look: true }], [{}, { text: 5 }]],
  key: [[{ keys: 'ctrl+c' }, { keys: 'Return', repeat: 3 }], [{ keys: '' }, { keys: 'a', repeat: 0 }]],
  hold_key: [[{ keys: 'shift', duration: 0.5 }], [{ keys: 'shift' }, { keys: 'a', duration: -1 }]],
  cursor_position: [[{}], [{ x: 1 }]],
  elements: [[{}, { all_windows: true }, { focused_only: true }], [{ all: true }, { focused_only: 1 }]],
  wait: [[{ duration: 0 }, { duration: 1.5, look: true }], [{}, { duration: 61 }]],
  settle: [[{}, { min_ms: 0, calm_ms: 100, max_ms: 500 }], [{ max_ms: -1 }, { calm_ms: 'long' }]],
  wait_for_change: [[{ timeout_ms: 0 }, { timeout_ms: 60000, region: { x: 0, y: 0, width: 1, height: 1 } }],
    [{}, { timeout_ms: 60001 }, { timeout_ms: 5, region: { x: 0, y: 0, width: 0, height: 1 } },
      { timeout_ms: 5, region: { x: 0, y: 0, width: 1 } }]],
  windows: [[{}], [{ all: true }]],
  activate_window: [[{ id: '0x400001' }], [{}, { id: '' }, { id: 4194305 }]],
  read_clipboard: [[{}, { selection: 'primary' }], [{ selection: 'secondary' }]],
  write_clipboard: [[{ text: 'x' }, { text: 'é', selection: 'clipboard' }], [{}, { text: '' }, { text: 'x', selection: 2 }]],
};

test('tools/list: every tool, with schemas that compile and hold the calls to what they say', async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name).sort(), Object.keys(samples).sort());
  const ajv = new Ajv2020({ strict: true, allErrors: true });
  for (const tool of tools) {
    assert.ok(tool.description.length > 40, tool.name);
    assert.equal(tool.inputSchema.type, 'object');
    const validate = ajv.compile(tool.inputSchema);
    const [good, bad] = samples[tool.name];
    for (const args of good) assert.ok(validate(args), `${tool.name} ${JSON.stringify(args)}: ${ajv.errorsText(validate.errors)}`);
    for (const args of bad) assert.ok(!validate(args), `${tool.name} ${JSON.stringify(args)} passed`);
    if (tool.outputSchema) {
      assert.equal(tool.outputSchema.type, 'object');
      ajv.compile(tool.outputSchema);
    }
  }
});

test('screenshot: the known picture at the agent size, and both sizes in a text part', async () => {
  // Smooth ramps and large blocks, so that any fair scaling gives the same picture.
  const picture = makePicture(1920, 1080, (x, y) => [Math.round(x * 255 / 1919), Math.round(y * 255 / 1079),
    (Math.floor(x / 240) + Math.floor(y / 216)) % 2 === 0 ? 230 : 20]);
  const file = writeRawPicture(picture);
  try {
    await painter.paint(`picture ${file.path}`);
    await calm();
    const result = await client.callTool({ name: 'screenshot', arguments: {} });
    assert.equal(result.isError, false);
    assert.match(textOf(result), /^capture 1280x720 de l'écran 1920x1080 ;/);
    const shot = decodedImage(result);
    assert.equal(shot.width, 1280);
    assert.equal(shot.height, 720);
    let difference = 0;
    let worst = 0;
    for (let y = 0; y < 720; y += 4) {
      for (let x = 0; x < 1280; x += 4) {
        const expected = picture.colour(Math.floor((x + 0.5) * 1.5), Math.floor((y + 0.5) * 1.5));
        const got = shot.pixel(x, y);
        const error = Math.max(...got.map((value, i) => Math.abs(value - expected[i])));
        difference += error;
        worst = Math.max(worst, error);
      }
    }
    const mean = difference / (320 * 180);
    assert.ok(mean < 6, `mean difference ${mean}`);
    // The shot is this picture, not merely something similar: the blocks are where they should be.
    assert.ok(near(shot.pixel(80, 72), picture.colour(120, 108)));
    assert.ok(near(shot.pixel(240, 72), picture.colour(360, 108)));
  } finally {
    file.remove();
  }
});

test('zoom: a region at the full resolution of the screen, one-pixel details kept', async () => {
  // One-pixel stripes, black and white, on screen pixels 300 to 419 of both axes.
  const stripes = (x, y) => (x >= 300 && x < 420 && y >= 300 && y < 420 ? (x % 2 === 0 ? [0, 0, 0] : [255, 255, 255])
    : [128, 128, 128]);
  const file = writeRawPicture(makePicture(1920, 1080, stripes));
  try {
    await painter.paint(`picture ${file.path}`);
    await calm();
    const zoomed = await client.callTool({ name: 'zoom', arguments: { region: [200, 200, 279, 279] } });
    assert.equal(zoomed.isError, false);
    // Agent pixels 200 to 279 show screen pixels 300 to 419: 120 of them, at their own size.
    assert.match(textOf(zoomed), /image 120x120 de 120x120 pixels de l'écran/);
    const zoom = decodedImage(zoomed);
    assert.equal(zoom.width, 120);
    assert.equal(zoom.height, 120);
    // Neighbouring columns differ by nearly all the range only where nothing was scaled.
    const contrast = (image, x0, x1, y) => {
      let sum = 0;
      for (let x = x0; x < x1; x += 1) sum += Math.abs(image.pixel(x + 1, y)[1] - image.pixel(x, y)[1]);
      return sum / (x1 - x0);
    };
    assert.ok(contrast(zoom, 10, 110, 60) > 150, `zoom contrast ${contrast(zoom, 10, 110, 60)}`);
    // The first column of the region is an even, black, screen column.
    assert.ok(zoom.pixel(0, 60)[1] < 80);
    // A screenshot after the zoom is at the agent size still.
    assert.equal(decodedImage(await client.callTool({ name: 'screenshot', arguments: {} })).width, 1280);
  } finally {
    file.remove();
  }
});

test('zoom: corners in the wrong order or off the screenshot are the tool\'s failure', async () => {
  for (const [region, message] of [[[10, 10, 5, 20], 'region : [x1, y1, x2, y2] avec x1 <= x2 et y1 <= y2'],
    [[0, 0, 1280, 10], 'region[2] : hors de la capture d\'écran (0 à 1279)']]) {
    const result = await client.callTool({ name: 'zoom', arguments: { region } });
    assert.equal(result.isError, true);
    assert.equal(textOf(result), message);
  }
});
