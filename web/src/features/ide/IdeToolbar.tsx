// The IDE's header: the project's name and state, font size, New, Save, Save as, My Codes and Run.
import type { Dispatch, SetStateAction } from 'react';
import { ActionIcon, Button } from '@mantine/core';
import { IconArrowLeft, IconDeviceFloppy, IconFileText, IconPlayerPlay, IconPlus, IconTextDecrease, IconTextIncrease, iconSize } from '@/ui/icons';
import { projectBadge } from './badge';
import { useRunState } from './IdeConsole';
import type { ProjectRow } from './projectStore';
import type { RunSession } from './runSession';

// Only the button and the console follow the run state: starting a run redraws them, not the
// page, so the page is free for the run's next call at once. The run state is read at the click
// too: the button is redrawn disabled only once the run is asked for.
function RunButton({ runner, onRun }: { runner: RunSession; onRun(): void }) {
  const run = useRunState(runner);
  return (
    <Button size="xs" color="green" leftSection={<IconPlayerPlay size={iconSize.inline} />} data-testid="ide-run" onClick={() => !runner.state.executing && onRun()} disabled={run.executing}>
      Run Code
    </Button>
  );
}

export interface IdeToolbarProps {
  shownName: string;
  ext: string;
  dirty: boolean;
  project: ProjectRow | null;
  /** "⌘S" or "Ctrl+S". */
  saveShortcut: string;
  runner: RunSession;
  onBack(): void;
  onFontSize: Dispatch<SetStateAction<number>>;
  onNew(): void;
  onSave(): void;
  onSaveAs(): void;
  onMyCodes(): void;
  onRun(): void;
}

export function IdeToolbar({ shownName, ext, dirty, project, saveShortcut, runner, onBack, onFontSize, onNew, onSave, onSaveAs, onMyCodes, onRun }: IdeToolbarProps) {
  return (
    <header className="ide-header">
      <ActionIcon variant="subtle" color="gray" onClick={onBack} title="Go Back" aria-label="Go Back">
        <IconArrowLeft size={iconSize.nav} />
      </ActionIcon>
      <strong>Compilers</strong>
      <span data-testid="ide-project-name">
        {shownName}
        {ext}
      </span>
      {dirty && <span title="Unsaved changes" style={{ color: '#f97316' }}>●</span>}
      {project && (
        <span className="ide-badge" title={projectBadge(project).title}>
          {projectBadge(project).label}
        </span>
      )}
      <span style={{ flex: 1 }} />
      <Button.Group>
        <Button variant="default" size="xs" onClick={() => onFontSize((f) => Math.max(16, f - 2))} aria-label="Smaller font">
          <IconTextDecrease size={iconSize.inline} aria-hidden="true" />
        </Button>
        <Button variant="default" size="xs" onClick={() => onFontSize((f) => Math.min(36, f + 2))} aria-label="Larger font">
          <IconTextIncrease size={iconSize.inline} aria-hidden="true" />
        </Button>
      </Button.Group>
      <Button variant="default" size="xs" leftSection={<IconPlus size={iconSize.inline} />} title="New project" onClick={onNew}>
        New
      </Button>
      <Button variant="default" size="xs" leftSection={<IconDeviceFloppy size={iconSize.inline} />} title={`Save (${saveShortcut})`} onClick={onSave}>
        Save
      </Button>
      <Button variant="default" size="xs" title="Save as a new project" onClick={onSaveAs}>
        Save as
      </Button>
      <Button variant="default" size="xs" leftSection={<IconFileText size={iconSize.inline} />} onClick={onMyCodes}>
        My Codes
      </Button>
      <RunButton runner={runner} onRun={onRun} />
    </header>
  );
}
