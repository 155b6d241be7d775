// Whether a page can show a lab in a frame now, and what it shows instead.
import { notInDesktopApp } from './availability';
import { flag, isBuiltIn, type LabRecord } from './catalogue';
import { duzivevAddress } from './addresses';
import { percentOf, type LabStoreState } from './records';

export type Embedding =
  | { kind: 'frame'; src: string; duzivev: boolean }
  | { kind: 'placeholder'; title: string; message?: string; busy?: boolean };

/**
 * A lab shows when (the store has not read its list, or the lab is built in or downloaded) and
 * (online, or downloaded or built in). A downloaded lab shows its device copy, any other its
 * online address (`onlineSrc`, null while it is being worked out).
 */
export function embeddingOf(
  lab: Pick<LabRecord, 'id' | 'name' | 'url' | 'is_downloadable'>,
  state: LabStoreState,
  online: boolean,
  onlineSrc: string | null,
  exampleId?: unknown,
): Embedding {
  const copy = state.labs[lab.id];
  const builtIn = isBuiltIn(lab);
  const showable = (!state.ready || builtIn || Boolean(copy)) && (online || Boolean(copy) || builtIn);
  if (showable) {
    if (copy) return { kind: 'frame', src: duzivevAddress(lab.id, copy.entry, exampleId), duzivev: true };
    if (onlineSrc !== null) return { kind: 'frame', src: onlineSrc, duzivev: false };
    return { kind: 'placeholder', title: `Loading ${lab.name}…`, busy: true };
  }
  const progress = state.progress[lab.id];
  if (progress) {
    return { kind: 'placeholder', title: `Downloading ${lab.name}…`, message: `${percentOf(progress)}% — it opens here as soon as the download finishes.`, busy: true };
  }
  const error = state.errors[lab.id];
  if (error) return { kind: 'placeholder', title: 'This lab could not be downloaded', message: error };
  if (flag(lab.is_downloadable) || builtIn || !state.ready) {
    return online
      ? { kind: 'placeholder', title: 'This lab is not downloaded', message: 'Open it from the list to download it.' }
      : { kind: 'placeholder', title: 'This lab needs an internet connection', message: 'Download it while connected to use it offline.' };
  }
  return { kind: 'placeholder', title: notInDesktopApp };
}
