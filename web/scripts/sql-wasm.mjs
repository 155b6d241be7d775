// Lays out public/sql-wasm.wasm: the SQL lab's engine module, served at "/sql-wasm.wasm".
import { copyIntoPublic } from './public-copy.mjs';

copyIntoPublic('sql.js', 'dist/sql-wasm.wasm', 'sql-wasm.wasm');
