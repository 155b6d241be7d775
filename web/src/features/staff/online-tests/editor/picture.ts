// Question and option pictures made ready before they are attached: the type read from the
// file's first bytes, size limits, and shrinking on a canvas. The decisions are pure; the canvas
// sits behind `PictureCanvas` so they can be tried without one.

export type PictureType = 'png' | 'jpeg' | 'gif' | 'webp';
export const pictureAccept = 'image/png,image/jpeg,image/webp,image/gif,.png,.jpg,.jpeg,.webp,.gif';
export const mediaType: Record<PictureType, string> = { png: 'image/png', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp' };

export const targetBytes = 300 * 1024;
export const keepLimitBytes = 1024 * 1024;
export const openLimitBytes = 20 * 1024 * 1024;
export const maxSide = 1600;
export const jpegQualities = [0.85, 0.75, 0.65, 0.55];

export const choosePictureText = 'Please choose a PNG, JPG, WebP or GIF picture.';
export const iPhoneHint = ' On iPhone, take a screenshot of the photo and attach that.';
export const damagedText = `This picture could not be opened. It may be damaged. ${choosePictureText}`;
export const noCanvasText = 'This browser could not shrink the picture. Please try a smaller picture or another browser.';
export const stillTooLargeText = 'This picture is still over 1 MB after shrinking. Please crop it or choose a simpler picture.';
export const changedWhilePreparedText =
  'The picture was not attached because its question or option changed while it was being prepared. Please attach it again.';

export const sizeText = (bytes: number) => `${(bytes / (1024 * 1024)).toFixed(1)} MB`;

export type Sniffed = { type: PictureType } | { type: null; kind: string | null };

const ascii = (b: Uint8Array, from: number, to: number) => String.fromCharCode(...b.subarray(from, to));
const startsWith = (b: Uint8Array, bytes: number[]) => bytes.every((x, i) => b[i] === x);
const heicBrands = ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'mif1', 'msf1'];

/** The picture type by the file's first bytes, or the kind of file it is when not one we take. */
export function sniffPicture(head: Uint8Array, name: string): Sniffed {
  if (startsWith(head, [137, 80, 78, 71, 13, 10, 26, 10])) return { type: 'png' };
  if (startsWith(head, [255, 216, 255])) return { type: 'jpeg' };
  const six = ascii(head, 0, 6);
  if (six === 'GIF87a' || six === 'GIF89a') return { type: 'gif' };
  if (ascii(head, 0, 4) === 'RIFF' && ascii(head, 8, 12) === 'WEBP') return { type: 'webp' };
  return { type: null, kind: unsupportedKind(head, name) };
}

function unsupportedKind(head: Uint8Array, name: string): string | null {
  if (ascii(head, 4, 8) === 'ftyp') {
    const brand = ascii(head, 8, 12).toLowerCase();
    if (heicBrands.includes(brand)) return 'HEIC';
    if (brand === 'avif' || brand === 'avis') return 'AVIF';
  }
  if (ascii(head, 0, 2) === 'BM') return 'BMP';
  if (ascii(head, 0, 4) === '%PDF') return 'PDF';
  if (startsWith(head, [0x49, 0x49, 0x2a, 0]) || startsWith(head, [0x4d, 0x4d, 0, 42])) return 'TIFF';
  const lead = ascii(head, 0, head.length).replace(/^\s+/, '').toLowerCase();
  if (lead.startsWith('<svg') || lead.startsWith('<?xml')) return 'SVG';
  const ext = extensionOf(name);
  if (ext === 'heic' || ext === 'heif') return 'HEIC';
  if (ext === 'svg') return 'SVG';
  return null;
}

export function refusalText(kind: string | null): string {
  const head = kind ? `${kind} files are not supported.` : 'This file is not a supported picture.';
  return `${head} ${choosePictureText}${kind === 'HEIC' ? iPhoneHint : ''}`;
}

const extensionOf = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
};
const fitting: Record<PictureType, string[]> = { png: ['png'], jpeg: ['jpg', 'jpeg', 'jfif', 'pjpeg', 'pjp'], webp: ['webp'], gif: ['gif'] };
const defaultExt: Record<PictureType, string> = { png: 'png', jpeg: 'jpg', webp: 'webp', gif: 'gif' };

/** The name kept when its extension fits the type, else the base name with the type's extension. */
export function pictureFileName(name: string, type: PictureType): string {
  if (fitting[type].includes(extensionOf(name))) return name;
  const dot = name.lastIndexOf('.');
  const base = (dot > 0 ? name.slice(0, dot) : dot === 0 ? '' : name).trim();
  return `${base || 'image'}.${defaultExt[type]}`;
}

/** Each side scaled so the longer is at most `maxSide`. */
export function scaledSize(width: number, height: number, limit = maxSide): { width: number; height: number } {
  const longer = Math.max(width, height);
  if (longer <= limit) return { width, height };
  return { width: Math.max(1, Math.round((width * limit) / longer)), height: Math.max(1, Math.round((height * limit) / longer)) };
}

export const typeOfMedia = (media: string): PictureType | null =>
  (Object.keys(mediaType) as PictureType[]).find((t) => mediaType[t] === media) ?? null;

export interface Decoded {
  width: number;
  height: number;
}

/** A surface the picture is drawn on, at the scaled size. */
export interface PictureSurface {
  /** Draws the picture after clearing (`clear`) or filling white (`white`). */
  draw(background: 'clear' | 'white'): void;
  encode(type: 'image/png' | 'image/jpeg', quality?: number): Promise<Blob | null>;
}

