// The calls of the categories page.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { slugOf, type CategoryFields } from './logic';

export interface Category {
  id: number | string;
  code?: string;
  class_name?: string;
  name?: string;
  parent?: number | string | null;
  school_id?: unknown;
  is_b2c?: unknown;
  order_for_sort?: number | string;
  product_id?: string;
  thumbnail?: string;
  icon?: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

function listOf(body: unknown, names: string[]): Record<string, unknown>[] {
  for (const holder of [body, isObject(body) ? body.data : null]) {
    if (Array.isArray(holder)) return holder.filter(isObject);
    if (isObject(holder)) for (const n of names) if (Array.isArray(holder[n])) return (holder[n] as unknown[]).filter(isObject);
  }
  return [];
}

export async function fetchCategories(): Promise<Category[]> {
  const res = await http.get(apiUrl('GET /admin/categories'));
  return listOf(res.data, ['categories', 'classes', 'data']).map((r) => ({ ...r, id: (r.id ?? r.category_id) as number | string }) as Category);
}

/** The institute ids of a category (a JSON array text, an array or one id). */
export function schoolIdsOf(raw: unknown): string[] {
  let v = raw;
  if (typeof raw === 'string') {
    try {
      v = JSON.parse(raw);
    } catch {
      v = raw.split(',');
    }
  }
  const list = Array.isArray(v) ? v : v === undefined || v === null || v === '' ? [] : [v];
  return list.map((x) => String(x).trim()).filter(Boolean);
}

export interface CategoryPictureFiles {
  thumbnail: Blob | null;
  icon: Blob | null;
}

function categoryForm(f: CategoryFields, pictures: CategoryPictureFiles): FormData {
  const form = new FormData();
  form.append('code', f.code.trim());
  form.append('class_name', f.class_name.trim());
  form.append('name', f.name.trim());
  form.append('slug', slugOf(f.name));
  if (f.parent) form.append('parent', f.parent);
  form.append('school_id', JSON.stringify(f.schools.map(Number)));
  form.append('is_b2c', f.is_b2c ? '1' : '0');
  form.append('order_for_sort', String(Number(f.order_for_sort.trim())));
  form.append('product_id', f.product_id.trim());
  if (pictures.thumbnail) form.append('thumbnail', pictures.thumbnail, 'thumbnail.jpg');
  if (pictures.icon) form.append('icon', pictures.icon, 'icon.png');
  return form;
}

export const addCategory = (f: CategoryFields, p: CategoryPictureFiles) => http.post(apiUrl('POST /admin/categories'), categoryForm(f, p));
export const updateCategory = (id: Category['id'], f: CategoryFields, p: CategoryPictureFiles) => http.patch(apiUrl('PATCH /admin/categories/{}', id), categoryForm(f, p));
export const deleteCategory = (id: Category['id']) => http.delete(apiUrl('DELETE /admin/categories/{}', id));

export async function fetchPrice(category: Category['id'], school: string): Promise<string> {
  const res = await http.get(apiUrl('GET /admin/categories/price'), { params: { cat_id: category, scl_id: school } });
  const d = isObject(res.data) ? (isObject(res.data.data) ? res.data.data : res.data) : {};
  const price = d.price ?? d.monthly_price;
  return price === undefined || price === null ? '' : String(price);
}

export const updatePrice = (category: Category['id'], school: string, price: string) =>
  http.post(apiUrl('POST /admin/categories/price'), null, { params: { cat_id: category, scl_id: school, price: price.trim() } });

export const cloneSemester = (from: string, to: string) =>
  http.post(apiUrl('POST /admin/system/auto_copy_subjects'), { source_sub_category_id: Number(from), destination_sub_category_id: Number(to) });

export interface BatchDetails {
  description: string;
  requirements: string;
  learnings: string;
  thumbnail: string;
}

export async function fetchBatch(id: Category['id']): Promise<BatchDetails> {
  const res = await http.get(apiUrl('GET /admin/batch/{}', id));
  const d = isObject(res.data) ? (isObject(res.data.data) ? res.data.data : res.data) : {};
  const t = (k: string) => (typeof d[k] === 'string' ? (d[k] as string) : '');
  return { description: t('description'), requirements: t('requirements'), learnings: t('learnings'), thumbnail: t('thumbnail') };
}

export function saveBatch(id: Category['id'], v: Omit<BatchDetails, 'thumbnail'>, thumbnail: Blob | null) {
  const form = new FormData();
  form.append('description', v.description.trim());
  form.append('requirements', v.requirements.trim());
  form.append('learnings', v.learnings.trim());
  if (thumbnail) form.append('thumbnail', thumbnail, 'batch.jpg');
  return http.post(apiUrl('POST /admin/batch/{}', id), form);
}
