// Saving in the test editor: the checks in the order the user meets them, the bodies of the
// create and update requests, the mapping at the most specific level chosen, and which picture
// goes to which upload address.
import { decodeTestText } from '@/features/online-tests/text';
import { isObject, num, text } from '@/features/online-tests/testData';
import { isUnsaved, newTestForm, normaliseBlank, type EditorForm, type EditorOption, type EditorQuestion, type EditorTest, type Mappings } from './model';
import { rangeProblem } from './schedule';
import { endBeforeStartText } from '../create';
import type { ServerId } from '@/features/online-tests/serverId';
import { counted } from '@/lib/counted';

export type EditorTab = 'test' | 'schedule';
export type ProblemField =
  | 'title' | 'questions' | 'institute' | 'schedule' | 'startDate' | 'endDate' | 'range' | 'pass' | 'passRange' | 'passNegative' | 'duration'
  | 'durationNegative' | 'attempts' | 'attemptsBelowOne' | 'mapping' | 'semester';

export interface Problem {
  message: string;
  field: ProblemField;
}

export const texts = {
  title: 'Test Title is missing. Please enter a title for the test.',
  institute: 'Please select an Institute.',
  startDate: 'Start Date is missing. Please select a start date.',
  endDate: 'End Date is missing. Please select an end date.',
  range: endBeforeStartText,
  pass: 'Passing Percentage is missing. Please enter the passing percentage.',
  passRange: 'Passing Percentage cannot be more than 100.',
  passNegative: 'Passing Percentage cannot be negative.',
  durationNegative: 'Test Duration cannot be negative.',
  duration: 'Test Duration is missing. Please set the duration.',
  attempts: 'Number of Attempts is missing. Please specify the number of attempts allowed.',
  attemptsBelowOne: 'Number of Attempts cannot be less than 1.',
  mapping: 'Please select at least one Course, Semester, or Division.',
  semester: 'Please select at least one Semester.',
  questions: 'The test currently has no questions. Please add at least one question.',
  schedule: 'Both Start Date and End Date are required to schedule the test.',
} as const;

export const savedText = 'Test saved successfully!!';
export const createFailedText = 'Could not create test';
export const updateFailedText = 'Could not update test';
export const requestFailedText = 'Something went wrong';
export const picturesFailedText = (n: number) => `${counted(n, 'picture')} could not be uploaded. Open the question and attach them again.`;

/** The tab that holds a field, for showing the user where a check failed. */
export const tabOf = (field: ProblemField): EditorTab => (field === 'title' || field === 'questions' ? 'test' : 'schedule');
/** Fields with an anchor the page scrolls to and focuses. */
export const anchorOf: Partial<Record<ProblemField, string>> = {
  institute: 'test-editor-institute',
  mapping: 'test-editor-course',
  semester: 'test-editor-course',
  pass: 'test-editor-pass',
  passRange: 'test-editor-pass',
  passNegative: 'test-editor-pass',
  durationNegative: 'test-editor-duration',
  range: 'test-editor-schedule-target',
  duration: 'test-editor-duration',
  attempts: 'test-editor-attempts',
  attemptsBelowOne: 'test-editor-attempts',
};

type Check = [ProblemField, boolean];
const firstProblem = (checks: Check[]): Problem | null => {
  const hit = checks.find(([, bad]) => bad);
  return hit ? { field: hit[0], message: texts[hit[0] as keyof typeof texts] } : null;
};

const anyLevel = (m: Mappings) => m.courseMappings.length + m.semesterMappings.length + m.divMappings.length > 0;
const blank = (s: string) => !s.trim();

/** Roles that pick the test's institute; the others use their own. */
export const picksInstitute = (role: number) => role === 1 || role > 5;

export interface SaveContext {
  form: EditorForm;
  mappings: Mappings;
  questionCount: number;
  needsInstitute: boolean;
}

