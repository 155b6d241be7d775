import { describe, expect, it } from 'vitest';
import {
  PictureCounter, pictureFileName, preparePicture, refusalText, sniffPicture, type PictureCanvas,
} from '@/features/staff/online-tests/editor/picture';

const bytes = (...parts: (string | number[])[]) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === 'string' ? Array.from(p, (c) => c.charCodeAt(0)) : p)));
const png = [137, 80, 78, 71, 13, 10, 26, 10];

describe('sniffPicture', () => {
  it.each([
    ['PNG', bytes(png), 'a.bin', 'png'],
    ['JPEG', bytes([255, 216, 255, 224]), 'a', 'jpeg'],
    ['GIF87a', bytes('GIF87a'), 'a', 'gif'],
    ['GIF89a', bytes('GIF89a'), 'a', 'gif'],
    ['WebP', bytes('RIFF', [0, 0, 0, 0], 'WEBP'), 'a', 'webp'],
  ])('%s is taken', (_n, head, name, type) => expect(sniffPicture(head, name)).toEqual({ type }));

  it.each([
    ['HEIC (mif1)', bytes([0, 0, 0, 24], 'ftyp', 'MIF1'), 'x.jpg', 'HEIC'],
    ['AVIF', bytes([0, 0, 0, 24], 'ftyp', 'avif'), 'x', 'AVIF'],
    ['AVIS', bytes([0, 0, 0, 24], 'ftyp', 'avis'), 'x', 'AVIF'],
    ['BMP', bytes('BM', [1, 2]), 'x', 'BMP'],
    ['PDF', bytes('%PDF-1.7'), 'x', 'PDF'],
    ['TIFF little-endian', bytes([0x49, 0x49, 0x2a, 0]), 'x', 'TIFF'],
    ['TIFF big-endian', bytes([0x4d, 0x4d, 0, 42]), 'x', 'TIFF'],
    ['SVG after white space', bytes('  \n<SVG xmlns'), 'x', 'SVG'],
    ['XML', bytes('<?xml version'), 'x', 'SVG'],
    ['.heif by name', bytes('????'), 'photo.HEIF', 'HEIC'],
    ['.heic by name', bytes('????'), 'photo.heic', 'HEIC'],
    ['.svg by name', bytes('????'), 'd.svg', 'SVG'],
    ['unknown', bytes('????'), 'notes.txt', null],
  ])('%s is refused as its kind', (_n, head, name, kind) => expect(sniffPicture(head, name)).toEqual({ type: null, kind }));

  it('words the refusals', () => {
    expect(refusalText('BMP')).toBe('BMP files are not supported. Please choose a PNG, JPG, WebP or GIF picture.');
    expect(refusalText(null)).toBe('This file is not a supported picture. Please choose a PNG, JPG, WebP or GIF picture.');
    expect(refusalText('HEIC')).toBe(
      'HEIC files are not supported. Please choose a PNG, JPG, WebP or GIF picture. On iPhone, take a screenshot of the photo and attach that.',
    );
  });
});

describe('pictureFileName', () => {
  it.each([
    ['a.PNG', 'png', 'a.PNG'],
    ['a.jfif', 'jpeg', 'a.jfif'],
    ['a.png', 'jpeg', 'a.jpg'],
    ['shot', 'webp', 'shot.webp'],
    ['.png', 'gif', 'image.gif'],
    ['my.photo.heic', 'jpeg', 'my.photo.jpg'],
  ] as const)('%s as %s is %s', (name, type, out) => expect(pictureFileName(name, type)).toBe(out));
});

/** A file of `size` bytes starting with `head`. */
const fileOf = (head: Uint8Array, size: number, name: string, type = '') => {
  const body = new Uint8Array(size);
  body.set(head.subarray(0, Math.min(head.length, size)));
  return new File([body], name, { type });
};
const blobOf = (size: number, type: string) => new Blob([new Uint8Array(size)], { type });

/** A canvas whose encodings have the given sizes; it records what was drawn and asked for. */
function fakeCanvas(width: number, height: number, sizes: { png?: number; jpeg?: Record<number, number> }) {
  const log: string[] = [];
  const canvas: PictureCanvas = {
    decode: async () => ({
      width,
      height,
      close: () => log.push('close'),
      surface: (w, h) => {
        log.push(`surface ${w}x${h}`);
        return {
          draw: (bg) => void log.push(`draw ${bg}`),
          encode: async (type, q) => {
            log.push(`encode ${type}${q ? ` ${q}` : ''}`);
            const size = type === 'image/png' ? sizes.png : sizes.jpeg?.[q ?? 0];
            return size === undefined ? null : blobOf(size, type);
          },
        };
      },
    }),
  };
  return { canvas, log };
}
const noCanvas: PictureCanvas = { decode: async () => ({ width: 3000, height: 10, close: () => {}, surface: () => null }) };
const KB = 1024;
const MB = 1024 * 1024;

