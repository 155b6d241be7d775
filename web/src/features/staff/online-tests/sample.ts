// The sample question sheet, served from the interface's own assets.
import { exportFileSaying, type Notify } from '@/lib/native/fileExport';

export const sampleSheetName = 'bulk_questions.xlsx';

/** Saves the sample sheet and says how it went, in one toast. */
export async function downloadQuestionSample(notify: Notify): Promise<void> {
  let blob: Blob;
  try {
    const res = await fetch(`/${sampleSheetName}`);
    if (!res.ok) throw new Error(`sample ${res.status}`);
    blob = await res.blob();
  } catch {
    notify('error', 'Error downloading sample file');
    return;
  }
  await exportFileSaying(blob, sampleSheetName, notify, 'Sample file downloaded successfully');
}
