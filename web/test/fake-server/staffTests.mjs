// The staff test pages' endpoints for the browser tests: one institute (11) with a course, a
// semester and a division, two tests, their questions and a question summary. Installed per
// test environment; tests change the returned data. Questions keep what is written to them.
import zlib from 'node:zlib';
import ExcelJS from 'exceljs';
import { tokenUser } from './server.mjs';
import { stamp } from './users.mjs';

const json = (status, body) => ({ status, body });
const unauthorised = json(401, { message: 'Unauthorized' });
const questionFields = ['question', 'question_image', 'option1', 'option2', 'option3', 'option4', 'option1_image', 'option2_image', 'option3_image', 'option4_image', 'answer'];
/** A question as the server takes it: its text, four options and the right one's number. */
const completeQuestion = (q) => typeof q?.question === 'string' && q.question.trim() && [1, 2, 3, 4].every((i) => typeof q[`option${i}`] === 'string' && q[`option${i}`].trim()) && [1, 2, 3, 4].includes(Number(q.answer));

/**
 * The rows of the question sheet sent as the form's `file` ("question", "option1".."option4",
 * "answer", "question image", "option1 image"..), as questions under the sheet's names; null when
 * the file is missing or no workbook.
 */
export async function sheetQuestions(req) {
  try {
    const form = await new Response(req.bytes, { headers: { 'content-type': req.headers['content-type'] ?? '' } }).formData();
    const file = form.get('file');
    if (!file || typeof file === 'string') return null;
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(Buffer.from(await file.arrayBuffer()));
    const sheet = book.worksheets[0];
    const names = (sheet.getRow(1).values ?? []).map((v) => String(v ?? '').trim().toLowerCase().replace(/ /g, '_'));
    const rows = [];
    sheet.eachRow((row, n) => {
      if (n === 1) return;
      const q = {};
      row.values.forEach((v, i) => {
        if (names[i]) q[names[i]] = names[i] === 'answer' ? Number(v) : String(v ?? '');
      });
      rows.push(q);
    });
    return rows;
  } catch {
    return null;
  }
}

/** A small solid-colour PNG made here, for pictures the pages load. */
export function solidPng(width, height, [r, g, b] = [200, 40, 40]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [r, g, b]).flat())]);
  const pixels = zlib.deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr), chunk('IDAT', pixels), chunk('IEND', Buffer.alloc(0))]);
}

