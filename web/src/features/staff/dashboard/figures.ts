// The staff dashboard's arithmetic: funnel shares, heat-map layout and colours, engagement tiers,
// login bars, the short number format and the custom-period checks.

export const funnelStepNames = ['Signed up', 'Logged in', 'First quiz', 'Mock test started', 'Mock test completed', 'Hackathon submitted'] as const;

export interface FunnelStep {
  name: string;
  users: number;
  /** Width as a share of the first step, 0–100. */
  share: number;
  /** Percent kept from the previous step; null for the first step and after a step of 0 users. */
  converted: number | null;
}

const count = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? n : 0;
};
/** A server figure as a number (0 when it is not one). */
export const num = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const round1 = (n: number) => Math.round(n * 10) / 10;

/** The six steps in order; `users[i]` is the count of step i (missing counts are 0). Empty when nobody reached any step. */
export function funnelSteps(users: readonly unknown[]): FunnelStep[] {
  const counts = funnelStepNames.map((_, i) => count(users[i]));
  if (counts.every((c) => c === 0)) return [];
  const first = counts[0];
  return funnelStepNames.map((name, i) => ({
    name,
    users: counts[i],
    share: first > 0 ? round1(Math.min(100, (counts[i] / first) * 100)) : 0,
    converted: i === 0 || counts[i - 1] === 0 ? null : round1((counts[i] / counts[i - 1]) * 100),
  }));
}

const isoDay = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

/**
 * Week columns (Sunday to Saturday, local dates) covering the `days` days up to today; the last
 * column ends on the coming Saturday (today, when today is a Saturday).
 */
export function heatmapColumns(today: Date, days = 182): string[][] {
  const end = new Date(today.getFullYear(), today.getMonth(), today.getDate() + (6 - today.getDay()));
  const firstDay = new Date(today.getFullYear(), today.getMonth(), today.getDate() - (days - 1));
  const start = new Date(firstDay.getFullYear(), firstDay.getMonth(), firstDay.getDate() - firstDay.getDay());
  const columns: string[][] = [];
  for (let d = start; d <= end; ) {
    const week: string[] = [];
    for (let i = 0; i < 7; i += 1) {
      week.push(isoDay(d));
      d = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1);
    }
    columns.push(week);
  }
  return columns;
}

/** Five stops from the faintest to the busiest; empty cells are grey. */
export const colourStops = ['#dbeafe', '#93c5fd', '#60a5fa', '#2563eb', '#1e3a8a'] as const;
export const emptyCellColour = '#e5e7eb';

const hex = (c: string) => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
const toHex = (rgb: number[]) => `#${rgb.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('')}`;

/** The colour of a cell holding `value` when the busiest cell holds `max`. */
export function cellColour(value: number, max: number): string {
  if (!(value > 0) || !(max > 0)) return emptyCellColour;
  const t = Math.min(1, value / max) * (colourStops.length - 1);
  const i = Math.min(colourStops.length - 2, Math.floor(t));
  const a = hex(colourStops[i]);
  const b = hex(colourStops[i + 1]);
  const f = t - i;
  return toHex(a.map((v, k) => v + (b[k] - v) * f));
}

/** "12 AM", "1 AM" … "12 PM", "1 PM" … "11 PM". */
export function hourLabel(hour: number): string {
  const h = ((hour % 24) + 24) % 24;
  return `${h % 12 === 0 ? 12 : h % 12} ${h < 12 ? 'AM' : 'PM'}`;
}

export const weekdays = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'] as const;

/** "{weekday} at {hour}" of the busiest cell of a 7 × 24 grid (weekday 0 = Sunday), or null when all are empty. */
export function busiestSlot(grid: readonly (readonly number[])[]): string | null {
  let best: { day: number; hour: number; value: number } | null = null;
  grid.forEach((row, day) =>
    row.forEach((value, hour) => {
      if (value > 0 && (!best || value > best.value)) best = { day, hour, value };
    }),
  );
  const b = best as { day: number; hour: number } | null;
  return b ? `${weekdays[b.day]} at ${hourLabel(b.hour)}` : null;
}

export type EngagementTier = 'Highly active' | 'Active' | 'Exploring' | 'Quiet';
export const engagementModules = ['quizzes', 'online_tests', 'mock_tests', 'hackathon', 'lessons', 'models_3d'] as const;
export type ModuleCounts = Partial<Record<(typeof engagementModules)[number] | 'events' | 'logins', number>>;

/** The tier of one student from the last 30 days' module counts, events and logins. */
export function engagementTier(c: ModuleCounts): EngagementTier {
  const used = engagementModules.map((m) => count(c[m]));
  const m = used.filter((n) => n > 0).length;
  const a = used.reduce((s, n) => s + n, 0);
  const o = Math.max(0, count(c.events) - count(c.logins));
  if (m >= 3) return 'Highly active';
  if (m === 2 || (m >= 1 && a >= 12)) return 'Active';
  if (m >= 1 || a >= 1 || o >= 3) return 'Exploring';
  return 'Quiet';
}

/** Bar colour of a login share: green from 75 %, yellow from 40 %, else red. */
export function barColour(percent: number): 'green' | 'yellow' | 'red' {
  if (percent >= 75) return 'green';
  if (percent >= 40) return 'yellow';
  return 'red';
}

/** "{active}/{total} ({p}%)" and its share. */
export function loginShare(active: unknown, total: unknown): { text: string; percent: number } {
  const a = count(active);
  const t = count(total);
  const percent = t > 0 ? round1((a / t) * 100) : 0;
  return { text: `${a}/${t} (${percent}%)`, percent };
}

const indian = new Intl.NumberFormat('en-IN');
const short = (n: number, unit: number, suffix: string) => `${(Math.floor((n / unit) * 10) / 10).toFixed(1).replace(/\.0$/, '')}${suffix}`;

/** "1.2M" from a million, "12.3k" from ten thousand, else Indian digit grouping. */
export function compactNumber(value: unknown): string {
  const n = Number(value);
  if (!Number.isFinite(n)) return '0';
  const abs = Math.abs(n);
  const sign = n < 0 ? '-' : '';
  if (abs >= 1_000_000) return sign + short(abs, 1_000_000, 'M');
  if (abs >= 10_000) return sign + short(abs, 1_000, 'k');
  return indian.format(n);
}

/** The error of a custom period (dates as YYYY-MM-DD), or null when it may be used. */
export function customPeriodError(start: string | null | undefined, end: string | null | undefined, today: Date): string | null {
  if (!start || !end) return 'Please select both start and end dates';
  if (end > isoDay(today)) return 'End date cannot be greater than today';
  if (start > end) return 'Start date cannot be greater than End date';
  return null;
}

export const periods = ['Daily', 'Weekly', 'Monthly', 'Custom'] as const;
export type Period = (typeof periods)[number];

/** A quiz score bar: at least 4 % tall; green from 70 %, amber from 40 %, else rose. */
export function quizBar(score: unknown): { height: number; colour: 'green' | 'orange' | 'pink' } {
  const s = Math.max(0, Math.min(100, Number(score) || 0));
  return { height: Math.max(4, s), colour: s >= 70 ? 'green' : s >= 40 ? 'orange' : 'pink' };
}

/** The quiz's title, or "Quiz #{id}" when it has none. */
export const quizTitle = (id: unknown, titles: Record<string, unknown>) => {
  const t = titles[String(id)];
  return typeof t === 'string' && t.trim() ? t : `Quiz #${id}`;
};
