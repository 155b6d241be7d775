// The lesson's resources bundle: which attachments go in, their file names, the size cut-off,
// the error texts and the zip built in memory.
import { attachmentsOf, pathTo, type Attachment } from './lesson/lesson';
import type { TreeNode } from './records';

export const bundleLimitBytes = 524_288_000;
export const downloadTimeoutMs = 120_000;
export const bundleName = 'resources.zip';
export const tooLargeText =
  'These resources total more than 500 MB, which is too much to bundle in the browser. Download them one lesson at a time.';
export const notFoundText = 'The resource could not be found.';

export interface BundleItem {
  attachment: Attachment;
  /** Title of the node that owns the attachment. */
  owner: string;
}

/** Attachments with a resource key of the node and then of each ancestor, nearest first. */
export function bundleItems(tree: readonly TreeNode[], nodeId: unknown): BundleItem[] {
  return pathTo(tree, nodeId)
    .reverse()
    .flatMap((n) => attachmentsOf(n).filter((a) => typeof a.resource_key === 'string' && a.resource_key.trim() !== '').map((attachment) => ({ attachment, owner: String(n.title ?? '') })));
}

export const bundleLabel = (n: number): string => (n === 1 ? 'Download Resource' : `Download Resources (${n})`);

const forbidden = /[\\/:*?"<>|]/g;

/** A title made safe as a file name without its extension: never a separator, never empty. */
export function cleanName(title: string): string {
  const name = title.replace(forbidden, '-').replace(/\s+/g, ' ').slice(0, 80).trim().replace(/^\.+/, '');
  return name || 'resource';
}

/** ".pdf" of "notes/a.b/week1.PDF"; "" without one. */
export function extensionOf(key: string): string {
  const last = key.split(/[/\\]/).pop() ?? '';
  const path = last.split(/[?#]/)[0];
  const dot = path.lastIndexOf('.');
  if (dot <= 0) return '';
  const ext = path.slice(dot);
  return /^\.[A-Za-z0-9]{1,10}$/.test(ext) ? ext : '';
}

/** Hands out file names, numbering repeats "{name} (2){ext}", "(3)"…. */
export function nameAllocator() {
  const taken = new Set<string>();
  return (title: string, key: string): string => {
    const base = cleanName(title);
    const ext = extensionOf(key);
    let name = `${base}${ext}`;
    for (let i = 2; taken.has(name.toLowerCase()); i++) name = `${base} (${i})${ext}`;
    taken.add(name.toLowerCase());
    return name;
  };
}

/** Adds byte counts and tells when the total has gone past the limit. */
export function runningTotal(limit: number = bundleLimitBytes) {
  let total = 0;
  return (bytes: number): boolean => {
    total += bytes;
    return total > limit;
  };
}

export interface DownloadFailure {
  status?: number;
  message?: unknown;
}

const byStatus: Record<number, string> = {
  403: 'That download link has expired. Please try again.',
  400: 'Invalid request. Please check your input.',
  401: 'You are not authorized to perform this action. Please log in.',
  404: notFoundText,
  500: "We're experiencing server issues. Please try again later.",
};

/** The server's message, else the text for the status; null means no reply at all. */
export function resourceErrorText(failure: DownloadFailure | null): string {
  if (!failure || failure.status === undefined) return 'Unable to connect to the server. Please check your internet connection.';
  if (typeof failure.message === 'string' && failure.message.trim() !== '') return failure.message;
  return byStatus[failure.status] ?? 'An unexpected error occurred while downloading the resource. Please try again.';
}

export class BundleError extends Error {}

export interface BundleProgress {
  (stage: { downloading: number; of: number } | 'zipping'): void;
}

export interface BundleDeps {
  /** Downloads one address; rejects with a DownloadFailure-shaped value or null for no reply. */
  download: (url: string, signal: AbortSignal) => Promise<Blob>;
  timeoutMs?: number;
  limit?: number;
}

async function withTimeout<T>(ms: number, work: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const ctrl = new AbortController();
  const timer = setTimeout(() => ctrl.abort(), ms);
  try {
    return await work(ctrl.signal);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Downloads the items that have a link one by one and zips them. Resolves to the zip and how
 * many went in; rejects with a BundleError whose message is the text to show.
 */
export async function buildBundle(items: readonly BundleItem[], links: Record<string, string>, progress: BundleProgress, deps: BundleDeps): Promise<{ zip: Blob; saved: number }> {
  const linked = items.filter((i) => typeof links[String(i.attachment.id)] === 'string' && links[String(i.attachment.id)] !== '');
  if (!linked.length) throw new BundleError(notFoundText);
  const nameOf = nameAllocator();
  const over = runningTotal(deps.limit ?? bundleLimitBytes);
  // the zip writer loads with the first bundle asked for, not with the lesson
  const { default: JSZip } = await import('jszip');
  const zip = new JSZip();
  for (let i = 0; i < linked.length; i++) {
    progress({ downloading: i + 1, of: linked.length });
    const item = linked[i];
    let blob: Blob;
    try {
      blob = await withTimeout(deps.timeoutMs ?? downloadTimeoutMs, (signal) => deps.download(links[String(item.attachment.id)], signal));
    } catch (e) {
      throw new BundleError(resourceErrorText(e && typeof e === 'object' && 'status' in e ? (e as DownloadFailure) : null));
    }
    if (over(blob.size)) throw new BundleError(tooLargeText);
    zip.file(nameOf(item.owner, String(item.attachment.resource_key)), blob);
  }
  progress('zipping');
  return { zip: await zip.generateAsync({ type: 'blob' }), saved: linked.length };
}

/** The bundle's toast; `fileName` is the name it was saved as ("resources (2).zip" beside an earlier one). */
export function bundleSummary(saved: number, wanted: number, fileName: string = bundleName): { type: 'success' | 'warning'; text: string } {
  return saved >= wanted
    ? { type: 'success', text: `Saved ${saved} resources as ${fileName}` }
    : { type: 'warning', text: `Saved ${saved} of ${wanted} resources — the rest are no longer available.` };
}

/** fetch as a download step: a failed status becomes {status, message}, no reply null. */
export async function fetchResource(url: string, signal: AbortSignal): Promise<Blob> {
  let res: Response;
  try {
    res = await fetch(url, { signal });
  } catch {
    throw null;
  }
  if (!res.ok) {
    let message: unknown;
    try {
      message = (await res.json())?.message;
    } catch {
      // not JSON
    }
    throw { status: res.status, message } satisfies DownloadFailure;
  }
  return res.blob();
}
