// Bulk upload of questions from a sheet: the checks, the upload's query, the status machine and
// the three stored keys that let a reopened editor pick up a running upload.
import { pollOperation } from '@/features/staff/kit/operations';
import { isObject, text } from '@/features/online-tests/testData';
import { picksInstitute } from './save';

export const uploadKeys = { testId: 'testv2uploadTestId', operationId: 'testv2uploadOperationId', timestamp: 'testv2uploadTimestamp' } as const;
export const pollIntervalMs = 8000;
export const pollLimitMs = 5 * 60 * 1000;
export const resumeWindowMs = 1_200_000;
export const bulkAccept = '.csv,.xlsx,.xls,.json';

export type UploadState = 'idle' | 'Uploading' | 'Processing' | 'Completed' | 'Failed' | 'Partial_Failed';
export const endStates: readonly UploadState[] = ['Completed', 'Failed', 'Partial_Failed'];

export const uploadTitle: Record<UploadState, string> = {
  idle: 'No Upload',
  Uploading: 'Uploading File',
  Processing: 'Processing Questions',
  Completed: 'Upload Complete',
  Failed: 'Upload Failed',
  Partial_Failed: 'Partially Completed',
};

export const texts = {
  processing: 'Processing your upload...',
  uploading: 'File uploaded, processing questions...',
  completed: 'Questions uploaded successfully!',
  failed: 'Failed to upload questions. Please try again.',
  statusFailed: 'Error checking upload status. Please try again.',
  timedOut: 'Upload process timed out. Please try again.',
  postFailed: 'An unexpected error occurred. Please try again.',
  noFile: 'Please select a file to upload',
  noInstitute: 'Please select a institute',
  noTitle: 'Please add a test title',
} as const;

export interface UploadStatus {
  state: UploadState;
  message: string;
}

/** What one status reply means. */
export function readStatus(body: unknown): UploadStatus {
  const outer = isObject(body) ? body : {};
  const r = isObject(outer.data) && !('status' in outer) ? outer.data : outer;
  const status = text(r.status);
  if (status === 'Completed') return { state: 'Completed', message: texts.completed };
  if (status === 'Failed') return { state: 'Failed', message: text(r.message) || texts.failed };
  if (status === 'Partial_Failed') {
    const n = Array.isArray(r.failed_books) && r.failed_books.length ? String(r.failed_books.length) : 'Some';
    return { state: 'Partial_Failed', message: `${n} questions failed to upload. Please try again.` };
  }
  if (status === 'Uploading') return { state: 'Uploading', message: texts.uploading };
  return { state: 'Processing', message: texts.processing };
}

export interface UploadContext {
  file: File | null;
  testId: string | null;
  title: string;
  campusId: number | null;
  role: number;
}

/** The first reason not to upload, or null. */
export function uploadProblem(c: UploadContext): string | null {
  if (!c.file) return texts.noFile;
  if (!c.testId && picksInstitute(c.role) && !c.campusId) return texts.noInstitute;
  if (!c.testId && !c.title.trim()) return texts.noTitle;
  return null;
}

/** `test_id` for a saved test, else the title (and the institute for those who pick one). */
export function uploadQuery(c: UploadContext): Record<string, string> {
  if (c.testId) return { test_id: c.testId };
  const q: Record<string, string> = { test_name: c.title };
  if (picksInstitute(c.role) && c.campusId) q.campus_id = String(c.campusId);
  return q;
}

const safe = (run: () => void) => {
  try {
    run();
  } catch {
    // storage unavailable: the upload just cannot be resumed
  }
};

export const rememberUpload = (store: Storage, testId: string, operationId: string, now: number) =>
  safe(() => {
    store.setItem(uploadKeys.testId, testId);
    store.setItem(uploadKeys.operationId, operationId);
    store.setItem(uploadKeys.timestamp, String(now));
  });

export const forgetUpload = (store: Storage) => safe(() => Object.values(uploadKeys).forEach((k) => store.removeItem(k)));


const remove = (store: Storage, keys: string[]) => safe(() => keys.forEach((k) => store.removeItem(k)));
/** Before a new upload: no operation, no test. */
export const forgetBeforeUpload = (store: Storage) => remove(store, [uploadKeys.operationId, uploadKeys.testId]);
/** "Close": no operation, no time. */
export const forgetOnClose = (store: Storage) => remove(store, [uploadKeys.operationId, uploadKeys.timestamp]);

/**
 * The operation to resume when the editor opens test `testId`: only the same test's keys count,
 * and those older than the window are removed. Another test's keys are left alone.
 */
export function resumableUpload(store: Storage, testId: string | null, now: number): string | null {
  try {
    if (!testId || store.getItem(uploadKeys.testId) !== testId) return null;
    const at = Number(store.getItem(uploadKeys.timestamp));
    if (!Number.isFinite(at) || now - at > resumeWindowMs) {
      forgetUpload(store);
      return null;
    }
    return store.getItem(uploadKeys.operationId) || null;
  } catch {
    return null;
  }
}

/** Follows one operation to its end; `onStatus` sees each state on the way. */
export async function followUpload(check: () => Promise<unknown>, onStatus: (s: UploadStatus) => void, signal?: AbortSignal): Promise<UploadStatus | null> {
  const r = await pollOperation({
    check: async () => readStatus(await check()),
    statusOf: (s) => s.state,
    endStatuses: endStates,
    intervalMs: pollIntervalMs,
    timeLimitMs: pollLimitMs,
    onProgress: onStatus,
    signal,
  });
  if (r.status === 'cancelled') return null;
  if (r.status === 'ended') return r.result;
  return { state: 'Failed', message: r.status === 'failed' ? texts.statusFailed : texts.timedOut };
}
