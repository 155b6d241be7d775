// What the native lab store answers, and the state of this page's downloads.
import type { LabRecord } from './catalogue';

/** One installed lab, as `duzivev_lab_list` and `duzivev_lab_download` answer it. */
export interface DuzivevLabInfo {
  lab_id: number;
  name: string;
  entry: string;
  updated_at: string;
  downloaded_at: string;
  total_size: number;
  file_count: number;
}

/** A "duzivev-lab-progress" payload. */
export interface LabProgress {
  lab_id: number;
  done_files: number;
  total_files: number;
  done_bytes: number;
  total_bytes: number;
}

export interface LabStoreState {
  /** The first list has been read. */
  ready: boolean;
  labs: Readonly<Record<number, DuzivevLabInfo>>;
  progress: Readonly<Record<number, LabProgress>>;
  errors: Readonly<Record<number, string>>;
}

export const emptyProgress = (labId: number): LabProgress => ({ lab_id: labId, done_files: 0, total_files: 0, done_bytes: 0, total_bytes: 0 });

/** Whole per cent of the bytes done; 0 without a total. */
export const percentOf = (p: Pick<LabProgress, 'done_bytes' | 'total_bytes'> | undefined): number =>
  p && p.total_bytes > 0 ? Math.round((p.done_bytes * 100) / p.total_bytes) : 0;

/** "{x.x} MB" from 1,000,000 bytes, else "{n} KB" (at least 1). */
export function sizeText(bytes: number): string {
  const b = Number(bytes) || 0;
  if (b >= 1_000_000) return `${(b / 1_000_000).toFixed(1)} MB`;
  return `${Math.max(1, Math.round(b / 1000))} KB`;
}

/** A downloaded lab without a server row, described from its local copy. */
export const labFromCopy = (info: DuzivevLabInfo): LabRecord => ({ id: info.lab_id, name: info.name, url: '', updated_at: info.updated_at, is_downloadable: true, thumbnail: null });
