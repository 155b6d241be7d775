// The attempt list as a spreadsheet or a landscape PDF, through the staff kit's savers.
import type { Notify } from '@/lib/native/fileExport';
import { saveWorkbook, savePdf } from '@/features/staff/kit/exports';
import { exportColumns, exportRows, exportTitle, fileTitle, pdfStatus, type AttemptRow, type ExportStatus, type ResultTest } from '@/features/staff/online-tests/results/results';

const statusColumn = exportColumns.indexOf('Status');

/** Saves the spreadsheet; its one toast says `done`. */
export async function exportResultsXlsx(rows: AttemptRow[], test: ResultTest, notify: Notify, done?: string) {
  await saveWorkbook(`${fileTitle(test.title)}_Test_Results.xlsx`, (wb) => {
    const sheet = wb.addWorksheet('Test Results');
    sheet.addRow([...exportColumns]).font = { bold: true };
    for (const r of exportRows(rows, test)) sheet.addRow(r);
    sheet.columns.forEach((c) => (c.width = 18));
  }, notify, done);
}

/** Saves the landscape PDF; its one toast says `done`. */
export async function exportResultsPdf(rows: AttemptRow[], test: ResultTest, notify: Notify, done?: string) {
  await savePdf(`${fileTitle(test.title)}_Test_Results.pdf`, (doc, table) => {
    // the kit's document is portrait; this table needs the width
    doc.deletePage(1);
    doc.addPage('a4', 'landscape');
    doc.setFontSize(14).text(exportTitle(test.title), 40, 40);
    table({
      startY: 56,
      head: [[...exportColumns]],
      body: exportRows(rows, test).map((r) => r.map((cell, i) => (i === statusColumn ? pdfStatus(cell as ExportStatus) : cell))),
      styles: { fontSize: 8 },
      margin: { left: 40, right: 40 },
    });
  }, notify, done);
}
