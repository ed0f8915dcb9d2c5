// Pointer tools in agent coordinates, on private Xvfb servers of several
// sizes, arriving at the recorder, a real X client covering the screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startDesktop } from './support/desktop.mjs';
import { textOf } from './support/pictures.mjs';

// A screen, how the server was told to size its screenshots, and the size that gives.
const setups = [
  { screen: [1920, 1080], options: {}, agent: [1280, 720] },
  { screen: [1280, 1024], options: { args: ['--max-image', '640x480'] }, agent: [600, 480] },
  { screen: [1000, 700], options: {}, agent: [1000, 700] },
  { screen: [1600, 1200], options: { env: { MORVIK_MCP_MAX_PIXELS: '480000' } }, agent: [800, 600] },
];

// The screen pixel of an agent pixel: first and last match, the rest spread
// evenly, to the nearest.
const onScreen = (a, agent, screen) => Math.floor((2 * a * (screen - 1) + (agent - 1)) / (2 * (agent - 1)));

const desktop = (screen, options) => startDesktop(...screen, { recorder: true, options });

const root = (event) => event.root.split(',').map(Number);
const ofKind = (events, ...kinds) => events.filter((event) => kinds.includes(event.kind));

for (const { screen, options, agent } of setups) {
  test(`clicks at screenshot pixels of ${agent.join('x')} land on screen pixels of ${screen.join('x')}`, async () => {
    const d = await desktop(screen, options);
    try {
      const shot = await d.call('screenshot');
      assert.match(textOf(shot), new RegExp(`^capture ${agent.join('x')} de l'écran ${screen.join('x')} ;`));
      await d.recorder.events();
      const [w, h] = agent;
      for (const [x, y] of [[0, 0], [w - 1, h - 1], [w - 1, 0], [Math.floor(w / 2), Math.floor(h / 3)], [1, h - 2]]) {
        const result = await d.call('click', { x, y });
        assert.deepEqual(result, { content: [{ type: 'text', text: 'ok' }], isError: false });
        const presses = ofKind(await d.recorder.events(), 'press', 'release');
        const expected = [onScreen(x, w, screen[0]), onScreen(y, h, screen[1])];
        assert.deepEqual(presses.map((event) => [event.kind, event.button, ...root(event)]),
          [['press', '1', ...expected], ['release', '1', ...expected]], `agent ${x},${y}`);
        const at = JSON.parse(textOf(await d.call('cursor_position')));
        assert.deepEqual(at, { x, y });
      }
      // The corners of the screenshot are the corners of the screen.
      await d.call('mouse_move', { x: w - 1, y: h - 1 });
      const [last] = ofKind(await d.recorder.events(), 'motion').slice(-1);
      assert.deepEqual(root(last), [screen[0] - 1, screen[1] - 1]);
    } finally {
      await d.close();
    }
  });
}

test('click: buttons, double and triple clicks, modifiers, at the pointer when no point is given', async () => {
  const d = await desktop([1920, 1080]);
  try {
    await d.call('mouse_move', { x: 100, y: 100 });
    await d.recorder.events();
    const cases = [
      [{ button: 'right' }, [['press', '3'], ['release', '3']]],
      [{ button: 'middle', count: 2 }, [['press', '2'], ['release', '2'], ['press', '2'], ['release', '2']]],
      [{ button: 'back' }, [['press', '8'], ['release', '8']]],
      [{ button: 'forward' }, [['press', '9'], ['release', '9']]],
      [{ count: 3 }, [['press', '1'], ['release', '1'], ['press', '1'], ['release', '1'], ['press', '1'],
        ['release', '1']]],
    ];
    for (const [args, expected] of cases) {
      await d.call('click', args);
      const events = ofKind(await d.recorder.events(), 'press', 'release');
      assert.deepEqual(events.map((event) => [event.kind, event.button]), expected, JSON.stringify(args));
      for (const event of events) assert.deepEqual(root(event), [150, 150]);
    }
    await d.call('click', { x: 10, y: 20, modifiers: ['ctrl', 'shift'] });
    const [press] = ofKind(await d.recorder.events(), 'press');
    assert.equal(Number(press.state) & 0x5, 0x5, 'Control and Shift held');
    assert.deepEqual(root(press), [15, 30]);
    // Nothing stays down after the click.
    await d.call('click', { x: 10, y: 20 });
    const [plain] = ofKind(await d.recorder.events(), 'press');
    assert.equal(Number(plain.state) & 0xff, 0);
  } finally {
    await d.close();
  }
});

