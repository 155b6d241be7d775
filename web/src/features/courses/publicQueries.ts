// Server calls of the public course pages, the older quiz, the course landing page's order and
// the certificates.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient, httpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { hasAuthToken } from '@/lib/auth/token';
import { coursesOf, lessonReply, olderQuestions, olderResultOf, type OlderQuestion, type OlderQuizResult, type PublicCourse, type PublicLesson } from './publicCourse';

/** Signed in: the subject's courses; otherwise the open part of them, asked without a token. */
export async function fetchPublicCourses(catId: string, subCatId: string, signedIn: boolean = hasAuthToken()): Promise<PublicCourse[]> {
  const params = { class: catId, subject: subCatId };
  const res = signedIn
    ? await authorisedHttpClient.get(apiUrl('GET /course'), { params })
    : await httpClient.get(apiUrl('GET /course/limit'), { params, headers: { 'x-skip-auth': 'true' } });
  return coursesOf(res.data);
}

/** The course a lesson belongs to (signed in), or the open courses of the subject. */
export async function fetchLessonCourse(courseId: string, catId: string, subCatId: string, signedIn: boolean = hasAuthToken()): Promise<PublicCourse[]> {
  if (!signedIn) return fetchPublicCourses(catId, subCatId, false);
  const res = await authorisedHttpClient.get(apiUrl('GET /course/{}', courseId));
  return coursesOf(res.data);
}

export async function fetchPublicLesson(lessonId: string): Promise<{ lesson: PublicLesson | null; url: string }> {
  const res = await authorisedHttpClient.get(apiUrl('GET /course/lesson/{}', lessonId));
  return lessonReply(res.data);
}

export interface RecentLesson {
  lesson_id: string;
  section_id: string;
  course_id: string;
}

/** Where the learner left off, or null when the server knows nothing. */
export async function fetchRecentLesson(): Promise<RecentLesson | null> {
  const res = await authorisedHttpClient.get(apiUrl('GET /timeline/recent'));
  const body = res.data;
  const d = body && typeof body === 'object' && body.data && typeof body.data === 'object' ? body.data : body;
  if (!d || typeof d !== 'object' || d.lesson_id === undefined || d.lesson_id === null || d.lesson_id === '') return null;
  return { lesson_id: String(d.lesson_id), section_id: String(d.section_id ?? ''), course_id: String(d.course_id ?? '') };
}

export async function postRecentLesson(lessonId: unknown, sectionId: unknown): Promise<void> {
  await authorisedHttpClient.post(apiUrl('POST /timeline/recent'), { lesson_id: lessonId, section_id: sectionId });
}

export async function fetchOlderQuiz(quizId: unknown, client: AxiosInstance = authorisedHttpClient): Promise<OlderQuestion[]> {
  const res = await client.get(apiUrl('GET /timeline/quiz'), { params: { quiz_id: quizId } });
  return olderQuestions(res.data);
}

export async function fetchOlderQuizResult(quizId: unknown, client: AxiosInstance = authorisedHttpClient): Promise<OlderQuizResult | null> {
  const res = await client.get(apiUrl('GET /quiz_result'), { params: { quiz_id: quizId } });
  return olderResultOf(res.data);
}

export async function saveOlderQuizResult(body: { quiz_id: number; total_questions: number; correct_answers: number }): Promise<void> {
  await authorisedHttpClient.post(apiUrl('POST /timeline/save_quiz_result'), body);
}

// ---- enrolment purchase ----

export interface OrderStatus {
  status: string;
  message: string;
}

export async function fetchOrderStatus(subjectId: unknown): Promise<OrderStatus> {
  const res = await authorisedHttpClient.post(apiUrl('POST /payments/guest/order/status'), { subject_id: subjectId });
  const b = res.data && typeof res.data === 'object' ? res.data : {};
  return { status: String(b.status ?? ''), message: String(b.message ?? '') };
}

export interface GuestOrder {
  id: string;
  amount: number;
  currency: string;
}

export async function createGuestOrder(subjectId: unknown): Promise<GuestOrder> {
  const res = await authorisedHttpClient.post(apiUrl('POST /payments/guest/order'), { subject_id: subjectId });
  const b = res.data && typeof res.data === 'object' ? res.data : {};
  const order = b.data && typeof b.data === 'object' ? b.data : b;
  const id = order.id ?? order.order_id;
  if (id === undefined || id === null || id === '') throw new Error('The order reply had no id');
  return { id: String(id), amount: Number(order.amount) || 0, currency: String(order.currency || 'INR') };
}

// ---- certificates ----

export interface CertificateCard {
  id: string;
  studentName: string;
  subject: string;
}

export async function fetchCertificates(): Promise<CertificateCard[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /certificate/list'));
  const list = Array.isArray(res.data?.data) ? res.data.data : [];
  return list
    .filter((c: unknown) => c && typeof c === 'object')
    .map((c: Record<string, unknown>) => ({
      id: c.id === undefined || c.id === null ? '' : String(c.id),
      studentName: String(c.student_name ?? c.name ?? c.user_name ?? ''),
      subject: String(c.subject_name ?? c.subject ?? c.course_name ?? ''),
    }));
}

/** The certificate's document; no token goes with it, the page is public. */
export async function fetchCertificateBytes(id: string, get: typeof fetch = fetch): Promise<Uint8Array> {
  // straight to the server: the response cache keeps JSON, not documents
  const res = await get(apiUrl('GET /certificate/view/{}', id), { headers: { Accept: 'application/pdf' } });
  if (!res.ok) throw new Error(`The certificate was not found (${res.status})`);
  const bytes = new Uint8Array(await res.arrayBuffer());
  if (!bytes.length) throw new Error('The certificate is empty');
  if (!looksLikePdf(bytes)) throw new NotPdfError(notPdfText);
  return bytes;
}

export const notPdfText = 'The certificate could not be downloaded: the server sent no PDF';
/** A reply that is not the PDF it stands for (an error page, JSON): nothing of it is saved. */
export class NotPdfError extends Error {}

/** A PDF's header, "%PDF-", within its first 1,024 bytes as readers accept it. */
export function looksLikePdf(bytes: Uint8Array): boolean {
  const head = String.fromCharCode(...bytes.subarray(0, 1024));
  return head.includes('%PDF-');
}
