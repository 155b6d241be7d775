// The IDE's TypeScript checker, in a worker: one program "/main.ts" against the declaration files
// served from "/ts-lib", answering the emitted JavaScript or the diagnostics.
import ts from 'typescript';

interface Request {
  id: number;
  code: string;
}

const options: ts.CompilerOptions = {
  target: ts.ScriptTarget.ES2022,
  lib: ['lib.es2023.d.ts'],
  module: ts.ModuleKind.CommonJS,
  moduleResolution: ts.ModuleResolutionKind.Node10,
  moduleDetection: ts.ModuleDetectionKind.Force,
  esModuleInterop: true,
  types: ['node'],
  strict: true,
  noEmitOnError: true,
  inlineSourceMap: true,
  inlineSources: true,
  skipLibCheck: true,
  newLine: ts.NewLineKind.LineFeed,
};

const root = '/main.ts';
let libs: Promise<Map<string, string>> | null = null;
const parsed = new Map<string, ts.SourceFile>();
let previous: ts.Program | undefined;

class CheckerBroken extends Error {}

async function fetchText(path: string): Promise<string> {
  const r = await fetch(`/ts-lib${path}`);
  const text = r.ok ? await r.text() : '';
  if (!r.ok || text.trimStart().startsWith('<')) throw new CheckerBroken(`missing ${path}`);
  return text;
}

function loadLibs(): Promise<Map<string, string>> {
  libs ??= (async () => {
    const manifest = JSON.parse(await fetchText('/manifest.json')) as { typescript?: string; files?: string[] };
    if (manifest.typescript !== ts.version || !Array.isArray(manifest.files)) throw new CheckerBroken('manifest');
    const texts = await Promise.all(manifest.files.map(fetchText));
    return new Map(manifest.files.map((f, i) => [f, texts[i]]));
  })();
  libs.catch(() => (libs = null));
  return libs;
}

function check(code: string, files: Map<string, string>) {
  const dirs = new Set<string>(['/']);
  for (const f of files.keys()) {
    const parts = f.split('/');
    for (let i = 2; i < parts.length; i++) dirs.add(parts.slice(0, i).join('/'));
  }
  let js = '';
  const host: ts.CompilerHost = {
    getSourceFile(name, languageVersion) {
      if (name === root) return ts.createSourceFile(root, code, languageVersion, true);
      const text = files.get(name);
      if (text === undefined) return undefined;
      let sf = parsed.get(name);
      if (!sf) {
        sf = ts.createSourceFile(name, text, languageVersion, true);
        parsed.set(name, sf);
      }
      return sf;
    },
    getDefaultLibFileName: () => '/lib.es2023.d.ts',
    getDefaultLibLocation: () => '/',
    writeFile: (name, text) => {
      if (name.endsWith('.js')) js = text;
    },
    getCurrentDirectory: () => '/',
    getDirectories: () => [],
    directoryExists: (d) => dirs.has(d.replace(/\/$/, '') || '/'),
    fileExists: (f) => f === root || files.has(f),
    readFile: (f) => (f === root ? code : files.get(f)),
    getCanonicalFileName: (f) => f,
    useCaseSensitiveFileNames: () => true,
    getNewLine: () => '\n',
  };
  const program = ts.createProgram({ rootNames: [root], options, host, oldProgram: previous });
  previous = program;
  let diagnostics: readonly ts.Diagnostic[] = program.getSyntacticDiagnostics();
  if (!diagnostics.length) diagnostics = [...program.getOptionsDiagnostics(), ...program.getGlobalDiagnostics()];
  if (!diagnostics.length) diagnostics = program.getSemanticDiagnostics();
  const sorted = ts.sortAndDeduplicateDiagnostics(diagnostics);
  const errors = sorted.filter((d) => d.category === ts.DiagnosticCategory.Error);
  if (errors.some((d) => d.file?.fileName !== root)) throw new CheckerBroken('declarations');
  if (errors.length) {
    const formatHost: ts.FormatDiagnosticsHost = { getCanonicalFileName: (f) => f, getCurrentDirectory: () => '/', getNewLine: () => '\n' };
    return {
      ok: false as const,
      diagnostics: sorted.map((d) => ts.formatDiagnostic(d, formatHost).trimEnd()),
      errorCount: errors.length,
    };
  }
  program.emit();
  if (!js) throw new CheckerBroken('empty output');
  return { ok: true as const, js };
}

const generic = "The TypeScript checker isn't working. Restart the app; if it keeps happening, reinstall it.";

self.onmessage = async (e: MessageEvent<Request>) => {
  const { id, code } = e.data;
  try {
    const files = await loadLibs();
    self.postMessage({ id, result: check(String(code ?? ''), files) });
  } catch (err) {
    if (!(err instanceof CheckerBroken)) console.error('[IDE] TypeScript checker:', err);
    self.postMessage({ id, error: generic });
  }
};
