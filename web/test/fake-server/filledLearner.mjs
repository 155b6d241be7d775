// A learner with something on every page past the first screen: résumés with scores, preparation
// results and interviews for the placement overview, saved interview reports, and a course tree
// for the lesson. A fake server of its own holds it, so other pages' first screens stay as the
// fixtures leave them.
import { installOverview } from './placementOverview.mjs';
import { resumeRecord } from './resume.mjs';
import { installInterviews, savedReport } from './interview.mjs';
import { installLesson, subjectId } from './lessons.mjs';

const recent = new Date(Date.now() - 86_400_000).toISOString();

export const filledResumes = [
  resumeRecord(1, 'Lena CV', { name: 'Lena Learner', email: 'lena@example.test' }, { score: 20 }),
  resumeRecord(2, 'Backend resume', {}, { score: 72 }),
];

export function installFilledLearner(fake) {
  installOverview(fake, {
    resumes: filledResumes,
    rankings: { data: [], me: { user_id: 301, average_percentage: 40, total_test_taken: 4, total_accuracy: 55 }, min_tests: 3, ranked_total: 0 },
    cards: [{ total_percentage: 60, scored_interviews: 1, total_interviews: 1 }],
    interviews: [{ id: 1, created_at: recent, percentage: 60, ai_interview_type: 'HR' }],
    newCount: 2,
  });
  installInterviews(fake, [savedReport()]);
  installLesson(fake);
}

/** The lesson page of the fixture's subject (its last touched lesson opens). */
export const filledLessonPath = `/app/my_courses/lesson/?sub_category_id=${subjectId}`;
