// Runs the browser suites one file at a time (they share the fake server's baked-in port).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { requireHarness } from '../bridge/stand-in.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const only = process.argv.slice(2);
// Suites sit here and in folders of their own below.
const files = fs
  .readdirSync(here, { recursive: true })
  .map(String)
  .filter((f) => f.endsWith('.test.mjs'))
  .filter((f) => !only.length || only.some((o) => f.includes(o)))
  .sort()
  .map((f) => path.join(here, f));
try {
  requireHarness();
} catch (e) {
  console.error(e.message);
  process.exit(1);
}
// Tests that fetch the interface's pages from node (the offline suites pass them on to the page)
// read a policy header that lists every script's hash, which outgrows node's 16 KiB default.
const r = spawnSync(process.execPath, ['--max-http-header-size=262144', '--test', '--test-concurrency=1', '--test-reporter=spec', ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
