// Fetching a PDF for the viewer: the session token goes only to the platform's own origins.
import { isPlatformAddress } from '@/lib/api/origin';
import { getAuthToken } from '@/lib/auth/token';
import { getPlatform, isNativeShell } from '@/lib/native';

/** The request headers for a document address. */
export function pdfRequestHeaders(url: string, token: string | null = getAuthToken()): Record<string, string> {
  const headers: Record<string, string> = { Accept: 'application/pdf' };
  if (token && isPlatformAddress(url)) headers.Authorization = `Bearer ${token}`;
  return headers;
}

export class PdfFetchError extends Error {}

export async function fetchPdfBytes(url: string, signal?: AbortSignal): Promise<Uint8Array> {
  let res: Response;
  try {
    res = await fetch(url, { headers: pdfRequestHeaders(url), signal });
  } catch (e) {
    if ((e as Error)?.name === 'AbortError') throw e;
    throw new PdfFetchError('Failed to load PDF');
  }
  if (!res.ok) throw new PdfFetchError(`Failed to load PDF (${res.status})`);
  return new Uint8Array(await res.arrayBuffer());
}

let linux: Promise<boolean> | null = null;

/** Inside the shell on Linux pages render without an off-screen canvas at pixel ratio 1. */
export function linuxRendering(): Promise<boolean> {
  if (!isNativeShell()) return Promise.resolve(false);
  linux ??= getPlatform()
    .then((p) => String(p).toLowerCase() === 'linux')
    .catch(() => false);
  return linux;
}
