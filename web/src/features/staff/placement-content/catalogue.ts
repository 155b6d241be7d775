// The catalogue of companies, roles and exams for staff: entries, their types, rounds,
// sub-categories, topics and topic tests, syllabus, interview experiences and résumé templates.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage, type ListPage, type ListQuery } from '@/features/staff/kit/serverList';
import { kindOf, type Kind } from '@/features/placement/catalogue';
import { fetchTypes } from '@/features/placement/queries';
import { isObject, num, recordOf, rowsOf, text, type Row } from '@/features/placement/records';
import type { EntryKind } from './checks';

export { fetchTypes };
export const kindLabel: Record<Kind, EntryKind> = { COMPANY: 'Company', ROLE: 'Role', SUBJECT: 'Exam' };
const idOf = (v: string) => (/^\d+$/.test(v) ? Number(v) : v);

// ---- entries ----

export interface StaffEntry {
  id: string;
  name: string;
  kind: Kind;
  typeId: string;
  image: string;
  minSalary: string;
  maxSalary: string;
  difficulty: string;
  openings: string;
  applied: string;
}

export const entryOf = (r: Row): StaffEntry => ({
  id: text(r.com_id ?? r.id),
  name: text(r.com_name),
  kind: kindOf(r.com_module_type) ?? 'COMPANY',
  typeId: text(r.com_type_id ?? r.com_type),
  image: text(r.com_image ?? r.com_logo),
  minSalary: text(r.com_min_salary),
  maxSalary: text(r.com_max_salary),
  difficulty: text(r.com_difficulty).toUpperCase(),
  openings: text(r.com_job_openings),
  applied: text(r.com_candidates_applied),
});

export const entriesKey = ['staff', 'company', 'entries'] as const;

export async function fetchStaffEntries(kind: Kind, typeId: string | null, q: ListQuery): Promise<ListPage<StaffEntry>> {
  const params: Record<string, unknown> = { page: q.page, limit: q.limit, com_module_type: kind };
  if (q.search) params.com_name = q.search;
  if (typeId) params.com_type_id = typeId;
  const res = await http.get(apiUrl('GET /company'), { params });
  const page = listPage<Row>(res.data);
  return { rows: page.rows.filter(isObject).map(entryOf), total: page.total };
}

export async function fetchEntry(id: string): Promise<StaffEntry | null> {
  const res = await http.get(apiUrl('GET /company'), { params: { com_id: id } });
  const r = rowsOf(res.data).find((x) => text(x.com_id) === id) ?? recordOf(res.data);
  return r && r.com_id !== undefined ? entryOf(r) : null;
}

export interface Completeness {
  tests: number;
  unlinkedInterviews: number;
  syllabusRounds: number;
  experiences: number;
  templates: number;
}

export async function fetchCompleteness(ids: string[]): Promise<Map<string, Completeness>> {
  const out = new Map<string, Completeness>();
  if (!ids.length) return out;
  const res = await http.get(apiUrl('GET /company/completeness'), { params: { com_ids: ids.join(',') } });
  const body = isObject(res.data) ? res.data : {};
  const data = isObject(body.data) ? body.data : null;
  const rows: [string, Row][] = data ? Object.entries(data).filter((e): e is [string, Row] => isObject(e[1])) : rowsOf(res.data).map((r) => [text(r.com_id ?? r.company_id), r]);
  for (const [id, r] of rows) {
    out.set(id, {
      tests: num(r.tests ?? r.test_count) ?? 0,
      unlinkedInterviews: num(r.interviews_not_linked ?? r.unlinked_interviews) ?? 0,
      syllabusRounds: num(r.syllabus_rounds ?? r.syllabus) ?? 0,
      experiences: num(r.experiences ?? r.interview_experiences) ?? 0,
      templates: num(r.resume_templates ?? r.templates) ?? 0,
    });
  }
  return out;
}

export interface EntryForm {
  name: string;
  type: string;
  image: string;
  minSalary: string;
  maxSalary: string;
  difficulty: string;
  openings: string;
  applied: string;
}

