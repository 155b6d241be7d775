// Uploads through an address the platform hands out: ask for it, PUT the file there, then tell
// the platform the stored key. Lesson files, section resources and pictures all go this way.
import { immutableCacheControl, putUpload } from './putUpload';

export const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
/** The payload of a reply: its `data` when it has one. */
export const payload = (body: unknown): unknown => (isObject(body) && 'data' in body ? body.data : body);
const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));

export type UploadStage = { stage: 'preparing' } | { stage: 'uploading'; percent: number } | { stage: 'finishing' };

function uploadTarget(body: unknown): { url: string; key: string } {
  const d = payload(body);
  const r = isObject(d) ? d : {};
  return { url: text(r.upload_url ?? r.url), key: text(r.key) };
}

/**
 * Asks for an upload address, PUTs the file there and tells the platform its key. Resolves
 * `true` only when all three steps went through.
 */
export async function uploadStored(
  ask: () => Promise<unknown>,
  confirm: (key: string) => Promise<unknown>,
  file: File,
  onStage: (s: UploadStage) => void,
): Promise<boolean> {
  onStage({ stage: 'preparing' });
  let target: { url: string; key: string };
  try {
    target = uploadTarget(await ask());
  } catch {
    return false;
  }
  if (!/^https?:\/\//i.test(target.url) || !target.key) return false;
  const put = await putUpload(target.url, file, {
    headers: { 'Cache-Control': immutableCacheControl },
    onProgress: (percent) => onStage({ stage: 'uploading', percent }),
  });
  if (!put.ok) return false;
  onStage({ stage: 'finishing' });
  try {
    await confirm(target.key);
    return true;
  } catch {
    return false;
  }
}

