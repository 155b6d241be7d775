// @vitest-environment node
// The font set on real documents: the carried Noto fonts read back with pdftotext.
import { describe, expect, it } from 'vitest';
import { makePdf, unwrittenOf } from '@/lib/pdf/fonts';
import { readBack, servedFonts as load } from './readBack';

describe('the PDF font set', () => {
  it('writes Latin, Greek, Cyrillic, Devanagari and ₹ from the carried fonts', async () => {
    const blob = await makePdf({ unit: 'pt', format: 'a4' }, (doc) => {
      doc.setFont('helvetica', 'bold');
      doc.text('Ravi Śarmā Ελένη Ёлка', 40, 60);
      doc.setFont('helvetica', 'normal');
      doc.text(['शर्मा earns ₹15 LPA', 'Plain line'], 40, 90);
      doc.text(doc.splitTextToSize('Percentages, ₹ salaries, शर्मा and time & work. '.repeat(6), 300), 40, 140);
      doc.text('right', 500, 300, { align: 'right' });
    }, load);
    const text = await readBack(blob);
    expect(text).toContain('Ravi Śarmā Ελένη Ёлка');
    expect(text).toContain('शर्मा earns ₹15 LPA');
    expect(text).toContain('Plain line');
    expect(unwrittenOf(blob)).toEqual([]);
    expect(blob.size).toBeLessThan(120_000);
  });

  it('names characters no font has and leaves them out', async () => {
    const blob = await makePdf({ unit: 'pt', format: 'a4' }, (doc) => void doc.text('Name: 李明', 40, 60), load);
    expect(await readBack(blob)).toContain('Name:');
    expect(unwrittenOf(blob)).toEqual(['李', '明']);
  });
});
