import { describe, expect, it } from 'vitest';
import {
  addOption, appendQuestion, attachPicture, decodedCopy, markOption, newTestForm, normaliseBlank, readEditorTest, removeQuestion,
  setQuestionType, type EditorQuestion, type Mappings,
} from '@/features/staff/online-tests/editor/model';
import {
  anchorOf, checkExisting, checkNewDraft, checkNewPublish, checkQuestions, createBody, editChanges, mappingBody, planSave, savedStatus, tabOf, texts,
  unsavedWork, updateBody, uploadPlan, type SaveInput,
} from '@/features/staff/online-tests/editor/save';
import { arrive, type Held } from '@/features/staff/online-tests/editor/arrival';

const links = (list: EditorQuestion[]) => list.map((q) => [q.otq_prev_ques_id, q.otq_id, q.otq_next_ques_id]);

describe('the question list', () => {
  it('links added questions both ways and relinks on delete', () => {
    let list = appendQuestion([], 100);
    list = appendQuestion(list, 200);
    list = appendQuestion(list, 300);
    expect(links(list)).toEqual([[null, 'ques100', 'ques200'], ['ques100', 'ques200', 'ques300'], ['ques200', 'ques300', null]]);
    expect(list[0].options.map((o) => o.oto_id)).toEqual(['ques100-opt1', 'ques100-opt2']);
    expect(links(removeQuestion(list, 'ques200'))).toEqual([[null, 'ques100', 'ques300'], ['ques100', 'ques300', null]]);
    expect(links(removeQuestion(removeQuestion(list, 'ques300'), 'ques100'))).toEqual([[null, 'ques200', null]]);
  });

  it('switches types by the rules', () => {
    const q = appendQuestion([], 1)[0];
    const two = { ...setQuestionType(q, 'MULTIPLE_CHOICE'), otq_answer: 'x' };
    const marked = markOption(markOption(two, 0), 1);
    expect(marked.options.map((o) => o.oto_is_answer)).toEqual([true, true]);
    const single = setQuestionType(marked, 'SINGLE_CHOICE');
    expect(single.options.map((o) => o.oto_is_answer)).toEqual([false, false]);
    expect(single.otq_answer).toBe('');
    expect(markOption(markOption(single, 0), 1).options.map((o) => o.oto_is_answer)).toEqual([false, true]);
    const blank = setQuestionType(single, 'BLANK');
    expect(blank.options).toEqual([]);
    expect(setQuestionType(blank, 'SINGLE_CHOICE').options.map((o) => o.oto_id)).toEqual(['ques1-opt1', 'ques1-opt2']);
  });

  it('stops at four options', () => {
    const q = addOption(addOption(appendQuestion([], 1)[0], 5), 6);
    expect(q.options.map((o) => o.oto_id)).toEqual(['ques1-opt1', 'ques1-opt2', 'opt5', 'opt6']);
    expect(addOption(q, 7)).toBe(q);
  });

  it('drops a picture whose question or option went away meanwhile', () => {
    const list = appendQuestion([], 1);
    const file = new File(['x'], 'a.png', { type: 'image/png' });
    expect(attachPicture(list, { questionId: 'ques1' }, file)?.[0].otq_blob).toEqual(['image/png']);
    expect(attachPicture(list, { questionId: 'ques1', optionId: 'ques1-opt2' }, file)?.[0].options[1].oto_file).toBe(file);
    expect(attachPicture(list, { questionId: 'ques9' }, file)).toBeNull();
    expect(attachPicture(list, { questionId: 'ques1', optionId: 'opt77' }, file)).toBeNull();
    expect(attachPicture(list, { questionId: 'ques1' }, file, false)).toBeNull();
  });

  it.each([
    ['\u200Bpa\u2060ri\uFEFFs\u00AD', 'paris'],
    ['\u00A0new\u2007york\u202F', 'new york'],
    ['  plain ', 'plain'],
  ])('normalises the blank answer %j', (raw, out) => expect(normaliseBlank(raw)).toBe(out));
});

