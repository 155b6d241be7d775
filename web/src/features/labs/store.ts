// The labs downloaded to this device: one store per page load, inside the desktop shell only.
// Downloads and the refresh are single-flight; progress of labs this page is not downloading
// is ignored.
import { isAxiosError, type AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { isNativeShell, listen, type NativeEvent, type UnlistenFn } from '@/lib/native/bridge';
import { duzivevLabDownload, duzivevLabList, duzivevLabRemove } from '@/lib/native/commands';
import { showToast } from '@/components/Toast';
import { labsSnapshot } from '@/lib/precache/labsSnapshot';
import { updateAvailable, notInDesktopApp } from './availability';
import { flag, isBuiltIn, type LabRecord } from './catalogue';
import { emptyProgress, type DuzivevLabInfo, type LabProgress, type LabStoreState } from './records';

export const progressEvent = 'duzivev-lab-progress';
export const needsInternetToDownload = 'Downloading a lab needs an internet connection';
export const connectToDownload = 'Connect to the internet to download this lab';
export const cannotDownload = 'This lab cannot be downloaded';
export const couldNotDownload = 'This lab could not be downloaded';
export const couldNotRemove = 'Could not remove the download';

export interface LabStoreDeps {
  native?: () => boolean;
  list?: () => Promise<unknown[]>;
  download?: (pkg: unknown) => Promise<unknown>;
  remove?: (labId: number) => Promise<unknown>;
  listen?: (event: string, handler: (e: NativeEvent<LabProgress>) => void) => Promise<UnlistenFn>;
  client?: AxiosInstance;
  monitor?: Pick<ConnectivityMonitor, 'isOnline'>;
  /** The server rows of these labs (kept for offline use by the snapshot). */
  labRows?: (ids: number[]) => Promise<any[]>;
  toast?: (message: string) => void;
  packageUrl?: (labId: number) => string;
}

const messageOf = (body: unknown): string | null => {
  const m = (body as { message?: unknown } | null)?.message;
  return typeof m === 'string' && m ? m : null;
};

/** The text a failed download shows. */
export function downloadErrorText(e: unknown): string {
  if (isAxiosError(e)) return messageOf(e.response?.data) ?? couldNotDownload;
  if (typeof e === 'string') return e;
  if (e instanceof Error && e.message) return e.message;
  return couldNotDownload;
}

export class DuzivevLabStore {
  #state: LabStoreState = { ready: false, labs: {}, progress: {}, errors: {} };
  #listeners = new Set<() => void>();
  #inFlight = new Map<number, Promise<DuzivevLabInfo>>();
  #started: Promise<void> | null = null;
  #refreshing: Promise<void> | null = null;
  private readonly d: Required<LabStoreDeps>;

  constructor(d: LabStoreDeps = {}) {
    this.d = {
      native: d.native ?? isNativeShell,
      list: d.list ?? duzivevLabList,
      download: d.download ?? duzivevLabDownload,
      remove: d.remove ?? duzivevLabRemove,
      listen: d.listen ?? ((event, handler) => listen<LabProgress>(event, handler)),
      client: d.client ?? authorisedHttpClient,
      monitor: d.monitor ?? connectivity,
      labRows: d.labRows ?? ((ids) => labsSnapshot.labRows(ids)),
      toast: d.toast ?? ((message) => showToast('error', message)),
      packageUrl: d.packageUrl ?? ((labId) => apiUrl('GET /labs/{}/duzivev', labId)),
    };
  }

  getState = (): LabStoreState => this.#state;

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => {
      this.#listeners.delete(listener);
    };
  };

  #set(change: Partial<LabStoreState>) {
    this.#state = { ...this.#state, ...change };
    for (const l of [...this.#listeners]) l();
  }

  #without<T>(map: Readonly<Record<number, T>>, labId: number): Record<number, T> {
    const { [labId]: _gone, ...rest } = map;
    return rest;
  }

  /** Reads the installed labs once; outside the shell it does nothing and the store stays not ready. */
  start(): Promise<void> {
    if (!this.d.native()) return Promise.resolve();
    this.#started ??= (async () => {
      try {
        await this.d.listen(progressEvent, (e) => {
          const p = e.payload;
          const id = Number(p?.lab_id);
          if (!this.#inFlight.has(id)) return;
          this.#set({ progress: { ...this.#state.progress, [id]: p } });
        });
      } catch (e) {
        console.error('[Labs] progress events not followed:', e);
      }
      let labs: Record<number, DuzivevLabInfo> = {};
      try {
        const list = await this.d.list();
        for (const info of Array.isArray(list) ? (list as DuzivevLabInfo[]) : []) {
          if (info && Number.isFinite(Number(info.lab_id))) labs[Number(info.lab_id)] = info;
        }
      } catch (e) {
        console.error('[Labs] installed labs not read:', e);
        labs = {};
      }
      this.#set({ ready: true, labs: { ...labs, ...this.#state.labs } });
    })();
    return this.#started;
  }

  /** Downloads (or updates) one lab; a second call while it runs gets the running download. */
  download(labId: number): Promise<DuzivevLabInfo> {
    const id = Number(labId);
    const running = this.#inFlight.get(id);
    if (running) return running;
    if (!this.d.monitor.isOnline()) return Promise.reject(new Error(needsInternetToDownload));
    const run = this.#download(id);
    this.#inFlight.set(id, run);
    const done = () => {
      this.#inFlight.delete(id);
      this.#set({ progress: this.#without(this.#state.progress, id) });
    };
    run.then(done, done);
    return run;
  }

  async #download(id: number): Promise<DuzivevLabInfo> {
    await this.start();
    this.#set({ errors: this.#without(this.#state.errors, id), progress: { ...this.#state.progress, [id]: emptyProgress(id) } });
    try {
      // past the response cache: the package's file addresses are short-lived
      const res = await this.d.client.get(this.d.packageUrl(id), { __skipCacheCheck__: true, __noStore__: true } as object);
      if (res.data?.status !== 'success' || !res.data?.data) throw new Error(messageOf(res.data) ?? cannotDownload);
      const info = (await this.d.download(res.data.data)) as DuzivevLabInfo;
      this.#set({ labs: { ...this.#state.labs, [id]: info } });
      return info;
    } catch (e) {
      const text = downloadErrorText(e);
      this.#set({ errors: { ...this.#state.errors, [id]: text } });
      throw new Error(text);
    }
  }

  async #removeCopy(labId: number): Promise<void> {
    const id = Number(labId);
    await this.d.remove(id);
    this.#set({ labs: this.#without(this.#state.labs, id), errors: this.#without(this.#state.errors, id) });
  }

  /** Removes this device's copy; a failure is told, never thrown. */
  async remove(labId: number): Promise<void> {
    try {
      await this.#removeCopy(labId);
    } catch (e) {
      console.error('[Labs] removal failed:', e);
      this.d.toast(couldNotRemove);
    }
  }

  /** Brings the copies in line with the server: removes what may no longer be downloaded, updates what is newer. */
  refresh(): Promise<void> {
    if (!this.d.native() || !this.d.monitor.isOnline()) return Promise.resolve();
    this.#refreshing ??= this.#refresh().finally(() => {
      this.#refreshing = null;
    });
    return this.#refreshing;
  }

  async #refresh(): Promise<void> {
    await this.start();
    const ids = Object.keys(this.#state.labs).map(Number);
    if (!ids.length) return;
    let rows: any[] = [];
    try {
      rows = await this.d.labRows(ids);
    } catch (e) {
      console.error('[Labs] lab rows not read:', e);
      return;
    }
    for (const row of rows) {
      const id = Number(row?.id);
      const copy = this.#state.labs[id];
      if (!copy) continue;
      try {
        if (row.is_downloadable === false || row.is_downloadable === 0) await this.#removeCopy(id);
        else if (updateAvailable(row.updated_at, copy.downloaded_at)) await this.download(id);
      } catch (e) {
        console.error(`[Labs] lab ${id} not refreshed:`, e);
      }
    }
  }

  /** The device copy a lab opens from, downloading it when needed; null when none is used. */
  async ensureDuzivev(lab: Pick<LabRecord, 'id' | 'url' | 'is_downloadable'>): Promise<DuzivevLabInfo | null> {
    if (!this.d.native() || isBuiltIn(lab)) return null;
    await this.start();
    const copy = this.#state.labs[lab.id];
    if (copy) return copy;
    if (!flag(lab.is_downloadable)) throw new Error(notInDesktopApp);
    if (!this.d.monitor.isOnline()) throw new Error(connectToDownload);
    return this.download(lab.id);
  }
}

export const duzivevLabStore = new DuzivevLabStore();
