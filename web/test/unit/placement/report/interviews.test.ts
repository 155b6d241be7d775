// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  interviewScore, interviewSummary, pointsIn, rangeMonth, readRange, readRound, interviewTrend, interviewsByMonth, questionTypeName, questionTypeScores, readInterviewCards,
  readInterviewSkills, readRecentInterviews, readTimeline, sortRecent, trendChoices, trendModeFor, trendStart, type TimelinePoint,
} from '@/features/placement/report/interviews/interviews';

const now = new Date(2026, 2, 18, 12); // Wednesday 18 Mar 2026, local time
const at = (y: number, m: number, d: number, h = 10) => new Date(y, m - 1, d, h).toISOString();
const point = (createdAt: string, percentage: number | null, extra: Partial<TimelinePoint> = {}): TimelinePoint => ({ createdAt, percentage, round: 'HR', type: '', ...extra });

describe('interview kinds and the weighted score', () => {
  it('reads the kinds in order, TECH as technical, and merges rows of one round', () => {
    const cards = readInterviewCards({
      data: [
        { module_type: 'COMPANY', total_percentage: 50, scored_interviews: 1, total_interviews: 1 },
        { module_type: 'TECH', total_percentage: 80, scored_interviews: 1, total_interviews: 2 },
        { module_type: 'TECHNICAL', total_percentage: 50, scored_interviews: 3, total_interviews: 3 },
        { module_type: '', total_percentage: 40, scored_interviews: 1, total_interviews: 1 },
        { module_type: 'HR', total_percentage: 70, scored_interviews: 2, total_interviews: 2 },
        { module_type: 'HIRING', total_percentage: null, scored_interviews: 0, total_interviews: 1 },
      ],
    });
    expect(cards.map((c) => c.round)).toEqual(['HR', 'TECHNICAL', 'CV', 'COMPANY', 'NONE']);
    expect(cards[1]).toEqual({ round: 'TECHNICAL', average: 57.5, scored: 4, total: 5 });
    expect(cards[2]).toEqual({ round: 'CV', average: null, scored: 0, total: 1 });
  });

  it.each([
    ['weighted by scored interviews', [{ round: 'HR', average: 80, scored: 3, total: 3 }, { round: 'TECHNICAL', average: 40, scored: 1, total: 4 }], 70],
    ['by all interviews when none is scored', [{ round: 'HR', average: 60, scored: 0, total: 1 }, { round: 'CV', average: 30, scored: 0, total: 2 }], 40],
    ['none without interviews', [], null],
  ] as const)('score %s', (_, cards, want) => {
    expect(interviewScore([...cards])).toBe(want);
  });
});

describe('the interview summary', () => {
  const cards = readInterviewCards([
    { module_type: 'HR', total_percentage: 72, scored_interviews: 2, total_interviews: 3 },
    { module_type: 'TECH', total_percentage: 51, scored_interviews: 1, total_interviews: 1 },
  ]);
  it.each([
    ['level with last month', [point(at(2026, 2, 10), 60), point(at(2026, 3, 5), 60)], " That's level with last month."],
    ['up on last month', [point(at(2026, 2, 10), 50), point(at(2026, 3, 5), 70), point(at(2026, 3, 6), 60)], " That's up 15 points on last month."],
    ['down one point', [point(at(2026, 2, 10), 61), point(at(2026, 3, 5), 60)], " That's down 1 point on last month."],
    ['no comparison without last month', [point(at(2026, 3, 5), 60)], ''],
  ])('%s', (_, points, change) => {
    expect(interviewSummary(cards, points, now)).toBe(
      `Your interview score is 65 over 3 scored interviews.${change} Best at HR (72), weakest at Technical (51). 1 unfinished interview isn't counted.`,
    );
  });

  it('without a scored interview', () => {
    expect(interviewSummary(readInterviewCards([{ module_type: 'HR', scored_interviews: 0, total_interviews: 2 }]), [], now)).toBe(
      "You haven't had a scored AI interview yet. Take one and your results show here.",
    );
  });

  it('one kind names no best and weakest; several unfinished are plural', () => {
    expect(interviewSummary(readInterviewCards([{ module_type: 'HR', total_percentage: 64.6, scored_interviews: 1, total_interviews: 3 }]), [], now)).toBe(
      "Your interview score is 65 over 1 scored interview. 2 unfinished interviews aren't counted.",
    );
  });
});