describe('opening', () => {
  it('reads pictures, mappings and flags', () => {
    const t = readEditorTest({
      data: {
        ot_id: 7, ot_title: 'T', ot_is_draft: 1, ot_is_active: 0, ot_campus_id: '11',
        cats: { 10: {}, 12: {} }, sub_cats: { 21: {} }, divisions: { 31: {} },
        questions: [{ otq_id: 5, otq_question_type: 'BLANK', otq_blob: '["https://x/p.png"]', options: [{ oto_id: 1, oto_blob: '{bad' }] }],
      },
    }, '7');
    expect(t.mappings).toEqual({ courseMappings: [10, 12], semesterMappings: [21], divMappings: ['31'] });
    expect([t.ot_campus_id, t.ot_is_draft, t.ot_is_active]).toEqual([11, true, false]);
    expect(t.questions[0].otq_blob).toEqual(['https://x/p.png']);
    expect(t.questions[0].options[0].oto_blob).toEqual([]);
  });
});

const none: Mappings = { courseMappings: [], semesterMappings: [], divMappings: [] };
const full: Mappings = { courseMappings: [10], semesterMappings: [21], divMappings: ['31'] };
const ready = { ...newTestForm(11), ot_title: 'T', ot_start_date: 's', ot_end_date: 'e', ot_passing_percentage: 40 };

describe('the save checks', () => {
  const ctx = { form: ready, mappings: full, questionCount: 1, needsInstitute: true };
  it.each([
    ['new draft: title', checkNewDraft({ ...ctx, form: { ...ready, ot_title: ' ' } }), texts.title],
    ['new draft: institute', checkNewDraft({ ...ctx, form: { ...ready, ot_campus_id: null } }), texts.institute],
    ['new draft: fine without dates', checkNewDraft({ ...ctx, form: { ...ready, ot_start_date: '' } }), undefined],
    ['publish: title before dates', checkNewPublish({ ...ctx, form: { ...ready, ot_title: '', ot_start_date: '' } }), texts.title],
    ['publish: start', checkNewPublish({ ...ctx, form: { ...ready, ot_start_date: '', ot_end_date: '' } }), texts.startDate],
    ['publish: end', checkNewPublish({ ...ctx, form: { ...ready, ot_end_date: '' } }), texts.endDate],
    ['publish: pass of 0 is missing', checkNewPublish({ ...ctx, form: { ...ready, ot_passing_percentage: 0 } }), texts.pass],
    ['publish: duration', checkNewPublish({ ...ctx, form: { ...ready, ot_duration: 0 } }), texts.duration],
    ['publish: attempts', checkNewPublish({ ...ctx, form: { ...ready, ot_maximum_attempts: 0 } }), texts.attempts],
    ['publish: institute after the fields', checkNewPublish({ ...ctx, form: { ...ready, ot_campus_id: null } }), texts.institute],
    ['publish: no level', checkNewPublish({ ...ctx, mappings: none }), texts.mapping],
    ['publish: course with all semesters', checkNewPublish({ ...ctx, mappings: { ...none, courseMappings: [10] } }), texts.semester],
    ['publish: no questions last', checkNewPublish({ ...ctx, questionCount: 0 }), texts.questions],
    ['existing: schedule first', checkExisting({ ...ctx, questionCount: 0, form: { ...ready, ot_end_date: '' }, draftSave: false, mappingsChanged: false }), texts.schedule],
    ['existing draft: no questions before title', checkExisting({ ...ctx, questionCount: 0, form: { ...ready, ot_title: '' }, draftSave: true, mappingsChanged: false }), texts.questions],
    ['existing draft: institute before title', checkExisting({ ...ctx, form: { ...ready, ot_title: '', ot_campus_id: null }, draftSave: true, mappingsChanged: false }), texts.institute],
    ['existing draft: start date', checkExisting({ ...ctx, form: { ...ready, ot_start_date: '' }, draftSave: true, mappingsChanged: false }), texts.startDate],
    ['existing draft save: untouched mappings without a level pass', checkExisting({ ...ctx, mappings: none, draftSave: true, mappingsChanged: false }), undefined],
    ['existing publish: no level, mappings untouched', checkExisting({ ...ctx, mappings: none, draftSave: false, mappingsChanged: false }), texts.mapping],
    ['existing publish: untouched course with all semesters is as it was', checkExisting({ ...ctx, mappings: { ...none, courseMappings: [10] }, draftSave: false, mappingsChanged: false }), undefined],
    ['existing: changed to course with all semesters', checkExisting({ ...ctx, mappings: { ...none, courseMappings: [10] }, draftSave: false, mappingsChanged: true }), texts.semester],
  ])('%s', (_n, problem, message) => expect(problem?.message).toBe(message));
});

