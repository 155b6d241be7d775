// Spreadsheet imports (courses, lessons, quiz questions): one sheet posted as form data, then the
// background import followed on the status endpoint until it ends.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { pollOperation } from './operations';

export const importStatusIntervalMs = 2000;
/** Imports normally end within seconds; after this the page stops asking and says so. */
export const importStatusLimitMs = 10 * 60 * 1000;

export const importTexts = {
  template: 'Download template (.xlsx)',
  templateFailed: 'Could not download the template',
  noFile: 'Please select an Excel file first',
  uploading: 'Uploading and validating sheet…',
  keepOpen: 'Do not close this window',
  processing: 'Rows are imported in the background. This usually takes a few seconds.',
  unreachable: 'Could not reach the status endpoint. The import may still be running — check back in a moment.',
  failedRows: 'Failed rows — fix these and re-upload only the failed rows, not the whole sheet',
} as const;

export type ImportEnd = 'Success' | 'Partial_Failed' | 'Failed';
export const importEnds: readonly ImportEnd[] = ['Success', 'Partial_Failed', 'Failed'];
export const outcomeTitle: Record<ImportEnd, string> = {
  Success: 'Import complete',
  Partial_Failed: 'Partial import',
  Failed: 'Import failed',
};

export interface FailedRow {
  row: string;
  reason: string;
}

/** A status (or upload) reply as the page reads it. */
export interface ImportReply {
  status: string;
  message: string;
  /** Every numeric field of the reply (and of its `data`), by name. */
  counts: Record<string, number>;
  failedRows: FailedRow[];
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

function rowsOf(list: unknown): FailedRow[] {
  if (!Array.isArray(list)) return [];
  return list.map((r, i) => {
    if (!isObject(r)) return { row: String(i + 1), reason: text(r) };
    const row = text(r.row ?? r.row_number ?? r.line ?? r.index) || String(i + 1);
    const reason = text(r.reason ?? r.error ?? r.message ?? r.errors) || (Array.isArray(r.errors) ? r.errors.map(text).join('; ') : '');
    return { row, reason };
  });
}

/** Reads a reply whose fields may sit at the top or inside `data`. */
export function readImportReply(body: unknown): ImportReply {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : {};
  const counts: Record<string, number> = {};
  for (const source of [outer, inner]) {
    for (const [k, v] of Object.entries(source)) {
      if (typeof v === 'number' && Number.isFinite(v)) counts[k] = v;
      else if (Array.isArray(v) && /^(failed_rows|errors|failed)$/.test(k)) counts[`${k}_count`] = v.length;
    }
  }
  const failed = [inner.failed_rows, outer.failed_rows, inner.errors, outer.errors, inner.failed, outer.failed].find(Array.isArray);
  return {
    status: text(inner.status) || text(outer.status),
    message: text(outer.message) || text(inner.message),
    counts,
    failedRows: rowsOf(failed),
  };
}

export function operationIdOf(body: unknown): string | null {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : {};
  const id = inner.operation_id ?? outer.operation_id ?? inner.op_key ?? outer.op_key;
  return text(id) || null;
}

export const isImportEnd = (status: string): status is ImportEnd => (importEnds as readonly string[]).includes(status);

export type ImportPhase = { phase: 'processing'; reply: ImportReply | null };

export type ImportOutcome =
  | { kind: 'ended'; status: ImportEnd; reply: ImportReply }
  /** The status could not be read (or the wait ran out): the import may still be running. */
  | { kind: 'unreachable'; operationId: string }
  | { kind: 'cancelled' };

/** GET `/insert/excel/status` for one operation; fresh every time. */
export async function fetchImportStatus(operationId: string): Promise<unknown> {
  const res = await authorisedHttpClient.get(apiUrl('GET /insert/excel/status'), {
    params: { operation_id: operationId },
    __skipCacheCheck__: true,
    __noStore__: true,
  } as Parameters<typeof authorisedHttpClient.get>[1]);
  return res.data;
}

/**
 * Follows an import: an upload reply that already carries an end status is the outcome; otherwise
 * its operation is polled every 2 s while "Processing". A status request that fails is never taken
 * for a failed import.
 */
export async function followImport(
  operationId: string,
  o: { check?: (id: string) => Promise<unknown>; onProgress?: (p: ImportPhase) => void; signal?: AbortSignal } = {},
): Promise<ImportOutcome> {
  const check = o.check ?? fetchImportStatus;
  const polled = await pollOperation({
    check: async () => readImportReply(await check(operationId)),
    statusOf: (r) => r.status,
    endStatuses: importEnds,
    intervalMs: importStatusIntervalMs,
    timeLimitMs: importStatusLimitMs,
    onProgress: (reply) => o.onProgress?.({ phase: 'processing', reply }),
    signal: o.signal,
  });
  if (polled.status === 'cancelled') return { kind: 'cancelled' };
  if (polled.status === 'ended') return { kind: 'ended', status: polled.result.status as ImportEnd, reply: polled.result };
  return { kind: 'unreachable', operationId };
}

/** The outcome of an upload reply that ended at once, else the operation id to follow. */
export function uploadOutcome(body: unknown): { kind: 'ended'; status: ImportEnd; reply: ImportReply } | { kind: 'follow'; operationId: string } | { kind: 'none'; reply: ImportReply } {
  const reply = readImportReply(body);
  const id = operationIdOf(body);
  if (id && !isImportEnd(reply.status)) return { kind: 'follow', operationId: id };
  if (isImportEnd(reply.status)) return { kind: 'ended', status: reply.status, reply };
  return { kind: 'none', reply };
}

export type SheetTemplate =
  | 'GET /admin/coursesv2/excel/template'
  | 'GET /admin/coursesv2/content/excel/template'
  | 'GET /admin/coursesv2/questions/excel/template';

export type SheetUpload = 'POST /admin/coursesv2/excel' | 'POST /admin/coursesv2/content/excel' | 'POST /admin/coursesv2/questions/excel';

/** The server's template as a file, fetched with the sign-in token. */
export async function fetchTemplate(name: SheetTemplate): Promise<Blob> {
  const res = await authorisedHttpClient.get(apiUrl(name), { responseType: 'blob', __skipCacheCheck__: true, __noStore__: true } as Parameters<typeof authorisedHttpClient.get>[1]);
  return res.data as Blob;
}

/** Posts one sheet as the form field `file`, with the import's query parameters. */
export async function uploadSheet(name: SheetUpload, params: Record<string, string | number | undefined | null>, file: File): Promise<unknown> {
  const form = new FormData();
  form.append('file', file);
  const query = Object.fromEntries(Object.entries(params).filter(([, v]) => v !== undefined && v !== null && v !== ''));
  const res = await authorisedHttpClient.post(apiUrl(name), form, { params: query });
  return res.data;
}

export const isXlsx = (file: File | null | undefined): file is File => Boolean(file && /\.xlsx$/i.test(file.name));

/** The warning for courses created without a semester. */
export const noSubjectText = (n: number) =>
  `${n} course${n === 1 ? '' : 's'} were created with no subject and are invisible to students. Attach them via Scopes on each course.`;
