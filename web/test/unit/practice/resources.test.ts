import { describe, expect, it } from 'vitest';
import { fileKind, readPlaylistList, pickPlaylists, readSubmissions, reachText, submittedOnText, unpreviewableText } from '@/features/practice';

describe('lesson files by extension', () => {
  it.each([
    ['code_ques/file/notes.docx', 'other', "This file (DOCX) can't be previewed here."],
    ['code_ques/file/Slides.PDF', 'pdf', null],
    ['a/b.c/picture.JPeG', 'image', null],
    ['clip.m4v', 'video', null],
    ['code_ques/file/README', 'other', "This file (unknown type) can't be previewed here."],
    ['dir.v2/README', 'other', "This file (unknown type) can't be previewed here."],
  ])('%s', (key, kind, text) => {
    expect(fileKind(key)).toBe(kind);
    if (text) expect(unpreviewableText(key)).toBe(text);
  });
});

describe('submissions', () => {
  it('come newest first, undated ones last in the server order', () => {
    const list = readSubmissions({
      submissions: [
        { id: 1, status: 'Failed', time: 0.5, lang: 'py', code: 'a', created_at: '2025-03-05T10:00:00Z' },
        { id: 2, passed: true, time: '1.234', lang: 'js', code: 'b', created_at: '2025-03-07T10:00:00Z' },
        { id: 3, status: 'Accepted', lang: 'java' },
        { id: 4, is_passed: 0, lang: 'cobol', created_at: 'soon' },
      ],
    });
    expect(list.map((s) => [s.id, s.passed, s.time, s.language])).toEqual([
      ['2', true, 1.234, 'JavaScript'],
      ['1', false, 0.5, 'Python'],
      ['3', true, null, 'Java'],
      ['4', false, null, 'cobol'],
    ]);
  });

  it.each([
    ['2025-03-05T12:00:00', 'March 5, 2025'],
    ['garbage', ''],
    [null, ''],
  ])('submitted on %s reads %j', (at, text) => {
    expect(submittedOnText(at)).toBe(text);
  });
});

describe('staff playlists', () => {
  const all = readPlaylistList({
    playlists: [
      { playlist_id: 1, name: 'Arrays warm-up', is_public: false, created_by: 5, question_count: 3 },
      { id: 2, name: 'Graphs', is_public: true, school_id: 9, created_by: 6, questions: [1, 2] },
      { playlist_id: 3, name: 'Arrays deep', is_public: 1, created_by: 6, can_edit: false },
      { name: 'no id' },
    ],
  });
  it.each([
    ['mine', '', ['Arrays warm-up']],
    ['editable', '', ['Arrays warm-up', 'Graphs']],
    ['editable', ' ARRAYS ', ['Arrays warm-up']],
    ['mine', 'graph', []],
  ] as const)('%s with search %j', (scope, search, names) => {
    expect(pickPlaylists(all, scope, '5', search).map((p) => p.name)).toEqual(names);
  });
  it('reads reach and size', () => {
    expect(all.map((p) => [reachText(p), p.questionCount])).toEqual([
      ['Private', 3],
      ['Public to one campus', 2],
      ['Public to all campuses', 0],
    ]);
  });
});
