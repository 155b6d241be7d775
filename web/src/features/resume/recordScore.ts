// The one score of a stored résumé, for the list, the builder and placement readiness.
import { readSection } from './read';
import { scoreResume } from './score';

export interface ResumeRecord {
  id: number | string;
  file_name?: string | null;
  section?: unknown;
  theme_color?: string | null;
  font_size?: number | string | null;
  score?: number | string | null;
  updated_at?: string | null;
  [k: string]: unknown;
}

const noContent = (section: unknown) =>
  section === undefined || section === null || (typeof section === 'string' && ['', 'undefined', 'null'].includes(section.trim()));

const savedScore = (v: unknown): number | null => {
  const n = Number(v);
  return v === null || v === undefined || v === '' || !Number.isFinite(n) ? null : n;
};

/**
 * The résumé's score: worked out from its content when it has some that can be read, else the
 * score saved with it (null when there is none).
 */
export function scoreOfRecord(record: ResumeRecord): number | null {
  if (noContent(record.section)) return savedScore(record.score);
  const read = readSection(record.section, record);
  return read.ok ? scoreResume(read.resume).score : savedScore(record.score);
}

