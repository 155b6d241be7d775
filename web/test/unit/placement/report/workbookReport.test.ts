import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AxiosInstance } from 'axios';
import ExcelJS from 'exceljs';
import { QueryClient } from '@tanstack/react-query';
import { gatherReport, readPages } from '@/features/placement/report/gather';
import { fillWorkbook, reportSheets } from '@/features/placement/report/workbook';

const now = new Date(2026, 2, 20, 10, 30);
const day = (d: number, h = 10) => new Date(2026, 2, d, h).toISOString();

/** The learner's replies; each test changes what it needs. */
function replies(): Record<string, unknown> {
  return {
    '/company/dashboard/rankings': { data: [], me: { user_id: 301, average_percentage: 62.25, total_test_taken: 4, total_accuracy: 71.44 } },
    '/aiinterview/dash/cards': { data: [{ module_type: 'HR', total_percentage: 70, scored_interviews: 2, total_interviews: 3 }] },
    '/admin/resume': { data: [{ id: 9, file_name: 'Main CV', section: null, score: 58, updated_at: day(1) }] },
    '/company/target': { data: { company: { com_id: 1, com_name: 'Acme' }, role: null, subject: { com_id: 21, com_name: 'Gate CS', available: false } } },
    '/company/my_test/stats': { data: [{ company_id: 1, total_attachments: 4, user_attempted_attachments: 2, total_percentage: 150, total_accuracy: 140, accuracy_count: 2 }] },
    '/company/dashboard/weak_topics': {
      data: [
        { topic_id: 51, topic_name: 'Graphs', company_id: 1, company_name: 'Acme', module: 'COMPANY', mastery: 30, attempts: 2, last_attempted_at: day(18) },
        { topic_id: 52, topic_name: 'Arrays', company_id: 1, company_name: 'Acme', module: 'COMPANY', mastery: 70, attempts: 1 },
        { topic_id: 61, topic_name: 'Sets', company_id: 21, company_name: 'Gate CS', module: 'EXAM', mastery: 50, attempts: 1 },
      ],
    },
    '/company/dashboard/details/my_scores': {
      data: [
        { attachment_id: 9001, topic_id: 51, topic_name: 'Graphs', test_name: 'Graphs set 1', company_name: 'Acme', module: 'COMPANY', percentage: 20, accuracy: 40, answered: 10, duration_seconds: 300, attempted_at: day(10) },
        { attachment_id: 9001, topic_id: 51, topic_name: 'Graphs', test_name: 'Graphs set 1', company_name: 'Acme', module: 'COMPANY', percentage: 40, accuracy: 50, answered: 10, duration_seconds: 200, attempted_at: day(18) },
      ],
    },
    '/company/dashboard/details/campus_topic_avg': { data: [{ topic_id: 51, average: 44.44, students: 12 }] },
    '/company/dashboard/details/companyWiseAvg': {
      data: [
        { company_id: 21, company_name: 'Gate CS', module: 'EXAM', average_percentage: 50, total_attempts: 1, total_tests: 6 },
        { company_id: 1, company_name: 'Acme', module: 'COMPANY', average_percentage: 75, total_attempts: 2, total_tests: 4 },
      ],
    },
    '/company/dashboard/details/comTypeWiseAvg': { data: [{ com_type_name: 'Product', module: 'COMPANY', average_percentage: 75 }] },
    '/company/dashboard/details/topicTagsWiseAvg': { data: [{ topic_tag: 'graphs', average_percentage: 40, total_attempts: 2, average_accuracy: 45 }] },
    '/company/dashboard/details/history': {
      data: [
        { attempt_id: 2, test_name: 'Graphs set 1', topic_name: 'Graphs', company_name: 'Acme', module: 'COMPANY', percentage: 40, accuracy: 50, answered: 10, started_at: day(18, 9), ended_at: day(18, 11), given_time: 20, end_reason: 'TIME_UP' },
        { attempt_id: 1, test_name: 'Graphs set 1', topic_name: 'Graphs', company_name: 'Acme', module: 'COMPANY', percentage: 20, accuracy: 40, answered: 10, started_at: day(10, 9), ended_at: new Date(2026, 2, 10, 9, 5).toISOString(), given_time: 20, end_reason: 'SUBMITTED' },
        { attempt_id: 3, test_name: 'Full Test', topic_name: 'Graphs', company_name: 'Acme', module: 'COMPANY', started_at: new Date(2026, 2, 20, 10, 0).toISOString(), ended_at: null, given_time: 60 },
      ],
      total: 3,
    },
    '/aiinterview/dash/timeline': { data: [{ created_at: day(5), percentage: 70, module_type: 'HR', type: 'communication' }] },
    '/aiinterview/dash/skills': { data: { skills: [{ skill: 'Clarity', average: 64.5, interviews: 2 }], unlabelled: 0 } },
    '/aiinterview/dash/recent_interviews': {
      data: [
        { id: 7, created_at: day(5), percentage: 70, ai_interview_module_type: 'HR', ai_interview_type: 'adaptiblity', overall_review: 'Give shorter answers.' },
        { id: 8, created_at: day(12), percentage: 30, ai_interview_module_type: 'TECH', ai_interview_type: 'verbal', overall_review: 'Explain your steps.' },
        { id: 6, created_at: new Date(2025, 2, 31).toISOString(), percentage: 90, ai_interview_module_type: 'HR', ai_interview_type: 'verbal', overall_review: 'Before the months shown.' },
      ],
    },
  };
}

