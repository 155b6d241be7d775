// The scope lists staff pages pick from: institutes, then a course of the institute, its
// semesters, their divisions and a division's batches. Each option is {value, label}.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';

export interface ScopeOption {
  value: string;
  label: string;
}
export type ScopeLevel = 'school' | 'course' | 'semester' | 'division' | 'batch';
export const scopeLevels: readonly ScopeLevel[] = ['school', 'course', 'semester', 'division', 'batch'];
export type ScopeValue = Partial<Record<ScopeLevel, string | null>>;

/** The institute type filter of staff lists ('' is all). */
export const instituteTypes: ScopeOption[] = [
  { value: '', label: 'All' },
  { value: 'institute', label: 'Institutes' },
  { value: 'college', label: 'Colleges' },
];

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** The first array among the given members (a level's list sits under its own name, else `data`). */
function listIn(body: unknown, names: string[]): Record<string, unknown>[] {
  const holders = isObject(body) ? [body, isObject(body.data) ? body.data : {}] : [];
  for (const h of holders) for (const n of names) if (Array.isArray(h[n])) return (h[n] as unknown[]).filter(isObject);
  return Array.isArray(body) ? body.filter(isObject) : [];
}

function options(rows: Record<string, unknown>[], ids: string[], labels: string[]): ScopeOption[] {
  const pick = (r: Record<string, unknown>, keys: string[]) => keys.map((k) => r[k]).find((v) => v !== undefined && v !== null && v !== '');
  return rows
    .map((r) => ({ value: String(pick(r, ids) ?? ''), label: String(pick(r, labels) ?? pick(r, ids) ?? '') }))
    .filter((o) => o.value !== '');
}

export async function fetchSchools(): Promise<ScopeOption[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /school'), { params: { limit: -1 } });
  return options(listIn(res.data, ['data', 'schools']), ['id', 'school_id'], ['name', 'school_name']);
}

export async function fetchCourses(school: string): Promise<ScopeOption[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /classesbyschoolid'), { params: { school_id: school } });
  return options(listIn(res.data, ['classes', 'data']), ['id', 'class_id', 'category_id'], ['name', 'class_name', 'category_name']);
}

export async function fetchSemesters(course: string): Promise<ScopeOption[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /subjects/{}', course));
  return options(listIn(res.data, ['subjects', 'data']), ['id', 'subject_id', 'sub_category_id'], ['name', 'subject_name', 'sub_category_name']);
}

export async function fetchDivisions(scope: ScopeValue): Promise<ScopeOption[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/categories/divisions'), {
    params: { school_id: scope.school, category_id: scope.course, sub_category_id: scope.semester },
  });
  return options(listIn(res.data, ['divisions', 'data']), ['id', 'division_id'], ['name', 'division_name']);
}

export async function fetchBatches(division: string): Promise<ScopeOption[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/categories/divisions/batch'), { params: { division_id: division } });
  return options(listIn(res.data, ['batches', 'branches', 'data']), ['id', 'branch_id', 'batch_id'], ['name', 'branch_name', 'batch_name']);
}

/** The scope after choosing `value` at `level`: the levels below it are cleared. */
export function chooseScope(scope: ScopeValue, level: ScopeLevel, value: string | null): ScopeValue {
  const next: ScopeValue = { ...scope, [level]: value };
  for (const below of scopeLevels.slice(scopeLevels.indexOf(level) + 1)) next[below] = null;
  return next;
}
