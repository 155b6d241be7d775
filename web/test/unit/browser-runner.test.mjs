// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const run = (...args) => spawnSync(process.execPath, ['test/browser/run.mjs', ...args], { cwd: web, encoding: 'utf8', timeout: 20_000 });

describe('the browser suites runner', () => {
  it.each([
    [['--help'], 'unknown option --help'],
    [['offline', '--jobz=2'], 'unknown option --jobz=2'],
    [['ofline'], 'no suite matches "ofline"'],
    [['smoke', 'staf/'], 'no suite matches "staf/"'],
    [['--jobs', '0', 'smoke'], '--jobs takes a number of suites to run at once, not "0"'],
    [['smoke', '--jobs'], '--jobs takes a number of suites to run at once, not nothing'],
    [[''], 'a suite name must not be empty or blank'],
    [['smoke', '  '], 'a suite name must not be empty or blank'],
  ])('refuses %j without running a suite, listing the suites', (args, why) => {
    const r = run(...args);
    expect(r.status).toBe(2);
    expect(r.stderr).toContain(`run.mjs: ${why}`);
    expect(r.stderr).toMatch(/the suites:\n(  \S+\.test\.mjs\n)+/);
    expect(r.stderr).toContain('  offline.test.mjs\n');
    expect(r.stderr).toContain('  staff/dashboard.test.mjs\n');
    expect(r.stdout).toBe('');
  });
});
