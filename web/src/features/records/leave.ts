// Leave requests: the form's checks, the dates as sent, and the list read by cursor.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { dayText } from '@/features/lectures/calendar';

export interface Leave {
  leave_id: number | string;
  leave_reason: string;
  leave_start_date: string;
  leave_end_date: string;
}

export interface LeaveForm {
  reason: string;
  /** "YYYY-MM-DD" as the date field holds it, or "". */
  start: string;
  end: string;
}

export type LeaveErrors = Partial<Record<keyof LeaveForm, string>>;

export const leavePageSize = 10;
export const pastDateText = 'Please select today or a future date';

/** The first failing check of each field, in the form's order. */
export function leaveErrors(f: LeaveForm, today: Date = new Date()): LeaveErrors {
  const e: LeaveErrors = {};
  const reason = f.reason.trim();
  if (!reason) e.reason = 'Please enter leave reason';
  else if (reason.length < 3 || reason.length > 255) e.reason = 'Please enter a valid leave reason';
  const now = dayText(today);
  if (!f.start) e.start = 'Please enter leave date';
  else if (f.start < now) e.start = pastDateText;
  if (!f.end) e.end = 'Please enter leave end date';
  else if (f.end < now) e.end = pastDateText;
  else if (f.start && f.end < f.start) e.end = 'Leave end date cannot be before start date';
  return e;
}

/** A chosen day as local noon in ISO 8601: the same day in every time zone's reading. */
export function noonIso(day: string): string {
  const [y, m, d] = day.split('-').map(Number);
  return new Date(y, m - 1, d, 12).toISOString();
}

/** A leave may be deleted until its first day begins (the server decides in the end). */
export function leaveStarted(leave: Leave, now: Date = new Date()): boolean {
  const t = new Date(leave.leave_start_date).getTime();
  return Number.isFinite(t) && t <= now.getTime();
}

export const leaveDay = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
};

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

export async function fetchLeaves(userId: unknown, cursor?: Leave['leave_id']): Promise<Leave[]> {
  const params: Record<string, unknown> = { limit: leavePageSize, leave_user_id: userId };
  if (cursor !== undefined) params.cursor = cursor;
  const { data } = await authorisedHttpClient.get(apiUrl('GET /student/leave'), { params });
  const inner = isObject(data) && isObject(data.data) ? data.data : data;
  const rows = isObject(inner) && Array.isArray(inner.leaves) ? inner.leaves : [];
  return rows.filter(isObject).map((r) => ({
    leave_id: r.leave_id as Leave['leave_id'],
    leave_reason: String(r.leave_reason ?? ''),
    leave_start_date: String(r.leave_start_date ?? ''),
    leave_end_date: String(r.leave_end_date ?? ''),
  }));
}

export async function addLeave(userId: unknown, f: LeaveForm): Promise<unknown> {
  const body = { leave_reason: f.reason.trim(), leave_user_id: userId, leave_start_date: noonIso(f.start), leave_end_date: noonIso(f.end) };
  const { data } = await authorisedHttpClient.post(apiUrl('POST /student/leave'), body);
  return data;
}

export async function deleteLeave(id: Leave['leave_id']): Promise<unknown> {
  const { data } = await authorisedHttpClient.delete(apiUrl('DELETE /student/leave/{}', id));
  return data;
}
