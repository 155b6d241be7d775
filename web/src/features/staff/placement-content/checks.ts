// Rules of the staff placement-content pages: picture and sheet checks, the resumable sheet
// upload, outcome texts and the form checks of tests, catalogue entries and AI interview sets.
import { httpUrl } from '@/lib/httpUrl';

export const pictureTypes = ['image/png', 'image/webp', 'image/jpeg'] as const;
export const pictureMaxBytes = 5_242_880;
export const pictureTypeText = 'Only PNG, WEBP, and JPEG files are allowed.';
export const pictureSizeText = 'Attachment size should be less than 5MB.';

/** Why a picture is refused, or null. */
export function pictureFault(file: Pick<File, 'type' | 'size'>): string | null {
  if (!(pictureTypes as readonly string[]).includes(file.type.toLowerCase())) return pictureTypeText;
  if (file.size > pictureMaxBytes) return pictureSizeText;
  return null;
}

export const sheetMaxBytes = 10_485_760;
export const sheetTypeText = 'Please select a valid Excel file (.xlsx)';
export const sheetSizeText = 'File size exceeds 10MB limit';

export function sheetFault(file: Pick<File, 'name' | 'size'> | null | undefined): string | null {
  if (!file || !/\.xlsx$/i.test(file.name)) return sheetTypeText;
  if (file.size > sheetMaxBytes) return sheetSizeText;
  return null;
}

// The upload being followed, kept so that a reload picks it up again.
export const uploadIdKey = 'ppQuestionsUploadOperationId';
export const uploadTimeKey = 'ppQuestionsUploadTimestamp';
export const uploadResumeMs = 20 * 60_000;
export const uploadPollMs = 8000;
export const uploadLimitMs = 5 * 60_000;

type KeyStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export function rememberUpload(operationId: string, storage: KeyStore = localStorage, now = Date.now()): void {
  try {
    storage.setItem(uploadIdKey, operationId);
    storage.setItem(uploadTimeKey, String(now));
  } catch {
    // storage unavailable: the upload just cannot be resumed
  }
}

export function forgetUpload(storage: KeyStore = localStorage): void {
  try {
    storage.removeItem(uploadIdKey);
    storage.removeItem(uploadTimeKey);
  } catch {
    // nothing kept
  }
}

/** The remembered operation while it is at most 20 minutes old; anything else is removed. */
export function resumableUpload(storage: KeyStore = localStorage, now = Date.now()): string | null {
  let id: string | null = null;
  let at = NaN;
  try {
    id = storage.getItem(uploadIdKey);
    const raw = storage.getItem(uploadTimeKey);
    at = raw !== null && /^\d+$/.test(raw.trim()) ? Number(raw) : NaN;
  } catch {
    return null;
  }
  if (id === null && Number.isNaN(at)) return null;
  const age = now - at;
  if (!id || !(age >= 0 && age <= uploadResumeMs)) {
    forgetUpload(storage);
    return null;
  }
  return id;
}

export const uploadTexts = {
  success: 'Questions uploaded successfully!',
  failed: 'Failed to upload questions. Please try again.',
  timeout: 'Upload process timed out. Please try again.',
  noSection: 'Please select a section',
  sampleFailed: "Couldn't download the sample file. Please try again.",
} as const;

export const partialFailedText = (n: number) =>
  n === 1 ? '1 question failed to upload. Please try again.' : `${n} questions failed to upload. Please try again.`;

export const failedPicturesText = (n: number) =>
  n === 1
    ? '1 picture could not be uploaded. Open the question and attach them again.'
    : `${n} pictures could not be uploaded. Open the question and attach them again.`;

// ---- questions ----

export interface OptionDraft {
  text: string;
  correct: boolean;
}

export const questionTypeOf = (options: readonly OptionDraft[]) => (options.filter((o) => o.correct).length > 1 ? 'MULTIPLE_CHOICE' : 'SINGLE_CHOICE');

export function questionFault(question: string, options: readonly OptionDraft[]): string | null {
  if (!question.trim()) return 'Question text is required.';
  if (options.length === 0 || options.some((o) => !o.text.trim())) return 'All options must have text.';
  if (!options.some((o) => o.correct)) return 'At least one option must be marked as correct.';
  return null;
}

// ---- form checks: each gives the fields' messages, empty when all is well ----

export type Faults<K extends string> = Partial<Record<K, string>>;
export const hasFaults = (f: Faults<string>) => Object.values(f).some(Boolean);

const blank = (v: unknown) => v === undefined || v === null || String(v).trim() === '';
const atLeast = (v: unknown, n: number) => Number.isFinite(Number(v)) && Number(v) >= n;

export function prepTestFaults(f: { title: string; time: string | number; description: string }): Faults<'title' | 'time' | 'description'> {
  const out: Faults<'title' | 'time' | 'description'> = {};
  if (blank(f.title)) out.title = 'Title is required';
  if (blank(f.time)) out.time = 'Time is required';
  else if (!atLeast(f.time, 1)) out.time = 'Time must be at least 1 minute';
  if (blank(f.description)) out.description = 'Description is required';
  return out;
}

