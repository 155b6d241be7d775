// The lab store's state for a component; the store starts with the first component that reads it.
import { useEffect, useSyncExternalStore } from 'react';
import type { LabStoreState } from './records';
import { duzivevLabStore, type DuzivevLabStore } from './store';

const notStarted: LabStoreState = { ready: false, labs: {}, progress: {}, errors: {} };

export function useDuzivevLabs(store: DuzivevLabStore = duzivevLabStore): LabStoreState {
  useEffect(() => {
    void store.start();
  }, [store]);
  return useSyncExternalStore(store.subscribe, store.getState, () => notStarted);
}