describe('a press of Save or Publish that is refused sends nothing', () => {
  // 5 March 2026 in UTC; the same day 10:30 to 9:59 is the range that once went out
  const at = (h: number, m: number) => new Date(Date.UTC(2026, 2, 5, h, m)).toISOString();
  const oneQuestion = [appendQuestion([], 1)[0]].map((q) => ({ ...q, otq_question: 'Q', options: q.options.map((o, i) => ({ ...o, oto_option: `o${i}`, oto_is_answer: i === 0 })) }));
  const form = { ...ready, ot_start_date: at(10, 30), ot_end_date: at(14, 0) };
  const draft = { ...form, ot_id: '72', ot_is_draft: true, ot_is_active: false, questions: [], mappings: none };
  const input = (over: Partial<SaveInput>): SaveInput => ({ loaded: null, form, mappings: full, mappingsTouched: false, list: oneQuestion, role: 1, publish: true, ...over });
  const earlier = { ...form, ot_end_date: at(9, 59) };

  it.each([
    ['new test, same day, end before start', input({ form: earlier }), texts.range],
    ['new test, end equal to start', input({ form: { ...form, ot_end_date: form.ot_start_date } }), texts.range],
    ['new draft, end before start', input({ form: earlier, publish: false }), texts.range],
    ['existing test, end before start', input({ loaded: draft, form: earlier, mappings: none }), texts.range],
    ['existing draft without levels, published', input({ loaded: draft, mappings: none }), texts.mapping],
    ['existing non-draft without levels, "Save and Close"', input({ loaded: { ...draft, ot_is_draft: false }, form: { ...form, ot_is_draft: false }, mappings: none, publish: false }), texts.mapping],
    ['new test, pass of 150 %', input({ form: { ...form, ot_passing_percentage: 150 } }), texts.passRange],
    ['new draft, pass of 150 %', input({ form: { ...form, ot_passing_percentage: 150 }, publish: false }), texts.passRange],
    ['new draft, pass mark of -5', input({ form: { ...form, ot_passing_percentage: -5 }, publish: false }), texts.passNegative],
    ['new draft, duration of -20', input({ form: { ...form, ot_duration: -20 }, publish: false }), texts.durationNegative],
    ['new test published, duration of -20', input({ form: { ...form, ot_duration: -20 } }), texts.durationNegative],
    ['existing draft, pass mark of -5', input({ loaded: draft, form: { ...form, ot_passing_percentage: -5 }, mappings: none, publish: false }), texts.passNegative],
    ['existing draft, duration of -20', input({ loaded: draft, form: { ...form, ot_duration: -20 }, mappings: none, publish: false }), texts.durationNegative],
    ['existing draft, pass of 150 %', input({ loaded: draft, form: { ...form, ot_passing_percentage: 150 }, mappings: none, publish: false }), texts.passRange],
    ['new draft, -3 attempts', input({ form: { ...form, ot_maximum_attempts: -3 }, publish: false }), texts.attemptsBelowOne],
    ['new draft, 0 attempts', input({ form: { ...form, ot_maximum_attempts: 0 }, publish: false }), texts.attemptsBelowOne],
    ['new test published, -3 attempts', input({ form: { ...form, ot_maximum_attempts: -3 } }), texts.attemptsBelowOne],
    ['existing draft, -3 attempts', input({ loaded: draft, form: { ...form, ot_maximum_attempts: -3 }, mappings: none, publish: false }), texts.attemptsBelowOne],
  ])('%s', (_n, given, message) => {
    const plan = planSave(given);
    expect(plan.problem?.message).toBe(message);
    // the plan holds nothing to send
    expect(plan).toEqual({ problem: expect.anything() });
  });

  it('the refused range and pass mark show their fields', () => {
    expect([tabOf('range'), anchorOf.range]).toEqual(['schedule', 'test-editor-schedule-target']);
    expect([tabOf('passRange'), anchorOf.passRange]).toEqual(['schedule', 'test-editor-pass']);
  });

  it.each([
    ['a pass mark of 100 and an end a minute after the start', input({ form: { ...form, ot_passing_percentage: 100, ot_end_date: at(10, 31) } })],
    ['an existing draft without levels saved as a draft', input({ loaded: draft, mappings: none, publish: false })],
  ])('goes out: %s', (_n, given) => expect(planSave(given)).toMatchObject({ problem: null, toSend: oneQuestion }));
});

