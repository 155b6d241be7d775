// The placement report as a spreadsheet: one sheet per table of the report, each with its title,
// a one-line explanation, frozen headers with a filter, shaded rows and band colours.
import type { Workbook, Worksheet } from 'exceljs';
import { bandLabels, bandOf, notStarted } from '@/features/placement/bands';
import { entryAccuracy, entryScore, type EntryStats, type Kind } from '@/features/placement/catalogue';
import { kindWords, testProgress } from '@/features/placement/overview/figures';
import type { TriedTopic } from '@/features/placement/queries';
import { interviewPart, practicePart, resumePart, resumeScoreOf, type Readiness } from '@/features/placement/readiness';
import { num, rowsOf, text } from '@/features/placement/records';
import { dateOf, formatDay, formatDayTime, formatDuration, timeTakenSeconds } from './format';
import { interviewMonths, rowLimit } from './gather';
import {
  interviewRoundNames, interviewsByMonth, questionTypeName,
  type InterviewCard, type RecentInterview, type SkillScore, type TimelinePoint,
} from './interviews/interviews';
import { isScored, resumeRows } from './resumes/resumes';
import {
  retakeGains, scoreBuckets, speedAndAccuracy,
  type CampusTopic, type EntryAverage, type HistoryRow, type MyScore, type SkillArea, type TypeAverage,
} from './tests/tests';

export type Cell = string | number | null;

export interface SheetContent {
  name: string;
  /** Row 1; the name when absent. */
  title?: string;
  explanation: string;
  columns: string[];
  rows: Cell[][];
}

export const productName = 'Tamsket';
export const nothingYet = 'Nothing here yet.';

const navy = 'FF1F2A44';
const white = 'FFFFFFFF';
const shade = 'FFF2F5F9';
/** Fills of the band labels, so a band reads the same in every sheet. */
export const bandFills: Record<string, string> = {
  Strong: 'FFC6EFCE',
  Okay: 'FFFFEB9C',
  'Needs work': 'FFFFC7CE',
  'Not started': 'FFE7E6E6',
  'Not scored': 'FFE7E6E6',
};

const nameLimit = 31;

/** Sheet names the file format accepts: no \ / ? * [ ] :, at most 31 characters, unique ignoring case. */
export function sheetNames(wanted: readonly string[]): string[] {
  const taken = new Set<string>(['history']);
  return wanted.map((raw) => {
    const cleaned = raw.replace(/[\\/?*[\]:]/g, ' ').trim().replace(/^'+|'+$/g, '').trim() || 'Sheet';
    let name = cleaned.slice(0, nameLimit).trim();
    for (let n = 2; taken.has(name.toLowerCase()); n++) {
      const suffix = ` (${n})`;
      name = cleaned.slice(0, nameLimit - suffix.length).trim() + suffix;
    }
    taken.add(name.toLowerCase());
    return name;
  });
}

/** Percent values carry one decimal. */
export const oneDecimal = (v: number | null | undefined): number | null =>
  v === null || v === undefined || !Number.isFinite(v) ? null : Math.round(v * 10) / 10;

const isPercent = (header: string) => header.includes('(%)');
const shown = (v: Cell, numFmt: string) =>
  v === null ? '' : typeof v === 'number' ? (numFmt === '0' ? String(Math.round(v)) : v.toFixed(1)) : v;

function writeSheet(ws: Worksheet, sheet: SheetContent) {
  const empty = sheet.rows.length === 0;
  const width = empty ? 1 : Math.max(1, sheet.columns.length);
  const title = ws.getCell(1, 1);
  title.value = sheet.title ?? sheet.name;
  title.font = { bold: true, size: 15 };
  ws.getRow(1).height = 26;
  const note = ws.getCell(2, 1);
  note.value = sheet.explanation;
  note.font = { italic: true, size: 10 };
  note.alignment = { wrapText: true, vertical: 'top' };
  ws.getRow(2).height = sheet.explanation.length > 110 ? 32 : 18;
  if (width > 1) {
    ws.mergeCells(1, 1, 1, width);
    ws.mergeCells(2, 1, 2, width);
  }
  if (empty) {
    ws.getCell(4, 1).value = nothingYet;
    ws.getColumn(1).width = 40;
    return;
  }

  const header = ws.getRow(4);
  header.height = 30;
  sheet.columns.forEach((name, i) => {
    const cell = header.getCell(i + 1);
    cell.value = name;
    cell.font = { bold: true, color: { argb: white } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: navy } };
    cell.alignment = { wrapText: true, vertical: 'middle', horizontal: isPercent(name) ? 'right' : 'left' };
  });
  ws.views = [{ state: 'frozen', ySplit: 4, xSplit: 0, topLeftCell: 'A5' }];
  ws.autoFilter = { from: { row: 4, column: 1 }, to: { row: 4, column: sheet.columns.length } };

  const longest = sheet.columns.map((c) => c.length);
  sheet.rows.forEach((values, r) => {
    const row = ws.getRow(5 + r);
    sheet.columns.forEach((column, c) => {
      const cell = row.getCell(c + 1);
      const raw = values[c] ?? null;
      const v = typeof raw === 'number' && isPercent(column) ? oneDecimal(raw) : raw;
      cell.value = v;
      if (r % 2 === 1) cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: shade } };
      let numFmt = '';
      if (typeof v === 'number') {
        numFmt = isPercent(column) || !Number.isInteger(v) ? '0.0' : '0';
        cell.numFmt = numFmt;
        cell.alignment = { horizontal: 'right' };
      } else if (typeof v === 'string' && bandFills[v]) {
        cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: bandFills[v] } };
        cell.font = { bold: true };
      }
      longest[c] = Math.max(longest[c], shown(v, numFmt).length);
    });
  });
  longest.forEach((n, c) => {
    ws.getColumn(c + 1).width = Math.min(50, Math.max(10, n + 2));
  });
}

