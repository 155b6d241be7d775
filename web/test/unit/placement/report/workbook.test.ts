import { describe, expect, it } from 'vitest';
import ExcelJS from 'exceljs';
import { bandFills, fillWorkbook, sheetNames, type SheetContent } from '@/features/placement/report/workbook';

const now = new Date(2025, 5, 20, 10, 30);

/** Written to bytes and read back, as a spreadsheet program would see it. */
async function roundTrip(sheets: SheetContent[]) {
  const out = new ExcelJS.Workbook();
  fillWorkbook(out, sheets, now);
  const back = new ExcelJS.Workbook();
  await back.xlsx.load(await out.xlsx.writeBuffer());
  return back;
}

const fill = (cell: ExcelJS.Cell) => (cell.fill as ExcelJS.FillPattern | undefined)?.fgColor?.argb;

describe('sheet names', () => {
  it.each([
    ['plain', ['Summary'], ['Summary']],
    ['forbidden characters become spaces', ['a/b\\c?d*e[f]g:h'], ['a b c d e f g h']],
    ['cut to 31 characters', ['Company, role and exam averages by month'], ['Company, role and exam averages']],
    ['cut names that collide are made unique', ['Interview skills by month and kind', 'Interview skills by month and kinds'], ['Interview skills by month and k', 'Interview skills by month a (2)']],
    ['collisions ignore case', ['Topics', 'TOPICS', 'topics'], ['Topics', 'TOPICS (2)', 'topics (3)']],
    ['nothing left and quotes at the ends', ['::', "'quoted'"], ['Sheet', 'quoted']],
    ['a name the format keeps for itself', ['History'], ['History (2)']],
  ])('%s', (_, wanted, names) => {
    expect(sheetNames(wanted)).toEqual(names);
    expect(names.every((n) => n.length <= 31)).toBe(true);
  });

  it('colliding names never stop the workbook from being written', async () => {
    const long = 'A sheet name far longer than thirty-one characters';
    const wb = await roundTrip([long, long, long].map((name) => ({ name, explanation: 'x', columns: ['A'], rows: [['a']] })));
    expect(wb.worksheets.map((s) => s.name)).toEqual(['A sheet name far longer than th', 'A sheet name far longer tha (2)', 'A sheet name far longer tha (3)']);
    expect(wb.worksheets.map((s) => s.getCell('A1').value)).toEqual([long, long, long]);
  });
});

describe('one sheet', () => {
  const short = 'Every test you finished, newest first.';
  const long = `${'A long explanation of what this sheet holds, '.repeat(3)}written out.`;
  const sheet = (explanation: string): SheetContent => ({
    name: 'Scores',
    title: 'Scores of the term',
    explanation,
    columns: ['Test', 'Score (%)', 'Questions answered', 'Seconds per question', 'Band'],
    rows: [
      ['Arrays', 72.46, 20, 12.25, 'Strong'],
      ['Graphs', 50, 8, 30, 'Okay'],
      ['Trees', 12, 3, 41, 'Needs work'],
      ['Heaps', null, null, null, 'Not started'],
      ['Resume', null, null, null, 'Not scored'],
    ],
  });

  it.each([
    ['a short explanation', short, 18],
    ['an explanation over 110 characters', long, 32],
  ])('rows 1–4 with %s', async (_, explanation, noteHeight) => {
    const ws = (await roundTrip([sheet(explanation)])).worksheets[0];
    expect(ws.getCell('A1')).toMatchObject({ value: 'Scores of the term', font: { bold: true, size: 15 } });
    expect(ws.getCell('A2')).toMatchObject({ value: explanation, font: { italic: true, size: 10 }, alignment: { wrapText: true } });
    expect([ws.getCell('E1').isMerged, ws.getCell('E2').isMerged, ws.getCell('F1').isMerged]).toEqual([true, true, false]);
    expect([1, 2, 4].map((r) => ws.getRow(r).height)).toEqual([26, noteHeight, 30]);
    expect(ws.getRow(3).values).toEqual([]);
    const header = ws.getRow(4);
    expect(header.values).toEqual([undefined, 'Test', 'Score (%)', 'Questions answered', 'Seconds per question', 'Band']);
    for (let c = 1; c <= 5; c++) {
      expect(header.getCell(c).font).toMatchObject({ bold: true, color: { argb: 'FFFFFFFF' } });
      expect(fill(header.getCell(c))).toBe('FF1F2A44');
      expect(header.getCell(c).alignment?.wrapText).toBe(true);
    }
    expect([1, 2, 3].map((c) => header.getCell(c).alignment?.horizontal)).toEqual(['left', 'right', 'left']);
    expect(ws.views[0]).toMatchObject({ state: 'frozen', ySplit: 4 });
    expect(ws.autoFilter).toBe('A4:E4');
  });

  it('numbers: one decimal in "(%)" columns and for fractions, whole otherwise; right-aligned', async () => {
    const ws = (await roundTrip([sheet(short)])).worksheets[0];
    const cells = [ws.getCell('B5'), ws.getCell('B6'), ws.getCell('C5'), ws.getCell('D5'), ws.getCell('D6')];
    expect(cells.map((c) => [c.value, c.numFmt, c.alignment?.horizontal])).toEqual([
      [72.5, '0.0', 'right'],
      [50, '0.0', 'right'],
      [20, '0', 'right'],
      [12.25, '0.0', 'right'],
      [30, '0', 'right'],
    ]);
  });

  it('band labels are filled in their colour in bold; other rows shaded every other line', async () => {
    const ws = (await roundTrip([sheet(short)])).worksheets[0];
    const bands = [5, 6, 7, 8, 9].map((r) => ws.getCell(r, 5));
    expect(bands.map((c) => [c.value, fill(c), c.font?.bold])).toEqual(
      ['Strong', 'Okay', 'Needs work', 'Not started', 'Not scored'].map((b) => [b, bandFills[b], true]),
    );
    expect(new Set(Object.values(bandFills).slice(0, 3)).size).toBe(3);
    expect([5, 6, 7, 8].map((r) => fill(ws.getCell(r, 1)))).toEqual([undefined, 'FFF2F5F9', undefined, 'FFF2F5F9']);
  });

  it('columns fit their longest text, between 10 and 50', async () => {
    const ws = (await roundTrip([{
      name: 'Widths', explanation: 'x', columns: ['A', 'Name', 'Advice'],
      rows: [['b', 'Backend Developer', 'x'.repeat(80)]],
    }])).worksheets[0];
    expect([1, 2, 3].map((c) => ws.getColumn(c).width)).toEqual([10, 19, 50]);
  });

  it('a sheet without rows says so, in a column 40 wide', async () => {
    const ws = (await roundTrip([{ name: 'Retake gains', explanation: 'Tests you took more than once.', columns: ['Test', 'Gain (points)'], rows: [] }])).worksheets[0];
    expect(ws.getCell('A4').value).toBe('Nothing here yet.');
    expect(ws.getColumn(1).width).toBe(40);
    expect(ws.getCell('A1').value).toBe('Retake gains');
    expect(ws.getCell('B4').value).toBe(null);
  });

  it('the file is made by the product, now', async () => {
    const wb = await roundTrip([sheet(short)]);
    expect(wb.creator).toBe('Tamsket');
    expect(wb.created.getTime()).toBe(now.getTime());
  });
});