// Values no test can work with: refused on every save, a draft's too, so none is ever published.
const endsTooEarly = (f: EditorForm) => rangeProblem(f.ot_start_date, f.ot_end_date) !== null;
const passTooHigh = (f: EditorForm) => f.ot_passing_percentage > 100;
const outOfRange = (f: EditorForm): Check[] => [
  ['passRange', passTooHigh(f)],
  ['passNegative', f.ot_passing_percentage < 0],
  ['durationNegative', f.ot_duration < 0],
  ['attemptsBelowOne', f.ot_maximum_attempts < 1],
];

const fieldChecks = ({ form }: SaveContext): Check[] => [
  ['startDate', !form.ot_start_date],
  ['endDate', !form.ot_end_date],
  ['range', endsTooEarly(form)],
  ['passNegative', form.ot_passing_percentage < 0],
  // a pass mark of 0 is as good as none
  ['pass', !(form.ot_passing_percentage > 0)],
  ['passRange', passTooHigh(form)],
  ['durationNegative', form.ot_duration < 0],
  ['duration', !(form.ot_duration > 0)],
  ['attemptsBelowOne', form.ot_maximum_attempts < 0],
  ['attempts', !(form.ot_maximum_attempts > 0)],
];
const instituteCheck = (c: SaveContext): Check => ['institute', c.needsInstitute && !c.form.ot_campus_id];
const levelCheck = (c: SaveContext): Check => ['mapping', !anyLevel(c.mappings)];
const mappingChecks = (c: SaveContext): Check[] => [levelCheck(c), ['semester', !c.mappings.semesterMappings.length]];

export const checkNewDraft = (c: SaveContext) =>
  firstProblem([['title', blank(c.form.ot_title)], instituteCheck(c), ['range', endsTooEarly(c.form)], ...outOfRange(c.form)]);

export const checkNewPublish = (c: SaveContext) =>
  firstProblem([['title', blank(c.form.ot_title)], ...fieldChecks(c), instituteCheck(c), ...mappingChecks(c), ['questions', c.questionCount === 0]]);

/**
 * An existing test: a draft save, a "Save and Close" or publishing. A test that is to be live
 * needs a level whether or not its mappings were touched, as a new one does.
 */
export function checkExisting(c: SaveContext & { draftSave: boolean; mappingsChanged: boolean }) {
  return firstProblem([
    ['schedule', !c.draftSave && (!c.form.ot_start_date || !c.form.ot_end_date)],
    ['questions', c.questionCount === 0],
    instituteCheck(c),
    ['title', blank(c.form.ot_title)],
    ...fieldChecks(c),
    ...(c.mappingsChanged ? mappingChecks(c) : c.draftSave ? [] : [levelCheck(c)]),
  ]);
}

export interface SaveInput {
  loaded: EditorTest | null;
  form: EditorForm;
  mappings: Mappings;
  /** Whether the user touched the pickers since the test arrived. */
  mappingsTouched: boolean;
  list: EditorQuestion[];
  role: number;
  publish: boolean;
}

export type SavePlan =
  | { problem: Problem }
  | {
      problem: null;
      /** "Save as Draft" of a new test or a draft. */
      draftSave: boolean;
      /** An existing test whose mappings differ from the loaded ones. */
      mappingsChanged: boolean;
      /** Whether the mapping (and so the parents request) goes with the save. */
      wantsMapping: boolean;
      /** The questions that go out. */
      toSend: EditorQuestion[];
    };

/** What one press of Save or Publish does: a problem, and then nothing is sent, or what to send. */
export function planSave({ loaded, form, mappings, mappingsTouched, list, role, publish }: SaveInput): SavePlan {
  const ctx = { form, mappings, questionCount: list.length, needsInstitute: picksInstitute(role) };
  const draftSave = !publish && (!loaded || loaded.ot_is_draft);
  const mappingsChanged = loaded !== null && mappingsTouched && !sameMappings(mappings, loaded.mappings);
  const problem = loaded ? checkExisting({ ...ctx, draftSave, mappingsChanged }) : publish ? checkNewPublish(ctx) : checkNewDraft(ctx);
  if (problem) return { problem };
  const toSend = loaded ? isUnsavedList(list) : list;
  const questionProblem = checkQuestions(toSend);
  if (questionProblem) return { problem: { message: questionProblem, field: 'questions' } };
  return { problem: null, draftSave, mappingsChanged, wantsMapping: loaded ? mappingsChanged : anyLevel(mappings), toSend };
}

