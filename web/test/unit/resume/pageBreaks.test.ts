// @vitest-environment node
// Where a résumé's pages end: by where its content ends, not by the drawn page's height.
import { describe, expect, it } from 'vitest';
import { pageBreaks } from '@/features/resume/pdf';

const page = 1123;
const margin = 38;
const block = (top: number, bottom: number) => ({ top, bottom });

describe('page breaks', () => {
  it.each([
    ['a name and an e-mail', [block(38, 120)], 120, [0]],
    ['content that ends right at the first page\'s foot', [block(38, 600), block(600, page - margin)], page - margin, [0]],
    ['a block crossing the foot starts the second page', [block(38, 1000), block(1000, 1200)], 1200, [0, 1000]],
    ['a block taller than a page is cut at the foot', [block(38, 3000)], 3000, [0, page - margin, page - margin + (page - 2 * margin)]],
  ])('%s', (_, blocks, contentEnd, starts) => {
    expect(pageBreaks(blocks, contentEnd, page, margin)).toEqual(starts);
  });
});
