import { counted } from '@/lib/counted';

// The course editor's form rules: lesson, quiz and question checks, file sizes and the scope notice.

export const lessonFileLimit = 5_242_880;
export const resourceFileLimit = 104_857_600;

/** "{n} B" below 1 KiB, whole "{n} KB" below 1 MiB, else "{n.n} MB". */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1_048_576) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

export type LessonType = 'video' | 'file' | 'quiz';
export type VideoProvider = 'YouTube' | 'Vimeo' | 'HTML5';
export const videoProviders: VideoProvider[] = ['YouTube', 'Vimeo', 'HTML5'];

/** The domains a provider's links must be on: the domain itself or one of its subdomains. */
export const providerDomains: Record<VideoProvider, string[]> = {
  YouTube: ['youtube.com', 'youtu.be'],
  Vimeo: ['vimeo.com'],
  HTML5: [],
};

const onDomain = (host: string, domain: string) => host === domain || host.endsWith(`.${domain}`);

/** Whether the link's parsed host belongs to the provider (any http(s) host for HTML5). */
export function onProviderDomain(provider: VideoProvider, url: URL): boolean {
  const domains = providerDomains[provider];
  if (!domains.length) return true;
  // a trailing dot names the same host
  const host = url.hostname.toLowerCase().replace(/\.$/, '');
  return domains.some((d) => onDomain(host, d));
}

export const providerRefusal = (provider: VideoProvider) =>
  `A ${provider} lesson needs a link on ${providerDomains[provider].join(' or ')}.`;

export interface LessonInput {
  title: string;
  sectionId: string | null;
  type: LessonType;
  provider: VideoProvider;
  url: string;
  /** The chosen file, or the one already stored. */
  file: { size: number } | null;
  hasStoredFile: boolean;
  uploading: boolean;
  duration: number | string;
}

export type LessonField = 'title' | 'section' | 'url' | 'file' | 'duration';
export interface Problem<F extends string> {
  field: F;
  message: string;
}

/** The first problem of a video or file lesson, in the order the form checks them; null when it may be saved. */
export function checkLesson(v: LessonInput): Problem<LessonField> | null {
  if (!v.title.trim()) return { field: 'title', message: 'A lesson title is required.' };
  if (!v.sectionId) return { field: 'section', message: 'Pick a section for this lesson.' };
  if (v.type === 'video') {
    const text = v.url.trim();
    if (!text) return { field: 'url', message: 'A video lesson needs a video URL.' };
    let url: URL;
    try {
      url = new URL(text);
    } catch {
      return { field: 'url', message: 'That is not a valid URL — include https://' };
    }
    if (!/^https?:\/\//i.test(text) || (url.protocol !== 'http:' && url.protocol !== 'https:')) {
      return { field: 'url', message: 'The URL must start with http:// or https://' };
    }
    if (!onProviderDomain(v.provider, url)) return { field: 'url', message: providerRefusal(v.provider) };
  }
  if (v.type === 'file') {
    if (!v.file && !v.hasStoredFile) return { field: 'file', message: 'A file lesson needs an attachment. Choose a file to upload.' };
    if (v.file && v.file.size > lessonFileLimit) {
      return { field: 'file', message: `The file is too big (${sizeText(v.file.size)}). The maximum size is 5.0 MB` };
    }
    if (v.uploading) return { field: 'file', message: 'The file is still uploading — wait for it to finish' };
  }
  const d = Number(v.duration);
  if (!Number.isFinite(d) || d < 1) return { field: 'duration', message: 'A lesson must be at least 1 second long.' };
  return null;
}

export interface QuizInput {
  title: string;
  sectionId: string | null;
  hasSections: boolean;
  /** Whole minutes, or '' for no limit. */
  minutes: string | number;
}

export function checkQuiz(v: QuizInput): Problem<'title' | 'section' | 'minutes'> | null {
  if (!v.title.trim()) return { field: 'title', message: 'A quiz title is required.' };
  if (!v.hasSections) return { field: 'section', message: 'Add a section to the course first.' };
  if (!v.sectionId) return { field: 'section', message: 'Pick a section for this quiz.' };
  const m = String(v.minutes).trim();
  if (m !== '' && !(/^\d+$/.test(m) && Number(m) >= 1)) return { field: 'minutes', message: 'A time limit is a whole number of minutes, at least 1.' };
  return null;
}

