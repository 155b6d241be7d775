// Tells the user that a background refresh brought newer data, or that storage ran out.
import { useEffect, useState } from 'react';
import { cacheManager as defaultManager, type CacheManager } from './cacheManager';
import { announcesNewData } from './updateNotices';

interface Notice {
  id: string;
  type: 'update' | 'error';
  message: string;
}

export const noticeLifetimeMs = 5000;

export default function CacheUpdateNotice({ manager = defaultManager, reload = () => window.location.reload() }: { manager?: CacheManager; reload?: () => void }) {
  const [notices, setNotices] = useState<Notice[]>([]);

  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const add = (type: Notice['type'], message: string) => {
      const notice = { id: `${Date.now()}-${Math.random()}`, type, message };
      setNotices((all) => [...all, notice]);
      const t = setTimeout(() => {
        timers.delete(t);
        setNotices((all) => all.filter((n) => n.id !== notice.id));
      }, noticeLifetimeMs);
      timers.add(t);
    };
    const offUpdated = manager.on('cache:updated', (e: { endpoint?: string; fromBackground?: boolean }) => {
      if (e?.fromBackground && typeof e.endpoint === 'string' && announcesNewData(e.endpoint)) add('update', 'New data available');
    });
    const offError = manager.on('cache:error', (e: { message?: string }) => {
      if (String(e?.message ?? '').includes('storage quota')) add('error', 'Storage limit reached. Some data may not be cached.');
    });
    return () => {
      offUpdated();
      offError();
      timers.forEach(clearTimeout);
    };
  }, [manager]);

  const newest = notices[notices.length - 1];
  if (!newest) return null;
  return (
    <div role="alert" className={`cache-notice cache-notice--${newest.type}`} style={{ position: 'fixed', bottom: 16, right: 16, zIndex: 1000 }}>
      <span>{newest.message}</span>
      <button
        type="button"
        onClick={() => {
          setNotices([]);
          reload();
        }}
      >
        Reload Now
      </button>
      <button type="button" onClick={() => setNotices((all) => all.filter((n) => n.id !== newest.id))}>
        Later
      </button>
      {notices.length > 1 && (
        <button type="button" onClick={() => setNotices([])}>
          Dismiss All
        </button>
      )}
      <button type="button" aria-label="Dismiss notification" onClick={() => setNotices((all) => all.filter((n) => n.id !== newest.id))}>
        ×
      </button>
    </div>
  );
}
