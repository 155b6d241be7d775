// The question a save asks when the record changed elsewhere in the same places as these edits.
import type { ReactNode } from 'react';
import { Button, Text } from '@mantine/core';
import { Dialog } from '@/ui';
import { conflictText, keepNewerLabel, useEditsLabel, type Resolution } from './saveRoad';

export interface SaveConflict {
  /** When the server's version was made (its `updated_at`), shown as the version's date; null when versions carry none. */
  changedAt: Date | number | string | null;
  sections: string[];
}

/** What each choice drops, by section. */
function droppedText(sections: string[]): string {
  const there = sections.length ? ` in ${sections.join(', ')}` : ' there';
  return `${keepNewerLabel} drops these edits${there}; ${useEditsLabel.toLowerCase()} writes them over the newer version${there}. Changes made elsewhere in other places are kept either way.`;
}

export function SaveConflictDialog({ conflict, thing, sectionLabel = (s) => s.replace(/_/g, ' '), onChoose, onClose, busy, extra }: {
  conflict: SaveConflict | null;
  /** "resume", "project", "institute"… */
  thing: string;
  sectionLabel?: (section: string) => string;
  onChoose: (choice: Resolution) => void;
  onClose: () => void;
  busy?: boolean;
  /** A further choice (the web lab's "Save mine as a new project"). */
  extra?: ReactNode;
}) {
  return (
    <Dialog
      opened={conflict !== null}
      onClose={onClose}
      title="Changed elsewhere since these edits"
      role="alertdialog"
      size="md"
      actions={
        <>
          {extra}
          <Button variant="default" onClick={() => onChoose('keepNewer')} disabled={busy} data-autofocus>
            {keepNewerLabel}
          </Button>
          <Button onClick={() => onChoose('useEdits')} loading={busy}>
            {useEditsLabel}
          </Button>
        </>
      }
    >
      {conflict ? <Text size="sm">{conflictText(thing, conflict.changedAt, conflict.sections, sectionLabel)}</Text> : null}
      <Text size="sm">{conflict ? droppedText(conflict.sections.map(sectionLabel)) : null}</Text>
    </Dialog>
  );
}
