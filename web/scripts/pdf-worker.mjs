// Copies the PDF renderer's worker into public/pdfjs, so the export serves it from its own origin.
import { copyIntoPublic } from './public-copy.mjs';

copyIntoPublic('pdfjs-dist', 'build/pdf.worker.min.mjs', 'pdfjs/pdf.worker.min.mjs');
