// A static file server for the built site, on 127.0.0.1 only: what any static web host
// does, no special headers. The browser test uses it too.
//   node web/serve.js SITE_FOLDER [PORT]     (PORT 0: any free one; default 8070)
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { pipeline } = require('node:stream');

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves root; resolves with the server once it listens. log: a line per request.
function serve(root, port, log) {
  const base = fs.realpathSync(root);
  const server = http.createServer((request, response) => {
    const reply = (status, text) => {
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(`${text}\n`);
      if (log) log(`${status} ${request.method} ${request.url}`);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return reply(405, 'only GET and HEAD');
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch (error) {
      return reply(400, 'bad address');
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(base, path.normalize(name));
    // Nothing outside the site, also through a link.
    let real;
    try {
      real = fs.realpathSync(file);
    } catch (error) {
      return reply(404, 'not found');
    }
    if (real !== base && !real.startsWith(base + path.sep)) return reply(404, 'not found');
    // Opened first, then the open file's own size, so a file that cannot be read is an
    // error reply before any header is sent. Without blocking: a FIFO would hold the open.
    fs.open(real, fs.constants.O_RDONLY | (fs.constants.O_NONBLOCK || 0), (failure, fd) => {
      if (failure) return failure.code === 'ENOENT' ? reply(404, 'not found') : reply(500, 'cannot read');
      fs.fstat(fd, (failure, stats) => {
        if (failure || !stats.isFile()) {
          fs.close(fd, () => {});
          return failure ? reply(500, 'cannot read') : reply(404, 'not found');
        }
        response.writeHead(200, {
          'Content-Type': Types[path.extname(real).toLowerCase()] || 'application/octet-stream',
          'Content-Length': stats.size,
          'Cache-Control': 'no-cache',
        });
        if (log) log(`200 ${request.method} ${request.url}`);
        if (request.method === 'HEAD' || stats.size === 0) {
          fs.close(fd, () => {});
          return response.end();
        }
        // A read that fails after the header can only cut the reply short; a client that
        // goes away stops the read. Either way the file is closed and the server goes on.
        const stream = fs.createReadStream(null, { fd, end: stats.size - 1 });
        pipeline(stream, response, (error) => {
          if (error && log) log(`cut short ${request.method} ${request.url}: ${error.code || error.message}`);
        });
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [root, portText = '8070'] = process.argv.slice(2);
  const port = Number(portText);
  if (!root || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node web/serve.js SITE_FOLDER [PORT]');
    process.exit(2);
  }
  serve(root, port).then(
    (server) => {
      console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)`);
    },
    (error) => {
      console.error(`serve.js: ${error.message}`);
      process.exit(1);
    },
  );
}
