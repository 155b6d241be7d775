// Handing a generated file to the user: the Downloads folder inside the shell, a download link
// in a plain browser.
import { unwrittenOf, unwrittenText } from '@/lib/pdf/fonts';
import { hasBridge } from './bridge';
import { saveToDownloads, showInFolder } from './commands';

export type Notify = (
  type: 'success' | 'error' | 'info' | 'warning',
  message: string,
  options?: { action?: { label: string; onClick: () => void } },
) => void;

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'));
    reader.readAsDataURL(blob);
  });
}

function lastSegment(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] || '';
}

function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  return (e as any)?.message ? String((e as any).message) : String(e);
}

/** A save the native side refused; its reason has been shown, so a page adds no text of its own. */
export class ExportRefused extends Error {}

type ExportWord = { type: 'success' | 'warning'; text: string };
/** The page's own word for a finished export, in place of the export's; a function is given the name the file was saved as. */
export type ExportDone = string | ExportWord | ((savedName: string) => ExportWord);

/**
 * A name for the Downloads folder: a "/" or a backslash inside a title is not a folder, so it becomes
 * "-" instead of cutting off what stands before it.
 */
export function safeFileName(fileName: string): string {
  return fileName.replace(/[/\\]/g, '-');
}

/**
 * Saves or downloads `blob` as `fileName`, with one toast: `done` (the page's text) or the
 * export's own, with "Show in folder" inside the shell. Resolves to the saved path inside the
 * shell, null in a plain browser. A refusal of the native side is shown and rejects with
 * ExportRefused.
 */
export async function exportFile(blob: Blob, fileName: string, notify: Notify, done?: ExportDone): Promise<string | null> {
  const name = safeFileName(fileName);
  // a PDF that had to leave characters out says so in the one toast of its export
  const unwritten = unwrittenOf(blob);
  const warn = (text: string): ExportWord | null => (unwritten.length ? { type: 'warning', text: `${text} ${unwrittenText(unwritten)}` } : null);
  const wordFor = (savedName: string): ExportWord | null => {
    const word = typeof done === 'function' ? done(savedName) : typeof done === 'string' ? { type: 'success' as const, text: done } : done;
    return word ? (warn(word.text) ?? word) : null;
  };
  if (hasBridge()) {
    const dataUrl = await readAsDataUrl(blob);
    const comma = dataUrl.indexOf(',');
    const base64Data = comma >= 0 ? dataUrl.slice(comma + 1) : '';
    let saved: string;
    try {
      saved = await saveToDownloads(name, base64Data);
    } catch (e) {
      const cause = errorText(e);
      notify('error', cause);
      throw new ExportRefused(cause);
    }
    const savedName = lastSegment(saved) || name;
    const own = `Saved ${savedName} to Downloads.`;
    const saying = wordFor(savedName) ?? warn(own) ?? { type: 'success' as const, text: own };
    notify(saying.type, saying.text, {
      action: {
        label: 'Show in folder',
        onClick: () => {
          showInFolder(saved).catch(() => notify('error', "Couldn't open the Downloads folder."));
        },
      },
    });
    return saved;
  }
  const address = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = address;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), 1000);
  const said = wordFor(name);
  if (said) notify(said.type, said.text);
  else {
    const warning = warn(`Downloading ${name}.`);
    if (warning) notify(warning.type, warning.text);
    else notify('info', `Downloading ${name}.`);
  }
  return null;
}

/** exportFile with the page's text; false when the save was refused (the reason was shown). */
export async function exportFileSaying(blob: Blob, fileName: string, notify: Notify, text: string): Promise<boolean> {
  try {
    await exportFile(blob, fileName, notify, text);
    return true;
  } catch {
    return false;
  }
}

/** "report" for titles that leave nothing; else letters, digits, "_", "-" and single dashes for spaces. */
export function reportSlug(title: string): string {
  const slug = title
    .replace(/[^\p{L}\p{N}_\- ]/gu, '')
    .trim()
    .replace(/ +/g, '-')
    .toLowerCase();
  return slug || 'report';
}

/** yyyy-mm-dd in local time, as file names carry the date. */
export function isoDate(d: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** "placement-report-{slug}-{yyyy-mm-dd}.{extension}". */
export function reportFileName(title: string, extension: string, date = new Date()): string {
  return `placement-report-${reportSlug(title)}-${isoDate(date)}.${extension}`;
}