interface Call { path: string; params: Record<string, unknown> }

/** A server client answering from `answers` by path; a function answer gets the query. */
function stubClient(answers: Record<string, unknown>) {
  const calls: Call[] = [];
  const answer = async (url: string, params: Record<string, unknown> = {}) => {
    const path = Object.keys(answers).sort((a, b) => b.length - a.length).find((p) => new URL(url).pathname.endsWith(p));
    if (!path) throw new Error(`no answer for ${url}`);
    calls.push({ path, params });
    const a = answers[path];
    if (a instanceof Error) throw a;
    return { data: typeof a === 'function' ? a(params) : a };
  };
  const client = {
    get: (url: string, config?: { params?: Record<string, unknown> }) => answer(url, config?.params),
    post: (url: string, body?: Record<string, unknown>) => answer(url, body),
  } as unknown as AxiosInstance;
  return { client, calls };
}

async function workbookOf(answers: Record<string, unknown>) {
  const { client, calls } = stubClient(answers);
  const data = await gatherReport(new QueryClient(), now, client);
  const out = new ExcelJS.Workbook();
  fillWorkbook(out, reportSheets(data), now);
  const back = new ExcelJS.Workbook();
  await back.xlsx.load(await out.xlsx.writeBuffer());
  return { wb: back, calls };
}

/** Rows from 5 on, as lists of values. */
const dataRows = (ws: ExcelJS.Worksheet) =>
  ws.getSheetValues().slice(5).filter(Boolean).map((r) => {
    const cells = r as unknown[];
    return Array.from({ length: ws.columnCount }, (_, i) => cells[i + 1] ?? null);
  });

beforeEach(() => {
  localStorage.setItem('persist:root', JSON.stringify({ userData: JSON.stringify({ user_id: 301, first_name: 'Lena', last_name: 'Park' }) }));
});
afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
});

const sheetOrder = [
  ['Summary', 'Placement report: Lena Park'],
  ['Your targets', 'Your targets'],
  ['By company role exam', 'By company, role and exam'],
  ['Skill areas', 'Skill areas'],
  ['By type of company', 'By type of company'],
  ['Topics', 'Topics'],
  ['Score by month', 'Score by month'],
  ['Test history', 'Test history'],
  ['Unfinished tests', 'Unfinished tests'],
  ['Retake gains', 'Retake gains'],
  ['Speed and accuracy', 'Speed and accuracy'],
  ['Interviews by month', 'Interviews by month'],
  ['Interview kinds', 'Interview kinds'],
  ['Interview skills', 'Interview skills'],
  ['Interviews', 'Interviews'],
  ['Resumes', 'Resumes'],
];

