import { describe, expect, it } from 'vitest';
import { attemptRate, hackathonFieldsError, readResults, type HackathonFields } from '@/features/staff/content/hackathonsApi';
import { addedText, readPlaylistView } from '@/features/staff/content/playlistsApi';

describe('hackathon form check', () => {
  const full: HackathonFields = {
    school: null, name: 'Spring cup', description: 'Three problems', start: '', end: '', allowedTime: 60, allowedCount: 1,
    problems: [{ id: 4, name: 'Two sum' }],
  };
  const required = 'Please fill all the required fields and select at least one problem';
  it.each<[string, Partial<HackathonFields>, string | null]>([
    ['a full form, always open', {}, null],
    ['a schedule', { start: '2026-05-01T10:00', end: '2026-05-01T12:00' }, null],
    ['no problem', { problems: [] }, required],
    ['no name', { name: ' ' }, required],
    ['no allowed time', { allowedTime: '' }, required],
    ['a start without end', { start: '2026-05-01T10:00' }, required],
    ['an end at the start', { start: '2026-05-01T10:00', end: '2026-05-01T10:00' }, 'The end must be after the start'],
  ])('%s', (_, patch, want) => expect(hackathonFieldsError({ ...full, ...patch })).toBe(want));
});

describe('hackathon results', () => {
  it('reads students, their attempts and the rate', () => {
    const r = readResults({
      Data: [
        { user_id: 1, user_name: 'Ana', email: 'ana@x.test', attachment_id: 'a1', status: 'ENDED', correct: 2 },
        { user_id: 2, user_name: 'Ben', email: 'ben@x.test', attachment_id: 'b1', status: 'STARTED' },
        { user_id: 3, user_name: 'Cai', email: 'cai@x.test' },
      ],
      total_count: 4,
      attempted_count: 2,
    });
    expect(r.students.map((s) => [s.name, s.status, s.attachmentId, s.correct])).toEqual([
      ['Ana', 'ended', 'a1', 2],
      ['Ben', 'started', 'b1', null],
      ['Cai', 'none', null, null],
    ]);
    expect(attemptRate(r)).toBe(50);
    expect(attemptRate({ registered: 0, attempted: 0 })).toBe(0);
  });
});

describe('playlist question resources', () => {
  const q = (extras: object, more: object = {}) =>
    readPlaylistView({ playlist: { playlist_id: 7, name: 'P' }, questions: [{ question_id: 1, name: 'A', extras, ...more }] }, '7')!.questions[0];
  it.each<[string, object, object]>([
    ['a bank lesson', { attachmentKey: 'code_ques/file/a.pdf', editorialUrl: 'https://e.test/x' }, { lessonKey: 'code_ques/file/a.pdf' }],
    ['another key falls back to the editorial', { attachmentKey: 'other/a.pdf', editorialUrl: 'https://e.test/x' }, { lessonKey: null, editorialUrl: 'https://e.test/x' }],
    ['a script editorial', { editorialUrl: 'javascript:alert(1)' }, { lessonKey: null, editorialUrl: null }],
    ['an http video', { videoUrl: 'http://v.test/1' }, { videoUrl: 'http://v.test/1' }],
    ['a file video', { videoUrl: 'file:///etc/passwd' }, { videoUrl: null }],
  ])('%s', (_, extras, want) => expect(q(extras)).toMatchObject(want));
  it.each([
    [{}, true],
    [{ visible: false }, false],
    [{ is_visible: 0 }, false],
  ])('visibility %j', (more, want) => expect(q({}, more).visible).toBe(want));
  it.each([
    [2, 1, 'Added 2 questions (1 already in the playlist)'],
    [3, 0, 'Added 3 questions'],
    [1, 0, 'Added 1 question'],
  ])('added %i, skipped %i', (n, k, want) => expect(addedText(n, k)).toBe(want));
});
