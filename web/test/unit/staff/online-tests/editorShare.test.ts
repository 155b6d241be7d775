// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { qrFileName, shareLink } from '@/features/staff/online-tests/editor/share';

describe('sharing', () => {
  it.each([
    ['My Test', 'My_Test-qr.png'],
    ['  Unit  3 quiz ', 'Unit_3_quiz-qr.png'],
    ['', 'test-qr.png'],
  ])('QR file of %j is %s', (title, name) => expect(qrFileName(title)).toBe(name));

  it('links to the instruction page on this origin', () => {
    expect(shareLink('app://tamsket', '95')).toBe('app://tamsket/test/instruction?id=95');
  });
});