/** The first problem of the questions about to be sent. */
export function checkQuestions(list: EditorQuestion[]): string | null {
  for (const q of list) {
    const choice = q.otq_question_type !== 'BLANK';
    const checks: [boolean, string][] = [
      [blank(q.otq_question), 'Question text is missing. Please enter the question.'],
      [!choice && !normaliseBlank(q.otq_answer), "Answer is missing for a 'Fill in the blanks' question."],
      [choice && q.options.length === 0, 'Options are missing. Please add options for the multiple-choice question.'],
      [choice && q.options.some((o) => blank(o.oto_option)), 'One or more options are empty. Please fill in all option fields.'],
      [choice && !q.options.some((o) => o.oto_is_answer), 'No correct answer selected. Please mark at least one option as the correct answer.'],
      [!choice && q.options.length > 0, "Options should not be present for 'Fill in the blanks' questions."],
    ];
    const hit = checks.find(([bad]) => bad);
    if (hit) return hit[1];
  }
  return null;
}

const wireOption = ({ oto_file: _file, oto_server_id: _id, ...o }: EditorOption) => ({ ...o, oto_blob: JSON.stringify(o.oto_blob) });

/** A neighbour's id as the server knows it: a stored question's in the server's type, else the page's own. */
export type LinkId = (id: string | null) => ServerId | null;
export const linkIds = (list: EditorQuestion[]): LinkId => {
  const stored = new Map(list.flatMap((q) => (q.otq_server_id === undefined ? [] : [[q.otq_id, q.otq_server_id] as const])));
  return (id) => (id === null ? null : (stored.get(id) ?? id));
};

/** One question as the server takes it: pictures as JSON text, no files, neighbours in the server's id type. */
export function wireQuestion({ otq_file: _file, otq_server_id: _id, ...q }: EditorQuestion, linkId: LinkId = (id) => id) {
  return {
    ...q,
    otq_prev_ques_id: linkId(q.otq_prev_ques_id),
    otq_next_ques_id: linkId(q.otq_next_ques_id),
    otq_answer: q.otq_question_type === 'BLANK' ? normaliseBlank(q.otq_answer) : q.otq_answer,
    otq_blob: JSON.stringify(q.otq_blob),
    options: q.options.map(wireOption),
  };
}

/** The questions in the order they go out: last first. */
export const sentOrder = (list: EditorQuestion[]) => [...list].reverse();

export interface MappingBody {
  categories: number[];
  sub_categories: number[];
  divisions: string[];
}

export interface Parents {
  cats: number[];
  sub_cats: number[];
}

export const noParents: Parents = { cats: [], sub_cats: [] };

export function readParents(body: unknown): Parents {
  const outer = isObject(body) ? body : {};
  const r = isObject(outer.data) ? outer.data : outer;
  const ids = (v: unknown) => (Array.isArray(v) ? v.map(num).filter((n) => Number.isFinite(n)) : []);
  return { cats: ids(r.cats), sub_cats: ids(r.sub_cats) };
}

/** The parents request's body, or null when nothing below a course is chosen. */
export const parentsBody = (m: Mappings) =>
  m.semesterMappings.length || m.divMappings.length ? { sub_cats: m.semesterMappings, divs: m.divMappings } : null;

/** Each branch mapped at its most specific level: courses and semesters that are parents of a chosen item drop out. */
export const mappingBody = (m: Mappings, parents: Parents): MappingBody => ({
  categories: m.courseMappings.filter((c) => !parents.cats.includes(c)),
  sub_categories: m.semesterMappings.filter((s) => !parents.sub_cats.includes(s)),
  divisions: m.divMappings,
});

export const loadedMappingBody = (m: Mappings): MappingBody => ({ categories: m.courseMappings, sub_categories: m.semesterMappings, divisions: m.divMappings });

