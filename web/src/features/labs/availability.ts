// Where a lab can be used from: this device's copy, the interface itself, or the server.
import { flag, isBuiltIn, type LabRecord } from './catalogue';
import type { LabStoreState } from './records';

export type Availability = 'downloading' | 'update' | 'downloaded' | 'built-in' | 'downloadable' | 'unavailable';

export const notInDesktopApp = "This lab isn't available in the desktop app yet";

export const availabilityText: Record<Availability, { label: string; hint: string }> = {
  downloading: { label: 'Downloading', hint: 'Downloading to this device' },
  update: { label: 'Update available', hint: 'A newer version is available — it updates when you are online' },
  downloaded: { label: 'Duzivev ready', hint: 'Downloaded to this device — works without internet' },
  'built-in': { label: 'Built in', hint: 'Part of the app — works without internet' },
  downloadable: { label: 'Downloadable', hint: 'Download it once to use it without internet' },
  unavailable: { label: 'Not downloadable', hint: notInDesktopApp },
};

const time = (v: unknown): number => (typeof v === 'string' && v.trim() ? Date.parse(v) : NaN);

/** The server's version is newer than this device's copy; dates that do not parse never are. */
export function updateAvailable(serverUpdatedAt: unknown, downloadedAt: unknown): boolean {
  const server = time(serverUpdatedAt);
  const local = time(downloadedAt);
  return Number.isFinite(server) && Number.isFinite(local) && server > local;
}

/** First match; null while the store has not read its list. */
export function availabilityOf(lab: Pick<LabRecord, 'id' | 'url' | 'updated_at' | 'is_downloadable'>, state: LabStoreState): Availability | null {
  if (!state.ready) return null;
  // a download in flight always has a progress entry
  if (state.progress[lab.id]) return 'downloading';
  const copy = state.labs[lab.id];
  if (copy) return updateAvailable(lab.updated_at, copy.downloaded_at) ? 'update' : 'downloaded';
  if (isBuiltIn(lab)) return 'built-in';
  return flag(lab.is_downloadable) ? 'downloadable' : 'unavailable';
}
