// What the MCP tests run: private Xvfb servers, our X clients (the recorder
// of input events, the painter of known pictures) and morvik-input mcp,
// driven by the official MCP client or line by line. The programs' paths come
// from CTest's environment.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { once } from 'node:events';
import { after } from 'node:test';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

export const programs = {
  input: process.env.MORVIK_INPUT,
  sim: process.env.MORVIK_INPUT_SIM,
  recorder: process.env.MORVIK_RECORDER,
  painter: process.env.MORVIK_CAPTURE_PAINTER,
  gtkEntry: process.env.MORVIK_GTK_ENTRY,
};

// Lines of a child's output, taken one at a time in order.
class LineQueue {
  constructor(stream) {
    this.lines = [];
    this.waiting = [];
    this.closed = false;
    const reader = createInterface({ input: stream });
    reader.on('line', (line) => {
      const next = this.waiting.shift();
      if (next) next.resolve(line);
      else this.lines.push(line);
    });
    reader.on('close', () => {
      this.closed = true;
      for (const next of this.waiting.splice(0)) next.resolve(null);
    });
  }

  // The next line, or null when the stream closed; throws after ms.
  next(ms = 10000) {
    if (this.lines.length > 0) return Promise.resolve(this.lines.shift());
    if (this.closed) return Promise.resolve(null);
    return new Promise((resolve, reject) => {
      const entry = { resolve: (line) => { clearTimeout(timer); resolve(line); } };
      const timer = setTimeout(() => {
        this.waiting.splice(this.waiting.indexOf(entry), 1);
        reject(new Error(`no line within ${ms} ms`));
      }, ms);
      this.waiting.push(entry);
    });
  }
}

// Every child still running when the tests of a file are over is ended then,
// also after a failed test, so that none keeps node waiting.
const children = new Set();
after(async () => {
  for (const child of children) await stop(child);
});

// An open pipe to a child that has ended would keep node running too.
function started(child) {
  children.add(child);
  child.once('exit', () => {
    children.delete(child);
    child.stdin?.destroy();
  });
  return child;
}

// Ends a child at the end of the test, if it has not ended; resolves once it
// is gone. Xvfb can miss a SIGTERM that comes just before it goes to wait for
// clients, so a child still there after a while is killed.
export async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = once(child, 'exit');
  child.kill('SIGTERM');
  const killing = setTimeout(() => child.kill('SIGKILL'), 3000);
  await gone;
  clearTimeout(killing);
}

// Xvfb on a display it picks itself (-displayfd), at that size, until stop().
export async function startXvfb(width, height) {
  const child = started(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten',
    'tcp', '-noreset'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] }));
  const number = await new LineQueue(child.stdio[3]).next(20000);
  if (number === null) throw new Error('Xvfb did not start');
  return { display: `:${number.trim()}`, width, height, stop: () => stop(child) };
}

function withDisplay(display, extra = {}) {
  return { PATH: process.env.PATH, HOME: process.env.HOME ?? '/tmp', DISPLAY: display, ...extra };
}

// The recorder's window at that root geometry (options: more of its
// arguments, such as --managed=TITLE); events() gives every event the server
// generated up to now, parsed.
export async function startRecorder(display, x, y, width, height, options = []) {
  const child = started(spawn(programs.recorder, [String(x), String(y), String(width), String(height), ...options],
    { env: withDisplay(display), stdio: ['pipe', 'pipe', 'inherit'] }));
  const lines = new LineQueue(child.stdout);
  const ready = await lines.next();
  if (!ready?.startsWith('ready')) throw new Error(`recorder: ${ready}`);
  return {
    async events() {
      child.stdin.write('sync\n');
      const events = [];
      for (;;) {
        const line = await lines.next();
        if (line === null) throw new Error('the recorder stopped');
        if (line === 'sync') return events;
        events.push(parseRecorded(line));
      }
    },
    pid: child.pid,
    window: ready.split('=')[1],
    stop: () => stop(child),
  };
}

// openbox on that display, once it has said which window manager runs.
export async function startWindowManager(display) {
  const child = started(spawn('openbox', ['--sm-disable'], { env: withDisplay(display), stdio: 'ignore' }));
  for (const start = Date.now(); Date.now() - start < 20000;) {
    const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env: withDisplay(display) });
    if (stdout.includes('window id #')) return { stop: () => stop(child) };
    await new Promise((resolve) => { setTimeout(resolve, 20); });
  }
  throw new Error('openbox did not start');
}

// The GTK 3 entry (tests/clients/gtk_entry.py), once it has the focus;
// line() gives what it held at the next Return.
export async function startGtkEntry(display) {
  const child = started(spawn('/usr/bin/python3', [programs.gtkEntry], { env: withDisplay(display),
    stdio: ['ignore', 'pipe', 'inherit'] }));
  const lines = new LineQueue(child.stdout);
  if (await lines.next(60000) !== 'ready') throw new Error('the GTK entry did not get the focus');
  return { line: (ms) => lines.next(ms), stop: () => stop(child) };
}

