// Copies the PDF renderer's worker into public/pdfjs, so the export serves it from its own origin,
// and beside it the renderer's Liberation Sans with its licence: the font that résumé PDFs embed
// for their searchable text.
import { copyIntoPublic } from './public-copy.mjs';

copyIntoPublic('pdfjs-dist', 'build/pdf.worker.min.mjs', 'pdfjs/pdf.worker.min.mjs');
copyIntoPublic('pdfjs-dist', 'standard_fonts/LiberationSans-Regular.ttf', 'pdfjs/LiberationSans-Regular.ttf');
copyIntoPublic('pdfjs-dist', 'standard_fonts/LICENSE_LIBERATION', 'pdfjs/LICENSE_LIBERATION');
