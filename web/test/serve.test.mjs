// The static server against files it cannot serve: each request gets its answer and the
// server goes on serving the next one. Needs only node (no browser, no built site).
//   node --test web/test/serve.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Readable } from 'node:stream';
import { after, before, describe, mock, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import serveModule from '../serve.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const serveScript = path.resolve(here, '../serve.js');
const limit = 5000; // ms for any one request: no test waits longer

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'xmasdemo-serve-'));
const site = path.join(scratch, 'site');
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

function makeSite() {
  fs.mkdirSync(site);
  fs.writeFileSync(path.join(site, 'index.html'), '<p>hello</p>\n');
  fs.writeFileSync(path.join(site, 'big.wasm'), Buffer.alloc(1 << 20, 7));
  fs.writeFileSync(path.join(site, 'empty.js'), '');
  fs.writeFileSync(path.join(site, 'locked.js'), 'secret\n');
  fs.chmodSync(path.join(site, 'locked.js'), 0o000);
  fs.mkdirSync(path.join(site, 'folder'));
  execFileSync('mkfifo', [path.join(site, 'pipe.js')]);
  fs.writeFileSync(path.join(scratch, 'outside.txt'), 'outside\n');
  fs.symlinkSync(path.join(scratch, 'outside.txt'), path.join(site, 'out.txt'));
  fs.symlinkSync(path.join(site, 'gone'), path.join(site, 'dangling.txt'));
}

async function get(address, name, method = 'GET') {
  const response = await fetch(address + name, { method, signal: AbortSignal.timeout(limit) });
  return { status: response.status, type: response.headers.get('content-type'), body: await response.text() };
}

// The server as a user runs it, in its own process: as root (who may read anything) it
// runs as nobody, so that the locked file is one it can stat but not open.
async function startServerProcess() {
  fs.chmodSync(scratch, 0o755);
  fs.copyFileSync(serveScript, path.join(scratch, 'serve.js'));
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const child = spawn(process.execPath, [path.join(scratch, 'serve.js'), site, '0'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    ...(asRoot ? { uid: 65534, gid: 65534 } : {}),
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address in ${limit} ms: ${stderr}`)), limit);
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
      if (match) { clearTimeout(timer); resolve(match[0]); }
    });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`server ended (${code}): ${stderr}`)); });
  });
  return { child, address, stderr: () => stderr };
}

describe('the server in its own process', () => {
  let server;
  before(async () => {
    makeSite();
    server = await startServerProcess();
  });
  after(() => server?.child.kill());

  // Each row: what is asked, the answer; the server is still there for the next.
  const rows = [
    ['index.html', 200, '<p>hello</p>\n'],
    ['', 200, '<p>hello</p>\n'],
    ['locked.js', 500, 'cannot read\n'],
    ['pipe.js', 404, 'not found\n'],
    ['folder', 404, 'not found\n'],
    ['missing.js', 404, 'not found\n'],
    ['dangling.txt', 404, 'not found\n'],
    ['out.txt', 404, 'not found\n'],
    ['..%2Foutside.txt', 404, 'not found\n'],
    ['%E0%A4%A', 400, 'bad address\n'],
    ['empty.js', 200, ''],
  ];
  for (const [name, status, body] of rows) {
    test(`/${name} is ${status}, and the server goes on`, async () => {
      const answer = await get(server.address, name);
      assert.equal(answer.status, status);
      assert.equal(answer.body, body);
      const next = await get(server.address, 'index.html');
      assert.equal(next.status, 200);
      assert.equal(server.child.exitCode, null, server.stderr());
    });
  }

  test('a file that cannot be read, asked for many times at once, stops nothing', async () => {
    const answers = await Promise.all(Array.from({ length: 40 }, (_, i) => get(server.address, i % 2 ? 'locked.js' : 'pipe.js')));
    assert.deepEqual(new Set(answers.map((a) => a.status)), new Set([500, 404]));
    const big = await fetch(server.address + 'big.wasm', { signal: AbortSignal.timeout(limit) });
    assert.equal(big.headers.get('content-type'), 'application/wasm');
    assert.equal((await big.arrayBuffer()).byteLength, 1 << 20);
  });

  test('a client gone in the middle of a reply stops nothing', async () => {
    for (let i = 0; i < 20; ++i) {
      const controller = new AbortController();
      const response = await fetch(server.address + 'big.wasm', { signal: controller.signal });
      const reader = response.body.getReader();
      await reader.read();
      controller.abort();
    }
    assert.equal((await get(server.address, 'index.html')).status, 200);
    assert.equal(server.child.exitCode, null, server.stderr());
  });

  test('HEAD has the size and no body; other methods are refused', async () => {
    const head = await fetch(server.address + 'big.wasm', { method: 'HEAD', signal: AbortSignal.timeout(limit) });
    assert.equal(head.status, 200);
    assert.equal(head.headers.get('content-length'), String(1 << 20));
    assert.equal((await get(server.address, 'index.html', 'POST')).status, 405);
  });
});

describe('a read that fails after the header', () => {
  test('cuts that reply short, and the server goes on', async () => {
    const lines = [];
    const server = await serveModule.serve(site, 0, (line) => lines.push(line));
    const address = `http://127.0.0.1:${server.address().port}/`;
    const real = fs.createReadStream;
    // The first read of a file gives a little and then fails, as a disk error would.
    const broken = mock.method(fs, 'createReadStream', (file, options) => {
      fs.closeSync(options.fd);
      broken.mock.restore();
      let sent = false;
      return new Readable({
        read() {
          if (sent) return this.destroy(Object.assign(new Error('read failed'), { code: 'EIO' }));
          sent = true;
          this.push(Buffer.alloc(1000, 1));
        },
      });
    });
    try {
      await assert.rejects(async () => {
        const response = await fetch(address + 'big.wasm', { signal: AbortSignal.timeout(limit) });
        await response.arrayBuffer();
      });
      assert.equal(fs.createReadStream, real);
      const next = await get(address, 'index.html');
      assert.equal(next.status, 200);
      assert.ok(lines.some((line) => line.startsWith('cut short GET /big.wasm: EIO')), lines.join('\n'));
    } finally {
      broken.mock.restore();
      server.close();
    }
  });
});
