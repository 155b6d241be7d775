// The sample question sheet, served from the interface's own assets.
import { exportFile, type Notify } from '@/lib/native/fileExport';

export const sampleSheetName = 'bulk_questions.xlsx';

/** Saves the sample sheet and says how it went. */
export async function downloadQuestionSample(notify: Notify): Promise<void> {
  try {
    const res = await fetch(`/${sampleSheetName}`);
    if (!res.ok) throw new Error(`sample ${res.status}`);
    await exportFile(await res.blob(), sampleSheetName, notify);
    notify('success', 'Sample file downloaded successfully');
  } catch {
    notify('error', 'Error downloading sample file');
  }
}
