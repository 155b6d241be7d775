// The offline preparation, local-AI and speech probes. The offline variant's controls need all
// three families of native commands; a shell that lacks them answers "not found" and they stay hidden.
import { useEffect, useState } from 'react';
import { aiAvailable, duzivevPrepAvailable, speechStatus } from '@/lib/native';

export interface OfflineOptions {
  prep: boolean;
  ai: boolean;
  speech: boolean;
}

const none: OfflineOptions = { prep: false, ai: false, speech: false };

export async function offlineOptions(): Promise<OfflineOptions> {
  const prep = await duzivevPrepAvailable();
  const [ai, speech] = await Promise.all([aiAvailable(), speechStatus()]);
  return { prep, ai, speech: speech.offered };
}

/** False for all three until the probes answer. */
export function useOfflineOptions(): OfflineOptions {
  const [options, setOptions] = useState(none);
  useEffect(() => {
    let live = true;
    offlineOptions().then((o) => live && setOptions(o), () => undefined);
    return () => {
      live = false;
    };
  }, []);
  return options;
}