describe('the interview trend grouping', () => {
  it.each([
    [30, 'daily', ['daily', 'weekly']],
    [31, 'daily', ['daily', 'weekly']],
    [32, 'weekly', ['daily', 'weekly', 'monthly']],
    [90, 'weekly', ['daily', 'weekly', 'monthly']],
    [91, 'weekly', ['weekly', 'monthly']],
    [120, 'weekly', ['weekly', 'monthly']],
    [121, 'monthly', ['weekly', 'monthly']],
    [730, 'monthly', ['weekly', 'monthly']],
    [731, 'monthly', ['monthly']],
  ] as const)('a span of %i days groups %s, offering %j', (span, mode, choices) => {
    expect(trendModeFor(span)).toBe(mode);
    expect(trendChoices(span)).toEqual(choices);
  });

  const points = [
    point(at(2026, 3, 16, 9), 80), // Monday
    point(at(2026, 3, 15, 9), 40), // Sunday, the week before
    point(at(2026, 3, 17, 9), 60),
    point(at(2026, 3, 17, 11), null),
    point(at(2026, 1, 2), 30),
  ];

  it('weeks start on Monday and average only scored interviews', () => {
    const weeks = interviewTrend(points, 'weekly', new Date(2026, 2, 4), now);
    expect(weeks.map((w) => w.period)).toEqual(['Week of 2 Mar 2026', 'Week of 9 Mar 2026', 'Week of 16 Mar 2026']);
    expect(weeks.map((w) => [w.average, w.scored])).toEqual([[null, 0], [40, 1], [70, 2]]);
  });

  it('days run from the period start to today, leaving out what came before it', () => {
    const days = interviewTrend(points, 'daily', new Date(2026, 2, 15, 12), now);
    expect(days.map((d) => [d.period, d.average])).toEqual([['15 Mar 2026', null], ['16 Mar 2026', 80], ['17 Mar 2026', 60], ['18 Mar 2026', null]]);
  });

  it('months: the last n calendar months, oldest first', () => {
    expect(interviewsByMonth(points, now, 3)).toEqual([
      { period: 'Jan 2026', average: 30, scored: 1 },
      { period: 'Feb 2026', average: null, scored: 0 },
      { period: 'Mar 2026', average: 60, scored: 3 },
    ]);
  });

  it('all time starts at the oldest interview, or today without any', () => {
    expect(trendStart(points, 'all', now).toISOString()).toBe(at(2026, 1, 2));
    expect(trendStart([], 'all', now)).toBe(now);
    expect(trendStart(points, '30', now).getTime()).toBe(now.getTime() - 30 * 86_400_000);
  });
});

describe('periods and rounds from the address', () => {
  it.each([
    ['30', '30', '202602'],
    ['90', '90', '202512'],
    ['365', '365', '202503'],
    ['all', 'all', '200001'],
    [null, '365', '202503'],
    ['7', '365', '202503'],
  ])('range %j reads %j and asks from %s', (raw, range, month) => {
    expect(readRange(raw)).toBe(range);
    expect(rangeMonth(readRange(raw), now)).toBe(month);
  });

  it('keeps the points of the round and period', () => {
    const points = [point(at(2026, 3, 10), 50), point(at(2026, 3, 11), 60, { round: 'TECHNICAL' }), point(at(2025, 12, 1), 70)];
    expect(readRound('TECH')).toBeNull();
    expect(pointsIn(points, readRange('30'), readRound('HR'), now).map((p) => p.percentage)).toEqual([50]);
    expect(pointsIn(points, 'all', null, now)).toHaveLength(3);
  });
});

