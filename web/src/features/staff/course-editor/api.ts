// The course authoring calls of the editor and the preview.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import type { TreeNode } from '@/features/courses/records';
import { isObject, payload, uploadStored, type UploadStage } from '@/lib/upload/presigned';
import type { LessonType, ScopeRow, VideoProvider } from './checks';

export type { UploadStage };

// The editor shows what the server holds now; the cached copy answers only when the network fails.
const fresh = freshHeaders;

export type PublishState = 'Draft' | 'Needs Publish' | 'Live';

export interface BasicFields {
  title: string;
  short_description: string;
  language: string;
  level: string;
  is_inst: boolean;
  school_id: string | null;
}

export interface EditorCourse extends BasicFields {
  course_id: string;
  active: boolean;
  publish_state: PublishState;
  tree: TreeNode[];
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const flag = (v: unknown) => v === true || Number(v) === 1 || v === 'active';

export function publishStateOf(r: Record<string, unknown>): PublishState {
  const s = text(r.publish_state ?? r.status);
  if (s === 'Draft' || s === 'Needs Publish' || s === 'Live') return s;
  if (!flag(r.published ?? r.is_published)) return 'Draft';
  return flag(r.needs_sync) ? 'Needs Publish' : 'Live';
}

export function courseOf(body: unknown, id: string): EditorCourse | null {
  const r = payload(body);
  if (!isObject(r)) return null;
  return {
    course_id: text(r.course_id ?? r.id ?? id),
    title: text(r.title),
    short_description: text(r.short_description),
    language: text(r.language),
    level: text(r.level),
    is_inst: flag(r.is_inst),
    school_id: r.school_id === undefined || r.school_id === null || r.school_id === '' ? null : String(r.school_id),
    active: flag(r.active),
    publish_state: publishStateOf(r),
    tree: Array.isArray(r.tree) ? (r.tree as TreeNode[]) : [],
  };
}

export class CourseMissing extends Error {}

export async function fetchCourse(id: string): Promise<EditorCourse> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/coursesv2/detail'), { headers: fresh, params: { course_id: id } });
  const course = courseOf(res.data, id);
  if (!course) throw new CourseMissing(id);
  return course;
}

export async function fetchPreview(id: string): Promise<EditorCourse> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/coursesv2/preview'), { headers: fresh, params: { course_id: id } });
  const course = courseOf(res.data, id);
  if (!course) throw new CourseMissing(id);
  return course;
}

const basicBody = (f: BasicFields) => ({
  title: f.title.trim(),
  short_description: f.short_description.trim(),
  language: f.language,
  level: f.level,
  is_inst: f.is_inst ? 1 : 0,
  school_id: f.is_inst ? null : f.school_id,
});

/** Creates a course; resolves to the new course's id. */
export async function createCourse(f: BasicFields): Promise<string> {
  const res = await authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/'), basicBody(f));
  const d = payload(res.data);
  return text(isObject(d) ? d.course_id ?? d.id : d);
}

/** Sends the fields named in `changed` (all of them when not given); a catalogue goes as both of its fields. */
export const updateCourse = (id: string, f: BasicFields, changed?: string[]) => {
  const body: Record<string, unknown> = basicBody(f);
  const wanted = changed && new Set(changed.flatMap((k) => (k === 'is_inst' || k === 'school_id' ? ['is_inst', 'school_id'] : [k])));
  return authorisedHttpClient.patch(apiUrl('PATCH /admin/coursesv2/'), wanted ? Object.fromEntries(Object.entries(body).filter(([k]) => wanted.has(k))) : body, { params: { course_id: id } });
};

export const publishCourse = (id: string) => authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/sync'), {}, { params: { course_id: id } });

/** The id a node call answered with. */
function nodeIds(body: unknown): { nodeId: string; contentId: string | null } {
  const d = payload(body);
  const r = isObject(d) ? d : {};
  const content = isObject(r.content) ? r.content : {};
  const contentId = r.content_id ?? content.id ?? null;
  return { nodeId: text(r.node_id ?? r.id), contentId: contentId === null ? null : String(contentId) };
}

export async function createSection(courseId: string, title: string) {
  const res = await authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/nodes'), { kind: 'SECTION', title: title.trim(), parent_id: null }, { params: { course_id: courseId } });
  return nodeIds(res.data);
}

export const updateNode = (courseId: string, nodeId: string, change: { title?: string; active?: boolean }) =>
  authorisedHttpClient.patch(apiUrl('PATCH /admin/coursesv2/nodes'), change, { params: { course_id: courseId, node_id: nodeId } });

export const deleteNode = (courseId: string, nodeId: string) =>
  authorisedHttpClient.delete(apiUrl('DELETE /admin/coursesv2/nodes'), { params: { course_id: courseId, node_id: nodeId } });

export const reorderNodes = (courseId: string, parentId: string | null, ids: string[]) =>
  authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/nodes/reorder'), { parent_id: parentId, ordered_ids: ids }, { params: { course_id: courseId } });

export interface LessonContent {
  type: LessonType;
  video_provider?: VideoProvider;
  video_url?: string;
  duration_seconds?: number | null;
  summary?: string;
}

export async function createLesson(courseId: string, sectionId: string, title: string, content: LessonContent) {
  const res = await authorisedHttpClient.post(
    apiUrl('POST /admin/coursesv2/nodes'),
    { kind: 'CONTENT', title: title.trim(), parent_id: sectionId, content },
    { params: { course_id: courseId } },
  );
  return nodeIds(res.data);
}

