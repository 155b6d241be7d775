// The sync badge of a project row.
import type { ProjectListRow } from './projectStore';

export type BadgeTone = 'gray' | 'amber' | 'green' | 'red' | 'blue';
export interface Badge {
  label: string;
  tone: BadgeTone;
  title: string;
}

const sentence = (text: string) => (/[.!?]$/.test(text) ? text : `${text}.`);

export function projectBadge(row: ProjectListRow): Badge {
  if (row.user_id === null) {
    return {
      label: 'Older save',
      tone: 'gray',
      title: 'Saved on this computer before projects were tied to accounts. Everyone on this computer can see it; saving makes your own copy.',
    };
  }
  if (row.pending_delete && row.sync_status === 'conflict') {
    return {
      label: 'Deleted here, changed on website',
      tone: 'amber',
      title: 'You deleted this project, but it was changed on the website since. Choose what to keep in My Codes.',
    };
  }
  if (!row.sync_enabled) return { label: 'Device only', tone: 'gray', title: 'Saved on this device only' };
  if (row.sync_status === 'synced') return { label: 'Synced', tone: 'green', title: 'Up to date with your account' };
  if (row.sync_status === 'conflict') {
    return { label: 'Changed in both places', tone: 'amber', title: 'Changed here and on the website. Choose which to keep in My Codes.' };
  }
  if (row.sync_status === 'error') {
    const gaveUp = row.retry_count >= 5;
    const tail = gaveUp ? 'Use "Sync now" in My Codes to try again.' : 'It will be tried again automatically.';
    return { label: gaveUp ? 'Sync failed' : 'Sync error', tone: 'red', title: `${sentence(row.last_error ?? '')} ${tail}` };
  }
  return { label: 'Waiting to sync', tone: 'blue', title: 'Uploads to your account when you are online' };
}

export const websiteBadge: Badge = {
  label: 'On website',
  tone: 'blue',
  title: 'Only on your account. Click to open it here; Download keeps a copy on this computer.',
};
