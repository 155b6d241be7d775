// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  chooseCourse, chooseNode, chosenIndex, contentKind, countdownLabel, durationLabel, isCorrectAnswer, labUnits, lessonLabel, modelIds,
  pathTo, progressMessage, quizMinutes, quizQuestions,
} from '@/features/courses/lesson/lesson';
import type { TreeNode } from '@/features/courses/records';

const lesson = (id: number, position: number, content: Record<string, unknown> = {}, title = `Lesson ${id}`): TreeNode => ({
  id, kind: 'CONTENT', title, position, children: [], content: { id: id * 10, ...content }, attachments: [],
});
const section = (id: number, position: number, children: TreeNode[]): TreeNode => ({ id, kind: 'SECTION', title: `Section ${id}`, position, children });

// Positions out of order on purpose: the first lesson is 11 under section 1.
const tree = [section(2, 2, [lesson(21, 1), lesson(22, 2)]), section(1, 1, [lesson(12, 2), lesson(11, 1)])];
const courses = [{ course_id: 7, title: 'A', revision: 1, tree_url: '' }, { course_id: 8, title: 'B', revision: 1, tree_url: '' }];

describe('course choice', () => {
  it.each([
    ['the address names one of the courses', '8', { course_id: 7, node_id: 1 }, 8],
    ['the address names another subject\'s course', '99', { course_id: 8, node_id: 1 }, 8],
    ['no address, no last touched', null, null, 7],
    ['last touched is not among the courses', null, { course_id: 5, node_id: 1 }, 7],
  ])('%s', (_, urlCourse, last, expected) => {
    expect(chooseCourse(courses, urlCourse, last)?.course_id).toBe(expected);
  });

  it('is null for a subject without courses', () => {
    expect(chooseCourse([], '7', null)).toBeNull();
  });
});

describe('node choice', () => {
  it.each([
    ['a node of the tree', '22', { course_id: 7, node_id: 12 }, 22],
    ['an unknown node → last touched of the same course', '999', { course_id: 7, node_id: 12 }, 12],
    ['an unknown node, last touched in another course → first lesson', '999', { course_id: 8, node_id: 12 }, 11],
    ['an unknown node, last touched gone from the tree → first lesson', '999', { course_id: 7, node_id: 404 }, 11],
    ['nothing given → first lesson in position order', null, null, 11],
  ])('%s', (_, urlNode, last, expected) => {
    expect(chooseNode(tree, 7, urlNode, last)?.id).toBe(expected);
  });

  it('finds nothing in an empty tree', () => {
    expect(chooseNode([], 7, null, null)).toBeNull();
  });

  it('knows the path from the top to a node', () => {
    expect(pathTo(tree, 22).map((n) => n.id)).toEqual([2, 22]);
    expect(pathTo(tree, 404)).toEqual([]);
  });
});

describe('content kind and labels', () => {
  const q = [{ id: 1, text: 'Q', options: ['a'], position: 1 }];
  it.each([
    [{ questions: q, video_url: 'https://v/x', file_key: 'k' }, 'Lesson', 'quiz', 'Quiz'],
    [{ questions: [], video_url: 'https://v/x', file_key: 'k', duration_seconds: 3725 }, 'Lesson', 'video', '1h 2m'],
    [{ video_url: 'https://v/x', duration_seconds: 125 }, 'Lesson', 'video', '0h 2m 5s'],
    [{ video_url: '', file_key: 'notes.pdf' }, 'Notes', 'file', 'Attachment'],
    [{ file_key: 'deck.pdf' }, 'pptx week 1', 'file', 'PPT'],
    [{ file_key: 'deck.pdf' }, 'PPT: intro', 'file', 'PPT'],
    [{}, 'Reading', 'empty', 'Attachment'],
  ])('%j titled %s is %s labelled %s', (content, title, kind, label) => {
    const node = lesson(1, 1, content, title);
    expect(contentKind(node)).toBe(kind);
    expect(lessonLabel(node)).toBe(label);
  });

  it.each([
    [0, '0h 0m 0s'],
    [59, '0h 0m 59s'],
    [3600, '1h 0m'],
    [7322, '2h 2m'],
    [null, '0h 0m 0s'],
  ])('%s seconds read %s', (s, text) => {
    expect(durationLabel(s)).toBe(text);
  });
});

