// Résumé templates for staff (GET, POST, PATCH, DELETE /admin/resume_templates).
import { useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { builtInTemplates, readTemplate, templateRecord, type ResumeTemplate } from '@/features/resume';

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

export interface StaffTemplates {
  own: ResumeTemplate[];
  /** The built-in designs, each with the visibility stored for it. */
  builtIn: ResumeTemplate[];
}

export function readStaffTemplates(body: unknown): StaffTemplates {
  const list = Array.isArray(body) ? body : isObject(body) ? body.templates ?? body.data : [];
  const records = (Array.isArray(list) ? list : []).filter(isObject);
  const builtInIds = new Set(builtInTemplates.map((t) => t.id));
  const shown = new Map<string, boolean>();
  const own: ResumeTemplate[] = [];
  for (const r of records) {
    const id = String(r.rt_id ?? r.id ?? '');
    const t = readTemplate(r);
    if (!t) continue;
    if (builtInIds.has(id)) shown.set(id, t.showToStudents);
    else own.push(t);
  }
  return { own, builtIn: builtInTemplates.map((t) => ({ ...t, showToStudents: shown.get(t.id) ?? t.showToStudents })) };
}

export const templateKeys = { all: ['staff', 'resume-templates'] as const };

export function useStaffTemplates() {
  return useQuery({
    queryKey: templateKeys.all,
    queryFn: async () => readStaffTemplates((await authorisedHttpClient.get(apiUrl('GET /admin/resume_templates'))).data),
    retry: false,
  });
}

export async function fetchStaffTemplate(id: string): Promise<ResumeTemplate | null> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/resume_templates/detail'), { params: { id } });
  const b = res.data;
  return readTemplate(isObject(b) && isObject(b.template) ? b.template : isObject(b) && isObject(b.data) ? b.data : b);
}

/** The new template's id. */
export async function addTemplate(t: ResumeTemplate): Promise<string> {
  const res = await authorisedHttpClient.post(apiUrl('POST /admin/resume_templates'), templateRecord(t));
  return String(res.data?.rt_id ?? res.data?.id ?? '');
}

export async function updateTemplate(t: ResumeTemplate): Promise<void> {
  await authorisedHttpClient.patch(apiUrl('PATCH /admin/resume_templates'), templateRecord(t), { params: { id: t.id } });
}

export async function setTemplateShown(id: string, show: boolean): Promise<void> {
  await authorisedHttpClient.patch(apiUrl('PATCH /admin/resume_templates'), { show_to_students: show }, { params: { id } });
}

export async function deleteTemplate(id: string): Promise<void> {
  await authorisedHttpClient.delete(apiUrl('DELETE /admin/resume_templates'), { params: { id } });
}

export const designerHref = (q: { id?: string; from?: string } = {}) => {
  const p = new URLSearchParams(Object.entries(q).filter(([, v]) => v) as [string, string][]).toString();
  return `/panel/resume_templates/edit${p ? `?${p}` : ''}`;
};
