// The problem's resource files: the lesson key's signed address (POST /code/files/download-urls)
// and how a file is shown, by the extension of its key.
import type { AxiosInstance } from 'axios';
import { useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { webAddress } from './record';

export type FileKind = 'pdf' | 'image' | 'video' | 'other';

const images = new Set(['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg']);
const videos = new Set(['mp4', 'webm', 'mov', 'm4v', 'ogg']);

/** The text after the key's last ".", lower-cased; empty when there is none. */
export function extensionOf(key: string): string {
  const name = key.split('/').pop() ?? '';
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function fileKind(key: string): FileKind {
  const ext = extensionOf(key);
  if (ext === 'pdf') return 'pdf';
  if (images.has(ext)) return 'image';
  if (videos.has(ext)) return 'video';
  return 'other';
}

export function unpreviewableText(key: string): string {
  const ext = extensionOf(key);
  return `This file (${ext ? ext.toUpperCase() : 'unknown type'}) can't be previewed here.`;
}

/** The file's http(s) address, or null when the reply has none. */
export async function fileAddress(key: string, client: AxiosInstance = authorisedHttpClient): Promise<string | null> {
  const res = await client.post(apiUrl('POST /code/files/download-urls'), { keys: [key] });
  return webAddress(res.data?.urls?.[key]);
}

/** Signed addresses live 3,000,000 ms; a failed request is not tried again. */
export const fileAddressTtlMs = 3_000_000;

export function useFileAddress(key: string | null) {
  return useQuery({
    queryKey: ['problem-file', key ?? ''],
    queryFn: () => fileAddress(key as string),
    enabled: Boolean(key),
    staleTime: fileAddressTtlMs,
    cacheTime: fileAddressTtlMs,
    retry: false,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
}
