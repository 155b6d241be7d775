import { Button, Notification } from '@mantine/core';
import { IconAlertCircle, IconAlertTriangle, IconCircleCheck, IconInfoCircle } from '@/ui/icons';
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { controlsOnScreen, placeToasts, toastArea } from './toastPlacement';

export type ToastType = 'error' | 'success' | 'info' | 'warning';
export interface ToastOptions {
  title?: string;
  variant?: 'light' | 'solid';
  action?: { label: string; onClick: () => void };
  /** Milliseconds; 0 keeps the toast until dismissed. */
  duration?: number;
}
interface ToastItem extends Required<Pick<ToastOptions, 'title' | 'variant' | 'duration'>> {
  id: number;
  type: ToastType;
  message: string;
  action?: ToastOptions['action'];
}

const titles: Record<ToastType, string> = { error: 'Error', success: 'Success', info: 'Information', warning: 'Warning' };
const maxShown = 3;
const colours: Record<ToastType, string> = { error: 'red', success: 'green', info: 'blue', warning: 'yellow' };
const icons = { error: IconAlertCircle, success: IconCircleCheck, info: IconInfoCircle, warning: IconAlertTriangle };

type Show = (type: string, message: string, options?: ToastOptions) => void;
const ToastContext = createContext<{ showToast: Show } | null>(null);
let moduleShow: Show | null = null;

function normalType(type: string): ToastType {
  if (type in titles) return type as ToastType;
  console.warn(`Unknown toast type "${type}", shown as info`);
  return 'info';
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<ToastItem[]>([]);
  const nextId = useRef(1);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());

  const dismiss = useCallback((id: number) => {
    const t = timers.current.get(id);
    if (t) clearTimeout(t);
    timers.current.delete(id);
    setToasts((all) => all.filter((x) => x.id !== id));
  }, []);

  const show = useCallback<Show>(
    (rawType, message, options = {}) => {
      const type = normalType(rawType);
      const item: ToastItem = {
        id: nextId.current++,
        type,
        message,
        title: options.title ?? titles[type],
        variant: options.variant ?? 'light',
        duration: options.duration ?? 5000,
        action: options.action,
      };
      setToasts((all) => [...all, item].slice(-maxShown));
      if (item.duration > 0) timers.current.set(item.id, setTimeout(() => dismiss(item.id), item.duration));
    },
    [dismiss],
  );

  useEffect(() => {
    moduleShow = show;
    const pending = timers.current;
    return () => {
      if (moduleShow === show) moduleShow = null;
      pending.forEach(clearTimeout);
    };
  }, [show]);

  // the stack goes to the top right, or the nearest spot where it covers no control
  const root = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = root.current;
    if (!el || !toasts.length) return;
    const place = () => {
      const spot = placeToasts(toastArea(), el.offsetWidth, el.offsetHeight, controlsOnScreen(el));
      el.style.left = `${spot.left}px`;
      el.style.top = `${spot.top}px`;
      el.style.right = 'auto';
    };
    place();
    // the page may change under the stack (a section loads or goes): placed again on the next frame
    let frame = 0;
    const later = () => {
      if (!frame) frame = requestAnimationFrame(() => ((frame = 0), place()));
    };
    const watch = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(later);
    watch?.observe(document.body);
    for (const page of document.querySelectorAll('main, .page-area')) watch?.observe(page);
    window.addEventListener('resize', later);
    return () => {
      watch?.disconnect();
      window.removeEventListener('resize', later);
      if (frame) cancelAnimationFrame(frame);
    };
  }, [toasts]);

  const value = useMemo(() => ({ showToast: show }), [show]);
  return (
    <ToastContext.Provider value={value}>
      {children}
      <div id="toast-root" className="toast-root" ref={root}>
        {toasts.map((t) => {
          const Picture = icons[t.type];
          return (
            <Notification
              key={t.id}
              role={t.type === 'error' ? 'alert' : 'status'}
              className={`toast toast-${t.type} toast-${t.variant}`}
              color={colours[t.type]}
              style={{ '--toast-on': `var(--kit-color-${colours[t.type]}-on-filled)` } as CSSProperties}
              icon={<Picture size={18} aria-hidden="true" />}
              title={<span className="toast-title">{t.title}</span>}
              withBorder={t.variant === 'light'}
              closeButtonProps={{ 'aria-label': 'Close' }}
              onClose={() => dismiss(t.id)}
            >
              <span className="toast-message">{t.message}</span>
              {t.action && (
                <Button
                  size="compact-sm"
                  variant={t.variant === 'solid' ? 'white' : 'light'}
                  color={colours[t.type]}
                  mt={6}
                  onClick={() => {
                    t.action!.onClick();
                    dismiss(t.id);
                  }}
                >
                  {t.action.label}
                </Button>
              )}
            </Notification>
          );
        })}
      </div>
    </ToastContext.Provider>
  );
}

export function useToast() {
  const ctx = useContext(ToastContext);
  if (!ctx) throw new Error('ToastProvider is missing in the React tree');
  return ctx;
}

/** For code outside components. */
export function showToast(type: string, message: string, options?: ToastOptions) {
  if (!moduleShow) throw new Error('ToastProvider is missing in the React tree');
  moduleShow(type, message, options);
}
