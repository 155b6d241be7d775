// Public course page fixtures: a subject of two older-model courses (a PDF, a video and a quiz
// lesson), the subject's newer courses for the landing page, its order, and certificates.
import { twoPagePdf } from './lessons.mjs';

export const catId = 5;
export const subCatId = 41;

const field = (v) => ({ String: v, Valid: true });
const lesson = (id, sectionId, courseId, title, more) => ({
  id, section_id: sectionId, course_id: courseId, title, lesson_type: 'video', attachment: '', attachment_type: '', video_url: '', duration: '', ...more,
});

export function publicCourses() {
  return [
    {
      id: 70, title: 'Algebra Basics', description: 'Numbers, equations and graphs.',
      section: [
        { title: 'Start', lessons: [lesson(701, 1, 70, 'Notes', { lesson_type: 'other', attachment: 'notes.pdf', attachment_type: 'pdf', duration: '05:00' })] },
        { title: 'Practice', lessons: [lesson(702, 2, 70, 'Numbers quiz', { lesson_type: 'quiz', duration: '02:00' }), lesson(703, 2, 70, 'Integers', { video_url: 'https://video.example/v?id=3', duration: '1:00:00' })] },
      ],
    },
    { id: 80, title: 'Geometry', description: '', section: [{ title: 'Shapes', lessons: [lesson(801, 3, 80, 'Angles', { duration: '45' })] }] },
  ];
}

/** Quiz 702: a single choice and a multiple choice question, in the older form. */
export function olderQuiz() {
  return [
    { id: 2, title: field('Which are odd?'), type: field('multiple_choice'), number_of_options: 3, options: field('["1","2","3"]'), correct_answers: field('[1,3]'), order: field('2'), image: { String: '', Valid: false }, option_images: { String: '', Valid: false } },
    { id: 1, title: field('Two plus two?'), type: field('single_choice'), number_of_options: 2, options: field('["4","5"]'), correct_answers: field('[1]'), order: field('1'), image: { String: '', Valid: false }, option_images: { String: '', Valid: false } },
  ];
}

/** Installs the routes; `status` is the landing page's order status, changed by the test. */
export function installPublicCourses(fake, { status = { status: 'pending', message: '' }, enrolled = false } = {}) {
  const pdf = twoPagePdf('Certificate of Completion');
  const state = { status, orders: 0 };
  const all = () => ({ status: 200, body: { data: publicCourses() } });
  fake.route('GET /api/v1/course', all);
  // the open part: every course, only the first can be taken without sign-in
  fake.route('GET /api/v1/course/limit', all);
  fake.route('GET /api/v1/course/:id', (req, body, params) => ({ status: 200, body: { data: publicCourses().filter((c) => String(c.id) === params.id) } }));
  fake.route('GET /api/v1/course/lesson/:id', (req, body, params) => {
    const found = publicCourses().flatMap((c) => c.section.flatMap((s) => s.lessons)).find((l) => String(l.id) === params.id);
    return found ? { status: 200, body: { data: [found], url: `${fake.apiBase}/files/` } } : { status: 404, body: { message: 'No lesson' } };
  });
  fake.route('GET /api/v1/files/notes.pdf', () => ({ status: 200, raw: pdf, type: 'application/pdf' }));
  fake.route('GET /api/v1/timeline/recent', () => ({ status: 200, body: { data: { lesson_id: 703, section_id: 2, course_id: 70 } } }));
  fake.route('POST /api/v1/timeline/recent', () => ({ status: 200, body: { message: 'ok' } }));
  fake.route('GET /api/v1/timeline/quiz', () => ({ status: 200, body: { data: olderQuiz() } }));
  fake.route('GET /api/v1/quiz_result', () => ({ status: 200, body: { data: { is_completed: false, correct_answers: 0, total_questions: 0 } } }));
  fake.route('POST /api/v1/payments/guest/order/status', () => ({ status: 200, body: state.status }));
  fake.route('POST /api/v1/payments/guest/order', () => {
    state.orders += 1;
    return { status: 200, body: { data: { id: `order_fake_${state.orders}`, amount: 49900, currency: 'INR' } } };
  });
  fake.route('GET /api/v1/certificate/view/:id', (req, body, params) =>
    params.id === 'cert-1' ? { status: 200, raw: pdf, type: 'application/pdf' } : { status: 404, body: { message: 'Certificate not found' } },
  );
  fake.route('GET /api/v1/student/coursesv2/subject/courses', () =>
    enrolled ? { status: 200, body: { data: [] } } : { status: 403, body: { message: 'Not enrolled' } },
  );
  return state;
}
