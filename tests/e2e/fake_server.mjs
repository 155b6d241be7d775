// The web interface's fake platform server for the end-to-end suites, on the port baked into
// the test export. Prints one JSON line when it listens; each line read on stdin is a request:
// "log" prints the request log as one JSON line; "route {key, status, body}" (or base64 and
// type instead of body, for bytes) sets a fixed answer for one endpoint and prints "{}".
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web');
const { startFakeServer } = await import(path.join(web, 'test/fake-server/server.mjs'));
const { port } = JSON.parse(fs.readFileSync(path.join(web, 'out-test.json'), 'utf8'));

const server = await startFakeServer({ port });
console.log(JSON.stringify({ origin: server.origin, apiBase: server.apiBase }));

const lines = readline.createInterface({ input: process.stdin });
lines.on('line', (line) => {
  if (line.trim() === 'log') {
    const log = server.log.map(({ method, path: p, query, headers, body, fields }) => ({
      method, path: p, query, authorization: headers.authorization ?? null, body, ...(fields ? { fields } : {}),
    }));
    console.log(JSON.stringify(log));
  } else if (line.startsWith('route ')) {
    const { key, status = 200, body = null, base64, type } = JSON.parse(line.slice(6));
    const answer = base64 === undefined ? { status, body } : { status, raw: Buffer.from(base64, 'base64'), type };
    server.route(key, () => answer);
    console.log('{}');
  }
});
lines.on('close', async () => {
  await server.close();
  process.exit(0);
});
