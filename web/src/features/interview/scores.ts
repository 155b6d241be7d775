// The interview's figures: the report's percentage and accuracy, the record's month key.
import { num } from '@/features/placement/records';

export const insightTopics = ['Energy', 'Stress', 'Engagement', 'Creativity', 'Communication', 'Confidence', 'Overall feedback summary'] as const;

const twoDecimals = (n: number) => Math.round(n * 100) / 100;

/** Average insight rating (out of 10) as a percentage with two decimals; 0 without ratings. */
export function interviewPercentage(ratings: unknown[]): number {
  const values = ratings.map(num).filter((n): n is number => n !== null);
  if (!values.length) return 0;
  return twoDecimals((values.reduce((a, b) => a + b, 0) / values.length / 10) * 100);
}

/** Share of the questions whose answer was rated above 0, as a percentage with two decimals. */
export function interviewAccuracy(answerRatings: unknown[], questionCount: number): number {
  if (!(questionCount > 0)) return 0;
  const rated = answerRatings.filter((r) => (num(r) ?? 0) > 0).length;
  return twoDecimals((rated / questionCount) * 100);
}

/** Year × 100 + month (1–12) of `date`, in local time. */
export const interviewDateKey = (date: Date): number => date.getFullYear() * 100 + date.getMonth() + 1;
