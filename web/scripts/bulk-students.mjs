// Writes public/bulk_students.xlsx, the sample sheet "Upload Students" offers: one sheet with the
// columns the server reads and one example row.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import ExcelJS from 'exceljs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const target = path.join(web, 'public', 'bulk_students.xlsx');

if (!fs.existsSync(target)) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Students');
  sheet.columns = [
    { header: 'First Name', key: 'first', width: 18 },
    { header: 'Last Name', key: 'last', width: 18 },
    { header: 'Username', key: 'user', width: 28 },
    { header: 'Password', key: 'password', width: 16 },
  ];
  sheet.getRow(1).font = { bold: true };
  sheet.addRow({ first: 'Asha', last: 'Rao', user: 'asha.rao@example.com', password: 'change-me-1' });
  fs.writeFileSync(target, Buffer.from(await workbook.xlsx.writeBuffer()));
}
