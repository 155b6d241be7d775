// The preview's document text, and the SCSS compiler (a large chunk: the lab starts loading it as
// it opens, and shows a preview without the compiled SCSS until it is there).

/** The text the preview frame writes as its document, in this order. */
export function previewDocument(parts: { compiledScss: string; css: string; html: string; js: string }): string {
  return `<style>${parts.compiledScss}</style><style>${parts.css}</style><body>${parts.html}</body><script>${parts.js}</script>`;
}

type Sass = { compileString(source: string, options?: { style?: 'expanded' | 'compressed' }): { css: string } };
let sass: Promise<Sass> | null = null;
let loaded: Sass | null = null;

/** Starts loading the compiler (once; again after a failed load). */
export function loadScssCompiler(): Promise<Sass> {
  sass ??= (import('sass') as Promise<Sass>).then(
    (compiler) => (loaded = compiler),
    (e) => {
      sass = null; // the compiler did not load: try again next time
      throw e;
    },
  );
  return sass;
}

function compileWith(compiler: Sass, source: string): string {
  try {
    return compiler.compileString(source, { style: 'compressed' }).css;
  } catch (e) {
    console.error('web lab: SCSS compile error:', e instanceof Error ? e.message : e);
    return '';
  }
}

/** The SCSS as compressed CSS when that needs no wait (no SCSS, or the compiler loaded), else null. */
export function compileScssNow(source: string, compiler: Sass | null = loaded): string | null {
  if (!source.trim()) return '';
  return compiler ? compileWith(compiler, source) : null;
}

/** The SCSS as compressed CSS; a compile error (or a compiler that did not load) is logged and gives "". */
export async function compileScss(source: string, load: () => Promise<Sass> = loadScssCompiler): Promise<string> {
  if (!source.trim()) return '';
  let compiler: Sass;
  try {
    compiler = await load();
  } catch (e) {
    console.error('web lab: the SCSS compiler did not load:', e instanceof Error ? e.message : e);
    return '';
  }
  return compileWith(compiler, source);
}

/** Messages between the lab page and its preview frame. */
export const previewMessages = {
  ready: 'webdev-preview:ready',
  render: 'webdev-preview:render',
  /** The compiled SCSS for a document rendered without it. */
  scss: 'webdev-preview:scss',
  title: 'webdev-preview:title',
} as const;
export const previewPage = '/webdev/preview.html';
export const defaultTitle = 'Web Development Virtual Lab';
