import { useEffect, useState } from 'react';
import { Anchor, Group, Stack, Text } from '@mantine/core';
import { getAuthToken } from '@/lib/auth/token';
import { httpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { Dialog, EmptyState, SkeletonLines } from '@/ui';
import { IconCertificate, IconExternalLink, iconSize } from '@/ui/icons';
import { useToast } from './Toast';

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
    <Dialog
      opened
      onClose={onClose}
      title="Certificates"
    >
      {list === null ? (
        <SkeletonLines lines={3} />
      ) : list.length === 0 ? (
        <EmptyState icon={<IconCertificate size={iconSize.state} stroke={1.5} />} title="No certificates found." />
      ) : (
        <Stack gap="xs" component="ul" className="plain-list">
          {list.map((c, i) => (
            <Group key={String(c.id ?? i)} component="li" justify="space-between" wrap="nowrap" className="list-row">
              <Text component="span" size="sm">
                Semester: {String(c.subject ?? '')}
              </Text>
              <Anchor href={certificateHref(c)} size="sm">
                <Group gap={4} wrap="nowrap">
                  View Certificate
                  <IconExternalLink size={iconSize.inline} aria-hidden="true" />
                </Group>
              </Anchor>
            </Group>
          ))}
        </Stack>
      )}
    </Dialog>
  );
}
