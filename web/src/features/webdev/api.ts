// The server's web-development projects. Requests pass the response cache and the offline queue
// by: offline, a call fails and the page says so.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';

export interface ServerProject {
  id: string | number;
  title?: string | null;
  code?: unknown;
}

const passBy = { __skipCacheCheck__: true, __noStore__: true, __duzivevSync__: true, timeout: 30_000 } as any;

function data<T>(body: unknown): T {
  const d = (body as { data?: unknown } | null)?.data;
  if (d === undefined || d === null) throw new Error('Unexpected response from the server');
  return d as T;
}

export class WebDevApi {
  constructor(
    private readonly client: AxiosInstance = authorisedHttpClient,
    private readonly base: string = apiBase,
  ) {}

  async list(): Promise<ServerProject[]> {
    const r = await this.client.get(`${this.base}/web_dev`, passBy);
    const d = data<unknown>(r.data);
    if (!Array.isArray(d)) throw new Error('Unexpected response from the server');
    return d as ServerProject[];
  }

  async get(id: string): Promise<ServerProject> {
    const r = await this.client.get(`${this.base}/web_dev/${encodeURIComponent(id)}`, passBy);
    return data<ServerProject>(r.data);
  }

  /** Saves; resolves to the project's id. */
  async save(project: { id: string; title: string; code: string }): Promise<string> {
    const r = await this.client.post(`${this.base}/web_dev`, project, passBy);
    const id = data<{ id?: unknown }>(r.data).id;
    if (id === undefined || id === null || id === '') throw new Error('Unexpected response from the server');
    return String(id);
  }

  async remove(id: string): Promise<void> {
    await this.client.delete(`${this.base}/web_dev/${encodeURIComponent(id)}`, passBy);
  }
}
