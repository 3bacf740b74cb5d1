// A small static web server for trying and testing the page: it serves
// folders on 127.0.0.1 only, each under a path of its own ("/" or a sub-path
// such as "/apps/quirkrank/"), with the types and headers that docs/web.md
// asks of a host (a .wasm as application/wasm, the scripts' and the page's
// own Content-Security-Policy), and nothing outside the folders.
//
// As a program: node serve.mjs FOLDER [--port N] [--base /sub/path/]
// prints the address and serves until stopped. As a module: serve(options).
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {basename, extname, join, normalize, resolve, sep} from 'node:path';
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

// What the page cannot say in its own meta policy: that no other site may
// frame it; and the policy of its two workers' scripts, which the page's
// policy does not reach.
const kPagePolicy = "frame-ancestors 'none'";
const kWorkerPolicy = "default-src 'none'; connect-src 'self'; script-src 'wasm-unsafe-eval'";
const kWorkerScripts = new Set(['worker.js', 'service-worker.js']);

// A path as a static host reads it: each %XX that encodes UTF-8 decoded, and
// a '%' that starts none left as it is (a folder named "100%").
function decodedPath(path) {
  return path.replace(/(%[0-9a-fA-F]{2})+/g, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      return run;
    }
  });
}

/// Serves each folder of `folders` ({base: folder}, bases such as "/" or
/// "/apps/quirkrank/") at http://127.0.0.1:PORT/base, or `folder` at `base`,
/// on `port` or, when 0, on a free one. Resolves to {origin, url, close()}:
/// url is that of the first base (spaces written %20; any other character as
/// it is), and close() also cuts the connections that browsers keep open, as
/// a network that goes away does.
export async function serve({folder, base = '/', folders = {[base]: folder}, port = 0}) {
  const sites = Object.entries(folders).map(([at, root]) => ({
    prefix: at.endsWith('/') ? at : at + '/', root: resolve(root),
  })).sort((a, b) => b.prefix.length - a.prefix.length);
  const sockets = new Set();
  const server = createServer(async (request, response) => {
    try {
      const path = decodedPath(new URL(request.url, 'http://127.0.0.1').pathname);
      const site = sites.find((s) => path.startsWith(s.prefix));
      if (!site || (request.method !== 'GET' && request.method !== 'HEAD')) {
        response.writeHead(404).end();
        return;
      }
      let file = normalize(join(site.root, path.slice(site.prefix.length)));
      if (file !== site.root && !file.startsWith(site.root + sep)) {
        response.writeHead(404).end();
        return;
      }
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const body = await readFile(file);
      const headers = {
        'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      };
      if (extname(file) === '.html') headers['Content-Security-Policy'] = kPagePolicy;
      if (kWorkerScripts.has(basename(file))) headers['Content-Security-Policy'] = kWorkerPolicy;
      response.writeHead(200, headers);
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
  const origin = `http://127.0.0.1:${server.address().port}`;
  const first = Object.keys(folders)[0];
  return {
    origin,
    url: origin + (first.endsWith('/') ? first : first + '/').replaceAll(' ', '%20'),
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
