// read_clipboard and write_clipboard through the official client on a
// private Xvfb, against xclip and xsel both ways, CLIPBOARD and PRIMARY,
// texts too large for one request, a paste into a GTK entry, and one-shot
// setclipboard, whose text is still served after the command ended by a
// process that ends once another program takes the clipboard; and, with no
// window manager on this server, windows refused with the reason.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { connectClient, programs, run, startGtkEntry, startXvfb, withDisplay } from './support/desktop.mjs';
import { textOf } from './support/pictures.mjs';

let xvfb;
let client;
const call = async (name, args = {}) => client.callTool({ name, arguments: args });

before(async () => {
  xvfb = await startXvfb(1280, 800);
  client = await connectClient(xvfb.display);
});

after(async () => {
  await client?.close();
  await xvfb?.stop();
});

const env = () => withDisplay(xvfb.display);
const xclipOut = async (selection) => (await run('xclip', ['-o', '-selection', selection], { env: env() })).stdout;
const xclipIn = async (selection, text) => {
  await run('xclip', ['-i', '-selection', selection], { env: env(), input: text, writer: true });
  await owned(selection, text);
};
const read = async (selection) => JSON.parse(textOf(await call('read_clipboard', selection ? { selection } : {}))).text;
const ok = { content: [{ type: 'text', text: 'ok' }], isError: false };

const unicode = 'Grüße, 世界 ✓ 🙂\nsecond line\ttab';

// A writer that forks (xsel) may end before its child owns the selection:
// wait until another reader sees the text, up to 5 s.
const owned = async (selection, text) => {
  for (let tries = 0; tries < 250 && await xclipOut(selection) !== text; tries += 1)
    await new Promise((done) => setTimeout(done, 20));
};

test('write_clipboard: xclip and xsel read the text, the primary selection untouched', async () => {
  await xclipIn('primary', 'primary before');
  assert.deepEqual(await call('write_clipboard', { text: unicode }), ok);
  assert.equal(await xclipOut('clipboard'), unicode);
  assert.equal((await run('xsel', ['--clipboard', '--output'], { env: env() })).stdout, unicode);
  assert.equal(await xclipOut('primary'), 'primary before');
});

test('read_clipboard: what xclip and xsel wrote, each selection its own', async () => {
  await xclipIn('clipboard', 'from xclip é');
  await run('xsel', ['--primary', '--input'], { env: env(), input: 'from xsel ü', writer: true });
  await owned('clipboard', 'from xclip é');
  await owned('primary', 'from xsel ü');
  assert.equal(await read(), 'from xclip é');
  assert.equal(await read('clipboard'), 'from xclip é');
  assert.equal(await read('primary'), 'from xsel ü');
});

test('primary: written and read back by both sides', async () => {
  assert.deepEqual(await call('write_clipboard', { text: 'sélection primaire', selection: 'primary' }), ok);
  assert.equal(await xclipOut('primary'), 'sélection primaire');
  assert.equal(await read('primary'), 'sélection primaire');
});

test('texts larger than one request go whole both ways', async () => {
  const line = 'Große Texte ✓ '.repeat(7) + '\n';
  const large = line.repeat(Math.ceil(1500000 / line.length));
  assert.deepEqual(await call('write_clipboard', { text: large }), ok);
  assert.equal(await xclipOut('clipboard'), large);
  const other = large.replaceAll('✓', '✗');
  await xclipIn('clipboard', other);
  assert.equal(await read(), other);
});

test('a written text pastes into a GTK entry with ctrl+v', async () => {
  const entry = await startGtkEntry(xvfb.display);
  try {
    const text = 'collé dans GTK ✓ 東京';
    assert.deepEqual(await call('write_clipboard', { text }), ok);
    assert.equal((await call('key', { keys: 'ctrl+v' })).isError, false);
    assert.equal((await call('key', { keys: 'Return' })).isError, false);
    assert.equal(await entry.line(10000), text);
  } finally {
    await entry.stop();
  }
});

test('bad texts and selections are refused and change nothing', async () => {
  await xclipIn('clipboard', 'kept');
  for (const [args, message] of [[{ text: '' }, 'text : au moins 1 caractères attendus'],
    [{}, 'argument manquant : text'], [{ text: 'x', selection: 'secondary' }, 'selection : une valeur parmi clipboard, primary']]) {
    const result = await call('write_clipboard', args);
    assert.equal(result.isError, true, JSON.stringify(args));
    assert.equal(textOf(result), message);
  }
  assert.equal(await xclipOut('clipboard'), 'kept');
});

// The processes of our program on this display whose command line is these words.
function ours(words) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
      const environment = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (command[0] === programs.input && command.slice(1).join(' ') === words &&
          environment.includes(`DISPLAY=${xvfb.display}`)) found.push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

test('one-shot setclipboard: served after the command ended, until another program takes it', async () => {
  // run() waits for the end of the outputs too: the process that serves on has none of them.
  const done = await run(programs.input, ['setclipboard'], { env: env(), input: 'kept after the end ✓' });
  assert.deepEqual([done.code, done.stdout, done.stderr], [0, '', '']);
  assert.equal(await xclipOut('clipboard'), 'kept after the end ✓');
  const keepers = ours('setclipboard');
  assert.equal(keepers.length, 1);
  await xclipIn('clipboard', 'taken over');
  for (const start = Date.now(); ours('setclipboard').length > 0 && Date.now() - start < 5000;) await sleep(20);
  assert.deepEqual(ours('setclipboard'), []);
  assert.equal(await xclipOut('clipboard'), 'taken over');
});

test('windows: without a window manager there is no list, and it says why', async () => {
  for (const [name, args] of [['windows', {}], ['activate_window', { id: '0x200001' }]]) {
    const result = await call(name, args);
    assert.equal(result.isError, true, name);
    assert.equal(textOf(result), 'X : aucun gestionnaire de fenêtres ne donne la liste des fenêtres (_NET_CLIENT_LIST)');
  }
});
