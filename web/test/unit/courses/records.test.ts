// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fallbackThumbnail, isIndependentLearner, orderCategories, safeThumbnail, tileProgress } from '@/features/courses/records';

describe('tile progress', () => {
  it.each([
    [1, 3, 33],
    [2, 3, 67],
    [1, 8, 13],
    [3, 3, 100],
    [5, 3, 100],
    [0, 0, 0],
    [2, 0, 0],
    [null, 4, 0],
  ])('%s of %s lessons → %s%%', (done, total, percent) => {
    expect(tileProgress(done, total)).toBe(percent);
  });
});

describe('category order', () => {
  it('keeps the server order and puts category 10 last', () => {
    const ids = orderCategories([{ category_id: 10 }, { category_id: 7 }, { category_id: '3' }, { category_id: 12 }]).map((g) => g.category_id);
    expect(ids).toEqual([7, '3', 12, 10]);
  });

  it('also when category 10 arrives as text', () => {
    expect(orderCategories([{ category_id: '10' }, { category_id: 1 }]).map((g) => g.category_id)).toEqual([1, '10']);
  });
});

describe('thumbnails from the server', () => {
  it.each([
    ['https://cdn.example/a.png', 'https://cdn.example/a.png'],
    ['http://cdn.example/a b.png', 'http://cdn.example/a%20b.png'],
    ['/assets/x.png', '/assets/x.png'],
    ['//evil.example/x.png', fallbackThumbnail],
    ['/\\evil.example/x.png', fallbackThumbnail],
    ['javascript:alert(1)', fallbackThumbnail],
    ['data:image/png;base64,AAAA', fallbackThumbnail],
    ['relative/x.png', fallbackThumbnail],
    ['', fallbackThumbnail],
    [null, fallbackThumbnail],
  ])('%s → %s', (value, shown) => {
    expect(safeThumbnail(value)).toBe(shown);
  });
});

describe('independent learners', () => {
  it.each([
    [{ school_id: 0, is_univ: 0 }, true],
    [{}, true],
    [{ school_id: 11, is_univ: 0 }, false],
    [{ school_id: 0, is_univ: 1 }, false],
  ])('%j → %s', (user, independent) => {
    expect(isIndependentLearner(user)).toBe(independent);
  });
});
