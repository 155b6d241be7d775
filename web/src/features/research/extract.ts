// Text taken from an uploaded file in the page: plain text, PDF (the renderer's own worker) or
// DOCX (the paragraphs of word/document.xml). The result is only ever shown as text.
import { loadPdfJs } from '@/lib/pdf/pdfjs';

export type Extracted = { ok: true; text: string; notice: string } | { ok: false; message: string };

const extension = (name: string) => name.toLowerCase().slice(name.lastIndexOf('.'));

export async function pdfText(bytes: ArrayBuffer): Promise<string> {
  const pdfjs = await loadPdfJs();
  const doc = await pdfjs.getDocument({ data: new Uint8Array(bytes) }).promise;
  try {
    const pages: string[] = [];
    for (let i = 1; i <= doc.numPages; i += 1) {
      const content = await (await doc.getPage(i)).getTextContent();
      pages.push(content.items.map((it) => ('str' in it ? it.str : '')).join(' '));
    }
    return pages.join('\n').trim();
  } finally {
    void doc.destroy();
  }
}

const wordNs = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';

export async function docxText(bytes: ArrayBuffer): Promise<string> {
  const { default: JSZip } = await import('jszip');
  const zip = await JSZip.loadAsync(bytes);
  const entry = zip.file('word/document.xml');
  if (!entry) throw new Error('no document part');
  const xml = new DOMParser().parseFromString(await entry.async('string'), 'application/xml');
  if (xml.getElementsByTagName('parsererror').length) throw new Error('unreadable document part');
  return Array.from(xml.getElementsByTagNameNS(wordNs, 'p'))
    .map((p) => Array.from(p.getElementsByTagNameNS(wordNs, 't')).map((t) => t.textContent ?? '').join(''))
    .join('\n')
    .trim();
}

export async function extractText(file: File): Promise<Extracted> {
  const ext = extension(file.name);
  if (ext === '.txt') return { ok: true, text: await file.text(), notice: 'Text extracted from file' };
  if (ext === '.pdf') {
    try {
      return { ok: true, text: await pdfText(await file.arrayBuffer()), notice: 'Text extracted from PDF' };
    } catch {
      return { ok: false, message: 'Failed to extract text from PDF' };
    }
  }
  if (ext === '.docx') {
    try {
      return { ok: true, text: await docxText(await file.arrayBuffer()), notice: 'Text extracted from DOCX' };
    } catch {
      return { ok: false, message: 'Failed to extract text from DOCX' };
    }
  }
  return { ok: false, message: 'Unsupported file type' };
}
