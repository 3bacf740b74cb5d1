// A small static web server for trying and testing the page: it serves one
// folder on 127.0.0.1 only, under a path of its own ("/" or a sub-path such
// as "/apps/quirkrank/"), with the types that browsers need (a .wasm as
// application/wasm), and nothing outside the folder.
//
// As a program: node serve.mjs FOLDER [--port N] [--base /sub/path/]
// prints the address and serves until stopped. As a module: serve(options).
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

/// Serves `folder` at http://127.0.0.1:PORT`base`, on `port` or, when 0, on
/// a free one. Resolves to {url, close()}, where close() also cuts the
/// connections that browsers keep open, as a network that goes away does.
export async function serve({folder, port = 0, base = '/'}) {
  const root = resolve(folder);
  const prefix = base.endsWith('/') ? base : base + '/';
  const sockets = new Set();
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
      if (!path.startsWith(prefix) || (request.method !== 'GET' && request.method !== 'HEAD')) {
        response.writeHead(404).end();
        return;
      }
      let file = normalize(join(root, path.slice(prefix.length)));
      if (file !== root && !file.startsWith(root + sep)) {
        response.writeHead(404).end();
        return;
      }
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404).end();
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((ready, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', ready);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}${prefix}`,
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((closed) => server.close(closed));
    },
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    return at < 0 ? fallback : args.splice(at, 2)[1];
  };
  const port = Number(option('--port', '0'));
  const base = option('--base', '/');
  if (args.length !== 1 || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node serve.mjs FOLDER [--port N] [--base /sub/path/]');
    process.exit(2);
  }
  try {
    const {url} = await serve({folder: args[0], port, base});
    console.log(`quirkRank is served at ${url} (Ctrl+C stops it)`);
  } catch (error) {
    console.error(`serve.mjs: ${error.message}`);
    process.exit(1);
  }
}