const choiceQ = (id: string, over: Partial<EditorQuestion> = {}): EditorQuestion => {
  const q = appendQuestion([], Number(id))[0];
  return { ...q, otq_question: `Q${id}`, options: q.options.map((o, i) => ({ ...o, oto_option: `o${i}`, oto_is_answer: i === 0 })), ...over };
};

describe('the questions sent', () => {
  const blankQ = (over: Partial<EditorQuestion>) => ({ ...choiceQ('9'), otq_question_type: 'BLANK' as const, options: [], otq_answer: 'x', ...over });
  it.each([
    ['text', choiceQ('1', { otq_question: '  ' }), 'Question text is missing. Please enter the question.'],
    ['blank answer', blankQ({ otq_answer: '\u200B ' }), "Answer is missing for a 'Fill in the blanks' question."],
    ['no options', choiceQ('1', { options: [] }), 'Options are missing. Please add options for the multiple-choice question.'],
    ['empty option', choiceQ('1', { options: choiceQ('1').options.map((o, i) => (i ? { ...o, oto_option: ' ' } : o)) }), 'One or more options are empty. Please fill in all option fields.'],
    ['no correct', choiceQ('1', { options: choiceQ('1').options.map((o) => ({ ...o, oto_is_answer: false })) }), 'No correct answer selected. Please mark at least one option as the correct answer.'],
    ['blank with options', blankQ({ options: choiceQ('1').options }), "Options should not be present for 'Fill in the blanks' questions."],
    ['fine', choiceQ('1'), null],
  ])('%s', (_n, q, message) => expect(checkQuestions([q])).toBe(message));

  it('sends the questions last first, normalised, pictures as JSON text and no files', () => {
    const file = new File(['x'], 'a.png', { type: 'image/png' });
    const list = [choiceQ('1', { otq_file: file, otq_blob: ['image/png'] }), { ...choiceQ('2'), otq_question_type: 'BLANK' as const, options: [], otq_answer: '\u00A0Paris\u200B' }];
    const body = createBody(ready, null, list, false) as Record<string, unknown> & { questions: Record<string, unknown>[] };
    expect(body.questions.map((q) => q.otq_id)).toEqual(['ques2', 'ques1']);
    expect(body.questions[0].otq_answer).toBe('Paris');
    expect(body.questions[1].otq_blob).toBe('["image/png"]');
    expect('otq_file' in body.questions[1]).toBe(false);
    expect([body.ot_is_draft, body.ot_is_active, 'mappings' in body]).toEqual([true, false, false]);
    expect('questions' in createBody(ready, null, [], false)).toBe(false);
  });

  it('puts ot_id first and only changed fields in an update', () => {
    const loaded = { ...ready, ot_id: '7', ot_is_draft: true, questions: [], mappings: full };
    const saved = { ...choiceQ('1'), otq_id: '55' };
    const body = updateBody(loaded, { ...ready, ot_duration: 45 }, { draftSave: true, publish: false, mapping: { categories: [1], sub_categories: [], divisions: [] } }, [saved, choiceQ('2')]);
    expect(Object.keys(body)).toEqual(['ot_id', 'ot_title', 'ot_duration', 'ot_is_draft', 'create', 'delete', 'questions']);
    expect(body.delete).toEqual({ categories: [10], sub_categories: [21], divisions: ['31'] });
    expect((body.questions as { otq_id: string }[]).map((q) => q.otq_id)).toEqual(['ques2']);
    expect(updateBody(loaded, ready, { draftSave: false, publish: true, mapping: null }, [])).toMatchObject({ ot_is_draft: false, ot_is_active: true });
  });

  it.each([[200, true], [299, true], [300, false], [0, false]])('status %d is success: %s', (s, ok) => expect(savedStatus(s)).toBe(ok));

  it('maps each branch at its most specific level', () => {
    const chosen: Mappings = { courseMappings: [10, 12], semesterMappings: [21, 22], divMappings: ['31'] };
    expect(mappingBody(chosen, { cats: [10], sub_cats: [21] })).toEqual({ categories: [12], sub_categories: [22], divisions: ['31'] });
    expect(mappingBody(chosen, { cats: [], sub_cats: [] })).toEqual({ categories: [10, 12], sub_categories: [21, 22], divisions: ['31'] });
  });

  it('hands out upload addresses in sent order while they last', () => {
    const f = (n: string) => new File([n], n);
    const a = choiceQ('1', { otq_file: f('qa') });
    const b = choiceQ('2', { otq_file: f('qb'), options: choiceQ('2').options.map((o, i) => (i ? { ...o, oto_file: f('ob') } : o)) });
    const plan = uploadPlan([b, a], ['u1'], ['v1', 'v2']);
    expect(plan.map((p) => [p.url, p.file.name])).toEqual([['u1', 'qb'], ['v1', 'ob']]);
  });
});

