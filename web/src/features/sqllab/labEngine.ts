// The SQL lab's engine as the worker runs it: the databases, and after every request the
// text its write-back gives to store (local storage is the page's, not the worker's).
import type { SqlJsStatic } from 'sql.js';
import { SqlLab, databasesKey, type LabStorage } from './lab';
import type { LabReply, LabRequest, LabState } from './labClient';

function state(l: SqlLab): LabState {
  let tables: string[] = [];
  try {
    tables = l.tables();
  } catch {
    tables = [];
  }
  return { names: l.names(), current: l.current, tables };
}

function answer(l: SqlLab, request: LabRequest): unknown {
  switch (request.op) {
    case 'run':
      return l.run(request.text);
    case 'view':
      return l.viewTable(request.table);
    case 'use':
      l.use(request.name);
      return null;
    case 'export':
      return l.exportCurrent();
    case 'import':
      l.importIntoCurrent(request.bytes);
      return null;
    case 'clear':
      l.clearCurrent();
      return null;
    case 'delete':
      l.deleteDatabase(request.name);
      return null;
    case 'open':
      return null;
  }
}

/** A request handler over its own databases; `loadSql` gives the engine's module. */
export function labEngine(loadSql: () => Promise<SqlJsStatic>): (request: LabRequest) => Promise<LabReply> {
  let lab: SqlLab | null = null;
  /** What the last write-back gave to store, until it goes to the page. */
  let toStore: string | undefined;
  const storage = (stored: string | null): LabStorage => ({
    getItem: (key) => (key === databasesKey ? stored : null),
    setItem: (key, value) => {
      if (key === databasesKey) toStore = value;
    },
  });

  async function handle(request: LabRequest): Promise<LabReply> {
    try {
      if (request.op === 'open') {
        lab = SqlLab.open(await loadSql(), storage(request.stored));
        if (request.current && lab.names().includes(request.current)) lab.use(request.current);
      }
      if (!lab) throw new Error('Database engine not initialized');
      const value = answer(lab, request);
      // written back after every request: only what changed is exported
      lab.save();
      const store = toStore;
      toStore = undefined;
      return { id: request.id, ok: true, value, state: state(lab), store };
    } catch (e) {
      const store = toStore;
      toStore = undefined;
      return { id: request.id, ok: false, error: e instanceof Error ? e.message : String(e), state: lab ? state(lab) : null, store };
    }
  }
  return handle;
}
