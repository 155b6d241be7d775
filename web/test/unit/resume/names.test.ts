// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { resumeMention, resumeTitle, stampedDate } from '@/features/resume';

describe('time-stamp résumé names', () => {
  it.each([
    ['10 digits as seconds', 'resume_1700000000', 1700000000_000],
    ['12 digits, below 10¹², as seconds', 'resume-170000000000', 170000000000_000],
    ['11 digits as seconds', 'resume_17000000000', 17000000000_000],
    ['13 digits as milliseconds', 'resume-1700000000123', 1700000000123],
    ['9 digits', 'resume_170000000', null],
    ['14 digits', 'resume_17000000000000', null],
    ['another word', 'cv_1700000000', null],
    ['digits with more after them', 'resume_1700000000 final', null],
  ])('%s', (_, name, ms) => {
    expect(stampedDate(name)?.getTime() ?? null).toBe(ms);
  });

  it('names a dated file by its day, others by their own name', () => {
    const d = new Date(1700000000_000);
    const day = `${d.getDate()} ${['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][d.getMonth()]} ${d.getFullYear()}`;
    expect(resumeTitle('resume_1700000000')).toBe(`Resume from ${day}`);
    expect(resumeMention('resume_1700000000')).toBe(`your resume from ${day}`);
    expect([resumeTitle('resume_170000000'), resumeMention('resume_170000000')]).toEqual(['resume_170000000', '"resume_170000000"']);
    expect([resumeTitle('  '), resumeMention(null)]).toEqual(['Untitled resume', 'your untitled resume']);
  });
});