describe('the edit card', () => {
  const saved: EditorQuestion = {
    ...choiceQ('1'),
    otq_id: '501',
    otq_question: 'What does &lt;b&gt; mean?',
    options: [
      { oto_id: '1', oto_question_id: '501', oto_option: 'Bold &amp; strong', oto_is_answer: true, oto_blob: [] },
      { oto_id: '2', oto_question_id: '501', oto_option: 'Break', oto_is_answer: false, oto_blob: [] },
    ],
  };
  const edit = (change: (q: EditorQuestion) => EditorQuestion) => editChanges(saved, change(decodedCopy(saved)), '7');

  it.each([
    ['nothing changed', (q: EditorQuestion) => q, { otq_id: '501', otq_test_id: '7', options: [] }],
    ['only an option', (q: EditorQuestion) => ({ ...q, options: q.options.map((o, i) => (i === 1 ? { ...o, oto_option: 'Brake' } : o)) }), { otq_id: '501', otq_test_id: '7', options: [{ oto_id: '2', oto_option: 'Brake' }] }],
    ['the text', (q: EditorQuestion) => ({ ...q, otq_question: 'What is <i>?' }), { otq_question: 'What is <i>?', otq_id: '501', otq_test_id: '7', options: [] }],
    ['the correct option', (q: EditorQuestion) => markOption(q, 1), { otq_id: '501', otq_test_id: '7', options: [{ oto_id: '1', oto_is_answer: false }, { oto_id: '2', oto_is_answer: true }] }],
  ])('%s', (_n, change, body) => expect(edit(change)).toEqual({ ok: true, body }));

  it.each([
    ['blank text', (q: EditorQuestion) => ({ ...q, otq_question: ' ' }), 'Question text cannot be empty'],
    ['blank option', (q: EditorQuestion) => ({ ...q, options: q.options.map((o, i) => (i ? { ...o, oto_option: '' } : o)) }), 'Option text cannot be empty'],
    ['no correct option', (q: EditorQuestion) => ({ ...q, options: q.options.map((o) => ({ ...o, oto_is_answer: false })) }), 'Please select at least one option as the answer'],
  ])('refuses %s', (_n, change, message) => expect(edit(change)).toEqual({ ok: false, message }));
});