describe('quiz answers', () => {
  it.each([
    ['3,1,3', '1,3'],
    [[2, 2, 1], '1,2'],
    ['', ''],
    [[], ''],
    [' 4, x,0,2 ', '2,4'],
  ])('%j is sent as %j', (chosen, sent) => {
    expect(chosenIndex(chosen)).toBe(sent);
  });

  it('compares sorted lists', () => {
    expect(isCorrectAnswer([3, 1], '1,3')).toBe(true);
    expect(isCorrectAnswer([1], '1,3')).toBe(false);
    expect(isCorrectAnswer([], '')).toBe(true);
  });

  it('orders questions by position and decodes their texts to plain text', () => {
    const node = lesson(1, 1, {
      questions: [
        { id: 'b', text: 'Second', options: [], position: 2 },
        { id: 'a', text: 'Is 1 &lt; 2 &amp;&amp; <b>bold</b>?', options: ['&quot;yes&quot;', '&#39;no&#39;'], position: 1 },
      ],
    });
    const [first, second] = quizQuestions(node);
    expect(first.text).toBe('Is 1 < 2 && <b>bold</b>?');
    expect(first.options).toEqual(['"yes"', "'no'"]);
    expect(second.id).toBe('b');
  });

  it.each([
    [0, 1],
    [20, 1],
    [90, 2],
    [600, 10],
  ])('%s seconds is a %s-minute quiz', (s, m) => {
    expect(quizMinutes(s)).toBe(m);
  });

  it.each([
    [0, '00m : 00s'],
    [65, '01m : 05s'],
    [600, '10m : 00s'],
  ])('%s seconds left read %s', (s, text) => {
    expect(countdownLabel(s)).toBe(text);
  });
});

describe('progress messages', () => {
  it.each([
    [null, 'You’ve taken a step for better future! It’s worth celebrating!'],
    [0, 'You’ve taken a step for better future! It’s worth celebrating!'],
    [25, 'You’re off to a great start! You’ll get there soon!'],
    [26, 'Congratulations, You’re halfway done! We’re rooting for you!'],
    [75, 'You’re almost there, learner! Your consistency is fantastic!'],
    [100, 'You have done it! You’re truly a champion!'],
  ])('%s%% → %s', (p, text) => {
    expect(progressMessage(p)).toBe(text);
  });
});

describe('model ids of attachments', () => {
  it('keeps at most the first 100 distinct ids and skips attachments without a model', () => {
    const attachments = [{ id: 1, zede_model_id: null }, { id: 2, zede_model_id: 0 }, ...Array.from({ length: 120 }, (_, i) => ({ id: i + 3, zede_model_id: i % 110 }))];
    const ids = modelIds(attachments);
    expect(ids).toHaveLength(100);
    expect(ids[0]).toBe('1');
    expect(new Set(ids).size).toBe(100);
    expect(modelIds([])).toEqual([]);
  });
});

describe('lab units', () => {
  it('groups lab attachments by top-level node in position order, depth-first within', () => {
    const labs = (n: TreeNode, ...a: Record<string, unknown>[]): TreeNode => ({ ...n, attachments: a.map((x, i) => ({ id: `${n.id}-${i}`, ...x })) });
    const t: TreeNode[] = [
      labs(lesson(5, 3), { lab_id: 9 }),
      section(3, 2, [labs(lesson(31, 2), { lab_id: 4, lab_example_id: 2 }), labs(section(32, 1, [labs(lesson(321, 1), { lab_id: 7 })]), { lab_id: 0 })]),
      section(4, 1, [labs(lesson(41, 1), { resource_key: 'x.pdf' })]),
    ];
    expect(labUnits(t)).toEqual([
      { key: '3', title: 'Section 3', hits: [{ labId: '7', exampleId: null, nodeId: '321' }, { labId: '4', exampleId: 2, nodeId: '31' }] },
      { key: '5', title: 'General', hits: [{ labId: '9', exampleId: null, nodeId: '5' }] },
    ]);
  });
});
