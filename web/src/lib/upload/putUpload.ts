// A file sent straight to a storage address (a presigned URL handed out by the platform). These
// addresses are foreign hosts, so the request goes out bare: no bearer token, no cache layer.

/** Storage objects are named by content and never change once written. */
export const immutableCacheControl = 'public, max-age=31536000, immutable';

export interface PutUploadOptions {
  /** Extra headers, e.g. `{ 'Cache-Control': immutableCacheControl }`. */
  headers?: Record<string, string>;
  /** Whole per cent of the bytes sent, 0 to 100. */
  onProgress?: (percent: number) => void;
  signal?: AbortSignal;
}

export type PutUploadResult = { ok: true; status: number } | { ok: false; status: number; reason: 'http' | 'network' | 'aborted' };

/** The Content-Type a file goes out with. */
export const uploadContentType = (file: Blob): string => file.type || 'application/octet-stream';

/** Upload progress as a whole per cent; 0 while the size is not known. */
export function percentSent(loaded: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.max(0, Math.min(100, Math.floor((loaded / total) * 100)));
}

/**
 * PUTs `file` to `url`. Resolves (never rejects) with the outcome: a 2xx answer is success,
 * anything else is a failure the caller reports.
 */
export function putUpload(url: string, file: Blob, options: PutUploadOptions = {}): Promise<PutUploadResult> {
  const { headers = {}, onProgress, signal } = options;
  return new Promise((resolve) => {
    if (signal?.aborted) {
      resolve({ ok: false, status: 0, reason: 'aborted' });
      return;
    }
    // XHR rather than fetch: only XHR reports the bytes sent while the body goes out.
    const xhr = new XMLHttpRequest();
    xhr.open('PUT', url, true);
    xhr.setRequestHeader('Content-Type', uploadContentType(file));
    for (const [name, value] of Object.entries(headers)) {
      if (name.toLowerCase() === 'authorization') continue;
      xhr.setRequestHeader(name, value);
    }
    xhr.upload.onprogress = (e) => onProgress?.(percentSent(e.loaded, e.lengthComputable ? e.total : file.size));
    const abort = () => xhr.abort();
    signal?.addEventListener('abort', abort, { once: true });
    const done = (result: PutUploadResult) => {
      signal?.removeEventListener('abort', abort);
      resolve(result);
    };
    xhr.onload = () => {
      if (xhr.status >= 200 && xhr.status < 300) {
        onProgress?.(100);
        done({ ok: true, status: xhr.status });
      } else done({ ok: false, status: xhr.status, reason: 'http' });
    };
    xhr.onerror = () => done({ ok: false, status: 0, reason: 'network' });
    xhr.ontimeout = () => done({ ok: false, status: 0, reason: 'network' });
    xhr.onabort = () => done({ ok: false, status: 0, reason: 'aborted' });
    xhr.send(file);
  });
}
