// Writes public/bulk_questions.xlsx, the sample sheet of the test question upload: one sheet with
// the columns the server reads and one example row.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import ExcelJS from 'exceljs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const target = path.join(web, 'public', 'bulk_questions.xlsx');

if (!fs.existsSync(target)) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Questions');
  const columns = ['question', 'option1', 'option2', 'option3', 'option4', 'answer', 'question image', 'option1 image', 'option2 image', 'option3 image', 'option4 image'];
  sheet.columns = columns.map((header) => ({ header, key: header, width: header === 'question' ? 40 : 18 }));
  sheet.getRow(1).font = { bold: true };
  sheet.addRow({ question: 'Which planet is closest to the sun?', option1: 'Venus', option2: 'Mercury', option3: 'Earth', option4: 'Mars', answer: 2 });
  fs.writeFileSync(target, Buffer.from(await workbook.xlsx.writeBuffer()));
}
