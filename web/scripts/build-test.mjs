// Builds the test export (out-test/) with the fake platform server's address baked in.
// The port is chosen here and recorded in out-test.json for the browser tests.
import { spawnSync } from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const freePort = () =>
  new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

const port = Number(process.env.TAMSKET_FAKE_PORT) || (await freePort());
const apiBase = `http://127.0.0.1:${port}/api/v1`;
// the browser tests route this address to a fake checkout (test/browser/checkout.mjs)
const checkout = { script: 'https://checkout.tamsket.com/v1/checkout.js', keyId: 'ck_test_fake_checkout' };
const result = spawnSync(process.execPath, [path.join(web, 'node_modules/next/dist/bin/next'), 'build'], {
  cwd: web,
  stdio: 'inherit',
  env: {
    ...process.env,
    NEXT_PUBLIC_BASE_URL: apiBase,
    // the fake server also stands in for the analytics service
    NEXT_PUBLIC_ANALYTICS_HOST: `http://127.0.0.1:${port}/analytics`,
    NEXT_PUBLIC_ANALYTICS_KEY: 'tst_fakeAnalyticsProjectKey000000000000000000000',
    NEXT_PUBLIC_CHECKOUT_SCRIPT: checkout.script,
    NEXT_PUBLIC_CHECKOUT_KEY_ID: checkout.keyId,
    TAMSKET_EXPORT_DIR: 'out-test',
    NEXT_TELEMETRY_DISABLED: '1',
  },
});
if (result.status !== 0) process.exit(result.status ?? 1);
fs.writeFileSync(path.join(web, 'out-test.json'), `${JSON.stringify({ port, apiBase, checkout }, null, 2)}\n`);
console.log(`test export in out-test/ with API base ${apiBase}`);
