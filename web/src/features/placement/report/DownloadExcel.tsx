import { useState } from 'react';
import { Button } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/Toast';
import { IconDownload, iconSize } from '@/ui/icons';
import { reportFileName, type Notify } from '@/lib/native';
import { saveWorkbook } from '@/features/staff/kit/exports';
import { gatherReport } from '@/features/placement/report/gather';

export const workbookFailed = 'Could not prepare the report. Please try again.';

/** "Download Excel": the whole report as a workbook in Downloads. */
export function DownloadExcelButton({ disabled }: { disabled: boolean }) {
  const queryClient = useQueryClient();
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);

  const download = async () => {
    setBusy(true);
    // A refusal of the save is reported once, in the report's own words.
    const notify: Notify = (type, message, options) => {
      if (type !== 'error') showToast(type, message, options);
    };
    try {
      const now = new Date();
      // the sheets' layout loads with the first download, beside the figures it is filled with
      const [data, { fillWorkbook, reportSheets }] = await Promise.all([gatherReport(queryClient, now), import('@/features/placement/report/workbook')]);
      await saveWorkbook(reportFileName('full', 'xlsx', now), (wb) => fillWorkbook(wb, reportSheets(data), now), notify);
    } catch (e) {
      console.error('[Placement report] workbook failed:', e);
      showToast('error', workbookFailed);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Button
      variant="light"
      leftSection={<IconDownload size={iconSize.inline} />}
      disabled={disabled || busy}
      aria-busy={busy || undefined}
      onClick={() => void download()}
    >
      {busy ? 'Preparing…' : 'Download Excel'}
    </Button>
  );
}