const numberOrNull = (v: string) => (v.trim() === '' || !Number.isFinite(Number(v)) ? null : Number(v));
const entryBody = (kind: Kind, f: EntryForm) => ({
  com_name: f.name.trim(),
  com_module_type: kind,
  com_type_id: idOf(f.type),
  com_image: f.image.trim(),
  com_min_salary: numberOrNull(f.minSalary),
  com_max_salary: numberOrNull(f.maxSalary),
  com_difficulty: f.difficulty,
  com_job_openings: numberOrNull(f.openings),
  com_candidates_applied: numberOrNull(f.applied),
});

export const createEntry = (kind: Kind, f: EntryForm) => http.post(apiUrl('POST /company'), entryBody(kind, f));
export const updateEntry = (id: string, kind: Kind, f: EntryForm) => http.patch(apiUrl('PATCH /company'), { com_id: idOf(id), ...entryBody(kind, f) });
export const deleteEntry = (id: string) => http.delete(apiUrl('DELETE /company'), { params: { id } });

export const addType = (kind: Kind, name: string) => http.post(apiUrl('POST /company/types'), { company_type_module: kind, company_type_name: name.trim() });
export const renameType = (kind: Kind, id: string, name: string) =>
  http.patch(apiUrl('PATCH /company/types/'), { company_type_id: idOf(id), company_type_module: kind, company_type_name: name.trim() });
export const deleteType = (kind: Kind, id: string) => http.delete(apiUrl('DELETE /company/types/'), { params: { id, company_type_module: kind } });

// ---- rounds ----

export const roundTypes = ['MCQ', 'CODING', 'INTERVIEW'] as const;

export interface SubCategory {
  id: string;
  name: string;
  description: string;
  range: string;
  time: string;
  difficulty: string;
}

export interface Round {
  id: string;
  name: string;
  info: string;
  types: string[];
  time: number;
  negative: boolean;
  prevId: string;
  nextId: string;
  subs: SubCategory[];
}

const listOf = (v: unknown): string[] => {
  if (Array.isArray(v)) return v.map(text).filter(Boolean);
  const s = text(v).trim();
  if (s.startsWith('[')) {
    try {
      return listOf(JSON.parse(s));
    } catch {
      return [];
    }
  }
  return s ? s.split(',').map((x) => x.trim()).filter(Boolean) : [];
};

const subOf = (r: Row): SubCategory => ({
  id: text(r.crsc_id ?? r.id),
  name: text(r.crsc_name ?? r.name),
  description: text(r.crsc_description ?? r.description),
  range: text(r.crsc_questions_range ?? r.questions_range),
  time: text(r.crsc_total_time ?? r.total_time),
  difficulty: text(r.crsc_difficulty ?? r.difficulty).toUpperCase(),
});

const roundOf = (r: Row): Round => ({
  id: text(r.cr_id ?? r.id),
  name: text(r.cr_name ?? r.name),
  info: text(r.cr_info ?? r.cr_information),
  types: listOf(r.cr_round_types ?? r.cr_round_type),
  time: num(r.cr_time ?? r.cr_duration) ?? 0,
  negative: r.cr_negative_marking === true || r.cr_negative_marking === 1 || r.cr_negative_marking === '1',
  prevId: text(r.cr_prev_round_id),
  nextId: text(r.cr_next_round_id),
  subs: (Array.isArray(r.sub_categories) ? r.sub_categories : Array.isArray(r.subcategories) ? r.subcategories : []).filter(isObject).map(subOf),
});

/** Rounds in their chain order (first the one with no previous round), unlinked ones at the end. */
export function chained(rounds: Round[]): Round[] {
  const byId = new Map(rounds.map((r) => [r.id, r]));
  const out: Round[] = [];
  const seen = new Set<string>();
  let cur = rounds.find((r) => !r.prevId || !byId.has(r.prevId));
  while (cur && !seen.has(cur.id)) {
    out.push(cur);
    seen.add(cur.id);
    cur = cur.nextId ? byId.get(cur.nextId) : undefined;
  }
  return [...out, ...rounds.filter((r) => !seen.has(r.id))];
}

