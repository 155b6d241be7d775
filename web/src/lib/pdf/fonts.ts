// The one font set every PDF of the interface writes its text with: Noto Sans (Latin, Greek,
// Cyrillic, ₹) and Noto Sans Devanagari, carried in the export, then the system's fonts for
// other scripts, found by the native side. A text is cut into runs, each in the first font
// that has its characters; jsPDF embeds only the glyphs a document uses. A character no font
// has is left out and named to the user (unwrittenOf), never written as "?".
import type { jsPDF, jsPDFOptions } from 'jspdf';
import { hasBridge } from '@/lib/native/bridge';
import { findSystemFonts } from '@/lib/native/commands';

type Weight = 'normal' | 'bold';

interface FontFile {
  /** The name the document knows the font by. */
  name: string;
  weight: Weight;
  base64: string;
}

type TtfFont = { characterToGlyph: (code: number) => number };
type TtfModule = { API: { TTFFont: { open: (bytes: Uint8Array) => TtfFont } } };

/** Which characters a font file has, read once from its character map. */
const coverage = new WeakMap<FontFile, (c: string) => boolean>();
function coverageOf(jspdf: TtfModule, file: FontFile): (c: string) => boolean {
  let has = coverage.get(file);
  if (!has) {
    const bin = atob(file.base64);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    const font = jspdf.API.TTFFont.open(bytes);
    const seen = new Map<string, boolean>();
    has = (c: string) => {
      let v = seen.get(c);
      if (v === undefined) {
        // jsPDF maps characters of the Basic Multilingual Plane only
        const code = c.codePointAt(0) ?? 0;
        v = code <= 0xffff && font.characterToGlyph(code) !== 0;
        seen.set(c, v);
      }
      return v;
    };
    coverage.set(file, has);
  }
  return has;
}

/** The carried fonts, in the order they are tried; laid out by scripts/pdf-fonts.mjs. */
export const carriedFonts: { url: string; name: string; weight: Weight }[] = [
  { url: '/fonts/pdf/NotoSans-Regular.ttf', name: 'TamsketSans', weight: 'normal' },
  { url: '/fonts/pdf/NotoSans-Bold.ttf', name: 'TamsketSans', weight: 'bold' },
  { url: '/fonts/pdf/NotoSansDevanagari-Regular.ttf', name: 'TamsketDevanagari', weight: 'normal' },
  { url: '/fonts/pdf/NotoSansDevanagari-Bold.ttf', name: 'TamsketDevanagari', weight: 'bold' },
];

/** CSS families that follow a page's own, so pictures of pages draw with the same files. */
export const pageFallbackFamilies = "'Tamsket Noto Sans', 'Tamsket Noto Sans Devanagari'";

const pageFaces: { family: string; url: string; weight: string; unicodeRange?: string }[] = [
  { family: 'Tamsket Noto Sans', url: carriedFonts[0].url, weight: '400' },
  { family: 'Tamsket Noto Sans', url: carriedFonts[1].url, weight: '700' },
  ...[2, 3].map((i) => ({
    family: 'Tamsket Noto Sans Devanagari',
    url: carriedFonts[i].url,
    weight: i === 2 ? '400' : '700',
    unicodeRange: 'U+0900-097F, U+1CD0-1CFF, U+200C-200D, U+25CC, U+A830-A83F, U+A8E0-A8FF',
  })),
];
let pageFontsAdded = false;

/**
 * Adds the carried fonts to the page (once) as a style sheet, which the capture's copy of the
 * document takes along, and waits until they are loaded.
 */
export async function pageFontsReady(): Promise<void> {
  if (typeof document === 'undefined' || !document.fonts) return;
  if (!pageFontsAdded) {
    pageFontsAdded = true;
    const style = document.createElement('style');
    style.dataset.pdfFonts = '';
    style.textContent = pageFaces
      .map((f) => `@font-face{font-family:'${f.family}';src:url('${f.url}') format('truetype');font-weight:${f.weight};font-display:block;${f.unicodeRange ? `unicode-range:${f.unicodeRange};` : ''}}`)
      .join('\n');
    document.head.appendChild(style);
  }
  await Promise.all(pageFaces.map((f) => document.fonts.load(`${f.weight} 12px '${f.family}'`, f.unicodeRange ? '\u0915' : 'A').catch(() => [])));
}

let carried: Promise<FontFile[]> | null = null;
const systemFonts: FontFile[] = [];
/** Characters already asked of the native side, found or not. */
const askedSystem = new Set<string>();

