// Where the spreadsheet importers of quiz questions sit. The shared sheet importer is built
// alongside the course catalogue; until it lands here this spot only says so.
import { Button, Tooltip } from '@mantine/core';
import { IconTable, iconSize } from '@/ui/icons';

export type ImportKind = 'questions-one' | 'questions-multi';

const labels: Record<ImportKind, string> = {
  'questions-one': 'Upload Quiz Questions (Excel)',
  'questions-multi': 'Upload Quiz Questions — Multiple Quizzes (Excel)',
};

export function SheetImporterSpot({ kind }: { kind: ImportKind; courseId: string; nodeId?: string }) {
  return (
    <Tooltip label="Spreadsheet imports are not available in this build yet">
      <span>
        <Button size="xs" variant="default" leftSection={<IconTable size={iconSize.inline} />} disabled data-importer-placeholder={kind}>
          {labels[kind]}
        </Button>
      </span>
    </Tooltip>
  );
}