export const roundsKey = (companyId: string) => ['staff', 'company', 'rounds', companyId] as const;

export async function fetchRounds(companyId: string): Promise<Round[]> {
  const res = await http.get(apiUrl('GET /company/rounds'), { params: { cr_company_id: companyId } });
  return chained(rowsOf(res.data).map(roundOf));
}

export interface RoundForm {
  name: string;
  info: string;
  types: string[];
  time: string;
  negative: boolean;
}

const roundBody = (f: RoundForm) => ({ cr_name: f.name.trim(), cr_info: f.info.trim(), cr_round_types: f.types, cr_time: Number(f.time), cr_negative_marking: f.negative });

/** Creates a round after `last` and links `last` to it; `linked` is false when only the link failed. */
export async function createRound(companyId: string, last: Round | null, f: RoundForm): Promise<{ linked: boolean }> {
  const res = await http.post(apiUrl('POST /company/rounds'), { cr_company_id: idOf(companyId), cr_prev_round_id: last ? idOf(last.id) : null, ...roundBody(f) });
  if (!last) return { linked: true };
  const r = recordOf(res.data);
  const id = text(r?.cr_id ?? r?.id);
  if (!id) return { linked: false };
  try {
    await http.patch(apiUrl('PATCH /company/rounds/'), { cr_id: idOf(last.id), cr_next_round_id: idOf(id), cr_prev_round_id: last.prevId ? idOf(last.prevId) : null });
    return { linked: true };
  } catch {
    return { linked: false };
  }
}

export const updateRound = (companyId: string, id: string, f: RoundForm) => http.patch(apiUrl('PATCH /company/rounds'), { cr_id: idOf(id), cr_company_id: idOf(companyId), ...roundBody(f) });
export const deleteRound = (companyId: string, id: string) => http.delete(apiUrl('DELETE /company/rounds'), { params: { id, company_id: companyId } });

export interface SubForm {
  name: string;
  description: string;
  range: string;
  time: string;
  difficulty: string;
}

const subBody = (f: SubForm) => ({
  crsc_name: f.name.trim(), crsc_description: f.description.trim(), crsc_questions_range: f.range.trim(), crsc_total_time: Number(f.time), crsc_difficulty: f.difficulty,
});

/** A round's first sub-category takes the round's topics with it. */
export const createSub = (companyId: string, round: Round, f: SubForm) =>
  http.post(apiUrl('POST /company/rounds/sub'), { crsc_company_round_id: idOf(round.id), ...subBody(f) }, { params: { company_id: companyId, update_units: round.subs.length === 0 } });
export const updateSub = (id: string, f: SubForm) => http.patch(apiUrl('PATCH /company/rounds/sub'), { crsc_id: idOf(id), ...subBody(f) });
export const deleteSub = (companyId: string, round: Round, id: string) =>
  http.delete(apiUrl('DELETE /company/rounds/sub'), { params: { id, company_id: companyId, isLastSubCat: round.subs.length === 1 } });

// ---- topics and their tests ----

export interface Topic {
  id: string;
  name: string;
  roundType: string;
  subId: string;
  prevId: string;
  nextId: string;
}

const topicOf = (r: Row): Topic => ({
  id: text(r.crt_id ?? r.id),
  name: text(r.crt_name ?? r.name),
  roundType: text(r.crt_round_type).toUpperCase(),
  subId: text(r.crt_round_sub_cat_id),
  prevId: text(r.crt_prev_topic_id),
  nextId: text(r.crt_next_topic_id),
});

export async function fetchTopics(roundId: string): Promise<Topic[]> {
  const res = await http.get(apiUrl('GET /company/rounds/topics'), { params: { crt_company_round_id: roundId } });
  return rowsOf(res.data).map(topicOf);
}