test('drag along a path, mouse_down and mouse_up, scroll: where the agent says', async () => {
  const d = await desktop([1920, 1080]);
  try {
    const path = [[10, 10], [200, 40], [200, 300], [640, 360]];
    await d.call('drag', { path });
    const events = await d.recorder.events();
    const buttons = ofKind(events, 'press', 'release');
    assert.deepEqual(buttons.map((event) => [event.kind, event.button, ...root(event)]),
      [['press', '1', 15, 15], ['release', '1', 960, 540]]);
    const between = events.slice(events.indexOf(buttons[0]), events.indexOf(buttons[1]));
    const moves = ofKind(between, 'motion').map(root).map(String);
    for (const [x, y] of path.slice(1)) assert.ok(moves.includes(String([onScreen(x, 1280, 1920), onScreen(y, 720, 1080)])), `${x},${y}`);
    for (const motion of ofKind(between, 'motion')) assert.ok(Number(motion.state) & 0x100, 'button 1 held');

    await d.call('mouse_down', { x: 100, y: 100 });
    await d.call('mouse_up', { x: 300, y: 200, button: 'left' });
    const manual = ofKind(await d.recorder.events(), 'press', 'release');
    assert.deepEqual(manual.map((event) => [event.kind, event.button, ...root(event)]),
      [['press', '1', 150, 150], ['release', '1', 450, 300]]);

    await d.call('scroll', { x: 400, y: 200, direction: 'down', amount: 3 });
    await d.call('scroll', { direction: 'left', amount: 2, modifiers: ['shift'] });
    const wheel = ofKind(await d.recorder.events(), 'press');
    assert.deepEqual(wheel.map((event) => [event.button, ...root(event)]),
      [['5', 600, 300], ['5', 600, 300], ['5', 600, 300], ['6', 600, 300], ['6', 600, 300]]);
    assert.equal(Number(wheel[3].state) & 0x1, 0x1, 'Shift held');
  } finally {
    await d.close();
  }
});

test('a point off the screenshot is the tool\'s failure and posts nothing', async () => {
  const d = await desktop([1920, 1080]);
  try {
    await d.call('mouse_move', { x: 5, y: 5 });
    await d.recorder.events();
    for (const [name, args, message] of [
      ['click', { x: 1280, y: 0 }, 'x : hors de la capture d\'écran (0 à 1279)'],
      ['mouse_move', { x: 0, y: 720 }, 'y : hors de la capture d\'écran (0 à 719)'],
      ['drag', { path: [[0, 0], [5, 5], [3, 9999]] }, 'path[2][1] : hors de la capture d\'écran (0 à 719)'],
      ['scroll', { x: 2000, y: 1, direction: 'up', amount: 1 }, 'x : hors de la capture d\'écran (0 à 1279)'],
      // Off both ways: x is named, whichever compiler built the program.
      ['click', { x: 1280, y: 720 }, 'x : hors de la capture d\'écran (0 à 1279)'],
      ['drag', { path: [[0, 0], [9999, 9999]] }, 'path[1][0] : hors de la capture d\'écran (0 à 1279)'],
    ]) {
      const result = await d.call(name, args);
      assert.deepEqual(result, { content: [{ type: 'text', text: message }], isError: true });
    }
    assert.deepEqual(await d.recorder.events(), []);
  } finally {
    await d.close();
  }
});
