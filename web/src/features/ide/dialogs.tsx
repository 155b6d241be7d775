// The IDE's save dialog and its prompts (unsaved changes, changed project).
import { useState, type ReactNode } from 'react';
import { boxStyle, modalStyle } from './CompilerInstallDialog';
import { entityWarning, hasEntityLikeText, validateProject } from './text';

export function Modal({ label, children, onClose }: { label: string; children: ReactNode; onClose?: () => void }) {
  return (
    <div role="dialog" aria-modal="true" aria-label={label} className="ide-modal" style={modalStyle}>
      <div style={boxStyle}>
        {onClose && (
          <button type="button" aria-label="Close" onClick={onClose} style={{ float: 'right' }}>
            ×
          </button>
        )}
        {children}
      </div>
    </div>
  );
}

export interface SaveDialogValues {
  name: string;
  keepOnDevice: boolean;
  sync: boolean;
}

export function SaveDialog(props: {
  mode: 'save' | 'saveAs';
  initial: SaveDialogValues;
  code: string;
  stdin: string;
  onCancel(): void;
  onSubmit(v: SaveDialogValues): Promise<void>;
}) {
  const [name, setName] = useState(props.initial.name);
  const [device, setDevice] = useState(props.initial.keepOnDevice);
  const [sync, setSync] = useState(props.initial.sync);
  const [saving, setSaving] = useState(false);
  const problem = name.trim() ? validateProject({ name, code: props.code, stdin: props.stdin }) : null;
  let reason: string | null = null;
  if (!name.trim()) reason = 'Enter a name to save this project.';
  else if (!device && !sync) reason = 'Choose at least one place to keep this project.';
  const title = props.mode === 'saveAs' ? 'Save as a new project' : 'Save project';
  return (
    <Modal label={title} onClose={props.onCancel}>
      <form
        onSubmit={async (e) => {
          e.preventDefault();
          if (reason || problem || saving) return;
          setSaving(true);
          try {
            await props.onSubmit({ name, keepOnDevice: device, sync });
          } finally {
            setSaving(false);
          }
        }}
      >
        <h2>{title}</h2>
        <label>
          Project name
          <br />
          <input aria-label="Project name" value={name} maxLength={120} onChange={(e) => setName(e.target.value)} autoFocus style={{ width: '100%' }} />
        </label>
        <p>
          <label>
            <input type="checkbox" checked={device} onChange={(e) => setDevice(e.target.checked)} /> Save on this device
          </label>
        </p>
        <p>
          <label>
            <input type="checkbox" checked={sync} onChange={(e) => setSync(e.target.checked)} /> Sync with my account
          </label>
        </p>
        {sync && !device && <p className="hint">It stays on this device only until it has been uploaded.</p>}
        {sync && hasEntityLikeText(props.code) && <p className="hint">{entityWarning(name.trim())}</p>}
        {problem && <p role="alert">{problem}</p>}
        {reason && <p className="hint">{reason}</p>}
        <button type="button" onClick={props.onCancel}>
          Cancel
        </button>{' '}
        <button type="submit" disabled={!!reason || !!problem || saving}>
          {saving ? 'Saving…' : 'Save'}
        </button>
      </form>
    </Modal>
  );
}

export function UnsavedPrompt(props: { name: string; onCancel(): void; onDontSave(): void; onSave(): void }) {
  return (
    <Modal label="Unsaved changes" onClose={props.onCancel}>
      <h2>Unsaved changes</h2>
      <p>&quot;{props.name}&quot; has changes that are not saved.</p>
      <button type="button" onClick={props.onCancel}>
        Cancel
      </button>{' '}
      <button type="button" onClick={props.onDontSave}>
        Don&apos;t save
      </button>{' '}
      <button type="button" onClick={props.onSave}>
        Save
      </button>
    </Modal>
  );
}

export type ConflictChoice = 'keepBoth' | 'keepMine' | 'discard' | 'later';

export function ConflictPrompt(props: { kind: 'draft' | 'save'; name: string; onChoose(c: ConflictChoice): void }) {
  const text =
    props.kind === 'draft'
      ? 'You have unsaved changes to this project from earlier, but the project has changed since (a newer version came from the website).'
      : 'This project changed while you were editing it (a newer version came from the website).';
  return (
    <Modal label={`"${props.name}" changed`}>
      <h2>&quot;{props.name}&quot; changed</h2>
      <p>{text}</p>
      <p>
        <button type="button" onClick={() => props.onChoose('keepBoth')}>
          Keep both: save my changes as a separate project
        </button>
      </p>
      <p>
        <button type="button" onClick={() => props.onChoose('keepMine')}>
          {props.kind === 'draft' ? 'Use my changes (saving replaces the newer version)' : 'Keep my changes and replace the newer version'}
        </button>
      </p>
      <p>
        <button type="button" onClick={() => props.onChoose('discard')}>
          Discard my changes and use the newer version
        </button>
      </p>
      <p>
        <button type="button" onClick={() => props.onChoose('later')}>
          Decide later
        </button>
      </p>
    </Modal>
  );
}