export async function updateLesson(courseId: string, nodeId: string, contentId: string, title: string, content: LessonContent) {
  await updateNode(courseId, nodeId, { title: title.trim() });
  await authorisedHttpClient.patch(apiUrl('PATCH /admin/coursesv2/content'), content, { params: { course_id: courseId, content_id: contentId } });
}

export const uploadLessonFile = (courseId: string, contentId: string, file: File, onStage: (s: UploadStage) => void) => {
  const params = { course_id: courseId, content_id: contentId };
  return uploadStored(
    async () => (await authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/content/upload-url'), { filename: file.name, ttl_minutes: 15 }, { params })).data,
    (key) => authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/content/file'), { key }, { params }),
    file,
    onStage,
  );
};

export const removeLessonFile = (courseId: string, contentId: string) =>
  authorisedHttpClient.delete(apiUrl('DELETE /admin/coursesv2/content/file'), { params: { course_id: courseId, content_id: contentId } });

export interface Question {
  id: string;
  text: string;
  options: string[];
  correct: number[];
  marks: number;
  position: number;
}

export async function fetchQuestions(courseId: string, contentId: string): Promise<Question[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/coursesv2/questions'), { headers: fresh, params: { course_id: courseId, content_id: contentId } });
  const list = payload(res.data);
  return (Array.isArray(list) ? list : [])
    .filter(isObject)
    .map((q) => ({
      id: text(q.id ?? q.question_id),
      text: text(q.text),
      options: Array.isArray(q.options) ? q.options.map(text) : [],
      correct: (Array.isArray(q.correct) ? q.correct : text(q.correct).split(',')).map(Number).filter((n) => Number.isInteger(n) && n > 0),
      marks: Number(q.marks ?? 1),
      position: Number(q.position ?? 0),
    }))
    .sort((a, b) => a.position - b.position);
}

export interface QuestionBody {
  text: string;
  options: string[];
  correct: number[];
  marks: number;
}

export const addQuestion = (courseId: string, contentId: string, q: QuestionBody) =>
  authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/questions'), q, { params: { course_id: courseId, content_id: contentId } });
export const saveQuestion = (courseId: string, questionId: string, q: QuestionBody) =>
  authorisedHttpClient.put(apiUrl('PUT /admin/coursesv2/questions'), q, { params: { course_id: courseId, question_id: questionId } });
export const removeQuestion = (courseId: string, questionId: string) =>
  authorisedHttpClient.delete(apiUrl('DELETE /admin/coursesv2/questions'), { params: { course_id: courseId, question_id: questionId } });
export const reorderQuestions = (courseId: string, contentId: string, ids: string[]) =>
  authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/questions/reorder'), { ordered_ids: ids }, { params: { course_id: courseId, content_id: contentId } });

export async function fetchScopes(courseId: string): Promise<ScopeRow[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/coursesv2/scopes'), { headers: fresh, params: { course_id: courseId } });
  const list = payload(res.data);
  return (Array.isArray(list) ? list : []).filter(isObject).map((r) => ({ ...r, cm_id: (r.cm_id ?? r.id) as string }) as ScopeRow);
}

export const attachSemesters = (courseId: string, categoryId: string, semesterIds: string[]) =>
  authorisedHttpClient.put(apiUrl('PUT /admin/coursesv2/scopes'), { cat_id: categoryId, sub_cat_ids: semesterIds }, { params: { course_id: courseId } });
export const removeScope = (cmId: string | number) => authorisedHttpClient.delete(apiUrl('DELETE /admin/coursesv2/scopes'), { params: { cm_id: cmId } });

export interface AttachmentRecord {
  id: string;
  resource_key?: string | null;
  file_name?: string | null;
  zede_model_id?: string | null;
  lab_id?: string | null;
  lab_example_id?: string | null;
  [k: string]: unknown;
}

export async function fetchAttachments(courseId: string, nodeId: string): Promise<AttachmentRecord[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/coursesv2/attachments'), { headers: fresh, params: { course_id: courseId, node_id: nodeId } });
  const list = payload(res.data);
  return (Array.isArray(list) ? list : []).filter(isObject).map((r) => ({ ...r, id: text(r.id ?? r.attachment_id) }) as AttachmentRecord);
}

export const addAttachment = (courseId: string, nodeId: string, body: Record<string, unknown>) =>
  authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/attachments'), body, { params: { course_id: courseId, node_id: nodeId } });
export const removeAttachment = (courseId: string, attachmentId: string) =>
  authorisedHttpClient.delete(apiUrl('DELETE /admin/coursesv2/attachments'), { params: { course_id: courseId, attachment_id: attachmentId } });

/** A section resource: a new one, or a replacement of `attachmentId`. */
export const uploadResource = (courseId: string, nodeId: string, file: File, attachmentId: string | null, onStage: (s: UploadStage) => void) =>
  uploadStored(
    async () =>
      (await authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/attachments/resource/upload-url'), { filename: file.name, ttl_minutes: 15 }, { params: { course_id: courseId, node_id: nodeId } })).data,
    (key) =>
      attachmentId
        ? authorisedHttpClient.patch(apiUrl('PATCH /admin/coursesv2/attachments/resource'), { key }, { params: { course_id: courseId, attachment_id: attachmentId } })
        : authorisedHttpClient.post(apiUrl('POST /admin/coursesv2/attachments/resource'), { key }, { params: { course_id: courseId, node_id: nodeId } }),
    file,
    onStage,
  );
