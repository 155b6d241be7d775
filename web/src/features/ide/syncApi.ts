// The website's project endpoints. The requests pass the response cache and the offline queue by.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import type { WebsiteProject } from './projectStore';
import { IdeUserError } from './text';

export interface UploadItem {
  id: string;
  project_name: string;
  source_value: string;
  stdin_value: string;
  language_id: number;
  base_hash: string;
  deleted: boolean;
}

export interface UploadResult {
  id: string;
  status: string;
  hash?: string | null;
  error?: string | null;
  server?: WebsiteProject | null;
}

const passBy = { __skipCacheCheck__: true, __noStore__: true, __duzivevSync__: true };

function dataArray<T>(body: unknown): T[] {
  const data = (body as { data?: unknown } | null)?.data;
  if (!Array.isArray(data)) throw new IdeUserError('Unexpected response from the server');
  return data as T[];
}

export class IdeSyncApi {
  constructor(
    private readonly client: AxiosInstance = authorisedHttpClient,
    private readonly base: string = apiBase,
  ) {}

  async list(): Promise<WebsiteProject[]> {
    const r = await this.client.get(`${this.base}/ide_dev/sync`, { timeout: 30_000, ...passBy } as any);
    return dataArray<WebsiteProject>(r.data);
  }

  async download(ids: string[], timeout: number): Promise<WebsiteProject[]> {
    const r = await this.client.get(`${this.base}/ide_dev/sync`, { params: { ids: ids.join(',') }, timeout, ...passBy } as any);
    return dataArray<WebsiteProject>(r.data);
  }

  async upload(items: UploadItem[], timeout: number): Promise<UploadResult[]> {
    const r = await this.client.post(`${this.base}/ide_dev/sync`, { items }, { timeout, ...passBy } as any);
    return dataArray<UploadResult>(r.data);
  }

  /** One website project by id, for showing it without storing it. */
  async project(id: string): Promise<unknown> {
    const r = await this.client.get(`${this.base}/ide_dev/${encodeURIComponent(id)}`, { timeout: 30_000, ...passBy } as any);
    return r.data;
  }
}
