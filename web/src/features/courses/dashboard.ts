// What the learner dashboard's cards show, worked out from the server records.
import dayjs from 'dayjs';
import relativeTime from 'dayjs/plugin/relativeTime';
import {
  byPosition, containsNode, findNode, lessonHref, lessonMinutes, lessonsOf, tileProgress,
  type DashboardRecord, type TreeNode,
} from '@/features/courses/records';
import { counted } from '@/lib/counted';

dayjs.extend(relativeTime);

export const weekDays = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;

export type DayState = 'active' | 'inactive' | 'upcoming';

export interface StreakDay {
  label: (typeof weekDays)[number];
  date: number;
  state: DayState;
  today: boolean;
}

/** "YYYY-MM" of a local date. */
export const monthOf = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}`;

/** Day numbers of the login dates: numbers as they are, dates by their day of the month. */
function loginDays(dates: unknown): Set<number> {
  const out = new Set<number>();
  for (const d of Array.isArray(dates) ? dates : []) {
    if (typeof d === 'number' && Number.isInteger(d)) out.add(d);
    else if (typeof d === 'string') {
      const m = /^\s*(?:\d{4}-\d{1,2}-)?(\d{1,2})(?:[T\s].*)?$/.exec(d);
      if (m) out.add(Number(m[1]));
    }
  }
  return out;
}

/** Monday to Sunday of today's week; only days of this month up to today can be active. */
export function streakWeek(today: Date, loginDates: unknown): StreakDay[] {
  const days = loginDays(loginDates);
  const start = new Date(today.getFullYear(), today.getMonth(), today.getDate());
  start.setDate(start.getDate() - ((start.getDay() + 6) % 7));
  const todayStart = new Date(today.getFullYear(), today.getMonth(), today.getDate()).getTime();
  return weekDays.map((label, i) => {
    const d = new Date(start.getFullYear(), start.getMonth(), start.getDate() + i);
    const t = d.getTime();
    let state: DayState;
    if (t > todayStart) state = 'upcoming';
    else if (d.getMonth() === today.getMonth() && d.getFullYear() === today.getFullYear() && days.has(d.getDate())) state = 'active';
    else state = 'inactive';
    return { label, date: d.getDate(), state, today: t === todayStart };
  });
}

export function firstName(userName: unknown): string {
  const first = typeof userName === 'string' ? userName.trim().split(/\s+/)[0] : '';
  return first || 'there';
}

export const streakText = (n: number) => (n > 0 ? `${n} day streak` : 'Start a 1-day streak today');

export interface ContinueCard {
  sectionTitle: string;
  courseTitle: string;
  minutes: number;
  lessonsInTopic: number;
  progress: number;
  href: string;
}

/** The top-level node holding the last-touched lesson, or null without a record or a match. */
export function currentSection(tree: readonly TreeNode[] | null | undefined, nodeId: unknown): TreeNode | null {
  return byPosition(tree).find((n) => containsNode(n, nodeId)) ?? null;
}

export function continueCard(record: DashboardRecord | null | undefined, tree: readonly TreeNode[] | null | undefined): ContinueCard | null {
  if (!record || !tree) return null;
  const nodeId = record.last_touched?.node_id;
  const section = currentSection(tree, nodeId);
  if (!section) return null;
  return {
    sectionTitle: String(section.title ?? ''),
    courseTitle: String(record.course?.title ?? ''),
    minutes: lessonMinutes(findNode(tree, nodeId)) ?? 10,
    lessonsInTopic: lessonsOf(section).length,
    progress: tileProgress(record.progress?.completed_leaf_count, record.progress?.leaf_count),
    href: lessonHref(record.sub_category_id),
  };
}

export interface TopicRow {
  id: string;
  title: string;
  lessons: number;
  minutes: number;
  current: boolean;
  href: string;
}

export interface TopicsCard {
  topics: TopicRow[];
  more: number;
}

/** The first three top-level sections of the dashboard course. */
export function topicsCard(record: DashboardRecord | null | undefined, tree: readonly TreeNode[] | null | undefined): TopicsCard | null {
  if (!record || !tree) return null;
  const sections = byPosition(tree).filter((n) => n?.kind === 'SECTION');
  const current = currentSection(tree, record.last_touched?.node_id);
  const topics = sections.slice(0, 3).map((s) => {
    const lessons = lessonsOf(s);
    const first = lessons[0] ?? byPosition(s.children)[0];
    return {
      id: String(s.id),
      title: String(s.title ?? ''),
      lessons: lessons.length,
      minutes: lessons.reduce((m, l) => m + (lessonMinutes(l) ?? 0), 0),
      current: current !== null && String(current.id) === String(s.id),
      href: lessonHref(record.sub_category_id, record.course?.course_id, first?.id),
    };
  });
  return { topics, more: Math.max(0, sections.length - 3) };
}

export const lessonsText = (n: number) => counted(n, 'lesson', 'lessons');
export const moreTopicsText = (n: number) => `+${counted(n, 'more topic', 'more topics')}`;

/** "Last attempt" of the placement widget: relative time, "Not started" or "Recently". */
export function lastAttemptText(lastTaken: unknown, now: number = Date.now()): string {
  if (lastTaken === undefined || lastTaken === null || lastTaken === '') return 'Not started';
  const at = typeof lastTaken === 'number' ? lastTaken : Date.parse(String(lastTaken));
  if (!Number.isFinite(at)) return 'Recently';
  if (at < Date.UTC(2000, 0, 1)) return 'Not started';
  return dayjs(at).from(dayjs(now));
}

export const quickActions = [
  { title: 'DSA Practice', note: 'Coding practice', href: '/dsa' },
  { title: 'Mock Interview', note: 'AI interviewer', href: '/app/ai_interview_results' },
  { title: 'Build Resume', note: 'Ready-made templates', href: '/app/resume' },
  { title: 'Join Hackathon', note: 'Active now', href: '/app/hackathon' },
] as const;
