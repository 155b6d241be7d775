// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  checkLesson, checkQuestion, checkQuiz, narrowerRowOverrides, resourceTooBig, scopeCounts, sizeText, type LessonInput,
} from '@/features/staff/course-editor/checks';

const video: LessonInput = {
  title: 'Intro', sectionId: '10', type: 'video', provider: 'YouTube', url: 'https://www.youtube.com/watch?v=abc',
  file: null, hasStoredFile: false, uploading: false, duration: 60,
};
const file: LessonInput = { ...video, type: 'file', url: '', file: { size: 2048 } };

describe('lesson checks', () => {
  it.each([
    ['every field wrong: the title first', { ...video, title: ' ', sectionId: null, url: '', duration: 0 }, 'A lesson title is required.'],
    ['then the section', { ...video, sectionId: null, url: '', duration: 0 }, 'Pick a section for this lesson.'],
    ['then the URL before the duration', { ...video, url: '', duration: 0 }, 'A video lesson needs a video URL.'],
    ['a link without a scheme', { ...video, url: 'www.youtube.com/watch?v=abc' }, 'That is not a valid URL — include https://'],
    ['a scheme other than http(s)', { ...video, url: 'ftp://youtube.com/x' }, 'The URL must start with http:// or https://'],
    ['a YouTube lesson with a Vimeo link', { ...video, url: 'https://vimeo.com/123' }, 'A YouTube lesson needs a link on youtube.com or youtu.be.'],
    ['a look-alike host', { ...video, url: 'https://youtube.com.evil.test/watch?v=abc' }, 'A YouTube lesson needs a link on youtube.com or youtu.be.'],
    ['the domain inside the path', { ...video, url: 'https://evil.test/youtube.com' }, 'A YouTube lesson needs a link on youtube.com or youtu.be.'],
    ['a Vimeo lesson with a YouTube link', { ...video, provider: 'Vimeo' as const, url: 'https://youtu.be/abc' }, 'A Vimeo lesson needs a link on vimeo.com.'],
    ['a duration of 0', { ...video, duration: 0 }, 'A lesson must be at least 1 second long.'],
    ['a file lesson without a file', { ...file, file: null }, 'A file lesson needs an attachment. Choose a file to upload.'],
    ['a file of 5,242,881 bytes', { ...file, file: { size: 5_242_881 } }, 'The file is too big (5.0 MB). The maximum size is 5.0 MB'],
    ['a file still uploading', { ...file, uploading: true }, 'The file is still uploading — wait for it to finish'],
  ])('%s', (_, input, message) => {
    expect(checkLesson(input)?.message).toBe(message);
  });

  it.each([
    ['the short-link domain', { ...video, url: 'https://youtu.be/abc' }],
    ['the mobile subdomain', { ...video, url: 'https://m.youtube.com/watch?v=abc' }],
    ['a Vimeo player link', { ...video, provider: 'Vimeo' as const, url: 'https://player.vimeo.com/video/1' }],
    ['any http(s) host for HTML5', { ...video, provider: 'HTML5' as const, url: 'http://media.example.test/a.mp4' }],
    ['a file of exactly 5,242,880 bytes', { ...file, file: { size: 5_242_880 } }],
    ['a stored file and no new one', { ...file, file: null, hasStoredFile: true }],
  ])('accepts %s', (_, input) => {
    expect(checkLesson(input)).toBeNull();
  });
});

describe('size texts', () => {
  it.each([
    [1023, '1023 B'],
    [2048, '2 KB'],
    [5_242_881, '5.0 MB'],
  ])('%d bytes → %s', (bytes, text) => expect(sizeText(bytes)).toBe(text));
});

describe('quiz details', () => {
  it.each([
    [{ title: '', sectionId: '1', hasSections: true, minutes: '' }, 'A quiz title is required.'],
    [{ title: 'Q', sectionId: null, hasSections: false, minutes: '' }, 'Add a section to the course first.'],
    [{ title: 'Q', sectionId: null, hasSections: true, minutes: '' }, 'Pick a section for this quiz.'],
    [{ title: 'Q', sectionId: '1', hasSections: true, minutes: '1.5' }, 'A time limit is a whole number of minutes, at least 1.'],
    [{ title: 'Q', sectionId: '1', hasSections: true, minutes: '0' }, 'A time limit is a whole number of minutes, at least 1.'],
    [{ title: 'Q', sectionId: '1', hasSections: true, minutes: '' }, undefined],
    [{ title: 'Q', sectionId: '1', hasSections: true, minutes: '20' }, undefined],
  ])('%o → %s', (input, message) => expect(checkQuiz(input)?.message).toBe(message));
});

describe('quiz questions', () => {
  const base = { text: 'Pick one', options: ['A', 'B'], correct: [1], marks: 1 };
  it.each([
    ['options 1, 2 and 4 (a gap)', { ...base, options: ['A', 'B', '', 'D'] }, { options: [null, null, 'This option is empty.', null] }],
    ['7 options', { ...base, options: ['1', '2', '3', '4', '5', '6', '7'] }, { optionList: 'A question can have at most 6 options.' }],
    ['two identical options', { ...base, options: ['A', ' A '] }, { options: [null, 'Same as option 1'] }],
    ['one option', { ...base, options: ['A', ''] }, { optionList: 'A question needs at least two options.' }],
    ['marks 1.5', { ...base, marks: '1.5' }, { marks: 'Marks must be a whole number of at least 1.' }],
    ['marks 0', { ...base, marks: 0 }, { marks: 'Marks must be a whole number of at least 1.' }],
    ['no correct option', { ...base, correct: [] }, { correct: 'Mark at least one option as correct.' }],
    ['the correct mark on an empty option', { ...base, options: ['A', 'B', ''], correct: [3] }, { correct: 'A correct answer is marked on an empty option.' }],
    ['no text', { ...base, text: '  ' }, { text: 'The question text is required.' }],
  ])('%s', (_, input, problems) => {
    expect(checkQuestion(input)).toMatchObject(problems);
  });

  it('accepts a question with trailing empty rows', () => {
    expect(checkQuestion({ ...base, options: ['A', 'B', 'C', ''], correct: [1, 3], marks: '2' })).toBeNull();
  });
});

describe('scope', () => {
  const rows = [
    { cm_id: 1, cat_id: 5, sub_cat_id: null },
    { cm_id: 2, cat_id: 5, sub_cat_id: 51, active: 1 },
    { cm_id: 3, cat_id: 6, sub_cat_id: 61, active: 0 },
  ];
  it.each([
    ['a category row and a semester row of it', rows, 5, true],
    ['only semester rows', rows, 6, false],
    ['only the category row', rows.slice(0, 1), 5, false],
    ['no category chosen', rows, null, false],
  ])('%s → %s', (_, list, category, expected) => expect(narrowerRowOverrides(list, category)).toBe(expected));

  it.each([
    [rows, { attached: '2 semesters attached', active: '1 active', none: false }],
    [rows.slice(1, 2), { attached: '1 semester attached', active: '1 active', none: false }],
    [rows.slice(0, 1), { attached: '0 semesters attached', active: '0 active', none: true }],
  ])('counts %#', (list, counts) => expect(scopeCounts(list)).toEqual(counts));
});

describe('section resources', () => {
  it.each([
    [104_857_600, false],
    [104_857_601, true],
  ])('%d bytes refused: %s', (size, refused) => expect(resourceTooBig(size)).toBe(refused));
});
