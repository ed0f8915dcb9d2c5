// The JSON-RPC side of morvik-input mcp, line by line, over the simulated
// desktop: lifecycle, version negotiation, and every kind of bad input, each
// answered as JSON-RPC says while the server goes on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { programs, startRawSession } from './support/desktop.mjs';

const simulated = { PATH: process.env.PATH, MORVIK_SIM_DISPLAY: '1920x1080' };

function session() {
  return startRawSession(programs.sim, [], simulated);
}

const line = (message) => `${JSON.stringify(message)}\n`;
const request = (id, method, params) => line({ jsonrpc: '2.0', id, method, ...(params ? { params } : {}) });

async function initialized(raw, version = '2025-11-25') {
  await raw.send(request(0, 'initialize', { protocolVersion: version, capabilities: {},
    clientInfo: { name: 'raw', version: '1' } }));
  const answer = await raw.message();
  assert.equal(answer.result.protocolVersion, version);
  await raw.send(line({ jsonrpc: '2.0', method: 'notifications/initialized' }));
  return raw;
}

// The server still answers, and nothing else is waiting on its output.
async function stillAnswers(raw, id = 'still') {
  await raw.send(request(id, 'ping'));
  assert.deepEqual(await raw.message(), { jsonrpc: '2.0', id, result: {} });
}

function assertError(answer, id, code) {
  assert.equal(answer.jsonrpc, '2.0');
  assert.deepEqual(answer.id, id);
  assert.equal(answer.error?.code, code, JSON.stringify(answer));
  assert.equal(typeof answer.error.message, 'string');
}

test('initialize answers the version asked for when spoken, else the newest', async () => {
  for (const [asked, answered] of [['2025-11-25', '2025-11-25'], ['2025-06-18', '2025-06-18'],
    ['2025-03-26', '2025-03-26'], ['2024-11-05', '2024-11-05'], ['2024-10-07', '2025-11-25'],
    ['2099-01-01', '2025-11-25'], ['', '2025-11-25']]) {
    const raw = session();
    await raw.send(request(1, 'initialize', { protocolVersion: asked, capabilities: {},
      clientInfo: { name: 'raw', version: '1' } }));
    const answer = await raw.message();
    assert.equal(answer.result.protocolVersion, answered, asked);
    assert.equal(answer.result.serverInfo.name, 'morvik-input');
    assert.match(answer.result.serverInfo.version, /^\d+\.\d+\.\d+$/);
    assert.deepEqual(answer.result.capabilities, { tools: { listChanged: false } });
    assert.deepEqual(await raw.end(), { code: 0, signal: null });
  }
});

test('initialize wants a version, and comes once', async () => {
  const raw = session();
  await raw.send(request(1, 'initialize', { protocolVersion: 20251125, capabilities: {} }));
  assertError(await raw.message(), 1, -32602);
  await raw.send(request(2, 'initialize', { capabilities: {} }));
  assertError(await raw.message(), 2, -32602);
  await initialized(raw);
  await raw.send(request(3, 'initialize', { protocolVersion: '2025-11-25', capabilities: {} }));
  assertError(await raw.message(), 3, -32600);
  await stillAnswers(raw);
  await raw.end();
});

test('before initialize only ping is answered', async () => {
  const raw = session();
  await stillAnswers(raw, 'early');
  await raw.send(request(7, 'tools/list'));
  assertError(await raw.message(), 7, -32600);
  await raw.send(request(8, 'tools/call', { name: 'cursor_position', arguments: {} }));
  assertError(await raw.message(), 8, -32600);
  await initialized(raw);
  await raw.send(request(9, 'tools/list'));
  assert.equal((await raw.message()).result.tools.length, 20);
  await raw.end();
});