const sameSet = <T>(a: T[], b: T[]) => a.length === b.length && a.every((x) => b.includes(x));
export const sameMappings = (a: Mappings, b: Mappings) =>
  sameSet(a.courseMappings, b.courseMappings) && sameSet(a.semesterMappings, b.semesterMappings) && sameSet(a.divMappings.map(String), b.divMappings.map(String));

const formFields = (f: EditorForm) => ({
  ot_title: f.ot_title,
  ot_desc: f.ot_desc,
  ot_campus_id: f.ot_campus_id,
  ot_passing_percentage: f.ot_passing_percentage,
  ot_duration: f.ot_duration,
  ot_maximum_attempts: f.ot_maximum_attempts,
  ot_start_date: f.ot_start_date,
  ot_end_date: f.ot_end_date,
});

/** POST /test/v2/: a draft, or a published test. */
export function createBody(form: EditorForm, mapping: MappingBody | null, list: EditorQuestion[], publish: boolean) {
  return {
    ...formFields(form),
    ot_is_draft: !publish,
    ot_is_active: publish,
    ...(mapping ? { mappings: mapping } : {}),
    ...(list.length ? { questions: sentOrder(list).map((q) => wireQuestion(q)) } : {}),
  };
}

const comparedFields = ['ot_campus_id', 'ot_desc', 'ot_passing_percentage', 'ot_duration', 'ot_maximum_attempts', 'ot_start_date', 'ot_end_date'] as const;

/** PATCH /test/v2: `ot_id` first, then the title and only what changed. */
export function updateBody(
  loaded: EditorTest,
  form: EditorForm,
  opts: { draftSave: boolean; publish: boolean; mapping: MappingBody | null },
  list: EditorQuestion[],
) {
  const body: Record<string, unknown> = { ot_id: loaded.ot_server_id ?? loaded.ot_id, ot_title: form.ot_title };
  for (const k of comparedFields) if (form[k] !== loaded[k]) body[k] = form[k];
  body.ot_is_draft = opts.draftSave && loaded.ot_is_draft;
  if (opts.publish) body.ot_is_active = true;
  if (opts.mapping) {
    body.create = opts.mapping;
    body.delete = loadedMappingBody(loaded.mappings);
  }
  const linkId = linkIds(list);
  body.questions = sentOrder(list.filter(isUnsaved)).map((q) => wireQuestion(q, linkId));
  return body;
}

export interface SaveReply {
  testId: string | null;
  questionUrls: string[];
  optionUrls: string[];
}

const urls = (v: unknown) => (Array.isArray(v) ? v.map(text).filter(Boolean) : []);

export function readSaveReply(body: unknown): SaveReply {
  const outer = isObject(body) ? body : {};
  const r = isObject(outer.data) && !('test_id' in outer) ? outer.data : outer;
  const id = text(r.test_id);
  return { testId: id || null, questionUrls: urls(r.question_upload_urls), optionUrls: urls(r.options_upload_urls) };
}

/** A status of 299 or lower is success. */
export const savedStatus = (status: number) => status > 0 && status <= 299;

export interface PlannedUpload {
  url: string;
  file: File;
}

/** Pictures in sent order: each question's file takes the next question address, its options' the next option addresses. */
export function uploadPlan(sent: EditorQuestion[], questionUrls: string[], optionUrls: string[]): PlannedUpload[] {
  const plan: PlannedUpload[] = [];
  let qi = 0;
  let oi = 0;
  for (const q of sent) {
    if (q.otq_file && qi < questionUrls.length) plan.push({ url: questionUrls[qi++], file: q.otq_file });
    for (const o of q.options) if (o.oto_file && oi < optionUrls.length) plan.push({ url: optionUrls[oi++], file: o.oto_file });
  }
  return plan;
}

/** The edit card's picture uploads: the question's to the first address, options' in option order. */
export function editUploadPlan(copy: EditorQuestion, uploadUrls: string[], optionUrls: string[]): PlannedUpload[] {
  const plan: PlannedUpload[] = [];
  if (copy.otq_file && uploadUrls[0]) plan.push({ url: uploadUrls[0], file: copy.otq_file });
  let oi = 0;
  for (const o of copy.options) if (o.oto_file && oi < optionUrls.length) plan.push({ url: optionUrls[oi++], file: o.oto_file });
  return plan;
}

