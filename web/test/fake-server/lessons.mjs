// Lesson viewer fixtures: a subject with two courses, a tree of every content kind, file and
// resource links, and a two-page PDF drawn here.
import { jsPDF } from 'jspdf';

/** Two pages, titled, drawn with a heavy block so a rendered page is plainly not blank. */
export function twoPagePdf(title = 'Week 1 Notes') {
  const doc = new jsPDF();
  doc.setProperties({ title });
  doc.setFontSize(28);
  doc.text('First page', 20, 30);
  doc.setFillColor(20, 60, 160);
  doc.rect(20, 50, 160, 120, 'F');
  doc.addPage();
  doc.text('Second page', 20, 30);
  return Buffer.from(doc.output('arraybuffer'));
}

const node = (id, title, position, content, attachments = []) => ({
  id, kind: 'CONTENT', title, position, children: [], attachments,
  content: { id: id * 10, title, duration_seconds: 0, video_url: '', file_key: '', questions: [], ...content },
});

/** Course 7 "Algebra Basics": a video, two notes files, an empty lesson and a quiz. */
export function lessonTree() {
  return {
    revision: '3',
    title: 'Algebra Basics',
    thumbnail: '',
    tree: [
      {
        id: 1, kind: 'SECTION', title: 'Notes', position: 1, attachments: [{ id: 901, resource_key: 'res/numbers.pdf' }],
        children: [
          node(11, 'Integers', 1, { video_url: 'https://video.example/v?id=1', duration_seconds: 125 }),
          node(12, 'Notes', 2, { file_key: 'files/notes.pdf' }, [{ id: 902, resource_key: 'res/notes.pdf' }, { id: 903, resource_key: '' }]),
          node(13, 'Far notes', 3, { file_key: 'files/far.pdf' }),
          node(14, 'Reading', 4, {}, [{ id: 904, lab_id: 33 }, { id: 905, lab_id: 777 }]),
        ],
      },
      {
        id: 2, kind: 'SECTION', title: 'Checks', position: 2, children: [
          node(21, 'Numbers quiz', 1, {
            duration_seconds: 60,
            questions: [
              { id: 502, text: 'Which are &lt;b&gt;odd&lt;/b&gt;?', options: ['2', '4', '7', '9'], position: 2 },
              { id: 501, text: 'Pick the primes', options: ['1', '2', '4', '5'], position: 1 },
            ],
          }),
        ],
      },
    ],
  };
}

export const subjectId = 41;

/** Routes of the subject, its trees and links on the fake server; `farOrigin` serves "Far notes". */
export function installLesson(fake, { farOrigin, lastTouched = { course_id: 7, node_id: 14 } } = {}) {
  const pdf = twoPagePdf();
  fake.route('GET /api/v1/student/coursesv2/subject/courses', () => ({
    status: 200,
    body: {
      data: [
        { course_id: 7, title: 'Algebra Basics', revision: '3', tree_url: `${fake.origin}/trees/7.json` },
        { course_id: 8, title: 'Geometry', revision: '1', tree_url: `${fake.origin}/trees/8.json` },
      ],
      last_touched: lastTouched,
    },
  }));
  fake.route('GET /trees/7.json', () => ({ status: 200, body: lessonTree() }));
  fake.route('GET /trees/8.json', () => ({ status: 200, body: { revision: '1', title: 'Geometry', tree: [node(81, 'Angles', 1, {})] } }));
  fake.route('GET /api/v1/student/coursesv2/subjects', () => ({
    status: 200,
    body: { data: [{ category_id: 5, category_name: 'Mathematics', sub_categories: [{ sub_category_id: subjectId, category_id: 5, name: 'Algebra', thumbnail: '', leaf_count: 8, completed_leaf_count: 2, purchased: true }] }] },
  }));
  fake.route('GET /api/v1/student/coursesv2/files', () => ({
    status: 200,
    body: { total: 2, urls: { 120: `${fake.apiBase}/files/notes.pdf`, ...(farOrigin ? { 130: `${farOrigin}/far.pdf` } : {}) } },
  }));
  fake.route('GET /api/v1/files/notes.pdf', () => ({ status: 200, raw: pdf, type: 'application/pdf' }));
  fake.route('GET /api/v1/student/coursesv2/resources', () => ({
    status: 200,
    body: { resources: { 901: `${fake.origin}/res/901`, 902: `${fake.origin}/res/902` } },
  }));
  fake.route('GET /res/901', () => ({ status: 200, raw: Buffer.from('section notes'), type: 'application/pdf' }));
  fake.route('GET /res/902', () => ({ status: 200, raw: Buffer.from('lesson notes'), type: 'application/pdf' }));
  fake.route('POST /api/v1/student/coursesv2/progress', () => ({ status: 200, body: { touched_new: true } }));
  fake.route('GET /api/v1/student/coursesv2/quiz', () => ({ status: 204 }));
  fake.route('POST /api/v1/student/coursesv2/quiz', () => ({
    status: 200,
    body: { cqa_correct: 1, cqa_total_questions: 2, cqa_answers: [{ question_id: 501, correct_index: '2,4' }, { question_id: 502, correct_index: '3,4' }] },
  }));
  return { pdf };
}