/** Writes the sheets in order into a new workbook made by the product, dated `now`. */
export function fillWorkbook(workbook: Workbook, sheets: readonly SheetContent[], now: Date) {
  workbook.creator = productName;
  workbook.created = now;
  const names = sheetNames(sheets.map((s) => s.name));
  sheets.forEach((sheet, i) => writeSheet(workbook.addWorksheet(names[i]), { ...sheet, name: names[i], title: sheet.title ?? sheet.name }));
}

// ---- the report's sheets ----

export interface TargetRow {
  kind: Kind;
  name: string;
  offered: boolean;
  stats: EntryStats | null;
  /** The entry's tried topics, for its weakest one. */
  topics: TriedTopic[];
}

export interface ReportData {
  now: Date;
  student: string;
  readiness: Readiness;
  /** The rankings reply and interview cards and résumé list, as the readiness reads them. */
  rankings: unknown;
  cards: unknown;
  resumes: unknown;
  userId: number;
  targets: TargetRow[];
  entries: EntryAverage[];
  skills: SkillArea[];
  types: TypeAverage[];
  topics: TriedTopic[];
  campus: CampusTopic[];
  scores: MyScore[];
  /** Attempts, finished and not, with the server's count of them. */
  history: { rows: HistoryRow[]; total: number };
  interviews: ReportInterviews;
}

const pct = oneDecimal;
const bandText = (score: number | null) => (score === null ? notStarted : bandLabels[bandOf(score)]);
const kindWord = (k: Kind | null) => (k ? kindWords[k] : '');
const areaOrder: Record<Kind, number> = { COMPANY: 0, ROLE: 1, SUBJECT: 2 };
const historyCap = rowLimit;

function summarySheet(d: ReportData): SheetContent {
  const r = d.readiness;
  const practice = practicePart(d.rankings, d.userId);
  const progress = testProgress(d.rankings, d.userId, d.topics);
  const interview = interviewPart(d.cards);
  const resume = resumePart(d.resumes);
  const testAverage = practice.hasData ? pct(practice.score) : null;
  const scoredInterviews = rowsOf(d.cards).reduce((n, c) => n + (num(c.scored_interviews) ?? 0), 0);
  const scoredResumes = rowsOf(d.resumes).filter((x) => (resumeScoreOf(x) ?? 0) > 0).length;
  return {
    name: 'Summary',
    title: d.student ? `Placement report: ${d.student}` : 'Placement report',
    explanation: 'Your placement readiness and the scores behind it, on the day this report was made.',
    columns: ['Item', 'Value'],
    rows: [
      ['Student', d.student],
      ['Report made', formatDayTime(d.now)],
      ['Overall readiness (%)', r.started ? r.score : null],
      ['Readiness band', r.band ? bandLabels[r.band] : `${r.started} of 3 parts started`],
      ['Test average (%)', testAverage],
      ['Tests taken', progress.tests],
      ['Test accuracy (%)', pct(progress.accuracy)],
      ['AI interview score (%)', interview.hasData ? pct(interview.score) : null],
      ['Scored AI interviews', scoredInterviews],
      ['Resume score (%)', resume.hasData ? pct(resume.score) : null],
      ['Scored resumes', scoredResumes],
      ['How readiness is worked out', '20% resume + 40% tests + 40% AI interview; a part not started counts as 0. Bands: Strong 65+, Okay 45-64, Needs work below 45.'],
      ['Test band', bandText(testAverage)],
    ],
  };
}