describe('the test arriving again', () => {
  const server = (over: Partial<EditorQuestion> = {}) => ({ ...choiceQ('1'), otq_id: '501', otq_prev_ques_id: null, otq_next_ques_id: '502', ...over });
  const saved = [server(), server({ otq_id: '502', otq_prev_ques_id: '501', otq_next_ques_id: null })];
  const test = { ...ready, ot_id: '72', questions: saved, mappings: full };
  const held = (over: Partial<Held> = {}): Held => ({ form: ready, mappings: full, mappingsChanged: false, questions: [], ...over });
  const known = { form: ready, mappings: full };

  it('fills the list with the server\'s questions whatever the page held of them', () => {
    expect(arrive(test, held({ questions: saved }), known, new Set()).questions).toEqual(saved);
    expect(arrive(test, held(), null, new Set()).questions).toEqual(saved);
  });

  it('drops the questions the save sent and keeps those added since, linked after the saved ones', () => {
    const [a, b] = appendQuestion(appendQuestion([], 10), 20);
    const next = arrive(test, held({ questions: [...saved, a, b] }), known, new Set([a.otq_id]));
    expect(links(next.questions)).toEqual([[null, '501', '502'], ['501', '502', 'ques20'], ['502', 'ques20', null]]);
    expect(links(arrive({ ...test, questions: [] }, held({ questions: [b] }), known, new Set()).questions)).toEqual([[null, 'ques20', null]]);
  });

  it('a question edited while its save was on its way comes back edited, under the server\'s ids', () => {
    const [a] = appendQuestion([], 30);
    const sentA = { ...a, otq_question: 'Sent', options: a.options.map((o, i) => ({ ...o, oto_option: `s${i}` })) };
    const editedA = { ...sentA, otq_question: 'Sent, then edited' };
    const made = { ...sentA, otq_id: '503', otq_prev_ques_id: '502', otq_next_ques_id: null, options: sentA.options.map((o, i) => ({ ...o, oto_id: `90${i}`, oto_question_id: '503' })) };
    const arrived = { ...test, questions: [...saved, made] };
    const next = arrive(arrived, held({ questions: [...saved, editedA] }), known, new Map([[a.otq_id, sentA]]));
    expect(next.questions.map((q) => q.otq_id)).toEqual(['501', '502', '503']);
    expect(next.edited).toEqual([{ ...made, otq_question: 'Sent, then edited' }]);
    // untouched since the send (only linked to a question added since), or sent as ids only: nothing is held back
    expect(arrive(arrived, held({ questions: [...saved, { ...sentA, otq_next_ques_id: 'ques40' }] }), known, new Map([[a.otq_id, sentA]])).edited).toEqual([]);
    expect(arrive(arrived, held({ questions: [...saved, editedA] }), known, new Set([a.otq_id])).edited).toEqual([]);
  });

  it.each([
    ['a field typed since the save is kept', { ...ready, ot_desc: 'typed' }, ready, { ot_desc: 'typed' }],
    ['a field the server changed comes in', ready, { ...ready, ot_duration: 45 }, { ot_duration: 45 }],
    ['both changed: the server wins', { ...ready, ot_title: 'mine' }, { ...ready, ot_title: 'theirs' }, { ot_title: 'theirs' }],
    ['published: the flags come from the server', ready, { ...ready, ot_is_draft: false, ot_is_active: true }, { ot_is_draft: false, ot_is_active: true }],
  ])('%s', (_n, mine, theirs, expected) => {
    expect(arrive({ ...test, ...theirs }, held({ form: mine }), known, new Set()).form).toEqual({ ...ready, ...expected });
  });

  it('takes the whole test when it is another one', () => {
    const next = arrive(test, held({ form: { ...ready, ot_desc: 'other test' }, mappings: none, mappingsChanged: true }), null, new Set());
    expect([next.form.ot_desc, next.mappings, next.mappingsChanged]).toEqual([ready.ot_desc, full, false]);
  });

  it.each([
    ['picked since, server unchanged: kept', { ...none, courseMappings: [12] }, full, { ...none, courseMappings: [12] }, true],
    ['untouched: the server\'s', full, { ...none, courseMappings: [10] }, { ...none, courseMappings: [10] }, false],
    ['both changed: the server\'s', { ...none, courseMappings: [12] }, { ...none, courseMappings: [10] }, { ...none, courseMappings: [10] }, false],
  ])('mappings %s', (_n, mine, theirs, mappings, changed) => {
    const next = arrive({ ...test, mappings: theirs }, held({ mappings: mine, mappingsChanged: mine !== full }), known, new Set());
    expect([next.mappings, next.mappingsChanged]).toEqual([mappings, changed]);
  });
});