function toBase64(bytes: Uint8Array): string {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

function loadCarried(load: typeof fetch): Promise<FontFile[]> {
  carried ??= Promise.all(
    carriedFonts.map(async (f) => {
      const res = await load(f.url);
      if (!res.ok) throw new Error(`${f.url}: status ${res.status}`);
      return { name: f.name, weight: f.weight, base64: toBase64(new Uint8Array(await res.arrayBuffer())) };
    }),
  ).catch((e) => {
    carried = null;
    throw e;
  });
  return carried;
}

/** Asks the native side once for fonts with these characters; true when a font was added. */
async function addSystemFonts(chars: Iterable<string>): Promise<boolean> {
  const ask = [...chars].filter((c) => !askedSystem.has(c));
  if (!ask.length || !hasBridge()) return false;
  ask.forEach((c) => askedSystem.add(c));
  try {
    const found = await findSystemFonts(ask.join(''));
    for (const f of found.fonts) systemFonts.push({ name: `TamsketSystem${systemFonts.length}`, weight: 'normal', base64: f.data });
    return found.fonts.length > 0;
  } catch (e) {
    console.warn('[PDF] no system fonts:', e);
    return false;
  }
}

interface Face {
  file: FontFile;
  has: (c: string) => boolean;
}

/** jsPDF's font entry by name and style (its typings know only the current font). */
const fontEntry = (doc: jsPDF, name: string, weight: Weight) => (doc.getFont as unknown as (n: string, s: string) => unknown)(name, weight);

const isMark = (c: string) => /\p{M}|[\u200c\u200d]/u.test(c);
const isNeutral = (c: string) => /[\s\p{P}\p{N}\p{S}]/u.test(c);
/** Characters that are written as nothing and never reported. */
const isInvisible = (c: string) => /[\p{Cc}\p{Cf}\ufe00-\ufe0f]/u.test(c) && !/[\u200c\u200d]/.test(c);

/** The text of a document with its fonts in place of jsPDF's own. */
class FontSet {
  readonly unwritten = new Set<string>();
  private weight: Weight = 'normal';
  private readonly faces: Face[];
  private readonly used = new Set<Face>();
  private readonly original: Pick<jsPDF, 'text' | 'setFont' | 'getStringUnitWidth' | 'getTextWidth' | 'splitTextToSize'>;

  constructor(
    private readonly doc: jsPDF,
    jspdf: TtfModule,
    files: FontFile[],
  ) {
    this.faces = files.map((file) => ({ file, has: coverageOf(jspdf, file) }));
    this.original = {
      text: doc.text.bind(doc),
      setFont: doc.setFont.bind(doc),
      getStringUnitWidth: doc.getStringUnitWidth.bind(doc),
      getTextWidth: doc.getTextWidth.bind(doc),
      splitTextToSize: doc.splitTextToSize.bind(doc),
    };
    const self = this;
    Object.assign(doc, {
      // the built-in font stays current between texts, so only fonts a text uses are embedded
      setFont(name: string, style?: string, weight?: string | number) {
        self.weight = /bold/i.test(`${name} ${style ?? ''}`) || Number(weight) >= 600 || weight === 'bold' ? 'bold' : 'normal';
        self.original.setFont('helvetica', self.weight);
        return doc;
      },
      text(value: string | string[], x: number, y: number, options?: Record<string, unknown>, transform?: unknown) {
        self.text(value, x, y, options ?? {}, transform);
        return doc;
      },
      getStringUnitWidth: (value: string) => self.unitWidth(value),
      getTextWidth: (value: string) => (self.unitWidth(value) * doc.getFontSize()) / doc.internal.scaleFactor,
      splitTextToSize: (value: string | string[], width: number, options?: { fontSize?: number }) => self.split(value, width, options?.fontSize),
    });
    doc.setFont('helvetica', 'normal');
  }

  /** Adds the face's font to the document the first time a text needs it. */
  private use(face: Face): void {
    if (this.used.has(face)) return;
    this.used.add(face);
    const { name, weight, base64 } = face.file;
    const vfsName = `${name}-${weight}.ttf`;
    this.doc.addFileToVFS(vfsName, base64);
    this.doc.addFont(vfsName, name, weight, undefined, 'Identity-H');
  }

  /** The face for one character: the run's own for spaces, marks and punctuation it has. */
  private faceFor(c: string, current: Face | null): Face | null {
    if (current && (isMark(c) || isNeutral(c)) && current.has(c)) return current;
    const own = this.faces.filter((f) => f.file.weight === this.weight);
    const rest = this.faces.filter((f) => f.file.weight !== this.weight);
    return [...own, ...rest].find((f) => f.has(c)) ?? null;
  }

  /** The line cut into runs of one face each; characters no face has are left out. */
  runs(line: string): { face: Face; text: string }[] {
    const out: { face: Face; text: string }[] = [];
    let current: Face | null = null;
    for (const raw of line) {
      const c = /\s/.test(raw) ? ' ' : raw;
      if (isInvisible(c)) continue;
      const face = this.faceFor(c, current);
      if (!face) {
        this.unwritten.add(c);
        continue;
      }
      if (face === current) out[out.length - 1].text += c;
      else {
        // measuring needs the font in the document too: jsPDF measures unknown names in Times
        this.use(face);
        out.push({ face, text: c });
      }
      current = face;
    }
    return out;
  }

  private runWidth(face: Face, text: string): number {
    return this.original.getStringUnitWidth(text, { font: fontEntry(this.doc, face.file.name, face.file.weight) } as never);
  }

  unitWidth(value: string): number {
    return this.runs(String(value)).reduce((sum, r) => sum + this.runWidth(r.face, r.text), 0);
  }

  private widthAt(value: string, size: number): number {
    return (this.unitWidth(value) * size) / this.doc.internal.scaleFactor;
  }

  /** Lines no wider than `width`: breaks at spaces, between ideographs, inside a word only when it alone is too wide. */
  split(value: string | string[], width: number, size = this.doc.getFontSize()): string[] {
    const paragraphs = (Array.isArray(value) ? value : [value]).flatMap((v) => String(v).split(/\r\n|\r|\n/));
    const lines: string[] = [];
    for (const paragraph of paragraphs) {
      const tokens = paragraph.match(/\s+|[\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]|[^\s\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]+/gu) ?? [''];
      let line = '';
      for (const token of tokens) {
        if (this.widthAt((line + token).trimEnd(), size) <= width) {
          line += token;
          continue;
        }
        if (line.trim()) lines.push(line.trimEnd());
        line = '';
        if (/^\s+$/.test(token)) continue;
        // a word wider than the line on its own is cut where it must be
        for (const c of token) {
          if (line && this.widthAt(line + c, size) > width) {
            lines.push(line);
            line = '';
          }
          line += c;
        }
      }
      lines.push(line.trimEnd());
    }
    return lines;
  }

  text(value: string | string[], x: number, y: number, options: Record<string, unknown>, transform?: unknown): void {
    const size = this.doc.getFontSize();
    const { maxWidth, align, ...rest } = options as { maxWidth?: number; align?: string } & Record<string, unknown>;
    let lines = (Array.isArray(value) ? value : [value]).flatMap((v) => String(v).split(/\r\n|\r|\n/));
    if (typeof maxWidth === 'number' && maxWidth > 0) lines = this.split(lines, maxWidth, size);
    const factor = typeof rest.lineHeightFactor === 'number' ? rest.lineHeightFactor : this.doc.getLineHeightFactor();
    const lineHeight = (size * factor) / this.doc.internal.scaleFactor;
    const scale = typeof rest.horizontalScale === 'number' ? rest.horizontalScale : 1;
    lines.forEach((line, i) => {
      const runs = this.runs(line);
      const width = runs.reduce((sum, r) => sum + (this.runWidth(r.face, r.text) * size * scale) / this.doc.internal.scaleFactor, 0);
      let at = align === 'center' ? x - width / 2 : align === 'right' ? x - width : x;
      const lineY = y + i * lineHeight;
      for (const run of runs) {
        this.original.setFont(run.face.file.name, run.face.file.weight);
        this.original.text(run.text, at, lineY, rest, transform);
        at += (this.runWidth(run.face, run.text) * size * scale) / this.doc.internal.scaleFactor;
      }
    });
    this.original.setFont('helvetica', this.weight);
  }
}

/** The characters a PDF made by makePdf could not write, by its bytes. */
const unwrittenByBlob = new WeakMap<Blob, string[]>();

/** Characters that no font on this machine has, left out of the PDF; empty for other files. */
export function unwrittenOf(blob: Blob): string[] {
  return unwrittenByBlob.get(blob) ?? [];
}

/** The sentence an export's toast adds for characters a PDF could not write. */
export function unwrittenText(chars: string[]): string {
  return `No font on this computer writes ${chars.join(' ')}, so the PDF leaves ${chars.length === 1 ? 'it' : 'them'} out.`;
}

/**
 * A PDF drawn by `draw` on a new document whose text goes through the font set. When the
 * carried fonts lack characters the system's fonts are asked for and the document is drawn
 * again with them.
 */
export async function makePdf(options: jsPDFOptions, draw: (doc: jsPDF) => void | Promise<void>, load: typeof fetch = fetch): Promise<Blob> {
  const [{ jsPDF: Pdf }, files] = await Promise.all([import('jspdf'), loadCarried(load)]);
  for (let pass = 0; ; pass++) {
    const doc = new Pdf({ compress: true, ...options });
    const set = new FontSet(doc, Pdf as unknown as TtfModule, [...files, ...systemFonts]);
    await draw(doc);
    if (pass === 0 && set.unwritten.size && (await addSystemFonts(set.unwritten))) continue;
    const blob = doc.output('blob');
    if (set.unwritten.size) unwrittenByBlob.set(blob, [...set.unwritten]);
    return blob;
  }
}
