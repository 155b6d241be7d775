// Probes for command families this shell may lack. A "not found" answer is final for the page
// lifetime; any other rejection is forgotten so the next call asks again.
import { hasBridge, invoke } from './bridge';

export function makeProbe(command: string): () => Promise<boolean> {
  let remembered: Promise<boolean> | null = null;
  return () => {
    if (!hasBridge()) return Promise.resolve(false);
    if (!remembered) {
      const attempt: Promise<boolean> = invoke(command).then(
        () => true,
        (e: unknown) => {
          if (!/not found/i.test(String((e as any)?.message ?? e)) && remembered === attempt) remembered = null;
          return false;
        },
      );
      remembered = attempt;
    }
    return remembered;
  };
}

export const aiAvailable = makeProbe('ai_capability');
export const duzivevPrepAvailable = makeProbe('duzivev_prep_supported');

export interface SpeechStatus {
  offered: boolean;
  ready: boolean;
  bytesNeeded: number;
  bytesOnDisk: number;
}

/** The offline speech option; any failure means it is not offered. */
export async function speechStatus(): Promise<SpeechStatus> {
  try {
    return await invoke<SpeechStatus>('speech_status');
  } catch {
    return { offered: false, ready: false, bytesNeeded: 0, bytesOnDisk: 0 };
  }
}

/** Raised by the attempt client when the native side refuses a test key. */
export class KeyRefused extends Error {
  constructor(readonly detail: string) {
    super(detail);
    this.name = 'KeyRefused';
  }
}

const keyRefusedPrefix = 'KEY_REFUSED:';

export function asKeyRefused(e: unknown): unknown {
  const text = typeof e === 'string' ? e : undefined;
  return text?.startsWith(keyRefusedPrefix) ? new KeyRefused(text.slice(keyRefusedPrefix.length)) : e;
}

/** Id of a new local assistant request: "r_", the time in base 36, "_", six random characters. */
export function newAiRequestId(now = Date.now()): string {
  let tail = '';
  for (let i = 0; i < 6; i++) tail += Math.floor(Math.random() * 36).toString(36);
  return `r_${now.toString(36)}_${tail}`;
}
