// Lab report reads: the students list and one student's projects of each kind.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage, type ListPage, type ListQuery } from '@/features/staff/kit/serverList';
import { readLabProjects, type LabProject } from './logic';

export interface LabStudent {
  id: string;
  name: string;
  email: string;
  enrollment: string;
}

const str = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v) : '');

export function readLabStudent(r: Record<string, unknown>): LabStudent {
  const name = str(r.name ?? r.user_name ?? r.student_name) || [str(r.first_name), str(r.last_name)].filter(Boolean).join(' ');
  return { id: str(r.id ?? r.user_id ?? r.student_id), name: name || str(r.email) || '-', email: str(r.email), enrollment: str(r.enrollment_no) };
}

export interface LabStudentFilter {
  school?: string | null;
  course?: string | null;
  division?: string | null;
}

export async function fetchLabStudents(q: ListQuery, f: LabStudentFilter): Promise<ListPage<LabStudent>> {
  const params: Record<string, unknown> = { page: q.page, limit: q.limit };
  if (q.search) params.search = q.search;
  if (f.school) params.school_id = f.school;
  if (f.course) params.class_id = f.course;
  if (f.division) params.division_id = f.division;
  const { data } = await authorisedHttpClient.get(apiUrl('GET /lab_reports'), { params });
  const page = listPage<Record<string, unknown>>(data);
  return { rows: page.rows.filter((r) => r && typeof r === 'object').map(readLabStudent), total: page.total };
}

export type ReportKind = 'web' | 'programming' | 'game';

export async function fetchProjects(kind: ReportKind, user: string, language?: number): Promise<LabProject[]> {
  const url = kind === 'web' ? apiUrl('GET /web_dev/fetch_by_user') : kind === 'game' ? apiUrl('GET /game_dev/fetch_by_user') : apiUrl('GET /ide_dev/fetch_by_user');
  const params = kind === 'programming' ? { user_id: user, language_id: language } : { user_id: user };
  const { data } = await authorisedHttpClient.get(url, { params });
  return readLabProjects(data);
}