test('bad messages get the standard errors and the server goes on', async () => {
  const raw = await initialized(session());
  const cases = [
    ['{"jsonrpc":"2.0","id":1,"method":"ping"', null, -32700],   // unfinished
    ['not json at all', null, -32700],
    ['{"jsonrpc":"2.0","id":1,"method":"ping","x":"\\ud800"}', null, -32700],  // lone surrogate
    [Buffer.from([0x7b, 0x22, 0xff, 0x22, 0x3a, 0x31, 0x7d]), null, -32700],  // not UTF-8
    ['42', null, -32600],
    ['"ping"', null, -32600],
    ['{"jsonrpc":"2.0","id":2}', 2, -32600],                      // no method
    ['{"id":3,"method":"ping"}', 3, -32600],                       // no jsonrpc
    ['{"jsonrpc":"1.0","id":4,"method":"ping"}', 4, -32600],
    ['{"jsonrpc":"2.0","id":5,"method":7}', 5, -32600],
    ['{"jsonrpc":"2.0","id":null,"method":"ping"}', null, -32600],
    ['{"jsonrpc":"2.0","id":{"a":1},"method":"ping"}', null, -32600],
    ['{"jsonrpc":"2.0","id":6,"method":"resources/list"}', 6, -32601],
    ['{"jsonrpc":"2.0","id":"seven","method":"tools/lists"}', 'seven', -32601],
    ['{"jsonrpc":"2.0","id":8,"method":"tools/list","params":[1,2]}', 8, -32602],
    ['{"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"arguments":{}}}', 9, -32602],
    ['{"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":5}}', 10, -32602],
    ['{"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"click","arguments":"x=1"}}', 11, -32602],
    ['{"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":"teleport","arguments":{}}}', 12, -32602],
  ];
  for (const [bytes, id, code] of cases) {
    await raw.send(Buffer.concat([Buffer.from(bytes), Buffer.from('\n')]));
    assertError(await raw.message(), id, code);
  }
  await stillAnswers(raw);
  assert.deepEqual(await raw.end(), { code: 0, signal: null });
});

test('request ids are strings and integers: others are refused with a null id', async () => {
  const raw = await initialized(session());
  const refused = 'id : un texte ou un entier attendu';
  for (const [written, echoed] of [
    ['7', 7],
    ['-12', -12],
    ['"abc"', 'abc'],
    ['1e3', 1000],  // an integer, written as a float
    ['1.5', null],
    ['true', null],
    ['null', null],
    ['{"a":1}', null],
    ['[1]', null],
  ]) {
    for (const method of ['ping', 'tools/list']) {
      await raw.send(`{"jsonrpc":"2.0","id":${written},"method":"${method}"}\n`);
      const answer = await raw.message();
      assert.deepEqual(answer.id, echoed, written);
      if (echoed === null) {
        assertError(answer, null, -32600);
        assert.equal(answer.error.message, refused, written);
      } else {
        assert.ok('result' in answer, `${written}: ${JSON.stringify(answer)}`);
      }
    }
  }
  await stillAnswers(raw);
  assert.deepEqual(await raw.end(), { code: 0, signal: null });
});

test('what needs no answer gets none: notifications, answers of the client, blank lines', async () => {
  const raw = await initialized(session());
  await raw.send(line({ jsonrpc: '2.0', method: 'notifications/whatever', params: { a: 1 } }));
  await raw.send(line({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 'none' } }));
  await raw.send(line({ jsonrpc: '2.0', method: 'tools/call' }));  // a notification, even for a request method
  await raw.send(line({ jsonrpc: '2.0', id: 5, result: {} }));
  await raw.send(line({ jsonrpc: '2.0', id: 6, error: { code: 1, message: 'x' } }));
  await raw.send('\n   \r\n\n');
  await stillAnswers(raw);
  await raw.end();
});

test('wrong argument types: a protocol error before 2025-11-25, a tool failure from it on', async () => {
  const call = request(1, 'tools/call', { name: 'click', arguments: { x: 'ten', y: 3 } });
  const older = await initialized(session(), '2025-06-18');
  await older.send(call);
  const error = await older.message();
  assertError(error, 1, -32602);
  assert.equal(error.error.message, 'x : un entier attendu');
  await stillAnswers(older);
  await older.end();

  const newer = await initialized(session(), '2025-11-25');
  await newer.send(call);
  assert.deepEqual((await newer.message()).result,
    { content: [{ type: 'text', text: 'x : un entier attendu' }], isError: true });
  await stillAnswers(newer);
  await newer.end();
});

test('a message too large is refused whole, one just under the limit is answered', async () => {
  const raw = await initialized(session());
  const limit = 16 * 1024 * 1024;
  const padding = 'x'.repeat(limit);
  await raw.send(`{"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":"${padding}"}}\n`);
  assertError(await raw.message(20000), null, -32600);
  const fits = 'y'.repeat(limit - 100);
  await raw.send(`{"jsonrpc":"2.0","id":2,"method":"ping","params":{"pad":"${fits}"}}\n`);
  assert.deepEqual(await raw.message(20000), { jsonrpc: '2.0', id: 2, result: {} });
  // Nested a million deep: read and thrown away without running out of stack.
  await raw.send(`${'['.repeat(1000000)}${']'.repeat(1000000)}\n`);
  assertError(await raw.message(20000), null, -32600);
  await raw.send(`{"a":${'['.repeat(1000000)}\n`);
  assertError(await raw.message(20000), null, -32700);
  await stillAnswers(raw);
  await raw.end();
});