describe('question types, skills and recent interviews', () => {
  it.each([
    ['communication', 'Communication'],
    ['VERBAL', 'Verbal'],
    ['Clarity', 'Clarity'],
    ['behavioural', 'Behavioural'],
    ['adaptiblity', 'Adaptability'],
    ['Adaptability', 'Adaptability'],
    ['confidence', 'Confidence'],
    ['problem solving', 'Problem solving'],
    ['  ', 'Other'],
    [null, 'Other'],
    ['PLACEMENT', 'Placement round'],
  ])('question type %j reads %j', (raw, name) => {
    expect(questionTypeName(raw)).toBe(name);
  });

  it('groups the timeline by question type, placement rounds as one, best first', () => {
    const points = readTimeline({
      data: [
        { created_at: at(2026, 3, 1), percentage: 50, module_type: 'HR', type: 'adaptiblity' },
        { created_at: at(2026, 3, 2), percentage: 70, module_type: 'HR', type: 'Adaptability' },
        { created_at: at(2026, 3, 3), percentage: 90, module_type: 'COMPANY', type: 'communication' },
        { created_at: at(2026, 3, 4), percentage: null, module_type: 'TECH', type: '' },
        { created_at: 'not a date', percentage: 10, type: 'verbal' },
      ],
    });
    expect(points.map((p) => p.round)).toEqual(['HR', 'HR', 'COMPANY', 'TECHNICAL']);
    expect(questionTypeScores(points)).toEqual([
      { type: 'Placement round', average: 90, scored: 1, interviews: 1 },
      { type: 'Adaptability', average: 60, scored: 2, interviews: 2 },
      { type: 'Other', average: null, scored: 0, interviews: 1 },
    ]);
  });

  it('reads skills best first, dropping unnamed ones, with the unlabelled count', () => {
    expect(readInterviewSkills({ data: { skills: [{ skill: 'Listening', average: 55, interviews: 2 }, { skill: ' ', average: 90 }, { skill: 'Clarity', average: 70, interviews: 1 }], unlabelled: 3 } })).toEqual({
      skills: [{ skill: 'Clarity', average: 70, interviews: 1 }, { skill: 'Listening', average: 55, interviews: 2 }],
      unlabelled: 3,
    });
  });

  it('names skills as the question types are named, one skill stored under two spellings as one row', () => {
    const { skills } = readInterviewSkills({
      skills: [
        { skill: 'communication', average: 80, interviews: 1 },
        { skill: 'adaptiblity', average: 40, interviews: 3 },
        { skill: 'Adaptability', average: 80, interviews: 1 },
        { skill: 'teamwork', average: 60, interviews: 2 },
      ],
    });
    expect(skills).toEqual([
      { skill: 'Communication', average: 80, interviews: 1 },
      { skill: 'Teamwork', average: 60, interviews: 2 },
      { skill: 'Adaptability', average: 50, interviews: 4 },
    ]);
  });

  it('recent interviews carry their advice line and sort with ties newest first', () => {
    const rows = readRecentInterviews({
      data: [
        { id: 1, created_at: at(2026, 3, 1), percentage: 60, ai_interview_module_type: 'HR', overall_review: JSON.stringify({ Energy: { rating: 3, feedback: 'Lively.' }, 'Overall feedback summary': { feedback: 'Give shorter answers.' } }) },
        { id: 2, created_at: at(2026, 3, 3), percentage: 60, ai_interview_type: 'TECH', overall_review: '"Explain your steps."' },
        { id: 3, created_at: at(2026, 3, 2), percentage: 80, overall_review: null },
        { id: 4, created_at: at(2026, 3, 4), percentage: null },
        { created_at: at(2026, 3, 5), percentage: 99 },
      ],
    });
    expect(rows.map((r) => [r.id, r.round, r.advice])).toEqual([
      ['1', 'HR', 'Give shorter answers.'],
      ['2', 'TECHNICAL', 'Explain your steps.'],
      ['3', 'NONE', ''],
      ['4', 'NONE', ''],
    ]);
    const ids = (sort: 'newest' | 'highest' | 'lowest') => sortRecent(rows, sort).map((r) => r.id);
    expect(ids('newest')).toEqual(['4', '2', '3', '1']);
    expect(ids('highest')).toEqual(['3', '2', '1', '4']);
    expect(ids('lowest')).toEqual(['2', '1', '3', '4']);
  });
});
