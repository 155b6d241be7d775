// The SQL plug-in's commands on sql.js, for unit tests that run without the native program
// (the browser suites use the program's own plug-in through the harness).
import initSqlJs from 'sql.js';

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
