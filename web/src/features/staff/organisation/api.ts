// Server calls of the organisation pages: institutes, their administrators, franchise
// administrators, instructors, the team page and the newsletter.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import { listPage, type ListQuery } from '@/features/staff/kit/serverList';
import type { ScopeOption } from '@/features/staff/kit/scopes';

export type Id = string | number;
export type Row = Record<string, unknown> & { id: Id };

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
export const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));
export const isActive = (r: Record<string, unknown>) => r.active === true || Number(r.active) === 1;
export const fullName = (r: Record<string, unknown>) => [r.first_name, r.last_name].filter(Boolean).join(' ') || text(r.name) || '—';

const withId = (r: Record<string, unknown>, ...keys: string[]): Row => ({ ...r, id: [r.id, ...keys.map((k) => r[k])].find((v) => v !== undefined && v !== null) as Id });
const rowsOf = (body: unknown): Record<string, unknown>[] => {
  if (Array.isArray(body)) return body.filter(isObject);
  if (isObject(body) && Array.isArray(body.data)) return body.data.filter(isObject);
  if (isObject(body) && isObject(body.data) && Array.isArray(body.data.data)) return body.data.data.filter(isObject);
  return [];
};
/** One record of a reply: `data` when it is an object, else the body. */
const recordOf = (body: unknown, id: string): Row | null => {
  const r = isObject(body) && isObject(body.data) ? body.data : body;
  return isObject(r) ? withId(r.id === undefined ? { ...r, id } : r) : null;
};
async function paged(url: string, params: Record<string, unknown>, totalKeys: string[], ...idKeys: string[]) {
  const res = await http.get(url, { params });
  const page = listPage<unknown>(res.data, totalKeys);
  return { rows: page.rows.filter(isObject).map((r) => withId(r, ...idKeys)), total: page.total };
}
const search = (q: ListQuery) => (q.search ? { search: q.search } : {});
/** Optional fields: the password only when filled. */
const withPassword = <T extends object>(body: T, password: string | undefined) => (password ? { ...body, password } : body);

// Institutes ---------------------------------------------------------------------------------

export interface InstituteFields {
  name: string;
  owner_name: string;
  email: string;
  password: string;
  gst_no: string;
  address: string;
  state: string;
  city: string;
  contact_no: string;
  base_url: string;
  description: string;
}
export const instituteFieldNames: (keyof InstituteFields)[] = ['name', 'owner_name', 'email', 'password', 'gst_no', 'address', 'state', 'city', 'contact_no', 'base_url', 'description'];

export const fetchInstitutes = (q: ListQuery, type: string | null) =>
  paged(apiUrl('GET /school'), { page: q.page, limit: q.limit, ...search(q), ...(type ? { type } : {}) }, ['total_schools'], 'school_id');
export const fetchInstitute = async (id: string) => recordOf((await http.get(apiUrl('GET /school/{}', id), { headers: freshHeaders })).data, id);
export const addInstitute = (f: InstituteFields) => http.post(apiUrl('POST /school'), f);
/** Sends the fields given: a partial update. */
export const updateInstitute = (id: string, f: Partial<InstituteFields>) => {
  const { password, ...rest } = f;
  return http.patch(apiUrl('PATCH /school/{}', id), withPassword(rest, password));
};
export const deleteInstitute = (id: Id) => http.delete(apiUrl('DELETE /school/{}', id));
export const setInstituteActive = (id: Id, active: boolean) => http.patch(apiUrl('PATCH /school/status/{}', id), { active });

export async function fetchStateRows(): Promise<Record<string, unknown>[]> {
  return rowsOf((await http.get(apiUrl('GET /states'))).data);
}
export async function fetchCityRows(): Promise<Record<string, unknown>[]> {
  return rowsOf((await http.get(apiUrl('GET /cities'))).data);
}

// Institute administrators -------------------------------------------------------------------

