// The SCSS compiler in a worker: a stylesheet that never ends (an endless @while) holds this
// worker, never the page, and the page ends the worker when its time is up.
import * as sass from 'sass';
import { type CompileRequest, compileRequest } from './scssCompile';

self.onmessage = (e: MessageEvent<CompileRequest>) => {
  self.postMessage(compileRequest(sass, e.data));
};
// the compiler has loaded: the page's time limit counts from here
self.postMessage({ ready: true });
