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

const isDataImage = (s: string) => /^data:image\/[a-z+.-]+;base64,/i.test(s);

/**
 * A picture (a data address or an http(s) address) redrawn as a JPEG at most `maxSide` pixels on
 * its long side; null when it cannot be loaded or is not a picture.
 */
export async function compressImage(source: string, maxSide = 800, quality = 0.7): Promise<CompressedImage | null> {
  const address = isDataImage(source) ? source : httpUrl(source);
  if (!address) return null;
  try {
    const res = await fetch(address);
    if (!res.ok) return null;
    const bitmap = await createImageBitmap(await res.blob());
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
