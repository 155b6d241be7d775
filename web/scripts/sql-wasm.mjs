// Writes public/sql-wasm.wasm: the SQL lab's engine module, served at "/sql-wasm.wasm".
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(web, 'package.json'));
const source = require.resolve('sql.js/dist/sql-wasm.wasm');
const target = path.join(web, 'public', 'sql-wasm.wasm');
const bytes = fs.readFileSync(source);
if (!fs.existsSync(target) || Buffer.compare(fs.readFileSync(target), bytes) !== 0) {
  fs.writeFileSync(target, bytes);
  console.log(`sql-wasm: ${bytes.length} bytes`);
}