/** Creates a topic after the last one of the same place and links it; `linked` false when only the link failed. */
export async function createTopic(roundId: string, subId: string | null, last: Topic | null, f: { name: string; roundType: string }): Promise<{ linked: boolean }> {
  const res = await http.post(apiUrl('POST /company/rounds/topics'), {
    crt_company_round_id: idOf(roundId), crt_round_sub_cat_id: subId ? idOf(subId) : null, crt_prev_topic_id: last ? idOf(last.id) : null, crt_name: f.name.trim(), crt_round_type: f.roundType,
  });
  if (!last) return { linked: true };
  const r = recordOf(res.data);
  const id = text(r?.crt_id ?? r?.id);
  if (!id) return { linked: false };
  try {
    await http.patch(apiUrl('PATCH /company/rounds/topics'), { crt_id: idOf(last.id), crt_next_topic_id: idOf(id), crt_prev_topic_id: last.prevId ? idOf(last.prevId) : null });
    return { linked: true };
  } catch {
    return { linked: false };
  }
}

export const deleteTopic = (id: string) => http.delete(apiUrl('DELETE /company/rounds/topics'), { params: { id } });

export const interviewTags = ['COMMUNICATION', 'PROBLEM SOLVING', 'REASONING', 'VERBAL', 'BEHAVIOURAL', 'TECHNICAL', 'BEHAVIORAL'] as const;
export const testTags = ['CODING', 'APTITUDE', 'DSA', 'QUANTITATIVE', 'LOGICAL', 'VERBAL'] as const;

export interface Attachment {
  id: string;
  name: string;
  roundType: string;
  difficulty: string;
  tag: string;
  linkedId: string;
}

export async function fetchAttachments(topicId: string): Promise<Attachment[]> {
  const res = await http.get(apiUrl('GET /company/rounds/topics/attachments'), { params: { cta_company_topic_id: topicId } });
  return rowsOf(res.data).map((r) => ({
    id: text(r.cta_id ?? r.id),
    name: text(r.cta_name ?? r.name),
    roundType: text(r.cta_round_type).toUpperCase(),
    difficulty: text(r.cta_difficulty).toUpperCase(),
    tag: text(r.cta_tag_name),
    linkedId: text(r.cta_attachment_id),
  }));
}

export const createAttachment = (topicId: string, f: { name: string; roundType: string; difficulty: string; tag: string; linkedId: string }) =>
  http.post(apiUrl('POST /company/rounds/topics/attachments'), {
    cta_company_topic_id: idOf(topicId), cta_name: f.name.trim(), cta_round_type: f.roundType, cta_difficulty: f.difficulty, cta_tag_name: f.tag, cta_attachment_id: idOf(f.linkedId),
  });
export const deleteAttachment = (id: string, topicId: string) => http.delete(apiUrl('DELETE /company/rounds/topics/attachments'), { params: { id, topic_id: topicId } });

// ---- syllabus ----

export interface SyllabusItem {
  id: string;
  roundId: string;
  section: string;
  content: string;
}

export async function fetchSyllabus(companyId: string): Promise<SyllabusItem[]> {
  const res = await http.get(apiUrl('GET /company/syllabus'), { params: { crs_company_id: companyId } });
  return rowsOf(res.data).map((r) => ({ id: text(r.crs_id ?? r.id), roundId: text(r.crs_round_id ?? r.crs_company_round_id), section: text(r.crs_section), content: text(r.crs_content) }));
}

const syllabusBody = (companyId: string, f: Omit<SyllabusItem, 'id'>) => ({
  crs_company_id: idOf(companyId), crs_round_id: idOf(f.roundId), crs_section: f.section.trim(), crs_content: f.content.trim(),
});
export const createSyllabus = (companyId: string, f: Omit<SyllabusItem, 'id'>) => http.post(apiUrl('POST /company/syllabus'), syllabusBody(companyId, f));
export const updateSyllabus = (companyId: string, id: string, f: Omit<SyllabusItem, 'id'>) => http.patch(apiUrl('PATCH /company/syllabus'), { crs_id: idOf(id), ...syllabusBody(companyId, f) });
export const deleteSyllabus = (id: string) => http.delete(apiUrl('DELETE /company/syllabus'), { params: { id } });

// ---- interview experiences ----

export interface Experience {
  id: string;
  title: string;
  content: string;
  difficulty: number;
}

