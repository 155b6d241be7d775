// "PDF" on a report row: the résumé drawn with its template and handed to the file export.
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/Toast';
import { currentUserId } from '@/lib/auth/currentUser';
import { exportFile } from '@/lib/native/fileExport';
import { builtInTemplates, resumeRow, templateById, type ResumeRecord, type ResumeTemplate } from '@/features/resume';
import { fetchLearnerTemplates } from '@/features/resume/useResumes';

export const pdfFailed = 'Could not make the PDF. Open the resume and download it from the builder.';

export function useResumePdf() {
  const { showToast } = useToast();
  const queryClient = useQueryClient();
  const [busy, setBusy] = useState<string | null>(null);

  const templatesFor = async (id: string): Promise<ResumeTemplate[]> => {
    if (!id || builtInTemplates.some((t) => t.id === id)) return [];
    try {
      return await queryClient.fetchQuery({ queryKey: ['resume', 'templates', currentUserId() || null], queryFn: fetchLearnerTemplates, staleTime: 10 * 60_000 });
    } catch {
      // the list of templates is out of reach: the first built-in one still makes a PDF
      return [];
    }
  };

  const download = async (record: ResumeRecord) => {
    if (busy !== null) return;
    const row = resumeRow(record);
    setBusy(String(record.id));
    let blob: Blob;
    let fileName: string;
    try {
      if (!row.read.ok) throw new Error('The resume cannot be read');
      const id = row.read.resume.settings.template;
      // the PDF writer loads with the first download
      const { pdfFileName, resumePdf } = await import('@/features/resume/pdf');
      blob = await resumePdf(row.read.resume, templateById(id, await templatesFor(id)));
      fileName = pdfFileName(row.title);
    } catch (e) {
      console.error('[Placement report] resume PDF failed:', e);
      showToast('error', pdfFailed);
      setBusy(null);
      return;
    }
    try {
      await exportFile(blob, fileName, showToast);
    } catch {
      // the file export has shown why it could not save
    } finally {
      setBusy(null);
    }
  };

  return { busy, download };
}
