import { describe, expect, it } from 'vitest';
import JSZip from 'jszip';
import { extractText } from '@/features/research/extract';

const ns = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';

async function docx(paragraphs: string[][]): Promise<File> {
  const zip = new JSZip();
  const body = paragraphs.map((runs) => `<w:p>${runs.map((t) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`).join('')}</w:p>`).join('');
  zip.file('word/document.xml', `<?xml version="1.0"?><w:document xmlns:w="${ns}"><w:body>${body}</w:body></w:document>`);
  const bytes = await zip.generateAsync({ type: 'arraybuffer' });
  return new File([bytes], 'essay.docx');
}

describe('text from files', () => {
  it('reads the paragraphs of a DOCX, markup in the text staying text', async () => {
    const got = await extractText(await docx([['First ', 'line'], ['&lt;b&gt;second&lt;/b&gt;']]));
    expect(got).toEqual({ ok: true, text: 'First line\n<b>second</b>', notice: 'Text extracted from DOCX' });
  });

  it.each([
    [new File(['plain words'], 'a.TXT'), { ok: true, text: 'plain words', notice: 'Text extracted from file' }],
    [new File(['not a zip'], 'b.docx'), { ok: false, message: 'Failed to extract text from DOCX' }],
    [new File(['x'], 'c.rtf'), { ok: false, message: 'Unsupported file type' }],
  ])('%#', async (file, outcome) => {
    expect(await extractText(file)).toEqual(outcome);
  });
});
