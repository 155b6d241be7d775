import { useCallback, useEffect, useRef, useState, type ComponentType } from 'react';
import type PasswordDialogType from '@/components/PasswordDialog';

/** A component whose module loads the first time `load` is called (not before the first screen). */
export function useOnDemand<P>(importer: () => Promise<{ default: ComponentType<P> }>) {
  const [Component, setComponent] = useState<ComponentType<P> | null>(null);
  const pending = useRef<Promise<void> | null>(null);
  const load = useCallback(() => {
    pending.current ??= importer().then((m) => setComponent(() => m.default));
    return pending.current;
  }, [importer]);
  return [Component, load] as const;
}

const passwordDialog = () => import('@/components/PasswordDialog');

/**
 * "Reset Password" of a user menu: the dialog loads when the menu opens and stays mounted from
 * then on, so it opens from its closed state as before and gives the focus back when it closes.
 */
export function usePasswordDialog() {
  const [Dialog, load] = useOnDemand<Parameters<typeof PasswordDialogType>[0]>(passwordDialog);
  const [state, setState] = useState<'closed' | 'asked' | 'open'>('closed');
  // chosen before the dialog had come: it opens once mounted closed
  useEffect(() => {
    if (Dialog && state === 'asked') setState('open');
  }, [Dialog, state]);
  const open = useCallback(() => {
    if (Dialog) return setState('open');
    setState('asked');
    void load();
  }, [Dialog, load]);
  const preload = useCallback(() => void load(), [load]);
  const element = Dialog ? <Dialog opened={state === 'open'} onClose={() => setState('closed')} /> : null;
  return { preload, open, element };
}
