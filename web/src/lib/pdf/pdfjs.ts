// The PDF renderer, loaded on first use, with its worker served by this interface itself.
import type * as PdfJs from 'pdfjs-dist';

/** Where the export serves the renderer's worker (laid out by scripts/pdf-worker.mjs). */
export const pdfWorkerSrc = '/pdfjs/pdf.worker.min.mjs';

let loading: Promise<typeof PdfJs> | null = null;

export function loadPdfJs(): Promise<typeof PdfJs> {
  loading ??= import('pdfjs-dist').then((lib) => {
    lib.GlobalWorkerOptions.workerSrc = pdfWorkerSrc;
    return lib;
  });
  loading.catch(() => {
    loading = null;
  });
  return loading;
}

export type { PDFDocumentProxy, PDFPageProxy } from 'pdfjs-dist';
