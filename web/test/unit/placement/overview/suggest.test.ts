// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  suggest, upNextPart, type InterviewInfo, type ResumeInfo, type SuggestInput, type TargetInfo, type TopicInfo,
} from '@/features/placement/overview/suggest';

const now = new Date(2025, 5, 20, 15, 0);
const day = 86_400_000;
const ago = (days: number) => now.getTime() - days * day;
const resume = (id: string, score: number | null, updatedDaysAgo: number, fileName: unknown = `CV ${id}`, entryId: string | null = null): ResumeInfo => ({
  id, fileName, score, updatedAt: ago(updatedDaysAgo), entryId,
});
const topic = (name: string, mastery: number, extra: Partial<TopicInfo> = {}): TopicInfo => ({
  id: name, name, entryId: '1', entryName: 'Acme', kind: 'COMPANY', mastery, attempts: 1, lastAttemptedAt: ago(3), ...extra,
});
const interview = (daysAgo: number, score: number | null, kind: InterviewInfo['kind'] = 'HR'): InterviewInfo => ({ at: ago(daysAgo), score, kind });
const input = (extra: Partial<SuggestInput> = {}): SuggestInput => ({
  resumes: [], topics: [], interviews: [], targets: [], running: null, interviewAverage: null, now, ...extra,
});
const target = (id: string, name: string, templates = 0, kind: TargetInfo['kind'] = 'COMPANY'): TargetInfo => ({ kind, id, name, templates });

describe('résumé suggestions', () => {
  it.each<[string, Partial<SuggestInput>, string, string]>([
    ['no résumé', {}, 'R1', 'Create your first resume.'],
    ['none scored: the newest one', { resumes: [resume('a', 0, 9, 'Old'), resume('b', null, 1, 'resume_1718000000')] }, 'R0', 'Fill in your resume from 10 Jun 2024 with your own details to get a score.'],
    ['below 45', { resumes: [resume('a', 30, 2, 'Main'), resume('b', 80, 2)] }, 'R2', 'Improve "Main". It scores 30.'],
    ['40 and 40: the more recently updated', { resumes: [resume('a', 40, 9, 'Older'), resume('b', 40, 2, 'Newer')] }, 'R2', 'Improve "Newer". It scores 40.'],
    ['below 65', { resumes: [resume('a', 50, 2, '')] }, 'R3', 'Improve your untitled resume: 50 now, 65 makes it Strong.'],
    ['strong, stale: the least recently updated best', { resumes: [resume('a', 90, 40, 'First'), resume('b', 90, 35, 'Second')] }, 'R4', 'Refresh "First". Last updated 40 days ago.'],
    ['all strong', { resumes: [resume('a', 70, 3)] }, 'R5', 'All your resumes are Strong. Update them after each new project.'],
    ['a millisecond stamp', { resumes: [resume('a', 0, 1, 'resume-1718000000000')] }, 'R0', 'Fill in your resume from 10 Jun 2024 with your own details to get a score.'],
    ['R6 with one template', { resumes: [resume('a', 70, 3)], targets: [target('9', 'Acme', 1)] }, 'R6', 'Make your resume for Acme. A template is picked for it.'],
    ['R6 with three', { resumes: [resume('a', 50, 3)], targets: [target('9', 'Acme', 3)] }, 'R6', 'Make your resume for Acme. 3 templates are picked for it.'],
    ['R6 not when a résumé is linked', { resumes: [resume('a', 70, 3, 'x', '9')], targets: [target('9', 'Acme', 3)] }, 'R5', 'All your resumes are Strong. Update them after each new project.'],
    ['R2 keeps its place over R6', { resumes: [resume('a', 20, 3, 'Weak')], targets: [target('9', 'Acme', 2)] }, 'R2', 'Improve "Weak". It scores 20.'],
  ])('%s', (_, extra, rule, title) => {
    const s = suggest(input(extra)).resume;
    expect([s.rule, s.title]).toEqual([rule, title]);
  });
});

