// The staff course browser: the subjects a staff member teaches, by class, and their saved copies.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage } from '@/features/staff/kit/serverList';
import type { SubjectInput } from '@/lib/precache/savedSubjects';

export const subjectsPageSize = 10;

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const pick = (r: Record<string, unknown>, keys: string[]) => keys.map((k) => r[k]).find((v) => v !== undefined && v !== null && v !== '');

/** One subject row of GET `/admin/subjects` as the saved-subject store takes it. */
export function subjectOf(r: Record<string, unknown>): SubjectInput | null {
  const id = Number(pick(r, ['sub_category_id', 'sub_cat_id', 'id']));
  if (!Number.isFinite(id) || id <= 0) return null;
  return {
    sub_cat_id: id,
    class_id: String(pick(r, ['class_id', 'category_id']) ?? ''),
    class_name: String(pick(r, ['class_name', 'category_name']) ?? ''),
    name: String(pick(r, ['name', 'sub_category_name', 'subject_name']) ?? `Subject ${id}`),
    thumbnail: String(pick(r, ['thumbnail', 'image']) ?? ''),
  };
}

export async function fetchStaffSubjects(page: number): Promise<{ rows: SubjectInput[]; total: number }> {
  const res = await http.get(apiUrl('GET /admin/subjects'), { params: { limit: subjectsPageSize, page } });
  const p = listPage<unknown>(res.data, ['total_subjects']);
  return { rows: p.rows.filter(isObject).map(subjectOf).filter((s): s is SubjectInput => s !== null), total: p.total };
}

export interface ClassGroup {
  classId: string;
  className: string;
  subjects: SubjectInput[];
}

/** Subjects grouped by class, in the order the classes first appear. */
export function byClass(subjects: readonly SubjectInput[]): ClassGroup[] {
  const groups = new Map<string, ClassGroup>();
  for (const s of subjects) {
    const key = String(s.class_id);
    if (!groups.has(key)) groups.set(key, { classId: key, className: s.class_name || 'Other subjects', subjects: [] });
    groups.get(key)!.subjects.push(s);
  }
  return [...groups.values()];
}

/** "{k} of {n} subjects in {class} are saved on this device", with " · over a day old" when any is. */
export function savedLine(saved: number, total: number, className: string, anyStale: boolean): string {
  return `${saved} of ${total} subjects in ${className} are saved on this device${anyStale ? ' · over a day old' : ''}`;
}

export const savedTexts = {
  saveOffline: 'Saving needs an internet connection',
  refreshOffline: 'Refreshing needs an internet connection',
  notSaved: "This subject isn't saved on this device",
  notSavedHint: 'Connect to the internet to open it, or save it from the subject list first and it will work without a connection.',
  removeLabel: 'Remove the saved copy',
  copied: 'Copied to clipboard!',
  copyFailed: 'Could not copy to the clipboard',
} as const;

/** Copies text; false when the clipboard refuses. */
export async function copyText(text: string, clipboard: Pick<Clipboard, 'writeText'> | undefined = globalThis.navigator?.clipboard): Promise<boolean> {
  if (!text || !clipboard) return false;
  try {
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