describe('preparePicture', () => {
  const gif = bytes('GIF89a');
  it.each([
    [1_048_576, true],
    [1_048_577, false],
  ])('a GIF of %d bytes is taken: %s', async (size, ok) => {
    const r = await preparePicture(fileOf(gif, size, 'a.gif'), noCanvas);
    expect(r.ok).toBe(ok);
    if (!r.ok) expect(r.message).toBe('This GIF is 1.0 MB. GIFs are not shrunk (that would stop the animation), so they must be under 1 MB.');
  });

  it('refuses anything over 20 MB before decoding', async () => {
    const r = await preparePicture(fileOf(bytes(png), 20_971_521, 'big.png'), noCanvas);
    expect(r).toEqual({ ok: false, message: 'This picture is 20.0 MB, too large to open. Please choose one under 20 MB.' });
  });

  it('keeps a 900 KB PNG of 1200 × 800 whose encodings are all larger', async () => {
    const { canvas, log } = fakeCanvas(1200, 800, { png: 950 * KB, jpeg: { 0.85: 940 * KB, 0.75: 930 * KB, 0.65: 920 * KB, 0.55: 910 * KB } });
    const file = fileOf(bytes(png), 900 * KB, 'chart.png', 'image/png');
    const r = await preparePicture(file, canvas);
    expect(r.ok && [r.file.name, r.file.size, r.file.type]).toEqual(['chart.png', 900 * KB, 'image/png']);
    expect(log).toEqual(['surface 1200x800', 'draw clear', 'encode image/png', 'draw white', 'encode image/jpeg 0.85', 'encode image/jpeg 0.75', 'encode image/jpeg 0.65', 'encode image/jpeg 0.55', 'close']);
  });

  it('shrinks a 5 MB photo of 4000 × 3000 to 1600 × 1200 JPEG at the first quality within 300 KB', async () => {
    const { canvas, log } = fakeCanvas(4000, 3000, { jpeg: { 0.85: 420 * KB, 0.75: 290 * KB, 0.65: 200 * KB } });
    const r = await preparePicture(fileOf(bytes([255, 216, 255]), 5 * MB, 'IMG_1.jpeg'), canvas);
    expect(r.ok && [r.file.name, r.file.size, r.file.type]).toEqual(['IMG_1.jpeg', 290 * KB, 'image/jpeg']);
    expect(log).toEqual(['surface 1600x1200', 'draw white', 'encode image/jpeg 0.85', 'encode image/jpeg 0.75', 'close']);
  });

  it('takes a small PNG as it is, without drawing', async () => {
    const { canvas, log } = fakeCanvas(400, 300, { png: 1 });
    const r = await preparePicture(fileOf(bytes(png), 200 * KB, 'a.png'), canvas);
    expect(r.ok && r.file.size).toBe(200 * KB);
    expect(log).toEqual(['close']);
  });

  it('refuses what is still over 1 MB after shrinking', async () => {
    const { canvas } = fakeCanvas(5000, 5000, { jpeg: { 0.85: 3 * MB, 0.75: 2 * MB, 0.65: 1.5 * MB, 0.55: 1.1 * MB } });
    const r = await preparePicture(fileOf(bytes([255, 216, 255]), 4 * MB, 'a.jpg'), canvas);
    expect(r).toEqual({ ok: false, message: 'This picture is still over 1 MB after shrinking. Please crop it or choose a simpler picture.' });
  });

  it.each([
    ['cannot be decoded', { decode: async () => null } as PictureCanvas],
    ['has no width', { decode: async () => ({ width: 0, height: 10, close: () => {}, surface: () => null }) } as PictureCanvas],
  ])('refuses a picture that %s', async (_n, canvas) => {
    const r = await preparePicture(fileOf(bytes(png), 10, 'a.png'), canvas);
    expect(r).toEqual({ ok: false, message: 'This picture could not be opened. It may be damaged. Please choose a PNG, JPG, WebP or GIF picture.' });
  });

  it('says when there is no canvas to shrink on', async () => {
    const r = await preparePicture(fileOf(bytes(png), 400 * KB, 'a.png'), noCanvas);
    expect(r).toEqual({ ok: false, message: 'This browser could not shrink the picture. Please try a smaller picture or another browser.' });
  });
});

describe('PictureCounter', () => {
  it('counts a release once however often it is called', () => {
    const seen: number[] = [];
    const c = new PictureCounter((n) => seen.push(n));
    const a = c.acquire();
    const b = c.acquire();
    a();
    a();
    expect(c.busy).toBe(true);
    b();
    expect(c.busy).toBe(false);
    expect(seen).toEqual([1, 2, 1, 0]);
  });
});
