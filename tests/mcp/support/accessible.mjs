// A private desktop whose applications expose their accessibility trees, as
// a user's session has it: Xvfb with a window manager (openbox), a session
// bus of its own with at-spi-bus-launcher on it, and a runtime folder of its
// own (the launcher's socket there has no display number of its own that
// would keep two such desktops apart). morvik-input mcp runs in it through
// the official client; startApp() runs an application in it, whose lines
// (its own log of the presses it got) lines() reads.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { connectClient, startXvfb, stop } from './desktop.mjs';

// Lines of a stream, each awaited in turn; a line that matches, awaited with a time limit.
class Lines {
  constructor(stream) {
    this.seen = [];
    this.waiters = [];
    createInterface({ input: stream }).on('line', (line) => {
      this.seen.push(line);
      for (const waiter of this.waiters.splice(0)) waiter();
    });
  }

  // The first line from index `from` on that matches, once it has come.
  async match(pattern, from = 0, ms = 20000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const found = this.seen.slice(from).find((line) => pattern.test(line));
      if (found !== undefined) return found;
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no line matching ${pattern} within ${ms} ms; lines: ${this.seen.join(' | ')}`);
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiters.push(() => { clearTimeout(timer); resolve(); });
      });
    }
  }
}

export async function startAccessibleDesktop(width, height) {
  const xvfb = await startXvfb(width, height);
  const runtime = mkdtempSync(join(tmpdir(), 'morvik-a11y-'));
  const children = [];
  const base = { PATH: process.env.PATH, HOME: runtime, DISPLAY: xvfb.display, XDG_RUNTIME_DIR: runtime,
    LANG: 'C.UTF-8' };
  const desktop = {
    display: xvfb.display,
    async close() {
      for (const child of children.reverse()) await stop(child);
      await xvfb.stop();
      rmSync(runtime, { recursive: true, force: true });
    },
  };
  try {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'],
      { env: base, stdio: ['ignore', 'pipe', 'ignore'] });
    children.push(bus);
    const address = (await new Lines(bus.stdout).match(/^unix:/)).trim();
    desktop.env = { ...base, DBUS_SESSION_BUS_ADDRESS: address };
    children.push(spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'],
      { env: desktop.env, stdio: 'ignore' }));
    children.push(spawn('openbox', [], { env: desktop.env, stdio: 'ignore' }));
    desktop.client = await connectClient(xvfb.display, { env: desktop.env });
  } catch (error) {
    await desktop.close();
    throw error;
  }
  desktop.call = (name, args = {}) => desktop.client.callTool({ name, arguments: args });
  // The elements tool's value; throws when it failed.
  desktop.elements = async (args = {}) => {
    const result = await desktop.call('elements', args);
    if (result.isError) throw new Error(result.content[0].text);
    return JSON.parse(result.content[0].text);
  };
  // Calls elements until check(value) is true: the application's tree comes
  // some time after its start.
  desktop.elementsUntil = async (check, args = {}, ms = 30000) => {
    const deadline = Date.now() + ms;
    let last;
    for (;;) {
      try {
        last = await desktop.elements(args);
        if (check(last)) return last;
      } catch (error) {
        last = error.message;
      }
      if (Date.now() > deadline) throw new Error(`elements never as expected: ${JSON.stringify(last)}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  };
  desktop.startApp = (command, args, env = {}) => {
    const child = spawn(command, args, { env: { ...desktop.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    children.push(child);
    return { out: new Lines(child.stdout), err: new Lines(child.stderr), child };
  };
  const closeAll = desktop.close;
  desktop.close = async () => {
    await desktop.client?.close();
    await closeAll();
  };
  return desktop;
}

// The element of that role and name; throws, listing what there is, when none.
export function elementNamed(value, role, name) {
  const found = value.elements.find((element) => element.role === role && element.name === name);
  if (!found) throw new Error(`no ${role} « ${name} » among ${JSON.stringify(value.elements.map((e) => [e.role, e.name]))}`);
  return found;
}
