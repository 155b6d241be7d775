// Runs the browser suites, several files side by side (each starts its own servers on ports of
// its own), as many as the machine's cores and free memory allow.
//   node test/browser/run.mjs [--jobs N] [NAME...]   the suites whose path contains a NAME
// It builds nothing: the test export and the native harness are made by scripts/test's stages.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { requireHarness } from '../bridge/stand-in.mjs';
import { idleCores } from './machine.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// Suites sit here and in folders of their own below.
const suites = fs
  .readdirSync(here, { recursive: true })
  .map(String)
  .filter((f) => f.endsWith('.test.mjs'))
  .sort();

const usage = 'usage: node test/browser/run.mjs [--jobs N] [NAME...] (the suites whose path contains a NAME)';
function refuse(why) {
  console.error(`run.mjs: ${why}\n${usage}\nthe suites:\n${suites.map((s) => `  ${s}`).join('\n')}`);
  process.exit(2);
}

const names = [];
let jobs = null;
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i++) {
  const arg = args[i];
  const ownJobs = /^--jobs(?:=(.*))?$/.exec(arg);
  if (ownJobs) {
    const value = ownJobs[1] ?? args[++i];
    if (!/^[1-9]\d*$/.test(value ?? '')) refuse(`--jobs takes a number of suites to run at once, not ${value === undefined ? 'nothing' : `"${value}"`}`);
    jobs = Number(value);
  } else if (arg.startsWith('-')) refuse(`unknown option ${arg}`);
  // every path contains the empty text: a blank name would run every suite
  else if (arg.trim() === '') refuse('a suite name must not be empty or blank');
  else names.push(arg);
}
const unmatched = names.filter((n) => !suites.some((s) => s.includes(n)));
if (unmatched.length) refuse(`no suite matches ${unmatched.map((n) => `"${n}"`).join(', ')}`);
const files = suites.filter((s) => !names.length || names.some((n) => s.includes(n))).map((s) => path.join(here, s));

try {
  requireHarness();
} catch (e) {
  console.error(e.message);
  process.exit(1);
}

// A suite keeps a core busy most of its time (chromium, its harnesses, node) and holds about a
// gigabyte at its peak.
const perSuiteBytes = 1.5 * 2 ** 30;
const byMachine = Math.min(Math.floor(idleCores() / 2), Math.floor(os.freemem() / perSuiteBytes));
const concurrency = Math.max(1, Math.min(jobs ?? byMachine, files.length));
console.log(`run.mjs: ${files.length} suite ${files.length === 1 ? 'file' : 'files'}, ${concurrency} at a time (${os.availableParallelism()} cores, load ${os.loadavg()[0].toFixed(1)})`);

// Tests that fetch the interface's pages from node (the offline suites pass them on to the page)
// read a policy header that lists every script's hash, which outgrows node's 16 KiB default.
const r = spawnSync(
  process.execPath,
  ['--max-http-header-size=262144', '--test', `--test-concurrency=${concurrency}`, '--test-reporter=spec', ...files],
  { stdio: 'inherit' },
);
process.exit(r.status ?? 1);
