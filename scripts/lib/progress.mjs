// node scripts/lib/progress.mjs LABEL LOG [--hide-from REGEX] -- COMMAND ARGS...
// Runs COMMAND with its output going to LOG and keeps the terminal informed while it works:
// the command's own lines (up to one matching --hide-from, the start of a long summary) with
// the elapsed time, and a status with the latest line and step at least every few seconds, so a
// long build is never silent. When COMMAND fails, its whole log follows on stderr.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import readline from 'node:readline';

const argv = process.argv.slice(2);
const sep = argv.indexOf('--');
if (sep < 2 || sep === argv.length - 1) {
  console.error('usage: progress.mjs LABEL LOG [--hide-from REGEX] -- COMMAND ARGS...');
  process.exit(2);
}
const [label, logPath, ...opts] = argv.slice(0, sep);
const command = argv.slice(sep + 1);
const hideAt = opts[0] === '--hide-from' && opts[1] ? new RegExp(opts[1]) : null;

const tty = process.stdout.isTTY;
// A terminal gets one status line rewritten every second; a log (CI) a line every five seconds.
const tick = tty ? 1000 : 5000;
const started = Date.now();
const elapsed = () => {
  const s = Math.floor((Date.now() - started) / 1000);
  return s < 60 ? `${s}s` : `${Math.floor(s / 60)}m ${String(s % 60).padStart(2, '0')}s`;
};

const log = fs.createWriteStream(logPath);
let hiding = false;
let phase = command.join(' ');
let step = ''; // the bundler's own percentage, when it reports one
let statusShown = false;
let lastPrint = Date.now();

const clearStatus = () => {
  if (tty && statusShown) process.stdout.write('\r\x1b[2K');
  statusShown = false;
};
const say = (text) => {
  clearStatus();
  process.stdout.write(`${label}: [${elapsed()}] ${text}\n`);
  lastPrint = Date.now();
};
const status = () => {
  const text = `${label}: [${elapsed()}] ${phase}${step ? ` (${step})` : ''}`;
  if (tty) {
    const width = process.stdout.columns || 100;
    process.stdout.write(`\r\x1b[2K${text.slice(0, width - 1)}`);
    statusShown = true;
  } else if (Date.now() - lastPrint >= tick) {
    process.stdout.write(`${text}\n`);
    lastPrint = Date.now();
  }
};

const child = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
const onLine = (raw) => {
  const line = raw.replace(/\x1b\[[0-9;]*[A-Za-z]/g, '').trimEnd();
  const progress = /^build-progress (\S+) (\d+)%(?: (.*))?$/.exec(line);
  if (progress) {
    step = `${progress[1]} ${progress[2]}%${progress[3] ? ` ${progress[3]}` : ''}`;
    return;
  }
  log.write(`${raw}\n`);
  if (!line.trim()) return;
  if (hideAt && hideAt.test(line)) hiding = true;
  if (hiding) return;
  phase = line.trim();
  step = '';
  say(phase);
};
readline.createInterface({ input: child.stdout }).on('line', onLine);
readline.createInterface({ input: child.stderr }).on('line', onLine);
const timer = setInterval(status, tty ? tick : 1000);

child.on('error', (err) => {
  clearInterval(timer);
  clearStatus();
  console.error(`${label}: cannot run ${command[0]}: ${err.message}`);
  process.exit(127);
});
child.on('close', (code, signal) => {
  clearInterval(timer);
  clearStatus();
  log.end(() => {
    if (code === 0) {
      say('done');
      return;
    }
    process.stderr.write(fs.readFileSync(logPath, 'utf8'));
    console.error(`${label}: '${command.join(' ')}' failed after ${elapsed()} (${signal ?? `exit ${code}`})`);
    process.exit(code || 1);
  });
});
