// The preview's document text and the messages between the lab page and its preview frame (the
// SCSS is compiled in a worker: scss.ts).

/** The text the preview frame writes as its document, in this order. */
export function previewDocument(parts: { compiledScss: string; css: string; html: string; js: string }): string {
  return `<style>${parts.compiledScss}</style><style>${parts.css}</style><body>${parts.html}</body><script>${parts.js}</script>`;
}

/** Messages between the lab page and its preview frame. */
export const previewMessages = {
  ready: 'webdev-preview:ready',
  render: 'webdev-preview:render',
  /** The compiled SCSS for a document rendered before its compile had finished. */
  scss: 'webdev-preview:scss',
  title: 'webdev-preview:title',
} as const;
export const previewPage = '/webdev/preview.html';
export const defaultTitle = 'Web Development Virtual Lab';