test('batches: refused where the version has none, answered together under 2025-03-26', async () => {
  const batch = `[${request(1, 'ping').trim()},${request(2, 'ping').trim()}]\n`;
  const newer = await initialized(session(), '2025-06-18');
  await newer.send(batch);
  assertError(await newer.message(), null, -32600);
  await stillAnswers(newer);
  await newer.end();

  const older = await initialized(session(), '2025-03-26');
  await older.send(`[${[
    request('a', 'ping'),
    request('b', 'tools/call', { name: 'cursor_position', arguments: {} }),
    line({ jsonrpc: '2.0', method: 'notifications/initialized' }),
    request('c', 'no/such/method'),
    '7',
    request('d', 'tools/call', { name: 'wait', arguments: { duration: 0.05 } }),
  ].map((part) => part.trim()).join(',')}]\n`);
  const answers = await older.message();
  assert.ok(Array.isArray(answers));
  const byId = new Map(answers.map((answer) => [answer.id, answer]));
  assert.equal(answers.length, 5);
  assert.deepEqual(byId.get('a').result, {});
  assert.equal(byId.get('b').result.isError, false);
  assert.equal(byId.get('c').error.code, -32601);
  assert.equal(byId.get(null).error.code, -32600);
  assert.deepEqual(byId.get('d').result.content, [{ type: 'text', text: 'ok' }]);
  // A batch of notifications only has no answer at all.
  await older.send(`[${line({ jsonrpc: '2.0', method: 'notifications/x' }).trim()}]\n`);
  await older.send('[]\n');
  assertError(await older.message(), null, -32600);
  await stillAnswers(older);
  await older.end();
});

test('line breaks in what is echoed stay inside the JSON strings', async () => {
  const raw = await initialized(session());
  const id = 'two\nlines\r\u2028';
  await raw.send(request(id, 'ping'));
  const text = await raw.next();
  assert.deepEqual(JSON.parse(text), { jsonrpc: '2.0', id, result: {} });
  await raw.send(request(2, 'tools/call', { name: 'key', arguments: { keys: 'ctrl+no\nkey' } }));
  const failure = JSON.parse(await raw.next());
  assert.equal(failure.result.isError, true);
  assert.match(failure.result.content[0].text, /^Touche inconnue : no.key$/);
  // A message cut in the middle of a character is still one line of valid JSON.
  await raw.send(request(3, 'tools/call', { name: 'key', arguments: { keys: 'é'.repeat(300) } }));
  const cut = JSON.parse(await raw.next());
  assert.equal(cut.result.isError, true);
  assert.ok(cut.result.content[0].text.startsWith('Touche inconnue : éé'));
  await stillAnswers(raw);
  await raw.end();
});

test('a cancelled call gets no answer, running or waiting, and stops its wait', async () => {
  const raw = await initialized(session());
  const started = Date.now();
  await raw.send(request('long', 'tools/call', { name: 'wait', arguments: { duration: 30 } }));
  await raw.send(request('queued', 'tools/call', { name: 'wait', arguments: { duration: 30 } }));
  await raw.send(request('after', 'tools/call', { name: 'wait', arguments: { duration: 0.01 } }));
  await raw.send(line({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 'queued' } }));
  await stillAnswers(raw, 'while-waiting');  // answered while the wait runs
  await raw.send(line({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 'long' } }));
  const next = await raw.message();
  assert.equal(next.id, 'after');
  assert.ok(Date.now() - started < 10000);
  await raw.end();
});

test('the end of input ends the process once the queued calls are done', async () => {
  const raw = await initialized(session());
  await raw.send(request(1, 'tools/call', { name: 'wait', arguments: { duration: 0.3 } }));
  const ended = raw.end();
  assert.equal((await raw.message()).id, 1);
  assert.deepEqual(await ended, { code: 0, signal: null });
});

test('bad options stop it before it starts', async () => {
  for (const [args, env, message] of [
    [['--max-image', '10x10'], {}, 'mcp : --max-image LARGEURxHAUTEUR (de 16 à 8192)\n'],
    [['--frobnicate'], {}, 'mcp : option inconnue : --frobnicate\n'],
    [[], { MORVIK_MCP_MAX_PIXELS: 'lots' }, 'MORVIK_MCP_MAX_PIXELS : mcp : --max-pixels NOMBRE (256 ou plus)\n'],
  ]) {
    const raw = startRawSession(programs.sim, args, { ...simulated, ...env });
    assert.deepEqual(await raw.end(), { code: 1, signal: null });
    assert.equal(raw.stderr(), message);
    assert.equal(await raw.next(), null);
  }
});

test('a host that closes its end of the output ends the process with status 1, unasked', async () => {
  const raw = await initialized(session());
  const exited = once(raw.child, 'exit', { signal: AbortSignal.timeout(10000) });
  raw.child.stdout.destroy();
  assert.deepEqual(await exited, [1, null]);
});
