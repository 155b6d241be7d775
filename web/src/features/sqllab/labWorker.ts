// The SQL lab's engine in a worker, so that a long query never holds the page.
import initSqlJs from 'sql.js';
import { labEngine } from './labEngine';
import type { LabRequest } from './labClient';

const handle = labEngine(() => initSqlJs({ locateFile: () => '/sql-wasm.wasm' }));

// one request at a time, in the order sent: the engine's start waits for its module
let queue: Promise<void> = Promise.resolve();
self.onmessage = (e: MessageEvent<LabRequest>) => {
  queue = queue.then(async () => {
    self.postMessage(await handle(e.data));
  });
};