export interface PersonFields {
  first_name: string;
  last_name: string;
  email: string;
  password: string;
}

export const fetchInstituteAdmins = (q: ListQuery) => paged(apiUrl('GET /institute_admin'), { page: q.page, limit: q.limit, ...search(q) }, ['total_admins'], 'user_id');
export const fetchInstituteAdmin = async (id: string) => recordOf((await http.get(apiUrl('GET /institute_admin/{}', id), { headers: freshHeaders })).data, id);
export const addInstituteAdmin = (f: PersonFields & { school_id: string }) => http.post(apiUrl('POST /institute_admin'), f);
export const setInstituteAdminActive = (id: Id, active: boolean) => http.patch(apiUrl('PATCH /institute_admin/status/{}', id), { active });

/** Institute administrators, franchise administrators and instructors are users. */
export const deleteUser = (id: Id) => http.delete(apiUrl('DELETE /user/{}', id));
export const setUserActive = (id: Id, active: boolean) => http.patch(apiUrl('PATCH /user/status/{}', id), { active });
export const updateUser = (id: string, f: Partial<PersonFields> & Record<string, unknown>) => {
  const { password, ...rest } = f;
  return http.patch(apiUrl('PATCH /user/{}', id), withPassword(rest, password));
};
export const fetchUser = async (id: string) => recordOf((await http.get(apiUrl('GET /user/{}', id), { headers: freshHeaders })).data, id);

// Franchise administrators -------------------------------------------------------------------

export const fetchFranchiseAdmins = (q: ListQuery) => paged(apiUrl('GET /franchise_admin'), { page: q.page, limit: q.limit, ...search(q) }, ['total_admins'], 'user_id');
export const fetchFranchiseAdmin = async (id: string) => recordOf((await http.get(apiUrl('GET /franchise_admin/{}', id), { headers: freshHeaders })).data, id);
export const addFranchiseAdmin = (f: PersonFields & { school_ids?: string[] }) => http.post(apiUrl('POST /franchise_admin'), f);
export const updateFranchiseAdmin = (id: string, f: Partial<PersonFields>) => {
  const { password, ...rest } = f;
  return http.patch(apiUrl('PATCH /franchise_admin/{}', id), withPassword(rest, password));
};
export const mapInstitutes = (adminId: string, schoolIds: string[]) => http.post(apiUrl('POST /franchise_admin/insert'), { admin_id: adminId, school_ids: schoolIds });
export const unmapInstitute = (adminId: string, schoolId: string) => http.delete(apiUrl('DELETE /franchise_admin/mapping/{}', schoolId), { params: { admin_id: adminId } });

/** The institutes a franchise administrator may be given. */
export async function fetchFranchiseInstitutes(): Promise<ScopeOption[]> {
  return rowsOf((await http.get(apiUrl('GET /franchise_admin/schools'))).data)
    .map((r) => ({ value: text(r.id ?? r.school_id), label: text(r.name ?? r.school_name) }))
    .filter((o) => o.value);
}

/** The institutes mapped to an administrator record: `schools` [{id}] or `school_ids`. */
export function mappedInstitutes(r: Record<string, unknown>): { value: string; label: string }[] {
  const list = Array.isArray(r.schools) ? r.schools : Array.isArray(r.school_ids) ? r.school_ids : [];
  return list
    .map((s) => (isObject(s) ? { value: text(s.id ?? s.school_id), label: text(s.name ?? s.school_name ?? s.id) } : { value: text(s), label: text(s) }))
    .filter((o) => o.value);
}

// Schools ------------------------------------------------------------------------------------

export const fetchSchools = (q: ListQuery) => paged(apiUrl('GET /school'), { page: q.page, limit: q.limit }, ['total_schools'], 'school_id');

// Instructors --------------------------------------------------------------------------------