describe('practice suggestions', () => {
  const today = now.getTime() - 3_600_000;
  it.each<[string, Partial<SuggestInput>, string, string]>([
    ['a running test', { running: { topic: 'Graphs', minutes: 7, href: '/x' }, topics: [topic('Arrays', 10)] }, 'P0', 'Finish your Graphs test. 7 min left.'],
    ['weakest below 45', { topics: [topic('Arrays', 50), topic('Graphs', 30)] }, 'P1', 'Retake Graphs (Acme): your weakest topic, at 30%.'],
    ['ties: fewest attempts, then name', { topics: [topic('Trees', 50, { attempts: 3 }), topic('Sets', 50), topic('Heaps', 50)] }, 'P2', 'Lift Heaps (Acme) from 50% to Strong.'],
    ['a topic attempted today is skipped', { topics: [topic('Arrays', 20, { lastAttemptedAt: today }), topic('Graphs', 50)] }, 'P2', 'Lift Graphs (Acme) from 50% to Strong.'],
    ['the only weak one was attempted today', { topics: [topic('Arrays', 20, { lastAttemptedAt: today }), topic('Graphs', 90)] }, 'P6', 'You worked on Arrays today. Try a new topic next, then come back to it.'],
    ['an untried target', { topics: [topic('Arrays', 90)], targets: [target('1', 'Acme'), target('7', 'Data analyst', 0, 'ROLE')] }, 'P3', 'Take your first Data analyst test.'],
    ['targets pinned, weak topic elsewhere', { topics: [topic('Arrays', 90), topic('Logs', 40, { entryId: '5', entryName: 'Beta' })], targets: [target('1', 'Acme')] }, 'P1', 'Retake Logs (Beta): your weakest topic, at 40%.'],
    ['nothing tried', {}, 'P4', 'Take your first preparation test.'],
    ['all strong', { topics: [topic('Arrays', 90)] }, 'P5', 'Every topic you have tried is Strong. Try a new one.'],
  ])('%s', (_, extra, rule, title) => {
    const s = suggest(input(extra)).practice;
    expect([s.rule, s.title]).toEqual([rule, title]);
  });

  it('an untried target opens its tests', () => {
    const s = suggest(input({ targets: [target('7', 'Acme')] })).practice;
    expect(s.button).toBe('Open Acme tests');
  });
});

describe('interview suggestions', () => {
  it.each<[string, Partial<SuggestInput>, string, string]>([
    ['none', {}, 'I1', 'Try your first AI mock interview. Feedback comes right after.'],
    ['a low score yesterday', { interviews: [interview(1, 30), interview(3, 80, 'TECHNICAL')] }, 'I2', 'Read the feedback from your last interview (30).'],
    ['a low score three days ago is not fresh', { interviews: [interview(3, 30, 'HR'), interview(4, 80, 'TECHNICAL')] }, 'I5', 'Do another interview to lift your average.'],
    ['more than a week ago', { interviews: [interview(9, 70)] }, 'I3', 'Your last interview was 9 days ago. Keep it fresh.'],
    ['HR only', { interviews: [interview(1, 70), interview(2, 60)] }, 'I4', "You've only tried HR interviews. Try a Technical one: choose it on the next screen."],
    ['Technical only', { interviews: [interview(1, 70, 'TECHNICAL')] }, 'I4', "You've only tried Technical interviews. Try an HR one: choose it on the next screen."],
    ['mixed, with an average', { interviews: [interview(1, 70, 'CV'), interview(2, 60)], interviewAverage: 64.6 }, 'I5', 'Do another interview to lift your average (65).'],
  ])('%s', (_, extra, rule, title) => {
    const s = suggest(input(extra)).interview;
    expect([s.rule, s.title]).toEqual([rule, title]);
  });
});

describe('up next', () => {
  it.each<[string, [number, number, number], string[], boolean, string]>([
    ['gaps 13 / 10 / 2 → résumé', [0, 40, 60], [], false, 'resume'],
    ['every part at 65 or more → practice', [70, 65, 90], [], false, 'practice'],
    ['a tie goes to the earlier part', [15, 40, 60], [], false, 'resume'],
    ['ticked parts are skipped', [0, 40, 60], ['resume'], false, 'practice'],
    ['a running test → practice', [0, 90, 90], [], true, 'practice'],
    ['all ticked → practice', [0, 0, 0], ['resume', 'practice', 'interview'], false, 'practice'],
    ['the interview gap is largest', [60, 60, 10], [], false, 'interview'],
  ])('%s', (_, [resume, practice, interviewScore], ticked, running, part) => {
    expect(upNextPart({ resume, practice, interview: interviewScore }, new Set(ticked as never[]), running)).toBe(part);
  });
});
