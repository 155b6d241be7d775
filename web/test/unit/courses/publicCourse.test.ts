// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  coursesOf, durationSeconds, firstVideo, neighbours, olderQuestions, pageScore, pick, publicLessonKind, type OlderQuestion, type PublicSection,
} from '@/features/courses/publicCourse';
import type { TreeNode } from '@/features/courses/records';

describe('duration text of the older quiz', () => {
  it.each([
    ['1:02:03', 3723],
    ['02:03', 123],
    ['45', 45],
    ['', 0],
    [' 10:00 ', 600],
    ['1:2:3:4', 0],
    ['abc', 0],
    [null, 0],
  ])('%j is %i seconds', (text, seconds) => {
    expect(durationSeconds(text)).toBe(seconds);
  });
});

describe('choosing options', () => {
  it.each([
    ['single choice replaces', [2], 3, false, [3]],
    ['single choice chosen twice clears', [3], 3, false, []],
    ['multiple choice adds in order', [3], 1, true, [1, 3]],
    ['multiple choice chosen twice removes only it', [1, 3], 3, true, [1]],
  ])('%s', (_, current, n, multiple, after) => {
    expect(pick(current, n, multiple)).toEqual(after);
  });
});

describe('the page score', () => {
  const q = (id: number, correct: number[], multiple = false): OlderQuestion => ({ id, title: '', multiple, options: ['a', 'b', 'c'], correct, order: id, image: '', optionImages: [] });
  const quiz = [q(1, [2]), q(2, [1, 3], true), q(3, [3])];
  it.each([
    ['all right', { 1: [2], 2: [3, 1], 3: [3] }, 3],
    ['a multiple choice with one of two is wrong', { 1: [2], 2: [1], 3: [3] }, 2],
    ['a multiple choice with an extra option is wrong', { 1: [2], 2: [1, 2, 3], 3: [3] }, 2],
    ['unanswered questions count as wrong', { 1: [2] }, 1],
    ['a single choice cleared by choosing it twice is wrong', { 1: pick(pick([], 2, false), 2, false), 2: [1, 3], 3: [3] }, 2],
  ])('%s', (_, chosen, score) => {
    expect(pageScore(quiz, chosen)).toBe(score);
  });

  it('a question without correct answers never scores', () => {
    expect(pageScore([q(9, [])], { 9: [] })).toBe(0);
  });
});

describe('questions from the server', () => {
  it('reads {String, Valid} fields and JSON-text lists, in order, with entities decoded and no markup', () => {
    const [first, second] = olderQuestions({
      data: [
        { id: 2, title: { String: 'Which &lt;b&gt;two&lt;/b&gt;?', Valid: true }, type: { String: 'multiple_choice', Valid: true }, options: { String: '["x","y","z"]', Valid: true }, correct_answers: { String: '[3,1]', Valid: true }, order: { String: '2', Valid: true }, image: { String: '', Valid: false }, option_images: { String: 'not json', Valid: true } },
        { id: 1, title: { String: 'One', Valid: true }, type: { String: 'single', Valid: true }, options: { String: '["a","b"]', Valid: true }, correct_answers: { String: '[2]', Valid: true }, order: { String: '1', Valid: true }, image: { String: 'javascript:alert(1)', Valid: true } },
      ],
    });
    expect(first).toMatchObject({ id: 1, title: 'One', multiple: false, options: ['a', 'b'], correct: [2], image: '' });
    expect(second).toMatchObject({ id: 2, title: 'Which <b>two</b>?', multiple: true, options: ['x', 'y', 'z'], correct: [1, 3], optionImages: [] });
  });
});

describe('walking lessons', () => {
  const l = (id: number, section: number) => ({ id, section_id: section, course_id: 5, title: `L${id}`, lesson_type: 'video', attachment: '', attachment_type: '', video_url: '', duration: '' });
  const sections: PublicSection[] = [
    { title: 'A', lessons: [l(1, 10), l(2, 10)] },
    { title: 'Empty', lessons: [] },
    { title: 'B', lessons: [l(3, 30)] },
  ];
  const ids = (id: number) => {
    const n = neighbours(sections, id);
    return [n.previous?.lesson.id ?? null, n.next?.lesson.id ?? null];
  };
  it.each([
    ['the first has no previous', 1, [null, 2]],
    ['the last of a section leads over the empty section to the next', 2, [1, 3]],
    ['the first of a section goes back to the end of the one before', 3, [2, null]],
    ['an unknown lesson goes nowhere', 99, [null, null]],
  ])('%s', (_, id, expected) => {
    expect(ids(id)).toEqual(expected);
  });
  it('ids compare as text', () => {
    expect(neighbours(sections, '2').next?.lesson.id).toBe(3);
  });
});

describe('lesson kinds and course replies', () => {
  it.each([
    [{ lesson_type: 'other', attachment_type: 'pdf' }, 'pdf'],
    [{ lesson_type: 'other', attachment_type: 'PDF' }, 'pdf'],
    [{ lesson_type: 'video', attachment_type: '' }, 'video'],
    [{ lesson_type: 'quiz', attachment_type: '' }, 'quiz'],
    [{ lesson_type: 'other', attachment_type: 'doc' }, 'quiz'],
    [{ lesson_type: '', attachment_type: '' }, 'quiz'],
  ])('%j is a %s lesson', (l, kind) => {
    expect(publicLessonKind(l)).toBe(kind);
  });

  it('a list of courses and a single course both give their sections', () => {
    const course = { id: 5, title: 'C', section: [{ title: 'S', lessons: [{ id: 1, title: 'x' }, null] }] };
    expect(coursesOf({ data: [course] })[0].sections[0].lessons.map((x) => x.id)).toEqual([1]);
    expect(coursesOf({ data: course })[0].title).toBe('C');
    expect(coursesOf({ data: null })).toEqual([]);
  });
});

describe('the course landing page preview', () => {
  const content = (id: number, position: number, video = '', questions: unknown[] = []): TreeNode => ({ id, kind: 'CONTENT', title: `n${id}`, position, children: [], content: { video_url: video, questions } });
  const section = (id: number, position: number, children: TreeNode[]): TreeNode => ({ id, kind: 'SECTION', title: `s${id}`, position, children });
  it.each([
    ['the first video by position under the first top-level node', [section(1, 2, [content(13, 1, 'v3')]), section(2, 1, [content(21, 2, 'v2'), content(22, 1, 'v1')])], 22],
    ['a quiz with a video address is not a video', [section(1, 1, [content(11, 1, 'v', [{ id: 1 }]), content(12, 2, 'v')])], 12],
    ['a top-level lesson is not looked at, only children', [content(1, 1, 'v'), section(2, 2, [content(21, 1, 'w')])], 21],
    ['videos deeper than the children are not looked at', [section(1, 1, [section(11, 1, [content(111, 1, 'v')])])], null],
    ['no video at all', [section(1, 1, [content(11, 1)])], null],
  ])('%s', (_, tree, id) => {
    expect(firstVideo(tree)?.id ?? null).toBe(id);
  });
});
