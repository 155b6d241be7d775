// Node half of the bridge. Every command the headless program has goes to the program's own
// code: one tools/tamsket-harness per page, in its script mode, with its own home, data and
// config folders. Only what needs a window (the window, dialog, opener, updater, process and
// event plug-ins, and showing a file's folder) is stood in here, each with the shell's
// argument checks and after the shell's access check (asked of the harness).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { definePageInternals } from './page-internals.mjs';

const relayName = '__tamsketStandInRelay';
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const harnessPath = path.join(repo, 'build/tools/tamsket-harness');

/** Throws the build step to run when the harness has not been built. */
export function requireHarness() {
  if (!fs.existsSync(harnessPath)) {
    throw new Error(
      `no ${path.relative(repo, harnessPath)}: the browser tests run the native commands through it. ` +
        'Build it as scripts/test does (its native-build stage), or after configuring build/ that way: ' +
        '`cmake --build build -j4 --target tamsket-harness`',
    );
  }
}

const live = new Set();

/** Ends every harness still running (a browser closed without closing its pages first). */
export async function closeHarnesses() {
  await Promise.all([...live].map((h) => h.close()));
}

/** One harness process in script mode; started on the first call, `close()` ends it. */
export class Harness {
  /**
   * `probe`: the address the test list's connectivity check asks instead of the internet's;
   * `labCa`: the CA file lab downloads trust instead of the system's (a test's own file server).
   */
  constructor({ onEvent = () => {}, probe = null, labCa = null } = {}) {
    this.probe = probe;
    this.labCa = labCa;
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'tamsket-bridge-'));
    this.home = path.join(this.root, 'home');
    this.data = path.join(this.root, 'data');
    this.config = path.join(this.root, 'config');
    for (const d of [this.home, this.data, this.config]) fs.mkdirSync(d, { recursive: true });
    this.onEvent = onEvent;
    this.pending = new Map();
    this.nextId = 1;
    this.child = null;
    this.closed = false;
    live.add(this);
  }

  get downloads() {
    return path.join(this.home, 'Downloads');
  }

  start() {
    if (this.child) return this.child;
    requireHarness();
    const home = this.home;
    const env = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local/share'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      XDG_STATE_HOME: path.join(home, '.local/state'),
    };
    const child = spawn(harnessPath, ['--data', this.data, '--config', this.config, ...(this.probe ? ['--probe', this.probe] : []), ...(this.labCa ? ['--lab-ca', this.labCa] : []), '-'], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    child.once('exit', () => {
      for (const { reject } of this.pending.values()) reject('the harness ended');
      this.pending.clear();
    });
    child.stdin.on('error', () => {});
    readline.createInterface({ input: child.stdout }).on('line', (line) => this.#line(line));
    this.child = child;
    return child;
  }

  #line(line) {
    const answer = /^answer (\S+) (ok|err) (.*)$/.exec(line);
    if (answer) {
      const waiting = this.pending.get(answer[1]);
      if (!waiting) return;
      this.pending.delete(answer[1]);
      const value = JSON.parse(answer[3]);
      if (answer[2] === 'ok') waiting.resolve(value);
      else waiting.reject(value);
      return;
    }
    const event = /^event (\S+) (.*)$/.exec(line);
    if (event) this.onEvent(event[1], JSON.parse(event[2]));
  }

  #send(kind, cmd, args) {
    if (this.closed) return Promise.reject('the page is closed');
    // One line per request: a name the script could misread is no command at all.
    if (!cmd || /[\s\x00-\x1f\x7f]/.test(cmd)) return Promise.reject(`Command ${cmd} not found`);
    const child = this.start();
    // an ended harness (killed from outside, crashed) answers nothing: later calls fail as the pending ones did
    if (child.exitCode !== null || child.signalCode !== null) return Promise.reject('the harness ended');
    const id = String(this.nextId++);
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      child.stdin.write(`${kind} ${id} ${cmd}${args === undefined ? '' : ` ${JSON.stringify(args)}`}\n`);
    });
  }

  /** Runs a command; resolves with its answer, rejects with its error text. */
  call(cmd, args = {}) {
    return this.#send('call', cmd, args);
  }

  /** The shell's access check for a plug-in command; rejects with the refusal. */
  check(cmd) {
    return this.#send('check', cmd);
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    live.delete(this);
    if (this.child) {
      this.child.stdin.end();
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await this.exited;
      clearTimeout(timer);
    }
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

/** A read-only Map view of a folder's files by name (contents as Buffers). */
function folderView(dir, { suffix = '', write = false } = {}) {
  const file = (name) => path.join(dir, `${name}${suffix}`);
  const names = () => {
    try {
      return fs
        .readdirSync(dir)
        .filter((n) => n.endsWith(suffix) && fs.statSync(path.join(dir, n)).isFile())
        .map((n) => n.slice(0, n.length - suffix.length))
        .sort();
    } catch {
      return [];
    }
  };
  const read = (name) => {
    try {
      return fs.readFileSync(file(name));
    } catch {
      return undefined;
    }
  };
  const view = {
    get: read,
    has: (name) => names().includes(name),
    keys: () => names()[Symbol.iterator](),
    entries: () => names().map((n) => [n, read(n)])[Symbol.iterator](),
    get size() {
      return names().length;
    },
    [Symbol.iterator]() {
      return view.entries();
    },
  };
  if (write) {
    // Seeding by hand what the program left there.
    view.set = (name, value) => {
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(file(name), value);
      return view;
    };
    view.delete = (name) => {
      const had = fs.existsSync(file(name));
      fs.rmSync(file(name), { force: true });
      return had;
    };
  }
  return view;
}

/** The cache texts as the program keeps them ("{data}/cache/{key}.json"), as strings. */
function cacheView(harness) {
  const files = folderView(path.join(harness.data, 'cache'), { suffix: '.json', write: true });
  const view = {
    get: (key) => files.get(key)?.toString('utf8'),
    has: files.has,
    keys: files.keys,
    set: (key, value) => (files.set(key, value), view),
    delete: files.delete,
    get size() {
      return files.size;
    },
  };
  return view;
}

// ---- argument checks of the shell's plug-ins ----------------------------------------------

function describe(v) {
  if (v === null) return 'null';
  if (typeof v === 'boolean') return `boolean \`${v}\``;
  if (typeof v === 'number') return Number.isInteger(v) ? `integer \`${v}\`` : `floating point \`${v}\``;
  if (typeof v === 'string') return `string ${JSON.stringify(v)}`;
  if (Array.isArray(v)) return 'sequence';
  if (typeof v === 'object') return 'map';
  return 'value';
}
const invalidType = (v, expected) => `invalid type: ${describe(v)}, expected ${expected}`;

function argsOf(command, args) {
  const obj = args && typeof args === 'object' && !Array.isArray(args) ? args : {};
  const invalid = (key, cause) => `invalid args \`${key}\` for command \`${command}\`: ${cause}`;
  const any = (key) => {
    if (!(key in obj)) throw invalid(key, `command ${command} missing required key ${key}`);
    return obj[key];
  };
  return {
    invalid,
    any,
    has: (key) => key in obj && obj[key] !== null,
    text(key) {
      const v = any(key);
      if (typeof v !== 'string') throw invalid(key, invalidType(v, 'a string'));
      return v;
    },
    optionalText(key) {
      const v = obj[key];
      if (v === undefined || v === null) return null;
      if (typeof v !== 'string') throw invalid(key, invalidType(v, 'a string'));
      return v;
    },
    bool(key) {
      const v = any(key);
      if (typeof v !== 'boolean') throw invalid(key, invalidType(v, 'a boolean'));
      return v;
    },
    wholeNumber(key) {
      const v = any(key);
      if (!Number.isInteger(v)) throw invalid(key, invalidType(v, 'i64'));
      return v;
    },
  };
}

function checkOpenAddress(address) {
  const refuse = () => {
    throw `not allowed to open ${address}: only http, https and mailto addresses can be opened`;
  };
  if ([...Buffer.from(address, 'utf8')].some((c) => c <= 0x20 || c === 0x7f)) refuse();
  const colon = address.indexOf(':');
  if (colon < 0) refuse();
  const scheme = address.slice(0, colon).toLowerCase();
  const rest = address.slice(colon + 1);
  if (scheme === 'mailto') return rest ? undefined : refuse();
  if (scheme !== 'http' && scheme !== 'https') refuse();
  if (!rest.startsWith('//')) refuse();
  let authority = rest.slice(2).split(/[/?#]/)[0];
  const at = authority.lastIndexOf('@');
  if (at >= 0) authority = authority.slice(at + 1);
  if (!authority || authority.startsWith(':')) refuse();
}

const validEventName = (name) => /^[A-Za-z0-9\-/:_]+$/.test(name);

function eventTargetValid(target) {
  if (target === undefined || target === null || typeof target === 'string') return true;
  if (typeof target !== 'object' || typeof target.kind !== 'string') return false;
  if (['AnyLabel', 'Window', 'Webview', 'WebviewWindow'].includes(target.kind)) return typeof target.label === 'string';
  return true;
}

function channelId(command, args) {
  const a = argsOf(command, args);
  if (!a.has('onEvent')) throw a.invalid('onEvent', `command ${command} missing required key onEvent`);
  const m = /^__CHANNEL__:(\d+)$/.exec(typeof args.onEvent === 'string' ? args.onEvent : '');
  if (!m) throw a.invalid('onEvent', `invalid channel value \`${JSON.stringify(args.onEvent)}\``);
  return Number(m[1]);
}

function ridOf(command, args) {
  const a = argsOf(command, args);
  if (!a.has('rid')) throw a.invalid('rid', `command ${command} missing required key rid`);
  const rid = args.rid;
  if (!Number.isInteger(rid) || rid < 0 || rid > 0xffffffff) throw a.invalid('rid', invalidType(rid, 'u32'));
  return rid;
}

function deliver(page, id, frame) {
  return page.evaluate(([i, f]) => window.__TAMSKET_STANDIN__.callback(i, f), [id, frame]);
}

// What needs a window. `state` is what tests set and read.
function windowCommands(state, harness) {
  const main = 'main';
  const windowLabel = (command, args) => {
    const label = argsOf(command, args).text('label');
    if (label !== main) throw `window not found: ${label}`;
  };
  const refused = (name) => (cmd) => {
    throw `Command plugin:${name}|${cmd} not allowed by ACL`;
  };
  const unavailable = (name) => (cmd) => {
    throw `plugin:${name}|${cmd} is not available in this application`;
  };
  const plugins = {
    event: {
      listen: (args) => {
        const a = argsOf('listen', args);
        if (typeof args?.event !== 'string') throw a.invalid('event', 'command listen missing required key event');
        if (!validEventName(args.event)) throw 'Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.';
        if (!Number.isInteger(args.handler) || args.handler < 0) throw a.invalid('handler', 'command listen missing required key handler');
        if (!eventTargetValid(args.target)) throw 'invalid args `target` for command `listen`: unknown event target';
        return null;
      },
      unlisten: (args) => {
        const a = argsOf('unlisten', args);
        if (typeof args?.event !== 'string') throw a.invalid('event', 'command unlisten missing required key event');
        if (!Number.isInteger(args.eventId) || args.eventId < 0) throw a.invalid('eventId', 'command unlisten missing required key eventId');
        return null;
      },
    },
    window: {
      is_fullscreen: (args) => (windowLabel('is_fullscreen', args), state.fullscreen),
      set_fullscreen: (args) => {
        windowLabel('set_fullscreen', args);
        state.fullscreen = argsOf('set_fullscreen', args).bool('value');
        return null;
      },
      get_all_windows: () => [main],
    },
    shell: {
      open: (args) => {
        const a = argsOf('open', args);
        const address = a.text('path');
        if (a.optionalText('with') !== null) throw 'opening with a named program is not allowed';
        checkOpenAddress(address);
        state.opened.push(address);
        return null;
      },
    },
    process: {
      restart: () => (state.restarts++, null),
      exit: (args) => {
        const a = argsOf('exit', args);
        const code = a.wholeNumber('code');
        if (code < -(2 ** 31) || code >= 2 ** 31) throw a.invalid('code', `invalid value: integer \`${code}\`, expected i32`);
        state.exits.push(code);
        return null;
      },
    },
    // Updater: `state.update` is the offer (null for none); `state.download` lists the events
    // streamed through the channel, `state.installError` fails the install.
    updater: {
      check: () => {
        if (state.update) state.resources.add(state.update.rid);
        return state.update;
      },
      download_and_install: async (args, page) => {
        const rid = ridOf('download_and_install', args);
        const id = channelId('download_and_install', args);
        if (!state.resources.has(rid)) throw `resource id ${rid} is invalid`;
        const events = state.download;
        for (let i = 0; i < events.length; i++) await deliver(page, id, { index: i, message: events[i] });
        await deliver(page, id, { index: events.length, end: true });
        if (state.installError) throw state.installError;
        return null;
      },
    },
    resources: {
      close: (args) => {
        const rid = argsOf('close', args).wholeNumber('rid');
        if (!state.resources.delete(rid)) throw `resource id ${rid} is invalid`;
        return null;
      },
    },
  };
  const table = {};
  for (const [plugin, commands] of Object.entries(plugins)) {
    for (const [cmd, body] of Object.entries(commands)) {
      table[`plugin:${plugin}|${cmd}`] = async (args, _state, page) => {
        await harness.check(`plugin:${plugin}|${cmd}`);
        return body(args, page);
      };
    }
  }
  for (const name of ['dialog', 'store']) plugins[name] = refused(name);
  for (const name of ['menu', 'tray', 'image', 'webview']) plugins[name] = unavailable(name);
  // Showing a file's folder starts the desktop's file manager: checked as the program does,
  // then only noted.
  table.show_in_folder = (args) => {
    const shown = argsOf('show_in_folder', args).text('path');
    let file, folder;
    try {
      file = fs.realpathSync(shown);
      folder = fs.realpathSync(harness.downloads);
    } catch {
      throw "That file isn't in the Downloads folder any more.";
    }
    if (file !== folder && !file.startsWith(`${folder}/`)) throw "That file isn't in the Downloads folder any more.";
    state.shown.push(shown);
    return null;
  };
  return { table, plugins };
}

/**
 * Gives the page the shell's bridge. `commands` adds or replaces command bodies; a body returns
 * the result or throws the error text. Every other command runs in the page's harness; `probe`
 * is the address its connectivity check asks (the fake server, for a test list from there);
 * `labCa` the CA file its lab downloads trust.
 */
export async function installBridge(page, { commands = {}, probe = null, labCa = null } = {}) {
  const harness = new Harness({
    probe,
    labCa,
    onEvent: (event, payload) => {
      page.evaluate(([e, p]) => window.__TAMSKET_STANDIN__?.emit(e, p), [event, payload]).catch(() => {});
    },
  });
  const state = {
    fullscreen: false,
    update: null,
    download: [],
    installError: null,
    restarts: 0,
    exits: [],
    opened: [],
    shown: [],
    resources: new Set(),
    downloads: folderView(harness.downloads),
    cacheFiles: cacheView(harness),
    harness,
  };
  const { table: standIns, plugins } = windowCommands(state, harness);
  const own = { ...standIns, ...commands };
  const forwarders = new Map();
  // Reads of a name with no body of its own give the harness's command, so a test can keep
  // one aside and put it back.
  const table = new Proxy(own, {
    get(target, cmd) {
      if (typeof cmd !== 'string' || Object.hasOwn(target, cmd)) return target[cmd];
      const plugin = /^plugin:([^|]*)\|(.*)$/.exec(cmd);
      if (plugin && plugins[plugin[1]] && typeof plugins[plugin[1]] === 'function') {
        return async () => {
          await harness.check(cmd);
          return plugins[plugin[1]](plugin[2]);
        };
      }
      if (!forwarders.has(cmd)) forwarders.set(cmd, (args) => harness.call(cmd, args ?? {}));
      return forwarders.get(cmd);
    },
  });
  const calls = [];
  await page.exposeFunction(relayName, async (cmd, argsText) => {
    const args = JSON.parse(argsText);
    const call = { cmd, args };
    let settle;
    // `settled`: the answer has been made (not counted in comparisons of the log)
    Object.defineProperty(call, 'settled', { value: new Promise((r) => (settle = r)) });
    calls.push(call);
    try {
      return JSON.stringify({ ok: (await table[cmd](args, state, page)) ?? null });
    } catch (e) {
      return JSON.stringify({ err: typeof e === 'string' ? e : String(e?.message ?? e) });
    } finally {
      settle();
    }
  });
  await page.addInitScript(`(${definePageInternals.toString()})(${JSON.stringify(relayName)});`);
  page.context().once('close', () => harness.close());
  return {
    calls,
    state,
    commands: table,
    harness,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    emit: (event, payload) => page.evaluate(([e, p]) => window.__TAMSKET_STANDIN__.emit(e, p), [event, payload]),
    callback: (id, payload) => page.evaluate(([i, p]) => window.__TAMSKET_STANDIN__.callback(i, p), [id, payload]),
    close: () => harness.close(),
  };
}