export const maxOptions = 6;

export interface QuestionInput {
  text: string;
  options: string[];
  /** 1-based option numbers marked correct. */
  correct: number[];
  marks: string | number;
}

export interface QuestionProblems {
  text?: string;
  /** Per option row: its problem or null. */
  options: (string | null)[];
  /** About the options as a whole. */
  optionList?: string;
  correct?: string;
  marks?: string;
}

/** Every problem of a question, by field; `null` when the question may be saved. */
export function checkQuestion(q: QuestionInput): QuestionProblems | null {
  const out: QuestionProblems = { options: q.options.map(() => null) };
  let bad = false;
  if (!q.text.trim()) {
    out.text = 'The question text is required.';
    bad = true;
  }
  const trimmed = q.options.map((o) => o.trim());
  // rows left empty at the end are dropped on saving; an empty row between filled ones is a gap
  let last = trimmed.length - 1;
  while (last >= 0 && !trimmed[last]) last -= 1;
  const filled = trimmed.slice(0, last + 1);
  filled.forEach((o, i) => {
    if (!o) {
      out.options[i] = 'This option is empty.';
      bad = true;
      return;
    }
    const k = filled.findIndex((p) => p.toLowerCase() === o.toLowerCase());
    if (k < i) {
      out.options[i] = `Same as option ${k + 1}`;
      bad = true;
    }
  });
  const count = filled.filter(Boolean).length;
  if (count < 2) {
    out.optionList = 'A question needs at least two options.';
    bad = true;
  } else if (filled.length > maxOptions) {
    out.optionList = `A question can have at most ${maxOptions} options.`;
    bad = true;
  }
  if (!q.correct.length) {
    out.correct = 'Mark at least one option as correct.';
    bad = true;
  } else if (q.correct.some((n) => !trimmed[n - 1])) {
    out.correct = 'A correct answer is marked on an empty option.';
    bad = true;
  }
  const marks = String(q.marks).trim();
  if (!/^\d+$/.test(marks) || Number(marks) < 1) {
    out.marks = 'Marks must be a whole number of at least 1.';
    bad = true;
  }
  return bad ? out : null;
}

/** The options a valid question is saved with: trailing empty rows dropped. */
export function savedOptions(options: string[]): string[] {
  const t = options.map((o) => o.trim());
  while (t.length && !t[t.length - 1]) t.pop();
  return t;
}

export const resourceTooBigText = 'That file is larger than 100 MB';
export const resourceTooBig = (size: number) => size > resourceFileLimit;

export interface ScopeRow {
  cm_id: number | string;
  cat_id?: number | string | null;
  sub_cat_id?: number | string | null;
  active?: boolean | number | null;
  order?: number | null;
  category_name?: string;
  sub_category_name?: string;
}

const given = (v: unknown) => v !== undefined && v !== null && v !== '' && Number(v) !== 0;
export const isSemesterRow = (r: ScopeRow) => given(r.sub_cat_id);

/**
 * Semester rows are narrower than a row for their whole category and override it. With both
 * present for one category, the category row's semesters do not take effect.
 */
export function narrowerRowOverrides(rows: readonly ScopeRow[], categoryId: string | number | null): boolean {
  if (categoryId === null || categoryId === '') return false;
  const inCategory = rows.filter((r) => String(r.cat_id) === String(categoryId));
  return inCategory.some((r) => !isSemesterRow(r)) && inCategory.some(isSemesterRow);
}

/** "{n} semester(s) attached" and "{k} active" of the semester rows. */
export function scopeCounts(rows: readonly ScopeRow[]): { attached: string; active: string; none: boolean } {
  const semesters = rows.filter(isSemesterRow);
  const active = semesters.filter((r) => r.active === true || Number(r.active) === 1).length;
  return { attached: `${counted(semesters.length, 'semester')} attached`, active: `${active} active`, none: semesters.length === 0 };
}