export function createStaffTestData(origin) {
  return {
    tests: [
      { ot_id: 71, ot_title: 'Algebra &amp; Graphs', ot_is_active: 1, ot_is_draft: 0, school_name: 'Fixture School', ot_school_id: 11, ot_total_marks: 20, ot_duration: 30, total_questions: 2, completion_rate: 64 },
      { ot_id: 72, ot_title: 'Draft Quiz', ot_is_active: 0, ot_is_draft: 1, school_name: 'Fixture School', ot_school_id: 11, ot_total_marks: 10, ot_duration: 15, total_questions: 0, completion_rate: 0 },
    ],
    cards: { average_score: 61.5, average_score_change: 3, completion_rate: 70, completion_rate_change: -4, total_tests: 2, low_completion_tests: 1 },
    questions: [
      { id: 501, test_id: 71, question: 'What does &lt;b&gt; mean?', question_image: `${origin}/pictures/q501.png`, option1: 'Bold', option2: 'Break', option3: 'Body', option4: 'Base', answer: 1, updated_at: '2026-02-20T10:00:00.000Z' },
      { id: 502, test_id: 71, question: 'Pick the prime', option1: '4', option2: '6', option3: '7', option4: '9', answer: 3, updated_at: '2026-02-20T10:00:00.000Z' },
    ],
    /** The questions of GET /test/v2/details, as the test editor stores them. */
    editorQuestions: {
      71: [
        {
          otq_id: 701, otq_question: 'What does &lt;b&gt; mean?', otq_question_type: 'SINGLE_CHOICE', otq_blob: JSON.stringify([`${origin}/pictures/q701.png`]), otq_marks: 2,
          otq_test_id: 71, otq_prev_ques_id: null, otq_next_ques_id: 702, otq_active: true, otq_answer: '',
          options: [
            { oto_id: 7011, oto_question_id: 701, oto_option: 'Bold', oto_is_answer: true, oto_blob: '[]' },
            { oto_id: 7012, oto_question_id: 701, oto_option: 'Break', oto_is_answer: false, oto_blob: '[]' },
          ],
        },
        {
          otq_id: 702, otq_question: 'Capital of France', otq_question_type: 'BLANK', otq_blob: '[]', otq_marks: 3,
          otq_test_id: 71, otq_prev_ques_id: 701, otq_next_ques_id: 703, otq_active: true, otq_answer: 'Paris', options: [],
        },
        {
          otq_id: 703, otq_question: 'Pick the primes', otq_question_type: 'MULTIPLE_CHOICE', otq_blob: '[]', otq_marks: 5,
          otq_test_id: 71, otq_prev_ques_id: 702, otq_next_ques_id: null, otq_active: true, otq_answer: '',
          options: [
            { oto_id: 7031, oto_question_id: 703, oto_option: 'Seven', oto_is_answer: true, oto_blob: JSON.stringify([`${origin}/pictures/o7031.png`]) },
            { oto_id: 7032, oto_question_id: 703, oto_option: 'Nine', oto_is_answer: false, oto_blob: '[]' },
            { oto_id: 7033, oto_question_id: 703, oto_option: 'Eleven', oto_is_answer: true, oto_blob: '[]' },
          ],
        },
      ],
    },
    summary: [
      { question_id: 501, question: 'What does &lt;b&gt; mean?', correct: 30, wrong: 10, unattempted: 0, options: [{ option: 'Bold', count: 30, is_correct: 1 }, { option: 'Break', count: 7 }, { option: 'Body', count: 3 }, { option: 'Base', count: 0 }] },
      { question_id: 502, question: 'Pick the prime', correct: 20, wrong: 12, unattempted: 8, options: [{ option: '4', count: 2 }, { option: '6', count: 10 }, { option: '7', count: 20, is_correct: 1 }, { option: '9', count: 0 }] },
    ],
    nextId: 90,
  };
}