export function sectionFaults(f: { title: string; marking: string; negativeMarks: string | number; source: string }): Faults<'title' | 'negativeMarks' | 'source'> {
  const out: Faults<'title' | 'negativeMarks' | 'source'> = {};
  if (blank(f.title)) out.title = 'Title is required';
  if (f.marking === 'NEGATIVE' && !(Number(f.negativeMarks) > 0)) out.negativeMarks = 'Negative Marks are required';
  if (f.source !== 'THEORY' && f.source !== 'CODE') out.source = 'Question source is required';
  return out;
}

/** "{Field} is required" / "{Field} must be at least 10 characters". */
export function syllabusFault(field: string, value: string): string | null {
  if (blank(value)) return `${field} is required`;
  if (value.trim().length < 10) return `${field} must be at least 10 characters`;
  return null;
}

export const difficultyHint = '1 easy · 5 very hard';

export function experienceFaults(f: { title: string; content: string; difficulty: string | number }): Faults<'title' | 'content' | 'difficulty'> {
  const out: Faults<'title' | 'content' | 'difficulty'> = {};
  if (blank(f.title)) out.title = 'Title is required';
  else if (f.title.trim().length < 3) out.title = 'Title must be at least 3 characters';
  if (blank(f.content)) out.content = 'Content is required';
  else if (f.content.trim().length < 10) out.content = 'Content must be at least 10 characters';
  const d = Number(f.difficulty);
  if (blank(f.difficulty) || !Number.isInteger(d) || d < 1 || d > 5) out.difficulty = 'Use 1 to 5';
  return out;
}

export type EntryKind = 'Company' | 'Role' | 'Exam';

export const entryTexts = {
  image: 'The image address must start with http:// or https://',
  minNegative: 'Minimum salary cannot be negative',
  maxNegative: 'Maximum salary cannot be negative',
  minAboveMax: 'Minimum salary cannot be more than the maximum salary',
  openingsNegative: 'Job openings cannot be negative',
  appliedNegative: 'Candidates applied cannot be negative',
} as const;

export type EntryField = 'name' | 'type' | 'difficulty' | 'image' | 'minSalary' | 'maxSalary' | 'openings' | 'applied';
type EntryValues = { name: string; type: string; difficulty: string; image?: string; minSalary?: string; maxSalary?: string; openings?: string; applied?: string };

/** A filled number field as a number; blank is none. */
const filled = (v: string | undefined) => (v === undefined || v.trim() === '' ? null : Number(v));

export function entryFaults(kind: EntryKind, f: EntryValues): Faults<EntryField> {
  const out: Faults<EntryField> = {};
  if (blank(f.name)) out.name = `${kind} name is required`;
  else if (f.name.trim().length < 2) out.name = 'Name must be at least 2 characters';
  if (blank(f.type)) out.type = `${kind} type is required`;
  if (blank(f.difficulty)) out.difficulty = 'Difficulty is required';
  // the address is shown as a picture to every student: only web addresses
  if (f.image !== undefined && !blank(f.image) && !httpUrl(f.image)) out.image = entryTexts.image;
  const min = filled(f.minSalary);
  const max = filled(f.maxSalary);
  if (min !== null && min < 0) out.minSalary = entryTexts.minNegative;
  if (max !== null && max < 0) out.maxSalary = entryTexts.maxNegative;
  if (!out.minSalary && !out.maxSalary && min !== null && max !== null && min > max) out.minSalary = entryTexts.minAboveMax;
  const openings = filled(f.openings);
  const applied = filled(f.applied);
  if (openings !== null && openings < 0) out.openings = entryTexts.openingsNegative;
  if (applied !== null && applied < 0) out.applied = entryTexts.appliedNegative;
  return out;
}

export function roundFaults(f: { name: string; info: string; types: readonly string[]; time: string | number }): Faults<'name' | 'info' | 'types' | 'time'> {
  const out: Faults<'name' | 'info' | 'types' | 'time'> = {};
  if (blank(f.name)) out.name = 'Round name is required';
  if (blank(f.info)) out.info = 'Round information is required';
  if (f.types.length === 0) out.types = 'Round types are required';
  if (blank(f.time)) out.time = 'Time duration is required';
  else if (!atLeast(f.time, 1)) out.time = 'Time duration must be at least 1 minute';
  return out;
}

export function interviewFaults(f: { name: string; description: string; difficulty: string; type: string }): Faults<'name' | 'description' | 'difficulty' | 'type'> {
  const out: Faults<'name' | 'description' | 'difficulty' | 'type'> = {};
  if (blank(f.name)) out.name = 'Interview name is required';
  else if (f.name.trim().length < 2) out.name = 'Name must be at least 2 characters';
  if (blank(f.description)) out.description = 'Interview description is required';
  else if (f.description.trim().length < 10) out.description = 'Description must be at least 10 characters';
  if (blank(f.difficulty)) out.difficulty = 'Difficulty level is required';
  if (blank(f.type)) out.type = 'Interview type is required';
  return out;
}