describe('the report workbook from the gathered replies', () => {
  it('has the sixteen sheets in order, each titled and explained in one sentence', async () => {
    const { wb } = await workbookOf(replies());
    expect(wb.worksheets.map((s) => [s.name, s.getCell('A1').value])).toEqual(sheetOrder);
    for (const ws of wb.worksheets) expect(String(ws.getCell('A2').value)).toMatch(/^[A-Z][^.]*\.$/);
  });

  it.each([
    ['Summary', [
      ['Student', 'Lena Park'],
      ['Report made', '20 Mar 2026, 10:30'],
      ['Overall readiness (%)', 64],
      ['Readiness band', 'Okay'],
      ['Test average (%)', 62.3],
      ['Tests taken', 4],
      ['Test accuracy (%)', 71.4],
      ['AI interview score (%)', 70],
      ['Scored AI interviews', 2],
      ['Resume score (%)', 58],
      ['Scored resumes', 1],
      ['How readiness is worked out', '20% resume + 40% tests + 40% AI interview; a part not started counts as 0. Bands: Strong 65+, Okay 45-64, Needs work below 45.'],
      ['Test band', 'Okay'],
    ]],
    ['Your targets', [
      ['Company', 'Acme', 'Yes', 2, 4, 37.5, 'Needs work', 70, 'Graphs (30%)'],
      ['Exam', 'Gate CS', 'No', 0, 0, null, 'Not started', null, 'Sets (50%)'],
    ]],
    ['By company role exam', [['Acme', 75, 'Strong', 2, 4], ['Gate CS', 50, 'Okay', 1, 6]]],
    ['Skill areas', [['Graphs', 40, 'Needs work', 45, 2]]],
    ['Topics', [
      ['Company', 'Acme', 'Arrays', 70, 'Strong', 1, null, null, null],
      ['Company', 'Acme', 'Graphs', 30, 'Needs work', 2, 44.4, 12, '18 Mar 2026'],
      ['Exam', 'Gate CS', 'Sets', 50, 'Okay', 1, null, null, null],
    ]],
    ['Test history', [
      ['18 Mar 2026, 11:00', 'Graphs set 1', 'Graphs', 'Acme', 'Company', 40, 50, 10, '20m', 'Time ran out'],
      ['10 Mar 2026, 09:05', 'Graphs set 1', 'Graphs', 'Acme', 'Company', 20, 40, 10, '5m', 'Submitted'],
    ]],
    ['Unfinished tests', [['Full Test', 'Acme', '20 Mar 2026, 10:00', '30 min']]],
    ['Retake gains', [['Graphs set 1', 'Graphs', 'Acme', 2, 20, 40, 20]]],
    ['Speed and accuracy', [['Graphs', 'Acme', 20, 50, 1]]],
    ['Interview kinds', [['HR', 70, 'Strong', 2]]],
    ['Interview skills', [['Clarity', 64.5, 'Strong', 2]]],
    ['Interviews', [
      ['12 Mar 2026', 'Technical', 'Verbal', 30, 'Needs work', 'Explain your steps.'],
      ['5 Mar 2026', 'HR', 'Adaptability', 70, 'Strong', 'Give shorter answers.'],
    ]],
    ['Resumes', [['Main CV', '1 Mar 2026', 58, 'Okay', '0 of 10', 'Profile, Summary, Work experience, Education, Projects, Skills, Certificates, Achievements, Hobbies, Custom section']]],
  ])('%s', async (name, rows) => {
    const ws = (await workbookOf(replies())).wb.getWorksheet(name)!;
    const got = dataRows(ws);
    expect(got).toEqual(rows);
  });

  it('the monthly sheets cover this month and the eleven before it', async () => {
    const { wb } = await workbookOf(replies());
    const months = dataRows(wb.getWorksheet('Score by month')!);
    expect([months.length, months[0][0], months[11]]).toEqual([12, 'Apr 2025', ['Mar 2026', 40, 1, 2]]);
    const interviews = dataRows(wb.getWorksheet('Interviews by month')!);
    expect([interviews.length, interviews[11]]).toEqual([12, ['Mar 2026', 70, 1]]);
  });

  it('asks the interview dashboard from the first of those months, and 50 scored interviews', async () => {
    const { calls } = await workbookOf(replies());
    expect(calls.filter((c) => c.path.startsWith('/aiinterview/dash/') && c.path !== '/aiinterview/dash/cards').map((c) => [c.path, c.params])).toEqual(
      expect.arrayContaining([
        ['/aiinterview/dash/timeline', { date: '202504' }],
        ['/aiinterview/dash/skills', { date: '202504' }],
        ['/aiinterview/dash/recent_interviews', { limit: 50, scored: true, lean: true }],
      ]),
    );
  });

  it('1,200 finished attempts: the latest 1,000 in pages of 100, and the explanation says so', async () => {
    const attempt = (i: number) => ({ attempt_id: i, test_name: `Test ${i}`, percentage: 50, started_at: new Date(now.getTime() - i * 3_600_000 - 60_000).toISOString(), ended_at: new Date(now.getTime() - i * 3_600_000).toISOString() });
    const history = (q: Record<string, unknown>) => {
      const page = Number(q.page);
      const limit = Number(q.limit);
      return { data: Array.from({ length: limit }, (_, k) => attempt((page - 1) * limit + k + 1)), total: 1200 };
    };
    const { wb, calls } = await workbookOf({ ...replies(), '/company/dashboard/details/history': history });
    expect(calls.filter((c) => c.path.endsWith('/history')).map((c) => c.params)).toEqual(Array.from({ length: 10 }, (_, i) => ({ page: i + 1, limit: 100 })));
    const ws = wb.getWorksheet('Test history')!;
    const rows = dataRows(ws);
    expect([rows.length, rows[0][1], rows[999][1]]).toEqual([1000, 'Test 1', 'Test 1000']);
    expect(String(ws.getCell('A2').value)).toMatch(/\(the latest 1000\)\.$/);
  }, 30_000); // builds a whole workbook of 1,000 rows: slow on a busy machine

  it('a learner with nothing yet gets "Nothing here yet." sheets, 40 wide', async () => {
    const none = Object.fromEntries(Object.keys(replies()).map((k) => [k, { data: [] }]));
    const { wb } = await workbookOf({ ...none, '/company/target': { data: {} }, '/aiinterview/dash/skills': { data: { skills: [] } } });
    const empty = wb.worksheets.filter((ws) => ws.getCell('A4').value === 'Nothing here yet.').map((ws) => ws.name);
    expect(empty).toEqual(['Your targets', 'By company role exam', 'Skill areas', 'By type of company', 'Topics', 'Test history', 'Unfinished tests', 'Retake gains', 'Speed and accuracy', 'Interview kinds', 'Interview skills', 'Interviews', 'Resumes']);
    expect(wb.worksheets.filter((ws) => empty.includes(ws.name)).map((ws) => ws.getColumn(1).width)).toEqual(empty.map(() => 40));
    expect(dataRows(wb.getWorksheet('Summary')!).slice(2, 4)).toEqual([['Overall readiness (%)', null], ['Readiness band', '0 of 3 parts started']]);
  });
});

