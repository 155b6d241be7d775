// Rules of the catalogue pages: the category form, a course's publish state, the DSA window.

export interface CategoryFields {
  code: string;
  class_name: string;
  name: string;
  parent: string | null;
  schools: string[];
  is_b2c: boolean;
  order_for_sort: string;
  product_id: string;
}

export interface CategoryPictures {
  /** A new cropped picture, or the stored one's address. */
  thumbnail: boolean;
  icon: boolean;
}

export type CategoryErrors = Partial<Record<keyof CategoryFields | 'thumbnail' | 'icon', string>>;

const blank = (v: string | null | undefined) => !v || !v.trim();

/** The form's refusals, field by field (empty when it can be sent). */
export function categoryFormErrors(v: CategoryFields, pictures: CategoryPictures): CategoryErrors {
  const errors: CategoryErrors = {};
  if (blank(v.class_name)) errors.class_name = 'Title is required';
  if (blank(v.name)) errors.name = 'Category Name is required';
  if (!/^-?\d+$/.test(v.order_for_sort.trim())) errors.order_for_sort = 'Enter the order for sorting';
  if (!pictures.thumbnail) errors.thumbnail = 'Please select a thumbnail';
  if (!pictures.icon) errors.icon = 'Please select a icon';
  return errors;
}

/** A slug for a category name: lower case words joined by "-". */
export const slugOf = (name: string) =>
  name
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');

export interface CloneChoice {
  from: string | null | undefined;
  to: string | null | undefined;
}

/** "Clone Semester": both semesters chosen and different. */
export function cloneSemesterError({ from, to }: CloneChoice): string | null {
  if (!from || !to) return 'Please select both source and destination subjects';
  if (String(from) === String(to)) return 'Source and destination subjects cannot be the same';
  return null;
}

export const priceError = (price: string) => (/^\d+(\.\d+)?$/.test(price.trim()) ? null : 'Please enter the price');

export type CourseState = 'Draft' | 'Needs Publish' | 'Live';

export interface CourseFlags {
  published_at?: unknown;
  is_published?: unknown;
  published_revision?: unknown;
  needs_sync?: unknown;
}

const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';
const present = (v: unknown) => v !== undefined && v !== null && v !== '' && v !== 0 && v !== false && v !== '0';

/** Never published → "Draft"; published and edited since → "Needs Publish"; else "Live". */
export function courseState(c: CourseFlags): CourseState {
  const published = truthy(c.is_published) || present(c.published_at) || present(c.published_revision);
  if (!published) return 'Draft';
  return truthy(c.needs_sync) ? 'Needs Publish' : 'Live';
}

/** "Publish Now" for a course never published, "Publish changes" otherwise; none when live. */
export const publishLabel = (state: CourseState) => (state === 'Draft' ? 'Publish Now' : state === 'Needs Publish' ? 'Publish changes' : null);

export const publishQuestion = 'Are you sure you want to publish these changes? Students will see the latest version.';

export type DsaWindowChoice = '7' | '14' | '30' | 'custom';
export const dsaWindowLimitDays = 90;

const dayMs = 86_400_000;
const isoDay = (d: Date) => d.toISOString().slice(0, 10);
const parseDay = (s: string | null | undefined) => {
  if (!s || !/^\d{4}-\d{2}-\d{2}$/.test(s)) return null;
  const t = Date.parse(`${s}T00:00:00Z`);
  return Number.isNaN(t) ? null : t;
};

export type DsaWindow = { from: string; to: string } | { error: string };

/**
 * The request window: the last 7, 14 or 30 days up to today, or a custom range of whole days,
 * both ends counted (at most 90).
 */
export function dsaWindow(choice: DsaWindowChoice, custom: { from?: string | null; to?: string | null }, today: Date = new Date()): DsaWindow {
  if (choice !== 'custom') {
    const end = Date.parse(`${isoDay(today)}T00:00:00Z`);
    return { from: isoDay(new Date(end - (Number(choice) - 1) * dayMs)), to: isoDay(today) };
  }
  const from = parseDay(custom.from);
  const to = parseDay(custom.to);
  if (from === null || to === null) return { error: 'Please specify both start and end dates.' };
  if (from > to) return { error: 'Start date must be before or equal to end date.' };
  const days = Math.round((to - from) / dayMs) + 1;
  if (days > dsaWindowLimitDays) return { error: `Date range cannot exceed 90 days (selected: ${days} days).` };
  return { from: custom.from!, to: custom.to! };
}

/** Teachers and administrators; everyone else sees "Access Restricted". */
export const mayReadDsa = (role: unknown) => [1, 2, 4, 8].includes(Number(role));

export interface StuckQuestion {
  title: string;
  section: string;
  stuckStudents: number;
  fails: number;
}

/** Most distinct stuck students first, then most fails. */
export const rankStuck = (rows: readonly StuckQuestion[]) => [...rows].sort((a, b) => b.stuckStudents - a.stuckStudents || b.fails - a.fails);

export interface QuestionTally {
  title: string;
  /** Every verdict, "error" ones included. */
  attempts: number;
  /** Student mistakes, "error" verdicts not included. */
  fails: number;
  /** Requests that failed on the way ("error" verdicts). */
  errors: number;
}

export const hardestMinAttempts = 5;

/** Attempts that were the student's own (not failed requests), and the share of them that failed. */
export function studentTally(q: QuestionTally): { attempts: number; failRate: number } {
  const attempts = Math.max(0, q.attempts - q.errors);
  return { attempts, failRate: attempts ? q.fails / attempts : 0 };
}

/** Questions with at least 5 student attempts, highest fail rate first. */
export function rankHardest(rows: readonly QuestionTally[]) {
  return rows
    .map((q) => ({ ...q, ...studentTally(q) }))
    .filter((q) => q.attempts >= hardestMinAttempts)
    .sort((a, b) => b.failRate - a.failRate || b.attempts - a.attempts);
}

/** "42 min", "1 h 5 min". */
export function minutesText(minutes: number): string {
  const m = Math.max(0, Math.round(minutes));
  return m < 60 ? `${m} min` : `${Math.floor(m / 60)} h${m % 60 ? ` ${m % 60} min` : ''}`;
}
