// The placement report as a spreadsheet: one sheet per table of the report, each with its title,
// a one-line explanation, frozen headers with a filter, shaded rows and band colours.
import type { Workbook, Worksheet } from 'exceljs';

export type Cell = string | number | null;

export interface SheetSpec {
  name: string;
  /** Row 1; the name when absent. */
  title?: string;
  explanation: string;
  columns: string[];
  rows: Cell[][];
}

export const productName = 'Tamsket';
export const nothingYet = 'Nothing here yet.';

const navy = 'FF1F2A44';
const white = 'FFFFFFFF';
const shade = 'FFF2F5F9';
/** Fills of the band labels, so a band reads the same in every sheet. */
export const bandFills: Record<string, string> = {
  Strong: 'FFC6EFCE',
  Okay: 'FFFFEB9C',
  'Needs work': 'FFFFC7CE',
  'Not started': 'FFE7E6E6',
  'Not scored': 'FFE7E6E6',
};

const nameLimit = 31;

/** Sheet names the file format accepts: no \ / ? * [ ] :, at most 31 characters, unique ignoring case. */
export function sheetNames(wanted: readonly string[]): string[] {
  const taken = new Set<string>(['history']);
  return wanted.map((raw) => {
    const cleaned = raw.replace(/[\\/?*[\]:]/g, ' ').trim().replace(/^'+|'+$/g, '').trim() || 'Sheet';
    let name = cleaned.slice(0, nameLimit).trim();
    for (let n = 2; taken.has(name.toLowerCase()); n++) {
      const suffix = ` (${n})`;
      name = cleaned.slice(0, nameLimit - suffix.length).trim() + suffix;
    }
    taken.add(name.toLowerCase());
    return name;
  });
}

/** Percent values carry one decimal. */
export const oneDecimal = (v: number | null | undefined): number | null =>
  v === null || v === undefined || !Number.isFinite(v) ? null : Math.round(v * 10) / 10;

const isPercent = (header: string) => header.includes('(%)');
const shown = (v: Cell, numFmt: string) =>
  v === null ? '' : typeof v === 'number' ? (numFmt === '0' ? String(Math.round(v)) : v.toFixed(1)) : v;

function writeSheet(ws: Worksheet, spec: SheetSpec) {
  const empty = spec.rows.length === 0;
  const width = empty ? 1 : Math.max(1, spec.columns.length);
  const title = ws.getCell(1, 1);
  title.value = spec.title ?? spec.name;
  title.font = { bold: true, size: 15 };
  ws.getRow(1).height = 26;
  const note = ws.getCell(2, 1);
  note.value = spec.explanation;
  note.font = { italic: true, size: 10 };
  note.alignment = { wrapText: true, vertical: 'top' };
  ws.getRow(2).height = spec.explanation.length > 110 ? 32 : 18;
  if (width > 1) {
    ws.mergeCells(1, 1, 1, width);
    ws.mergeCells(2, 1, 2, width);
  }
  if (empty) {
    ws.getCell(4, 1).value = nothingYet;
    ws.getColumn(1).width = 40;
    return;
  }

  const header = ws.getRow(4);
  header.height = 30;
  spec.columns.forEach((name, i) => {
    const cell = header.getCell(i + 1);
    cell.value = name;
    cell.font = { bold: true, color: { argb: white } };
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: navy } };
    cell.alignment = { wrapText: true, vertical: 'middle', horizontal: isPercent(name) ? 'right' : 'left' };
  });
  ws.views = [{ state: 'frozen', ySplit: 4, xSplit: 0, topLeftCell: 'A5' }];
  ws.autoFilter = { from: { row: 4, column: 1 }, to: { row: 4, column: spec.columns.length } };

  const longest = spec.columns.map((c) => c.length);
  spec.rows.forEach((values, r) => {
    const row = ws.getRow(5 + r);
    spec.columns.forEach((column, c) => {
      const cell = row.getCell(c + 1);
      const raw = values[c] ?? null;
      const v = typeof raw === 'number' && isPercent(column) ? oneDecimal(raw) : raw;
      cell.value = v;
      if (r % 2 === 1) cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: shade } };
      let numFmt = '';
      if (typeof v === 'number') {
        numFmt = isPercent(column) || !Number.isInteger(v) ? '0.0' : '0';
        cell.numFmt = numFmt;
        cell.alignment = { horizontal: 'right' };
      } else if (typeof v === 'string' && bandFills[v]) {
        cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: bandFills[v] } };
        cell.font = { bold: true };
      }
      longest[c] = Math.max(longest[c], shown(v, numFmt).length);
    });
  });
  longest.forEach((n, c) => {
    ws.getColumn(c + 1).width = Math.min(50, Math.max(10, n + 2));
  });
}

/** Writes the sheets in order into a new workbook made by the product, dated `now`. */
export function fillWorkbook(workbook: Workbook, sheets: readonly SheetSpec[], now: Date) {
  workbook.creator = productName;
  workbook.created = now;
  const names = sheetNames(sheets.map((s) => s.name));
  sheets.forEach((spec, i) => writeSheet(workbook.addWorksheet(names[i]), { ...spec, name: names[i], title: spec.title ?? spec.name }));
}
