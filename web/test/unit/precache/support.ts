// A small course catalogue on the fake server and a client behind the real cache layer.
import axios, { type AxiosInstance } from 'axios';
import { installCacheLayer } from '@/lib/cache/cacheLayer';
import { CacheManager } from '@/lib/cache/cacheManager';
import { ConnectivityMonitor } from '@/lib/cache/connectivity';
import { SqliteCache } from '@/lib/cache/sqliteCache';
import { RequestQueue } from '@/lib/cache/requestQueue';
import type { Owner } from '@/lib/cache/owner';

export interface Catalogue {
  /** subject id → course ids */
  subjects: Record<number, number[]>;
  /** course id → lab ids attached in its tree */
  labs?: Record<number, number[]>;
  revisions?: Record<number, string>;
  failing?: Set<number>;
}

export function serveCatalogue(fake: any, c: Catalogue) {
  fake.route('GET /api/v1/student/coursesv2/subjects', () => ({
    status: 200,
    body: {
      data: [
        {
          category_id: 1,
          category_name: 'Cat',
          sub_categories: Object.keys(c.subjects).map((id) => ({ sub_category_id: Number(id), name: `S${id}`, thumbnail: `${fake.origin}/img/s${id}.png` })),
        },
      ],
    },
  }));
  fake.route('GET /api/v1/student/coursesv2/subject/courses', (req: any, body: any, params: any, url: URL) => {
    const id = Number(url.searchParams.get('sub_category_id'));
    if (c.failing?.has(id)) return { status: 500, body: { message: 'boom' } };
    return {
      status: 200,
      body: {
        data: (c.subjects[id] ?? []).map((course) => ({
          course_id: course,
          title: `Course ${course}`,
          revision: c.revisions?.[course] ?? 'r1',
          tree_url: `${fake.origin.replace("127.0.0.1", "localhost")}/trees/${course}`,
          thumbnail: '',
        })),
      },
    };
  });
  fake.route('GET /trees/:id', (req: any, body: any, params: any) => {
    const id = Number(params.id);
    return {
      status: 200,
      body: {
        revision: c.revisions?.[id] ?? 'r1',
        title: `Tree ${id}`,
        tree: [
          { id: 2, kind: 'SECTION', position: 2, children: [{ id: 21, kind: 'CONTENT', attachments: (c.labs?.[id] ?? []).map((lab) => ({ lab_id: lab })), content: { file_key: id === 99 ? 'f' : '' } }] },
          { id: 1, kind: 'SECTION', position: 1, children: [] },
        ],
      },
    };
  });
  fake.route('GET /img/:name', () => ({ status: 200, raw: Buffer.from([0x89, 0x50, 0x4e, 0x47]), type: 'image/png' }));
  fake.route('GET /api/v1/labs', (req: any, body: any, params: any, url: URL) => ({
    status: 200,
    body: { status: 'success', data: String(url.searchParams.get('lab_id')).split(',').map((id) => ({ id: Number(id), name: `Lab ${id}` })) },
  }));
}

export function cachedClient(fake: any, owner: () => Owner, now: () => number = Date.now) {
  const monitor = new ConnectivityMonitor();
  const manager = new CacheManager(new SqliteCache({ owner, useFile: () => true, now }), monitor, owner);
  const client: AxiosInstance = axios.create({ adapter: 'http' });
  installCacheLayer(client, { manager, monitor, queue: new RequestQueue(), owner, api: fake.apiBase, sapi: `${fake.origin}/sapi/v1` });
  return { monitor, manager, client };
}
