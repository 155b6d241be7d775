// Node half of the bridge stand-in: the command table, a call log and the SQL plug-in on sql.js.
import initSqlJs from 'sql.js';
import { definePageInternals } from './page-internals.mjs';

const relayName = '__tamsketStandInRelay';
let sqlModule;

/** The SQL plug-in: named connections, "$N" parameters bound by number. */
export async function createSqlPlugin() {
  sqlModule ??= await initSqlJs();
  const dbs = new Map();
  const open = (db) => {
    const handle = dbs.get(db);
    if (!handle) throw `database ${db} not loaded`;
    return handle;
  };
  const bind = (values = []) => Object.fromEntries(values.map((v, i) => [`$${i + 1}`, typeof v === 'boolean' ? Number(v) : v]));
  return {
    'plugin:sql|load': ({ db }) => {
      if (!dbs.has(db)) dbs.set(db, new sqlModule.Database());
      return db;
    },
    'plugin:sql|execute': ({ db, query, values }) => {
      const handle = open(db);
      handle.run(query, bind(values));
      const rowsAffected = handle.getRowsModified();
      const lastInsertId = handle.exec('select last_insert_rowid()')[0].values[0][0];
      return [rowsAffected, lastInsertId];
    },
    'plugin:sql|select': ({ db, query, values }) => {
      const stmt = open(db).prepare(query);
      stmt.bind(bind(values));
      const rows = [];
      while (stmt.step()) rows.push(stmt.getAsObject());
      stmt.free();
      return rows;
    },
    'plugin:sql|close': ({ db }) => {
      dbs.get(db)?.close();
      dbs.delete(db);
      return null;
    },
  };
}

function defaultCommands(state) {
  return {
    get_platform: () => 'linux',
    boot_report: () => null,
    'plugin:event|listen': () => null,
    'plugin:event|unlisten': () => null,
    'plugin:window|is_fullscreen': () => state.fullscreen,
    'plugin:window|set_fullscreen': ({ value }) => {
      state.fullscreen = Boolean(value);
      return null;
    },
    'plugin:resources|close': () => null,
    // Updater: `state.update` is the offer (null for none); `state.download` lists the events
    // streamed through the channel, `state.installError` fails the install.
    'plugin:updater|check': () => state.update,
    'plugin:updater|download_and_install': async ({ onEvent }, _state, page) => {
      const id = Number(String(onEvent).split(':')[1]);
      const events = state.download;
      for (let i = 0; i < events.length; i++) await deliver(page, id, { index: i, message: events[i] });
      await deliver(page, id, { index: events.length, end: true });
      if (state.installError) throw state.installError;
      return null;
    },
    'plugin:process|restart': () => {
      state.restarts++;
      return null;
    },
    // Downloads folder: files kept in `state.downloads` by name.
    save_to_downloads: ({ fileName, base64Data }) => {
      state.downloads.set(fileName, Buffer.from(base64Data, 'base64'));
      return `/home/learner/Downloads/${fileName}`;
    },
    show_in_folder: ({ path }) => {
      state.shown.push(path);
      return null;
    },
    // Cache files of the native side, by key.
    save_cache_to_file: ({ key, value }) => void state.cacheFiles.set(key, value),
    load_cache_from_file: ({ key }) => state.cacheFiles.get(key) ?? null,
    delete_cache_file: ({ key }) => void state.cacheFiles.delete(key),
    get_all_cache_keys: () => [...state.cacheFiles.keys()],
    find_cached_image: () => null,
    get_all_projects: () => [],
    duzivev_lab_list: () => [],
  };
}

function deliver(page, id, frame) {
  return page.evaluate(([i, f]) => window.__TAMSKET_STANDIN__.callback(i, f), [id, frame]);
}

/**
 * Gives the page the shell's bridge. `commands` adds or replaces command bodies; a body returns
 * the result or throws the error text. Unknown names reject as the shell does.
 */
export async function installBridge(page, { commands = {} } = {}) {
  const state = {
    fullscreen: false,
    update: null,
    download: [],
    installError: null,
    restarts: 0,
    downloads: new Map(),
    shown: [],
    cacheFiles: new Map(),
  };
  const calls = [];
  const table = { ...defaultCommands(state), ...(await createSqlPlugin()), ...commands };
  await page.exposeFunction(relayName, async (cmd, argsText) => {
    const args = JSON.parse(argsText);
    calls.push({ cmd, args });
    const body = table[cmd];
    if (!body) return JSON.stringify({ err: `Command ${cmd} not found` });
    try {
      return JSON.stringify({ ok: (await body(args, state, page)) ?? null });
    } catch (e) {
      return JSON.stringify({ err: typeof e === 'string' ? e : String(e?.message ?? e) });
    }
  });
  await page.addInitScript(`(${definePageInternals.toString()})(${JSON.stringify(relayName)});`);
  return {
    calls,
    state,
    commands: table,
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
    emit: (event, payload) => page.evaluate(([e, p]) => window.__TAMSKET_STANDIN__.emit(e, p), [event, payload]),
    callback: (id, payload) => page.evaluate(([i, p]) => window.__TAMSKET_STANDIN__.callback(i, p), [id, payload]),
  };
}