function targetsSheet(d: ReportData): SheetContent {
  return {
    name: 'Your targets',
    explanation: 'The company, role and exam you picked as targets, and how far you are with each.',
    columns: ['Target', 'Name', 'Still offered', 'Tests taken', 'Tests on offer', 'Average (%)', 'Band', 'Accuracy (%)', 'Weakest topic'],
    rows: d.targets.map((t) => {
      const score = entryScore(t.stats);
      const weakest = [...t.topics].sort((a, b) => a.mastery - b.mastery || a.topic_name.localeCompare(b.topic_name))[0];
      return [
        kindWords[t.kind],
        t.name,
        t.offered ? 'Yes' : 'No',
        num(t.stats?.user_attempted_attachments) ?? 0,
        num(t.stats?.total_attachments) ?? 0,
        pct(score),
        bandText(score),
        pct(entryAccuracy(t.stats)),
        weakest ? `${weakest.topic_name} (${Math.round(weakest.mastery)}%)` : '',
      ];
    }),
  };
}

function entriesSheet(d: ReportData): SheetContent {
  const rows = [...d.entries].sort((a, b) => b.average - a.average || a.name.localeCompare(b.name));
  return {
    name: 'By company role exam',
    title: 'By company, role and exam',
    explanation: 'Your average in every company, role and exam you took tests in, best first.',
    columns: ['Name', 'Average (%)', 'Band', 'Tests taken', 'Tests on offer'],
    rows: rows.map((e) => [e.name, e.average, bandText(e.average), e.testsTaken, e.testsOnOffer]),
  };
}

function skillsSheet(d: ReportData): SheetContent {
  return {
    name: 'Skill areas',
    explanation: 'Your average and accuracy in each skill area your tests cover, best first.',
    columns: ['Skill', 'Average (%)', 'Band', 'Accuracy (%)', 'Tests'],
    rows: d.skills.map((s) => [s.skill, s.average, bandText(s.average), s.accuracy, s.tests]),
  };
}

function typesSheet(d: ReportData): SheetContent {
  return {
    name: 'By type of company',
    explanation: 'Your average for each type of company, role or exam.',
    columns: ['Type', 'Average (%)', 'Band'],
    rows: d.types.map((t) => [t.type, t.average, bandText(t.average)]),
  };
}

function topicsSheet(d: ReportData): SheetContent {
  const campus = new Map(d.campus.map((c) => [c.topicId, c]));
  const rows = [...d.topics].sort(
    (a, b) =>
      (a.module ? areaOrder[a.module] : 3) - (b.module ? areaOrder[b.module] : 3) ||
      a.company_name.localeCompare(b.company_name) ||
      a.topic_name.localeCompare(b.topic_name),
  );
  return {
    name: 'Topics',
    explanation: 'Every topic you have a score on, with the campus average beside it.',
    columns: ['Area', 'Company / role / exam', 'Topic', 'Your mastery (%)', 'Band', 'Tests taken', 'Campus average (%)', 'Campus students', 'Last attempted'],
    rows: rows.map((t) => {
      const c = campus.get(text(t.topic_id));
      return [
        kindWord(t.module),
        t.company_name,
        t.topic_name,
        t.mastery,
        bandText(t.mastery),
        t.attempts,
        c ? c.average : null,
        c ? c.students : null,
        t.last_attempted_at === null ? null : formatDay(t.last_attempted_at),
      ];
    }),
  };
}

function monthsSheet(d: ReportData): SheetContent {
  return {
    name: 'Score by month',
    explanation: 'Your test average at the end of each of the last 12 months, counting the latest score of every test.',
    columns: ['Period', 'Test average (%)', 'Tests counted', 'Attempts finished'],
    rows: scoreBuckets(d.scores, 'monthly', d.now).map((b) => [b.label, b.value, b.tests, b.attempts]),
  };
}

const timeOf = (v: string | null) => dateOf(v)?.getTime() ?? 0;
const endWords = { TIME_UP: 'Time ran out', SUBMITTED: 'Submitted' } as const;

function historySheet(d: ReportData): SheetContent {
  const finished = d.history.rows.filter((h) => h.endedAt).sort((a, b) => timeOf(b.endedAt) - timeOf(a.endedAt));
  const cut = finished.length > historyCap || d.history.total > d.history.rows.length;
  return {
    name: 'Test history',
    explanation: `Every test you finished, newest first${cut ? ` (the latest ${historyCap})` : ''}.`,
    columns: ['Finished on', 'Test', 'Topic', 'Company / role / exam', 'Area', 'Score (%)', 'Accuracy (%)', 'Questions answered', 'Time taken', 'Ended'],
    rows: finished.slice(0, historyCap).map((h) => [
      formatDayTime(h.endedAt),
      h.testName || h.title,
      h.topicName,
      h.companyName,
      kindWord(h.module),
      h.percentage,
      h.accuracy,
      h.answered,
      formatDuration(timeTakenSeconds(h.startedAt, h.endedAt, h.givenMinutes)),
      h.endReason ? endWords[h.endReason] : '',
    ]),
  };
}