export function installStaffTestRoutes(fake, data = createStaffTestData(fake.origin)) {
  const test = (id) => data.tests.find((t) => String(t.ot_id) === String(id));
  const pickQuestion = (body) => Object.fromEntries(questionFields.filter((k) => body && k in body).map((k) => [k, k === 'answer' ? Number(body[k]) : body[k]]));
  const addTo = (testId, body) => data.questions.push({ id: data.nextId++, test_id: Number(testId), question_image: '', ...pickQuestion(body), updated_at: stamp() });
  const routes = {
    'GET /api/v1/school': () => json(200, { data: [{ id: 11, name: 'Fixture School' }] }),
    'GET /api/v1/classesbyschoolid': () => json(200, { classes: [{ id: 10, name: 'Data Science' }] }),
    'GET /api/v1/subjects/:id': () => json(200, { subjects: [{ id: 21, name: 'Semester 1' }] }),
    'GET /api/v1/admin/categories/divisions': () => json(200, { divisions: [{ id: 31, name: 'Division A' }] }),
    'POST /api/v1/test/v2/list': () => json(200, { data: data.tests, total: data.tests.length, cards: data.cards }),
    'POST /api/v1/test/v2/clone': (req, body, params, url) => {
      const from = test(url.searchParams.get('test_id'));
      if (!from) return json(404, { message: 'Test not found' });
      data.tests.push({ ...from, ot_id: data.nextId++, ot_title: `${from.ot_title} (copy)` });
      return json(200, { message: 'cloned' });
    },
    'DELETE /api/v1/test/v2/': (req, body, params, url) => {
      if (!test(url.searchParams.get('testId'))) return json(404, { message: 'Test not found' });
      data.tests = data.tests.filter((t) => String(t.ot_id) !== url.searchParams.get('testId'));
      return json(200, { message: 'deleted' });
    },
    // the server reads its ids as integers: an id sent as text is refused
    'PATCH /api/v1/test/v2': (req, body) => {
      if (!Number.isInteger(body?.ot_id)) return json(400, { message: 'invalid request body: ids are numbers' });
      const t = test(body.ot_id);
      if (!t) return json(404, { message: 'Test not found' });
      if ('ot_is_active' in body) t.ot_is_active = body.ot_is_active ? 1 : 0;
      t.ot_updated_at = stamp();
      return json(200, { message: 'updated' });
    },
    'GET /api/v1/test/v2/details': (req, body, params, url) => {
      const t = test(url.searchParams.get('test_id'));
      return t ? json(200, { data: { ...t, ot_passing_percentage: 40, ot_negative_marking: 0, questions: data.editorQuestions?.[t.ot_id] ?? [] } }) : json(404, { message: 'Test not found' });
    },
    'GET /api/v1/test/v2/analytics/question/summary': () => json(200, { data: data.summary }),
    'POST /api/v1/test': (req, body) => {
      const id = data.nextId++;
      data.tests.push({ ot_id: id, ot_title: body.title, ot_is_active: 1, ot_school_id: body.school_id, total_questions: 0 });
      return json(200, { message: 'created', data: { test_id: id } });
    },
    'GET /api/v1/test/auto': () => json(200, { message: 'Questions added' }),
    'GET /api/v1/test/:id': (req, body, params) => (test(params.id) ? json(200, { data: test(params.id) }) : json(404, { message: 'Test not found' })),
    'GET /api/v1/questions/:test': (req, body, params) => {
      if (!tokenUser(req)) return unauthorised;
      return json(200, { data: data.questions.filter((q) => String(q.test_id) === params.test) });
    },
    'POST /api/v1/questions/upload/:test': async (req, body, params) => {
      if (!tokenUser(req)) return unauthorised;
      if (!test(params.test)) return json(404, { message: 'Test not found' });
      const rows = await sheetQuestions(req);
      if (!rows) return json(400, { message: 'Please upload a valid excel file' });
      if (!rows.every(completeQuestion)) return json(400, { message: 'Every question needs its text, four options and the answer' });
      for (const r of rows) addTo(params.test, r);
      return json(200, { message: 'uploaded', count: rows.length });
    },
    'POST /api/v1/questions/:test': (req, body, params) => {
      if (!tokenUser(req)) return unauthorised;
      if (!test(params.test)) return json(404, { message: 'Test not found' });
      if (!completeQuestion(body)) return json(400, { message: 'Question, four options and the answer are required' });
      addTo(params.test, body);
      return json(200, { message: 'added' });
    },
    'PATCH /api/v1/questions/:id': (req, body, params) => {
      if (!tokenUser(req)) return unauthorised;
      const q = data.questions.find((x) => String(x.id) === params.id);
      if (!q) return json(404, { message: 'Question not found' });
      const next = { ...q, ...pickQuestion(body) };
      if (!completeQuestion(next)) return json(400, { message: 'Question, four options and the answer are required' });
      Object.assign(q, next, { updated_at: stamp() });
      return json(200, { message: 'edited' });
    },
    'DELETE /api/v1/questions/:id': (req, body, params, url) => {
      if (!tokenUser(req)) return unauthorised;
      const q = data.questions.find((x) => String(x.id) === params.id && String(x.test_id) === url.searchParams.get('test_id'));
      if (!q) return json(404, { message: 'Question not found' });
      data.questions = data.questions.filter((x) => x !== q);
      return json(200, { message: 'deleted' });
    },
    // each name its own colour, so that two pictures of a paper are two images
    'GET /pictures/:name': (req, body, params) => ({ status: 200, raw: solidPng(40, 30, [200, [...params.name].reduce((a, c) => (a * 31 + c.charCodeAt(0)) % 256, 7), 40]), type: 'image/png' }),
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  return data;
}