describe('gathering', () => {
  it('any failing reply fails the whole report', async () => {
    const { client } = stubClient({ ...replies(), '/company/dashboard/details/topicTagsWiseAvg': new Error('500') });
    const quiet = { log: () => {}, warn: () => {}, error: () => {} };
    await expect(gatherReport(new QueryClient({ logger: quiet }), now, client)).rejects.toThrow('500');
  });

  it('replies stay fresh for 5 minutes, then are asked again', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(now);
    const { client, calls } = stubClient(replies());
    const qc = new QueryClient();
    await gatherReport(qc, now, client);
    const first = calls.length;
    vi.setSystemTime(now.getTime() + 4 * 60_000);
    await gatherReport(qc, now, client);
    expect(calls.length).toBe(first);
    vi.setSystemTime(now.getTime() + 6 * 60_000);
    await gatherReport(qc, now, client);
    expect(calls.length).toBe(2 * first);
  });

  it.each([
    ['a short page ends it', [100, 100, 40], null, 3, 240],
    ['the total ends it', [100, 100, 100], 200, 2, 200],
    ['1,000 rows end it', Array(12).fill(100), 5000, 10, 1000],
    ['an empty first page', [0], 0, 1, 0],
  ])('%s', async (_, sizes, total, pages, rows) => {
    const asked: number[] = [];
    const got = await readPages(async (page, limit) => {
      asked.push(page);
      expect(limit).toBe(100);
      return { rows: Array(sizes[page - 1] ?? 0).fill(page), total };
    });
    expect([asked.length, got.rows.length]).toEqual([pages, rows]);
  });
});