function unfinishedSheet(d: ReportData): SheetContent {
  const open = d.history.rows.filter((h) => !h.endedAt).sort((a, b) => timeOf(b.startedAt) - timeOf(a.startedAt));
  const left = (h: HistoryRow) => {
    if (h.givenMinutes === null || h.givenMinutes <= 0) return 'No time limit';
    const seconds = h.givenMinutes * 60 - (d.now.getTime() - timeOf(h.startedAt)) / 1000;
    return `${Math.max(0, Math.ceil(seconds / 60))} min`;
  };
  return {
    name: 'Unfinished tests',
    explanation: 'Tests you started and have not finished yet.',
    columns: ['Test', 'Company / role / exam', 'Started', 'Time left'],
    rows: open.map((h) => [h.testName || h.title, h.companyName, formatDayTime(h.startedAt), left(h)]),
  };
}

function retakesSheet(d: ReportData): SheetContent {
  return {
    name: 'Retake gains',
    explanation: 'Tests you took more than once: your first and latest scores and the change between them.',
    columns: ['Test', 'Topic', 'Company / role / exam', 'Attempts', 'First score (%)', 'Latest score (%)', 'Gain (points)'],
    rows: retakeGains(d.scores).map((g) => [g.testName, g.topicName, g.companyName, g.attempts, g.first, g.latest, pct(g.gain)]),
  };
}

function speedSheet(d: ReportData): SheetContent {
  return {
    name: 'Speed and accuracy',
    explanation: 'Per topic, the seconds you spent on each answered question and how many answers were right, from your latest attempt at each test.',
    columns: ['Topic', 'Company / role / exam', 'Seconds per question', 'Accuracy (%)', 'Tests'],
    rows: speedAndAccuracy(d.scores).rows.map((s) => [s.topicName, s.companyName, pct(s.secondsPerQuestion), s.accuracy, s.tests]),
  };
}

export interface ReportInterviews {
  cards: InterviewCard[];
  timeline: TimelinePoint[];
  skills: SkillScore[];
  recent: RecentInterview[];
}

function interviewSheets(d: ReportInterviews, now: Date): SheetContent[] {
  const recent = [...d.recent].sort((a, b) => timeOf(b.createdAt) - timeOf(a.createdAt));
  return [
    {
      name: 'Interviews by month',
      explanation: `Your average AI interview score in each of the last ${interviewMonths} months.`,
      columns: ['Period', 'Average score (%)', 'Scored interviews'],
      rows: interviewsByMonth(d.timeline, now, interviewMonths).map((m) => [m.period, m.average, m.scored]),
    },
    {
      name: 'Interview kinds',
      explanation: 'Your average score in each kind of AI interview you took.',
      columns: ['Interview', 'Average (%)', 'Band', 'Scored interviews'],
      rows: d.cards.map((c) => [interviewRoundNames[c.round], c.average, bandText(c.average), c.scored]),
    },
    {
      name: 'Interview skills',
      explanation: 'Your average score in each skill your AI interviews looked at, over the last months.',
      columns: ['Skill', 'Average (%)', 'Band', 'Interviews'],
      rows: d.skills.map((s) => [s.skill, s.average, bandText(s.average), s.interviews]),
    },
    {
      name: 'Interviews',
      explanation: 'Your latest scored AI interviews, newest first, with the advice each one gave.',
      columns: ['Date', 'Round', 'Interview', 'Score (%)', 'Band', 'Advice'],
      rows: recent.map((i) => [formatDay(i.createdAt), interviewRoundNames[i.round], questionTypeName(i.type), i.percentage, bandText(i.percentage), i.advice]),
    },
  ];
}

function resumesSheet(list: unknown): SheetContent {
  return {
    name: 'Resumes',
    explanation: 'Every resume you made, with its score and the sections still empty.',
    columns: ['Resume', 'Last updated', 'Score (%)', 'Band', 'Sections filled', 'Empty sections'],
    rows: resumeRows(list).map((r) => [
      r.name,
      r.updatedAt ? formatDay(r.updatedAt) : null,
      isScored(r) ? r.score : null,
      isScored(r) ? bandText(r.score) : 'Not scored',
      `${r.filled} of ${r.sections}`,
      r.emptySections.join(', '),
    ]),
  };
}

/** The sixteen sheets of the report, in order. */
export function reportSheets(d: ReportData): SheetContent[] {
  return [
    summarySheet(d),
    targetsSheet(d),
    entriesSheet(d),
    skillsSheet(d),
    typesSheet(d),
    topicsSheet(d),
    monthsSheet(d),
    historySheet(d),
    unfinishedSheet(d),
    retakesSheet(d),
    speedSheet(d),
    ...interviewSheets(d.interviews, d.now),
    resumesSheet(d.resumes),
  ];
}
