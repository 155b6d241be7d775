// Spreadsheets and PDFs of the staff pages, handed to the user through exportFile. Both resolve
// only once the file is saved; `done` is the page's own success text, shown in the export's place.
import type { Workbook } from 'exceljs';
import type { jsPDF } from 'jspdf';
import type { UserOptions } from 'jspdf-autotable';
import { exportFile, type ExportDone, type Notify } from '@/lib/native/fileExport';
import { makePdf } from '@/lib/pdf/fonts';

const xlsxType = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

/** Builds a workbook with `fill` and saves it as `fileName`; resolves to the saved path (null in a browser). */
export async function saveWorkbook(fileName: string, fill: (workbook: Workbook) => void | Promise<void>, notify: Notify, done?: ExportDone): Promise<string | null> {
  const { default: ExcelJS } = await import('exceljs');
  const workbook = new ExcelJS.Workbook();
  await fill(workbook);
  const bytes = await workbook.xlsx.writeBuffer();
  return exportFile(new Blob([bytes], { type: xlsxType }), fileName, notify, done);
}

/** A new A4 document (text through the PDFs' font set) for `draw`, which may add tables with the `table` it is given; then saved as `fileName`. */
export async function savePdf(
  fileName: string,
  draw: (doc: jsPDF, table: (options: UserOptions) => void) => void | Promise<void>,
  notify: Notify,
  done?: ExportDone,
): Promise<string | null> {
  const { autoTable } = await import('jspdf-autotable');
  const blob = await makePdf({ unit: 'pt', format: 'a4' }, (doc) => draw(doc, (options) => autoTable(doc, options)));
  return exportFile(blob, fileName, notify, done);
}