export async function fetchExperiences(companyId: string): Promise<Experience[]> {
  const res = await http.get(apiUrl('GET /company/interview_experience'), { params: { cie_company_id: companyId } });
  return rowsOf(res.data).map((r) => ({ id: text(r.cie_id ?? r.id), title: text(r.cie_title), content: text(r.cie_content), difficulty: num(r.cie_difficulty) ?? 0 }));
}

const experienceBody = (companyId: string, f: Omit<Experience, 'id'>) => ({ cie_company_id: idOf(companyId), cie_title: f.title.trim(), cie_content: f.content.trim(), cie_difficulty: f.difficulty });
export const createExperience = (companyId: string, f: Omit<Experience, 'id'>) => http.post(apiUrl('POST /company/interview_experience'), experienceBody(companyId, f));
export const updateExperience = (companyId: string, id: string, f: Omit<Experience, 'id'>) => http.patch(apiUrl('PATCH /company/interview_experience'), { cie_id: idOf(id), ...experienceBody(companyId, f) });
export const deleteExperience = (id: string) => http.delete(apiUrl('DELETE /company/interview_experience'), { params: { id } });

// ---- résumé templates ----

export interface TemplateChoice {
  id: string;
  name: string;
  hidden: boolean;
}

export async function fetchAllTemplates(): Promise<TemplateChoice[]> {
  const res = await http.get(apiUrl('GET /admin/resume_templates'));
  return rowsOf(res.data).map((r) => {
    const shown = r.rt_show_to_students ?? r.show_to_students ?? r.visible;
    return { id: text(r.rt_id ?? r.id), name: text(r.rt_name ?? r.name), hidden: shown === false || shown === 0 || shown === '0' || r.rt_hidden === true };
  });
}

export async function fetchEntryTemplates(companyId: string): Promise<string[]> {
  const res = await http.get(apiUrl('GET /company/resume_templates'), { params: { com_id: companyId }, __skipCacheCheck__: true } as Parameters<typeof http.get>[1]);
  const body = isObject(res.data) ? res.data : {};
  const ids = Array.isArray(body.rt_ids) ? body.rt_ids : isObject(body.data) && Array.isArray(body.data.rt_ids) ? body.data.rt_ids : rowsOf(res.data).map((r) => r.rt_id ?? r.id);
  return ids.map(text).filter(Boolean);
}

export const saveEntryTemplates = (companyId: string, ids: string[]) =>
  http.put(apiUrl('PUT /company/resume_templates'), { rt_ids: ids.map(idOf) }, { params: { com_id: companyId } });

export async function fetchTemplateCounts(ids: string[]): Promise<Map<string, number>> {
  const out = new Map<string, number>();
  if (!ids.length) return out;
  const res = await http.get(apiUrl('GET /company/resume_template_counts'), { params: { ids: ids.join(',') } });
  const body = isObject(res.data) ? res.data : {};
  const data = isObject(body.data) ? body.data : body;
  for (const [k, v] of Object.entries(data)) if (num(v) !== null) out.set(k, num(v) ?? 0);
  return out;
}

export const attachmentPrepTests = async (page: number, title: string) => {
  const params: Record<string, unknown> = { page, limit: 5 };
  if (title) params.title = title;
  const res = await http.get(apiUrl('GET /placement'), { params });
  const p = listPage<Row>(res.data);
  return { rows: p.rows.filter(isObject).map((r) => ({ id: text(r.placement_id ?? r.id), name: text(r.title) })), total: p.total };
};

export const attachmentInterviews = async () => {
  const res = await http.get(apiUrl('GET /aiinterview'));
  return rowsOf(res.data).map((r) => ({ id: text(r.ai_interview_id ?? r.id), name: text(r.name ?? r.title) }));
};

/** Entries to choose from, searched by name. */
export async function fetchEntryChoices(search: string): Promise<StaffEntry[]> {
  const params: Record<string, unknown> = { page: 1, limit: 50 };
  if (search) params.com_name = search;
  const res = await http.get(apiUrl('GET /company'), { params });
  return rowsOf(res.data).filter((r) => r.com_id !== undefined).map(entryOf);
}
