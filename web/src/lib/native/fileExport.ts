// Handing a generated file to the user: the Downloads folder inside the shell, a download link
// in a plain browser.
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

/**
 * Saves or downloads `blob` as `fileName`. Resolves to the saved path inside the shell, null
 * in a plain browser. A refusal of the native side is shown and rethrown.
 */
export async function exportFile(blob: Blob, fileName: string, notify: Notify): Promise<string | null> {
  if (hasBridge()) {
    const dataUrl = await readAsDataUrl(blob);
    const comma = dataUrl.indexOf(',');
    const base64Data = comma >= 0 ? dataUrl.slice(comma + 1) : '';
    let saved: string;
    try {
      saved = await saveToDownloads(fileName, base64Data);
    } catch (e) {
      notify('error', errorText(e));
      throw e;
    }
    notify('success', `Saved ${lastSegment(saved) || fileName} to Downloads.`, {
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
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), 1000);
  notify('info', `Downloading ${fileName}.`);
  return null;
}

/**
 * exportFile for pages whose own success text replaces the export's: one success toast (`text`,
 * with the export's "Show in folder"). False when the export failed; its reason was shown.
 */
export async function exportFileSaying(blob: Blob, fileName: string, notify: Notify, text: string): Promise<boolean> {
  let action: Parameters<Notify>[2];
  const quiet: Notify = (type, message, options) => {
    if (type === 'success' || type === 'info') action = options;
    else notify(type, message, options);
  };
  try {
    await exportFile(blob, fileName, quiet);
  } catch {
    return false;
  }
  notify('success', text, action);
  return true;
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
