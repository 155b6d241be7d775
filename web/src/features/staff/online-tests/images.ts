// Question and option pictures: the size rule checked before anything is read or sent, reading a
// picked file for the request, and shrinking a picture before it goes into a PDF.
import { httpUrl } from '@/lib/httpUrl';

export const maxImageBytes = 512 * 1024;
export const imageTooLargeText = 'Image size should be less than 512kb';
export const unreadableImageText = 'Unable to process attachment';

export const imageTooLarge = (file: Pick<File, 'size'>) => file.size > maxImageBytes;

/** The file as a data address; rejects with "Unable to process attachment". */
export function readImage(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error(unreadableImageText)));
    reader.onerror = () => reject(new Error(unreadableImageText));
    reader.readAsDataURL(file);
  });
}

export interface CompressedImage {
  dataUrl: string;
  width: number;
  height: number;
}

const dataImage = /^data:(image\/[a-z+.-]+);base64,(.*)$/is;

/** The bytes of a data address decoded here: the page's policy lets no request load one. */
function dataBlob(source: string): Blob | null {
  const m = dataImage.exec(source);
  if (!m) return null;
  const bytes = Uint8Array.from(atob(m[2].replace(/\s+/g, '')), (c) => c.charCodeAt(0));
  return new Blob([bytes], { type: m[1] });
}

async function pictureBlob(source: string): Promise<Blob | null> {
  if (source.startsWith('data:')) return dataBlob(source);
  const address = httpUrl(source);
  if (!address) return null;
  const res = await fetch(address);
  return res.ok ? res.blob() : null;
}

/**
 * A picture (a data address or an http(s) address) redrawn as a JPEG at most `maxSide` pixels on
 * its long side; null when it cannot be loaded or is not a picture.
 */
export async function compressImage(source: string, maxSide = 800, quality = 0.7): Promise<CompressedImage | null> {
  try {
    const blob = await pictureBlob(source);
    if (!blob) return null;
    const bitmap = await createImageBitmap(blob);
    const scale = Math.min(1, maxSide / Math.max(bitmap.width, bitmap.height));
    const width = Math.max(1, Math.round(bitmap.width * scale));
    const height = Math.max(1, Math.round(bitmap.height * scale));
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    if (!ctx) return null;
    // JPEG has no transparency: paper white behind it
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, width, height);
    ctx.drawImage(bitmap, 0, 0, width, height);
    bitmap.close();
    return { dataUrl: canvas.toDataURL('image/jpeg', quality), width, height };
  } catch {
    return null;
  }
}