describe('ids go back in the type the server sent them', () => {
  const record = (id: unknown, qid: unknown, oid: unknown) => ({
    data: {
      ot_id: id, ot_title: 'T', ot_is_draft: 1, cats: {}, sub_cats: {}, divisions: {},
      questions: [{
        otq_id: qid, otq_question: 'Q', otq_question_type: 'SINGLE_CHOICE', otq_blob: '[]', otq_prev_ques_id: null, otq_next_ques_id: null,
        options: [{ oto_id: oid, oto_option: 'a', oto_is_answer: true, oto_blob: '[]' }, { oto_id: 'x2', oto_option: 'b', oto_is_answer: false, oto_blob: '[]' }],
      }],
    },
  });
  it.each([
    ['numbers stay numbers', 72, 501, 9001],
    ['text stays text', '72', '501', '9001'],
    ['a mix keeps each one\'s type', 72, 'q-501', 9001],
  ] as const)('%s', (_n, id, qid, oid) => {
    const t = readEditorTest(record(id, qid, oid), String(id));
    const [saved] = t.questions;
    expect([t.ot_id, saved.otq_id, saved.options[0].oto_id]).toEqual([String(id), String(qid), String(oid)]);

    const update = updateBody(t, { ...ready, ot_title: 'Renamed' }, { draftSave: true, publish: false, mapping: null }, t.questions);
    expect(update.ot_id).toBe(id);

    const edit = editChanges(saved, { ...decodedCopy(saved), otq_question: 'Q2', options: saved.options.map((o, i) => ({ ...o, oto_option: i === 0 ? 'changed' : o.oto_option })) }, t.ot_server_id ?? t.ot_id);
    expect(edit.ok && [edit.body.otq_id, edit.body.otq_test_id, (edit.body.options as { oto_id: unknown }[]).map((o) => o.oto_id)]).toEqual([qid, id, [oid]]);

    // a new question after the stored one names it as its neighbour in the server's type
    const list = appendQuestion(t.questions, 30);
    const [sent] = updateBody(t, ready, { draftSave: true, publish: false, mapping: null }, list).questions as Record<string, unknown>[];
    expect([sent.otq_id, sent.otq_prev_ques_id, sent.otq_next_ques_id, 'otq_server_id' in sent]).toEqual(['ques30', qid, null, false]);
    expect((sent.options as Record<string, unknown>[]).some((o) => 'oto_server_id' in o)).toBe(false);
  });

  it('a test without an id in its record goes back with the page\'s id', () => {
    const t = readEditorTest({ data: { ot_title: 'T', questions: [] } }, '72');
    expect(updateBody(t, ready, { draftSave: true, publish: false, mapping: null }, []).ot_id).toBe('72');
  });
});

describe('what leaving the editor would lose', () => {
  const loaded = { ...ready, ot_id: '72', questions: [], mappings: full };
  const stored = { ...choiceQ('1'), otq_id: '501' };
  type Input = Parameters<typeof unsavedWork>[0];
  const base: Input = { loaded, readOnly: false, questions: [stored], form: ready, baseForm: ready, mappings: full, baseMappings: full, mappingsChanged: false, editing: false };
  it.each([
    ['nothing changed', {}, null],
    ['a typed title', { form: { ...ready, ot_title: 'Renamed' } }, 'changes'],
    ['a typed description', { form: { ...ready, ot_desc: 'More' } }, 'changes'],
    ['a changed pass mark', { form: { ...ready, ot_passing_percentage: 55 } }, 'changes'],
    ['changed mappings', { mappings: none, mappingsChanged: true }, 'changes'],
    ['mappings picked and put back as they were', { mappingsChanged: true }, null],
    ['an open question edit with changes', { editing: true }, 'changes'],
    ['an unsaved question', { questions: [stored, choiceQ('2')] }, 'questions'],
    ['a live test', { readOnly: true, form: { ...ready, ot_title: 'Renamed' } }, null],
    ['a test that has not arrived', { baseForm: null, form: { ...ready, ot_title: 'New Test' } }, null],
    ['a new test as it opened', { loaded: null, questions: [] }, null],
    ['a new test with a title typed', { loaded: null, questions: [], form: { ...ready, ot_title: 'Mine' } }, 'changes'],
    ['a new test with a question', { loaded: null, questions: [choiceQ('2')] }, 'questions'],
  ] as [string, Partial<Input>, string | null][])('%s', (_n, over, work) => expect(unsavedWork({ ...base, ...over })).toBe(work));
});
