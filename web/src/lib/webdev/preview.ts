// The preview's document text, and the SCSS compiler, loaded only when a preview is built.

/** The text the preview frame writes as its document, in this order. */
export function previewDocument(parts: { compiledScss: string; css: string; html: string; js: string }): string {
  return `<style>${parts.compiledScss}</style><style>${parts.css}</style><body>${parts.html}</body><script>${parts.js}</script>`;
}

type Sass = { compileString(source: string, options?: { style?: 'expanded' | 'compressed' }): { css: string } };
let sass: Promise<Sass> | null = null;

/** The SCSS as compressed CSS; a compile error is logged and gives "". */
export async function compileScss(source: string, load: () => Promise<Sass> = () => (sass ??= import('sass') as Promise<Sass>)): Promise<string> {
  if (!source.trim()) return '';
  try {
    const compiler = await load();
    return compiler.compileString(source, { style: 'compressed' }).css;
  } catch (e) {
    if (!(e instanceof Error && 'sassMessage' in e)) sass = null; // the compiler did not load: try again next time
    console.error('web lab: SCSS compile error:', e instanceof Error ? e.message : e);
    return '';
  }
}

/** Messages between the lab page and its preview frame. */
export const previewMessages = { ready: 'webdev-preview:ready', render: 'webdev-preview:render', title: 'webdev-preview:title' } as const;
export const previewPage = '/webdev/preview.html';
export const defaultTitle = 'Web Development Virtual Lab';