export interface PictureCanvas {
  /** The picture's size, or null when it cannot be decoded. */
  decode(file: Blob): Promise<(Decoded & { surface(width: number, height: number): PictureSurface | null; close(): void }) | null>;
}

/** The candidate kept: the first at most 300 KB, else the smallest. */
export function chooseCandidate(candidates: Blob[]): Blob | null {
  return candidates.find((c) => c.size <= targetBytes) ?? candidates.reduce<Blob | null>((best, c) => (!best || c.size < best.size ? c : best), null);
}

/** The unchanged picture, the shrunk one, or neither. */
export function finalChoice(original: { size: number; longer: number }, chosen: Blob | null): 'original' | 'candidate' | 'refuse' {
  if (original.longer <= maxSide && original.size <= keepLimitBytes && (!chosen || original.size <= chosen.size)) return 'original';
  if (chosen && chosen.size <= keepLimitBytes) return 'candidate';
  return 'refuse';
}

export type Prepared = { ok: true; file: File } | { ok: false; message: string };

const renamed = (blob: Blob, name: string, type: PictureType) => new File([blob], pictureFileName(name, type), { type: mediaType[type] });

/** Makes a picked file ready to attach, or says why it cannot be. */
export async function preparePicture(file: File, canvas: PictureCanvas): Promise<Prepared> {
  const head = new Uint8Array(await file.slice(0, 32).arrayBuffer());
  const sniffed = sniffPicture(head, file.name);
  if (!sniffed.type) return { ok: false, message: refusalText(sniffed.kind) };
  const type = sniffed.type;
  if (type === 'gif') {
    if (file.size > keepLimitBytes) {
      return { ok: false, message: `This GIF is ${sizeText(file.size)}. GIFs are not shrunk (that would stop the animation), so they must be under 1 MB.` };
    }
    return { ok: true, file: renamed(file, file.name, type) };
  }
  if (file.size > openLimitBytes) return { ok: false, message: `This picture is ${sizeText(file.size)}, too large to open. Please choose one under 20 MB.` };
  const picture = await canvas.decode(file).catch(() => null);
  if (!picture || !(picture.width > 0) || !(picture.height > 0)) {
    picture?.close();
    return { ok: false, message: damagedText };
  }
  try {
    const longer = Math.max(picture.width, picture.height);
    if (file.size <= targetBytes && longer <= maxSide) return { ok: true, file: renamed(file, file.name, type) };
    const size = scaledSize(picture.width, picture.height);
    const surface = picture.surface(size.width, size.height);
    if (!surface) return { ok: false, message: noCanvasText };
    const candidates: Blob[] = [];
    const take = (b: Blob | null) => {
      if (b && typeOfMedia(b.type) && b.type !== 'image/gif') candidates.push(b);
      return b;
    };
    let done = false;
    if (type === 'png') {
      surface.draw('clear');
      const png = take(await surface.encode('image/png'));
      done = Boolean(png && png.type === 'image/png' && png.size <= targetBytes);
    }
    if (!done) {
      surface.draw('white');
      for (const q of jpegQualities) {
        const jpeg = take(await surface.encode('image/jpeg', q));
        if (jpeg && jpeg.type === 'image/jpeg' && jpeg.size <= targetBytes) break;
      }
    }
    const chosen = chooseCandidate(candidates);
    const choice = finalChoice({ size: file.size, longer }, chosen);
    if (choice === 'original') return { ok: true, file: renamed(file, file.name, type) };
    if (choice === 'candidate' && chosen) return { ok: true, file: renamed(chosen, file.name, typeOfMedia(chosen.type) ?? 'jpeg') };
    return { ok: false, message: stillTooLargeText };
  } finally {
    picture.close();
  }
}

/** The page's canvas: decoded with createImageBitmap, drawn with high-quality smoothing. */
export const browserCanvas: PictureCanvas = {
  async decode(file) {
    let bitmap: ImageBitmap;
    try {
      bitmap = await createImageBitmap(file);
    } catch {
      return null;
    }
    return {
      width: bitmap.width,
      height: bitmap.height,
      close: () => bitmap.close(),
      surface(width, height) {
        if (typeof document === 'undefined') return null;
        const el = document.createElement('canvas');
        el.width = width;
        el.height = height;
        const ctx = el.getContext('2d');
        if (!ctx) return null;
        return {
          draw(background) {
            ctx.imageSmoothingEnabled = true;
            ctx.imageSmoothingQuality = 'high';
            if (background === 'white') {
              ctx.fillStyle = '#ffffff';
              ctx.fillRect(0, 0, width, height);
            } else ctx.clearRect(0, 0, width, height);
            ctx.drawImage(bitmap, 0, 0, width, height);
          },
          encode: (type, quality) => new Promise((resolve) => el.toBlob((b) => resolve(b), type, quality)),
        };
      },
    };
  },
};

/** Counts pictures being prepared; each `acquire()` gives a release that counts down once only. */
export class PictureCounter {
  private count = 0;
  constructor(private readonly onChange: (count: number) => void = () => {}) {}

  get busy() {
    return this.count > 0;
  }

  acquire(): () => void {
    this.count += 1;
    this.onChange(this.count);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.count -= 1;
      this.onChange(this.count);
    };
  }
}

export const pictureBusyText = 'A picture is still being prepared. Please wait a moment, then try again.';
