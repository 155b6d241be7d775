// Writes public/ts-lib: the compiler's declaration files that lib.es2023.d.ts and the Node types
// need, and manifest.json naming them, for the IDE's TypeScript checker.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(web, 'package.json'));
const tsDir = path.dirname(require.resolve('typescript/package.json'));
const version = JSON.parse(fs.readFileSync(path.join(tsDir, 'package.json'), 'utf8')).version;
const out = path.join(web, 'public', 'ts-lib');

const files = new Map(); // served path -> source file
const libRefs = (text) => [...text.matchAll(/^\/\/\/\s*<reference\s+lib="([^"]+)"/gm)].map((m) => m[1].toLowerCase());

function addLib(name) {
  const served = `/lib.${name}.d.ts`;
  if (files.has(served)) return;
  const source = path.join(tsDir, 'lib', `lib.${name}.d.ts`);
  files.set(served, source);
  for (const ref of libRefs(fs.readFileSync(source, 'utf8'))) addLib(ref);
}

function addPackage(name) {
  const dir = path.dirname(require.resolve(`${name}/package.json`));
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const full = path.join(d, e.name);
      if (e.isDirectory()) walk(full);
      else if (e.name.endsWith('.d.ts') || e.name === 'package.json') {
        files.set(`/node_modules/${name}/${path.relative(dir, full).split(path.sep).join('/')}`, full);
        if (e.name.endsWith('.d.ts')) for (const ref of libRefs(fs.readFileSync(full, 'utf8'))) addLib(ref);
      }
    }
  };
  walk(dir);
}

addLib('es2023');
addPackage('@types/node');
addPackage('undici-types');

let written = 0;
const writeIfChanged = (target, data) => {
  if (fs.existsSync(target) && Buffer.compare(fs.readFileSync(target), data) === 0) return;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, data);
  written++;
};
for (const [served, source] of files) writeIfChanged(path.join(out, served), fs.readFileSync(source));
const manifest = { typescript: version, files: [...files.keys()].sort() };
writeIfChanged(path.join(out, 'manifest.json'), Buffer.from(`${JSON.stringify(manifest)}\n`));
if (written) console.log(`ts-lib: ${files.size} declaration files for TypeScript ${version}`);