const blobChanged = (file: File | null | undefined, now: string[], saved: string[]) => Boolean(file) || JSON.stringify(now) !== JSON.stringify(saved);

export type EditChanges =
  | { ok: true; body: Record<string, unknown> }
  | { ok: false; message: string };

/**
 * The edit card's request: only what the user changed, compared with the saved question decoded
 * the same way, so an untouched text with character references is never resent.
 */
export function editChanges(saved: EditorQuestion, copy: EditorQuestion, testId: ServerId): EditChanges {
  const changes: Record<string, unknown> = {};
  if (copy.otq_question !== decodeTestText(saved.otq_question)) changes.otq_question = copy.otq_question;
  if (blobChanged(copy.otq_file, copy.otq_blob, saved.otq_blob)) changes.otq_blob = JSON.stringify(copy.otq_blob);
  const blankType = copy.otq_question_type === 'BLANK';
  const answer = blankType ? normaliseBlank(copy.otq_answer) : copy.otq_answer;
  const savedAnswer = decodeTestText(saved.otq_answer);
  if (answer !== (blankType ? normaliseBlank(savedAnswer) : savedAnswer)) changes.otq_answer = answer;
  const options: Record<string, unknown>[] = [];
  copy.options.forEach((o, i) => {
    const before = saved.options[i];
    const c: Record<string, unknown> = {};
    if (!before || o.oto_option !== decodeTestText(before.oto_option)) c.oto_option = o.oto_option;
    if (!before || o.oto_is_answer !== before.oto_is_answer) c.oto_is_answer = o.oto_is_answer;
    if (blobChanged(o.oto_file, o.oto_blob, before?.oto_blob ?? [])) c.oto_blob = JSON.stringify(o.oto_blob);
    if (Object.keys(c).length) options.push({ oto_id: o.oto_server_id ?? o.oto_id, ...c });
  });
  const problem: [boolean, string][] = [
    ['otq_question' in changes && !copy.otq_question.trim(), 'Question text cannot be empty'],
    [blankType && 'otq_answer' in changes && !answer, 'Blank answer cannot be empty'],
    [options.some((o) => 'oto_option' in o && !String(o.oto_option).trim()), 'Option text cannot be empty'],
    [options.length > 0 && !copy.options.some((o) => o.oto_is_answer), 'Please select at least one option as the answer'],
  ];
  const hit = problem.find(([bad]) => bad);
  if (hit) return { ok: false, message: hit[1] };
  return { ok: true, body: { ...changes, otq_id: saved.otq_server_id ?? saved.otq_id, otq_test_id: testId, options } };
}

/** An existing test sends only the questions it has not saved yet. */
export const isUnsavedList = (list: EditorQuestion[]) => list.filter(isUnsaved);

const formKeys = Object.keys(newTestForm()) as (keyof EditorForm)[];
export const sameForm = (a: EditorForm, b: EditorForm) => formKeys.every((k) => a[k] === b[k]);

export type UnsavedWork = 'questions' | 'changes' | null;

/**
 * What leaving would lose: questions only this page holds (every one of a new test, the unsaved
 * ones of a saved test), or any field, mapping or open question edit changed since the test arrived
 * (a new test: since the page opened). A live test holds nothing to lose.
 */
export function unsavedWork(p: {
  loaded: EditorTest | null;
  readOnly: boolean;
  questions: EditorQuestion[];
  form: EditorForm;
  /** The form as it arrived or was last saved; null while the test has not arrived. */
  baseForm: EditorForm | null;
  mappings: Mappings;
  baseMappings: Mappings;
  mappingsChanged: boolean;
  editing: boolean;
}): UnsavedWork {
  if (p.readOnly) return null;
  if (p.loaded ? p.questions.some(isUnsaved) : p.questions.length > 0) return 'questions';
  const formChanged = p.baseForm !== null && !sameForm(p.form, p.baseForm);
  const mappingsChanged = p.mappingsChanged && !sameMappings(p.mappings, p.baseMappings);
  return formChanged || mappingsChanged || p.editing ? 'changes' : null;
}
