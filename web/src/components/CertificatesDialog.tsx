import { useEffect, useState } from 'react';
import { getAuthToken } from '@/lib/auth/token';
import { httpClient } from '@/lib/api/clients';
import { useToast } from './Toast';
import { apiUrl } from '@/lib/api/inventory';

interface Certificate {
  id: unknown;
  subject?: unknown;
  url?: unknown;
}

/** Only http(s) addresses of the server are opened as links; anything else falls back to the viewer. */
export function certificateHref(c: Certificate): string {
  const url = typeof c.url === 'string' ? c.url.trim() : '';
  if (url) {
    try {
      const u = new URL(url);
      if (u.protocol === 'https:' || u.protocol === 'http:') return u.href;
    } catch {
      // not an address
    }
  }
  return `/certificate/view?id=${encodeURIComponent(String(c.id ?? ''))}`;
}

export default function CertificatesDialog({ onClose }: { onClose: () => void }) {
  const { showToast } = useToast();
  const [list, setList] = useState<Certificate[] | null>(null);

  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const res = await httpClient.get(apiUrl('GET /certificate/list'), { headers: { Authorization: `Bearer ${getAuthToken() ?? ''}` } });
        const body = res.data as { data?: unknown } | null;
        if (Array.isArray(body?.data)) {
          if (live) setList(body.data as Certificate[]);
          return;
        }
        showToast('error', 'Could not get certificates');
      } catch (e) {
        const message = (e as { response?: { data?: { message?: unknown } } }).response?.data?.message;
        showToast('error', typeof message === 'string' ? message : 'Could not get certificates');
      }
      if (live) setList([]);
    })();
    return () => {
      live = false;
    };
  }, [showToast]);

  return (
    <div role="dialog" aria-modal="true" aria-label="Certificates" className="dialog">
      <h2>Certificates</h2>
      {list === null ? (
        <p>Loading</p>
      ) : list.length === 0 ? (
        <p>No certificates found.</p>
      ) : (
        <ul>
          {list.map((c, i) => (
            <li key={String(c.id ?? i)}>
              <span>Semester: {String(c.subject ?? '')}</span>{' '}
              <a href={certificateHref(c)}>View Certificate</a>
            </li>
          ))}
        </ul>
      )}
      <button type="button" onClick={onClose}>Close</button>
    </div>
  );
}
