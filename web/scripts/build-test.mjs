// Makes the test export (out-test/) with the fake platform server's address baked in; the port is
// chosen here and recorded in out-test.json for the end-to-end programs. The browser tests find
// the settings text by it and serve it pointing at a fake server of their own.
//   node scripts/build-test.mjs                 a build of its own (next build)
//   node scripts/build-test.mjs --from-release  the release export (out/, built from the same
//       sources) with its settings text swapped for the test one; a build of its own when the
//       release export holds a setting anywhere else
import { spawnSync } from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deriveExport, testCheckout, testSettings } from './export-settings.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const releaseDir = path.join(web, 'out');
const testDir = path.join(web, 'out-test');

const freePort = () =>
  new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

function buildInFull(settings) {
  const result = spawnSync(process.execPath, [path.join(web, 'node_modules/next/dist/bin/next'), 'build'], {
    cwd: web,
    stdio: 'inherit',
    env: { ...process.env, ...settings, TAMSKET_EXPORT_DIR: 'out-test', NEXT_TELEMETRY_DISABLED: '1' },
  });
  if (result.status !== 0) process.exit(result.status ?? 1);
}

const port = Number(process.env.TAMSKET_FAKE_PORT) || (await freePort());
const settings = testSettings(port);
const apiBase = settings.NEXT_PUBLIC_BASE_URL;
const record = path.join(web, 'out-test.json');
fs.rmSync(record, { force: true });

let how = 'built';
if (process.argv.includes('--from-release')) {
  const staging = path.join(web, '.out-test.partial');
  const refused = deriveExport(releaseDir, staging, settings);
  if (refused === null) {
    fs.rmSync(testDir, { recursive: true, force: true });
    fs.renameSync(staging, testDir);
    how = 'made from the release export';
  } else {
    fs.rmSync(staging, { recursive: true, force: true });
    console.log(`the test export cannot be made from the release one (${refused}): building it`);
    buildInFull(settings);
  }
} else {
  buildInFull(settings);
}
fs.writeFileSync(record, `${JSON.stringify({ port, apiBase, checkout: testCheckout }, null, 2)}\n`);
console.log(`test export in out-test/ (${how}) with API base ${apiBase}`);