// A program run to its end: its exit code and outputs. A writer (xclip -i)
// leaves a child behind that serves what it was given: its outputs are not
// taken, and its own exit is the end.
export function run(command, args, { env = process.env, input, writer = false } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env, stdio: ['pipe', writer ? 'ignore' : 'pipe', writer ? 'ignore' : 'pipe'] });
    const out = [];
    const err = [];
    child.stdout?.on('data', (chunk) => out.push(chunk));
    child.stderr?.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on(writer ? 'exit' : 'close', (code) => resolve({ code, stdout: Buffer.concat(out).toString(),
      stderr: Buffer.concat(err).toString() }));
    child.stdin.on('error', () => {});
    child.stdin.end(input ?? '');
  });
}

export { withDisplay };

// "press button=1 x=3 root=3,4" as { kind: 'press', button: '1', x: '3', root: '3,4' }.
function parseRecorded(line) {
  const [kind, ...fields] = line.split(' ');
  const event = { kind };
  for (const field of fields) {
    const equals = field.indexOf('=');
    if (equals > 0) event[field.slice(0, equals)] = field.slice(equals + 1);
  }
  return event;
}

// The recorder's text field: \xNN escapes back to their bytes, as UTF-8.
export function recordedText(field) {
  const quoted = field.slice(1, -1);
  const bytes = [];
  for (let i = 0; i < quoted.length;) {
    if (quoted.startsWith('\\x', i)) {
      bytes.push(parseInt(quoted.slice(i + 2, i + 4), 16));
      i += 4;
    } else {
      const code = quoted.codePointAt(i);
      bytes.push(...Buffer.from(String.fromCodePoint(code)));
      i += code > 0xffff ? 2 : 1;
    }
  }
  return Buffer.from(bytes).toString('utf8');
}

// The painter's window over the whole screen, once it shows its four quarters.
export async function startPainter(display) {
  const child = started(spawn(programs.painter, [], { env: withDisplay(display), stdio: ['pipe', 'pipe', 'inherit'] }));
  const lines = new LineQueue(child.stdout);
  if (await lines.next() !== 'ok') throw new Error('the painter did not start');
  return {
    async paint(command) {
      child.stdin.write(`${command}\n`);
      if (await lines.next() !== 'ok') throw new Error(`the painter did not draw ${command}`);
    },
    stop: () => stop(child),
  };
}

// morvik-input mcp on that display, with the official client connected to it.
export async function connectClient(display, { args = [], env = {}, program = programs.input } = {}) {
  const transport = new StdioClientTransport({ command: program, args: ['mcp', ...args],
    env: withDisplay(display, env), stderr: 'inherit' });
  const client = new Client({ name: 'morvik-tests', version: '1.0.0' });
  await client.connect(transport);
  return client;
}

// morvik-input mcp spoken to line by line: send() writes raw bytes, next()
// reads the next line of its standard output.
export function startRawSession(command, args, env) {
  const child = started(spawn(command, ['mcp', ...args], { env, stdio: ['pipe', 'pipe', 'pipe'] }));
  const lines = new LineQueue(child.stdout);
  let err = '';
  child.stderr.on('data', (chunk) => { err += chunk; });
  child.stdin.on('error', () => {});  // writes after its end; the tests look at what it answered
  const exited = once(child, 'close');
  return {
    child,
    // Resolves once the bytes are written, or could not be: a server that
    // ended takes no more.
    send: (bytes) => new Promise((resolve) => { child.stdin.write(bytes, () => resolve()); }),
    next: (ms) => lines.next(ms),
    // The next line parsed as JSON.
    async message(ms) {
      const line = await lines.next(ms);
      if (line === null) throw new Error(`no more output; standard error: ${err}`);
      return JSON.parse(line);
    },
    // Ends its input; its exit code or signal.
    async end() {
      child.stdin.end();
      const [code, signal] = await exited;
      return { code, signal };
    },
    stderr: () => err,
    stop: () => stop(child),
  };
}

// A private Xvfb of that size with our clients on it and morvik-input mcp
// connected through the official client: the recorder's window over the
// whole screen when asked for, the painter when asked for. call() calls a
// tool; close() ends them all.
export async function startDesktop(width, height, { recorder = false, painter = false, options = {} } = {}) {
  const xvfb = await startXvfb(width, height);
  const desktop = { display: xvfb.display, stops: [() => xvfb.stop()] };
  try {
    if (recorder) {
      desktop.recorder = await startRecorder(xvfb.display, 0, 0, width, height);
      desktop.stops.unshift(() => desktop.recorder.stop());
    }
    if (painter) {
      desktop.painter = await startPainter(xvfb.display);
      desktop.stops.unshift(() => desktop.painter.stop());
    }
    desktop.client = await connectClient(xvfb.display, options);
    desktop.stops.unshift(() => desktop.client.close());
  } catch (error) {
    for (const stopOne of desktop.stops) await stopOne();
    throw error;
  }
  desktop.call = (name, args = {}, callOptions) => desktop.client.callTool({ name, arguments: args }, undefined,
    callOptions);
  desktop.close = async () => {
    for (const stopOne of desktop.stops) await stopOne();
  };
  return desktop;
}
