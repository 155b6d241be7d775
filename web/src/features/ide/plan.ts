// What one sync pass does with one row, from the row, the website's record and the user's policy.
import type { ConflictPolicy, ProjectRow, WebsiteProject } from './projectStore';

export type BothChanged = 'pushOver' | 'pull' | 'ask' | 'fork';
export type DeletedOnWebsite = 'ask' | 'unlinkKeep' | 'relink';
export type ChangedOnWebsite = 'forceDelete' | 'ask' | 'keepWebsite';

export type Plan =
  | { action: 'skip' }
  | { action: 'pushDelete'; base: string }
  | { action: 'push'; base: string }
  | { action: 'conflict'; resolution: BothChanged }
  | { action: 'deletedWhileChanged'; resolution: DeletedOnWebsite }
  | { action: 'pull' }
  | { action: 'clearSyncOnlyCode' }
  | { action: 'unlinkDeleted'; keepOnDevice: boolean };

export interface EditorState {
  open: boolean;
  dirty: boolean;
}

export function bothChanged(policy: ConflictPolicy, editor: EditorState): BothChanged {
  if (policy === 'prefer_device') return 'pushOver';
  if (policy === 'prefer_website') return editor.open && editor.dirty ? 'ask' : 'pull';
  if (policy === 'ask') return 'ask';
  return 'fork';
}

export function deletedOnWebsite(policy: ConflictPolicy): DeletedOnWebsite {
  if (policy === 'ask') return 'ask';
  if (policy === 'prefer_website') return 'unlinkKeep';
  return 'relink';
}

export function changedOnWebsite(policy: ConflictPolicy): ChangedOnWebsite {
  if (policy === 'prefer_device') return 'forceDelete';
  if (policy === 'ask') return 'ask';
  return 'keepWebsite';
}

export function planRow(row: ProjectRow, website: WebsiteProject | undefined, policy: ConflictPolicy, editor: EditorState): Plan {
  if (row.pending_delete) {
    if (row.sync_status === 'conflict') return { action: 'skip' };
    return { action: 'pushDelete', base: row.synced_hash ?? '' };
  }
  if (row.sync_status === 'conflict') return { action: 'skip' };
  if (row.synced_hash === null) return { action: 'push', base: '' };
  if (row.sync_status !== 'synced') {
    if (!website) return { action: 'deletedWhileChanged', resolution: deletedOnWebsite(policy) };
    if (website.hash !== row.synced_hash) return { action: 'conflict', resolution: bothChanged(policy, editor) };
    return { action: 'push', base: row.synced_hash };
  }
  if (!website) return { action: 'unlinkDeleted', keepOnDevice: row.keep_on_device || !row.code_cleared };
  if (website.hash !== row.synced_hash) return editor.open && editor.dirty ? { action: 'skip' } : { action: 'pull' };
  if (row.keep_on_device || row.code_cleared || editor.open) return { action: 'skip' };
  return { action: 'clearSyncOnlyCode' };
}
