// The dialogs over the IDE: compiler install, save, My Codes and the unsaved/conflict prompts.
// Which one is open, and what each answer does, stays with the page.
import { CompilerInstallDialog } from './CompilerInstallDialog';
import { ConflictPrompt, SaveDialog, UnsavedPrompt, type ConflictChoice, type SaveDialogValues } from './dialogs';
import type { IdeLanguage } from './languages';
import { MyCodesDialog, type MyCodesDialogProps } from './MyCodesDialog';

export type Prompt =
  | { kind: 'unsaved'; name: string; onDontSave(): void; onSave(): void }
  | { kind: 'conflict'; type: 'draft' | 'save'; name: string; onChoose(c: ConflictChoice): void };

export interface SaveDialogState {
  mode: 'save' | 'saveAs';
  initial: SaveDialogValues;
}

export interface IdeDialogsProps {
  installFor: IdeLanguage | null;
  onInstallClose(): void;
  onInstalled(l: IdeLanguage): void;
  saveDialog: SaveDialogState | null;
  code: string;
  stdin: string;
  onSaveCancel(): void;
  onSaveSubmit(v: SaveDialogValues): Promise<void>;
  myCodes: boolean;
  userId: number;
  openLocalId: string | null;
  languageId: number;
  notify: MyCodesDialogProps['notify'];
  onOpen: MyCodesDialogProps['onOpen'];
  onMyCodesClose(): void;
  saveShortcut: string;
  prompt: Prompt | null;
  onPromptCancel(): void;
}

export function IdeDialogs(p: IdeDialogsProps) {
  const { installFor, saveDialog, prompt } = p;
  return (
    <>
      {installFor && <CompilerInstallDialog language={installFor} onClose={p.onInstallClose} onComplete={() => p.onInstalled(installFor)} />}
      {saveDialog && (
        <SaveDialog mode={saveDialog.mode} initial={saveDialog.initial} code={p.code} stdin={p.stdin} onCancel={p.onSaveCancel} onSubmit={p.onSaveSubmit} />
      )}
      {p.myCodes && p.userId > 0 && (
        <MyCodesDialog
          userId={p.userId}
          openLocalId={p.openLocalId}
          languageId={p.languageId}
          notify={p.notify}
          onOpen={p.onOpen}
          onClose={p.onMyCodesClose}
          saveShortcut={p.saveShortcut}
        />
      )}
      {prompt?.kind === 'unsaved' && <UnsavedPrompt name={prompt.name} onCancel={p.onPromptCancel} onDontSave={prompt.onDontSave} onSave={prompt.onSave} />}
      {prompt?.kind === 'conflict' && <ConflictPrompt kind={prompt.type} name={prompt.name} onChoose={prompt.onChoose} />}
    </>
  );
}
