// The report's résumé figures: one row per résumé with its score and filled sections, the summary,
// the cards' numbers, sorts and filters.
import { distinctSkills, emptyResume, isSampleText, resumeRow, resumeRows as listRows, type Resume, type SectionKey } from '@/features/resume';
import { counted } from '@/lib/counted';

export interface ResumeRow {
  id: string;
  name: string;
  updatedAt: string | null;
  score: number | null;
  filled: number;
  sections: number;
  emptySections: string[];
  /** The catalogue entry it was made for; a link kept on the record may have no name. */
  linkedEntryId: string | null;
  linkedEntry: string | null;
}

/** The report's names of the sections, in the order it lists them. */
const sectionNames: [SectionKey | 'profile', string][] = [
  ['profile', 'Profile'],
  ['summary', 'Summary'],
  ['workExperiences', 'Work experience'],
  ['educations', 'Education'],
  ['projects', 'Projects'],
  ['skills', 'Skills'],
  ['certificates', 'Certificates'],
  ['achievements', 'Achievements'],
  ['hobbies', 'Hobbies'],
  ['custom', 'Custom section'],
];

/** Whether a value holds text the learner wrote (sample texts and settings don't count). */
function hasOwnText(v: unknown): boolean {
  if (typeof v === 'string') return v.trim() !== '' && !isSampleText(v);
  if (Array.isArray(v)) return v.some(hasOwnText);
  if (v && typeof v === 'object') return Object.values(v).some(hasOwnText);
  return false;
}

/** The sections a résumé shows (the profile always) and those of them still empty. */
export function sectionsOf(r: Resume): { shown: string[]; empty: string[] } {
  const shown: string[] = [];
  const empty: string[] = [];
  for (const [key, name] of sectionNames) {
    if (key !== 'profile' && r.settings.formToShow[key] === false) continue;
    shown.push(name);
    // skills follow the score's rule: typed skills are the learner's even where the sample has the same names
    const filled = key === 'skills' ? distinctSkills(r).length > 0 : hasOwnText(r[key]);
    if (!filled) empty.push(name);
  }
  return { shown, empty };
}

/** One row per résumé of the list reply. */
export function resumeRows(list: unknown): ResumeRow[] {
  return listRows(list).map((record) => {
    const row = resumeRow(record);
    const resume = row.read.ok ? row.read.resume : emptyResume();
    const { shown, empty } = sectionsOf(resume);
    const entry = resume.settings.entry && String(resume.settings.entry.id ?? '') !== '' ? resume.settings.entry : null;
    return {
      id: String(record.id),
      name: row.title,
      updatedAt: row.updated ? new Date(row.updated).toISOString() : null,
      score: row.score,
      filled: shown.length - empty.length,
      sections: shown.length,
      emptySections: empty,
      linkedEntryId: entry ? String(entry.id) : null,
      linkedEntry: entry?.name ? String(entry.name) : null,
    };
  });
}

/** A résumé counts as scored once it scores above 0. */
export const isScored = (r: ResumeRow) => r.score !== null && r.score > 0;

const timeOf = (r: ResumeRow) => (r.updatedAt ? Date.parse(r.updatedAt) : 0);
const newest = (a: ResumeRow, b: ResumeRow) => timeOf(b) - timeOf(a);

/** The highest score, ties the most recently updated; null when none is scored. */
export function bestResume(rows: ResumeRow[]): ResumeRow | null {
  return rows.filter(isScored).sort((a, b) => (b.score ?? 0) - (a.score ?? 0) || newest(a, b))[0] ?? null;
}

export interface ResumeFigures {
  total: number;
  scored: number;
  average: number | null;
  best: ResumeRow | null;
  perfect: number;
}

export function resumeFigures(rows: ResumeRow[]): ResumeFigures {
  const scored = rows.filter(isScored);
  const sum = scored.reduce((s, r) => s + (r.score ?? 0), 0);
  return {
    total: rows.length,
    scored: scored.length,
    average: scored.length ? sum / scored.length : null,
    best: bestResume(rows),
    perfect: scored.filter((r) => Math.round(r.score ?? 0) >= 100).length,
  };
}

export function resumeSummary(rows: ResumeRow[]): string {
  const f = resumeFigures(rows);
  if (!f.total) return "You haven't made a resume yet. Build one: it's a fifth of your readiness.";
  if (!f.best || f.average === null) return `You have ${counted(f.total, 'resume')}, not scored yet. Fill one in with your own details to get a score.`;
  let s = `Your resume score is ${Math.round(f.average)} over ${counted(f.scored, 'scored resume')}. Your best is "${f.best.name}" at ${Math.round(f.best.score ?? 0)}.`;
  if (f.perfect) s += ` ${counted(f.perfect, 'score')} 100%.`;
  return s;
}

/** "Add: {s1}, {s2} +{k}" for the sections still empty; null when every one is filled. */
export function addLine(empty: string[]): string | null {
  if (!empty.length) return null;
  const more = empty.length - 2;
  return `Add: ${empty.slice(0, 2).join(', ')}${more > 0 ? ` +${more}` : ''}`;
}

export type ResumeOrder = 'newest' | 'highest' | 'lowest' | 'complete';
export const resumeOrders: { value: ResumeOrder; label: string }[] = [
  { value: 'newest', label: 'Newest first' },
  { value: 'highest', label: 'Highest score' },
  { value: 'lowest', label: 'Lowest score' },
  { value: 'complete', label: 'Most complete' },
];

const share = (r: ResumeRow) => (r.sections ? r.filled / r.sections : 0);

/** Sorted copy; unscored résumés last in both score orders; ties newest first. */
export function sortResumeRows(rows: ResumeRow[], order: ResumeOrder): ResumeRow[] {
  const compare = (a: ResumeRow, b: ResumeRow): number => {
    if (order === 'newest') return newest(a, b);
    if (order === 'complete') return share(b) - share(a) || b.filled - a.filled || newest(a, b);
    const sa = isScored(a);
    const sb = isScored(b);
    if (!sa || !sb) return Number(sb) - Number(sa) || newest(a, b);
    return (order === 'highest' ? -1 : 1) * ((a.score ?? 0) - (b.score ?? 0)) || newest(a, b);
  };
  return [...rows].sort(compare);
}

export type ResumeFilter = 'all' | 'scored' | 'unscored' | 'empty' | 'linked';
export const resumeFilters: { value: ResumeFilter; label: string }[] = [
  { value: 'all', label: 'All resumes' },
  { value: 'scored', label: 'Scored' },
  { value: 'unscored', label: 'Not scored yet' },
  { value: 'empty', label: 'With empty sections' },
  { value: 'linked', label: 'Company, role or exam' },
];

export function filterResumeRows(rows: ResumeRow[], filter: ResumeFilter): ResumeRow[] {
  const keep: Record<ResumeFilter, (r: ResumeRow) => boolean> = {
    all: () => true,
    scored: isScored,
    unscored: (r) => !isScored(r),
    empty: (r) => r.emptySections.length > 0,
    linked: (r) => r.linkedEntryId !== null || r.linkedEntry !== null,
  };
  return rows.filter(keep[filter]);
}
