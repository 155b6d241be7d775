// The updater and process plug-ins.
import { Channel, Resource, invoke } from './bridge';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

export class Update extends Resource {
  readonly currentVersion: string;
  readonly version: string;
  readonly date?: string | null;
  readonly body?: string | null;
  readonly rawJson?: unknown;

  constructor(meta: UpdateMetadata) {
    super(meta.rid);
    this.currentVersion = meta.currentVersion;
    this.version = meta.version;
    this.date = meta.date;
    this.body = meta.body;
    this.rawJson = meta.rawJson;
  }

  async downloadAndInstall(onEvent?: (e: DownloadEvent) => void): Promise<void> {
    const channel = new Channel<DownloadEvent>(onEvent);
    await invoke('plugin:updater|download_and_install', { onEvent: channel, rid: this.rid });
  }
}

/** Asks for an update; null when there is none. */
export async function checkForUpdate(): Promise<Update | null> {
  const meta = await invoke<UpdateMetadata | null>('plugin:updater|check', {});
  return meta ? new Update(meta) : null;
}

export function relaunch(): Promise<void> {
  return invoke<void>('plugin:process|restart');
}
