// "Print": the question paper of one test, drawn in the page and saved through the export.
import { savePdf } from '@/features/staff/kit/exports';
import type { Notify } from '@/lib/native/fileExport';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import { readTestSummary } from './records';
import { compressImage } from './images';
import { drawPaper, paperFileName, printFailedText, readPaperQuestions } from './paper';

/** Loads the test with its questions and saves the paper; failures show "Failed to download test PDF". */
export async function printTestPaper(id: string, notify: Notify): Promise<boolean> {
  try {
    const res = await authorisedHttpClient.get(apiUrl('GET /test/v2/details'), { headers: freshHeaders, params: { test_id: id } });
    const test = readTestSummary(res.data, id);
    const questions = readPaperQuestions(res.data);
    await savePdf(paperFileName(test.title), (doc) => drawPaper(doc, test, questions, (src) => compressImage(src)), notify);
    return true;
  } catch {
    notify('error', printFailedText);
    return false;
  }
}