export interface InstructorFields extends PersonFields {
  school_id: string | null;
  is_demo: boolean;
}
export const fetchInstructors = (q: ListQuery, type: string | null) =>
  paged(apiUrl('GET /user/teachers'), { limit: q.limit, page: q.page, ...(q.school ? { schoolId: q.school } : {}), ...search(q), ...(type ? { type } : {}) }, ['total_teachers'], 'user_id');
export const addInstructor = (f: InstructorFields) => http.post(apiUrl('POST /user/teachers'), { ...f, is_demo: f.is_demo ? 1 : 0 });

// Team ---------------------------------------------------------------------------------------

export interface Member {
  id: Id;
  name: string;
  designation: string;
  education: string;
  order: number;
  image: string;
}
const member = (r: Record<string, unknown>): Member => ({
  id: (r.id ?? r.team_id) as Id,
  name: text(r.name),
  designation: text(r.designation),
  education: text(r.education ?? r.degree),
  order: Number(r.order_for_sort ?? r.order ?? 0),
  image: text(r.image ?? r.image_url ?? r.photo),
});
export async function fetchMembers(q: ListQuery) {
  const res = await http.get(apiUrl('GET /admin/teams'), { params: { page: q.page, limit: q.limit } });
  const page = listPage<unknown>(res.data, ['total_teams']);
  return { rows: page.rows.filter(isObject).map(member), total: page.total };
}
/** Every member, for sorting. */
export const fetchAllMembers = async () => rowsOf((await http.get(apiUrl('GET /ourteam'))).data).map(member).sort((a, b) => a.order - b.order);

export interface MemberFields {
  name: string;
  designation: string;
  education: string;
  order: string;
  /** The cropped picture; absent when an edit keeps the old one. */
  image?: Blob | null;
}
function memberForm(f: MemberFields): FormData {
  const form = new FormData();
  form.append('name', f.name.trim());
  form.append('designation', f.designation.trim());
  form.append('education', f.education.trim());
  form.append('order_for_sort', String(Number(f.order.trim())));
  if (f.image) form.append('image', f.image, 'member.jpg');
  return form;
}
export const addMember = (f: MemberFields) => http.post(apiUrl('POST /admin/teams'), memberForm(f));
export const updateMember = (id: Id, f: MemberFields) => http.patch(apiUrl('PATCH /admin/teams/{}', id), memberForm(f));
export const deleteMember = (id: Id) => http.delete(apiUrl('DELETE /admin/teams/{}', id));
/** The new order: each member with its place, from 1. */
export const saveMemberOrder = (ids: Id[]) => http.patch(apiUrl('PATCH /admin/teams/order'), { order: ids.map((id, i) => ({ id, order_for_sort: i + 1 })) });

// Newsletter ---------------------------------------------------------------------------------

export interface NewsItem {
  id: Id;
  title: string;
  link: string;
  source: string;
  date: string;
}
export async function fetchNewsItems(): Promise<NewsItem[]> {
  return rowsOf((await http.get(apiUrl('GET /newsletter'))).data).map((r) => ({
    id: (r.nl_id ?? r.id) as Id,
    title: text(r.nl_title ?? r.title),
    link: text(r.nl_link ?? r.link),
    source: text(r.nl_source ?? r.source),
    date: text(r.nl_date ?? r.nl_published_at ?? r.nl_created_at ?? r.created_at),
  }));
}
export interface NewsFields {
  title: string;
  link: string;
  source: string;
}
const newsBody = (f: NewsFields) => ({ nl_title: f.title.trim(), nl_link: f.link.trim(), nl_source: f.source.trim() });
export const addNewsItem = (f: NewsFields) => http.post(apiUrl('POST /newsletter'), newsBody(f));
export const updateNewsItem = (id: Id, f: NewsFields) => http.patch(apiUrl('PATCH /newsletter/{}', id), newsBody(f));
export const deleteNewsItem = (id: Id) => http.delete(apiUrl('DELETE /newsletter/{}', id));
