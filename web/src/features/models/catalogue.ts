// 3D model records and the catalogue pages' requests: learners read GET /zede/models, staff
// GET /admin/zede_model; one model is GET /admin/zede_model/{id}.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage, type ListPage } from '@/features/staff/kit/serverList';
import type { ScopeOption } from '@/features/staff/kit/scopes';

export interface ModelRecord {
  am_id: number | string;
  name: string;
  model_type: string;
  attachment_url: string | null;
  hotspots: string | null;
  has_animation: boolean;
  initial_camera_position_x: number | null;
  initial_camera_position_y: number | null;
  initial_camera_position_z: number | null;
  tone_mapping_exposure: number | null;
  mobile_camera_scale: number | null;
  hexcode: string | null;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const numOrNull = (v: unknown) => (v === null || v === undefined || v === '' || !Number.isFinite(Number(v)) ? null : Number(v));
const textOrNull = (v: unknown) => (typeof v === 'string' && v !== '' ? v : null);

export function normaliseModel(v: unknown): ModelRecord | null {
  if (!isObject(v)) return null;
  const hotspots = v.hotspots;
  return {
    am_id: (v.am_id ?? v.id ?? '') as ModelRecord['am_id'],
    name: typeof v.name === 'string' ? v.name : '',
    model_type: typeof v.model_type === 'string' ? v.model_type : '',
    attachment_url: textOrNull(v.attachment_url),
    hotspots: typeof hotspots === 'string' ? hotspots : hotspots === null || hotspots === undefined ? null : JSON.stringify(hotspots),
    has_animation: v.has_animation === true || v.has_animation === 1 || v.has_animation === 'true',
    initial_camera_position_x: numOrNull(v.initial_camera_position_x),
    initial_camera_position_y: numOrNull(v.initial_camera_position_y),
    initial_camera_position_z: numOrNull(v.initial_camera_position_z),
    tone_mapping_exposure: numOrNull(v.tone_mapping_exposure),
    mobile_camera_scale: numOrNull(v.mobile_camera_scale),
    hexcode: textOrNull(v.hexcode),
  };
}

export const modelPageSizes = [12, 20, 30, 50, 100] as const;

export interface ModelQuery {
  page: number;
  limit: number;
  school?: string | null;
  course?: string | null;
  search?: string;
}

export type CatalogueSource = 'learner' | 'staff';

export async function fetchModelPage(source: CatalogueSource, q: ModelQuery): Promise<ListPage<ModelRecord>> {
  const params: Record<string, string | number> = { page: q.page, limit: q.limit };
  if (q.school) params.school_id = q.school;
  if (q.course) params.category_id = q.course;
  if (q.search) params.search = q.search;
  const url = source === 'staff' ? apiUrl('GET /admin/zede_model') : apiUrl('GET /zede/models');
  const res = await authorisedHttpClient.get(url, { params });
  const page = listPage<unknown>(res.data, ['total_models', 'totalCount']);
  return { rows: page.rows.map(normaliseModel).filter((m): m is ModelRecord => m !== null), total: page.total };
}

/** A learner's courses at an institute (GET /classes/students/{school_id}). */
export async function fetchLearnerCourses(school: string): Promise<ScopeOption[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /classes/students/{}', school));
  const body = res.data as Record<string, unknown> | unknown[];
  const rows = Array.isArray(body) ? body : isObject(body) ? (Array.isArray(body.classes) ? body.classes : Array.isArray(body.data) ? body.data : []) : [];
  return rows
    .filter(isObject)
    .map((r) => ({ value: String(r.category_id ?? r.class_id ?? r.id ?? ''), label: String(r.category_name ?? r.class_name ?? r.name ?? '') }))
    .filter((o) => o.value !== '');
}

export class ModelNotFound extends Error {}

export async function fetchModel(id: string): Promise<ModelRecord> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/zede_model/{}', id));
  const body = res.data as Record<string, unknown> | null;
  const model = normaliseModel(isObject(body) && 'data' in body ? body.data : null);
  if (!model) throw new ModelNotFound('Model not found');
  return model;
}
