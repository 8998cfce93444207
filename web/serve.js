// A static file server for the built site, on 127.0.0.1 only: what any static web host
// does, no special headers. The browser test uses it too.
//   node web/serve.js SITE_FOLDER [PORT]     (PORT 0: any free one; default 8070)
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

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
    fs.stat(real, (failure, stats) => {
      if (failure || !stats.isFile()) return reply(404, 'not found');
      response.writeHead(200, {
        'Content-Type': Types[path.extname(real).toLowerCase()] || 'application/octet-stream',
        'Content-Length': stats.size,
        'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') return response.end();
      fs.createReadStream(real).pipe(response);
      if (log) log(`200 ${request.method} ${request.url}`);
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
