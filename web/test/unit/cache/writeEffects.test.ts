import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import axios, { type AxiosInstance } from 'axios';
import { QueryClient, QueryObserver } from '@tanstack/react-query';
import { installTestBridge } from '../support/bridge';
import { startFakeServer } from '../../fake-server/server.mjs';
import { installCacheLayer } from '@/lib/cache/cacheLayer';
import { CacheManager } from '@/lib/cache/cacheManager';
import { ConnectivityMonitor, connectivity } from '@/lib/cache/connectivity';
import { SqliteCache } from '@/lib/cache/sqliteCache';
import { RequestQueue } from '@/lib/cache/requestQueue';
import { bindQueries, QueryReads } from '@/lib/cache/queryReads';
import { touchedBy } from '@/lib/cache/writeEffects';
import type { Owner } from '@/lib/cache/owner';

connectivity.dispose();

const api = 'https://api.example.test/api/v1';
const sapi = 'https://api.example.test/sapi/v1';

// Each write of the staff and learner pages, the cached reads it must end and reads it must leave.
const writes: [string, string[], string[]][] = [
  ['DELETE /school/22', ['/school?limit=10&page=1', '/school/22', '/school?limit=-1', '/franchise_admin/schools?id=5', 'panel-dashboard-snapshot://campus/schoollist'], ['/roles', '/students?page=1']],
  ['PATCH /school/22', ['/school/22', '/school?limit=10&page=1'], ['/employee?page=1']],
  ['PATCH /school/status/22', ['/school?limit=10&page=1', '/school/22'], ['/hackathon/list']],
  ['PATCH /user/201', ['/user/201', '/employee/certificate/201', '/employee?limit=10&page=1', '/user/students?page=1', '/user/teachers?page=1', '/instructors'], ['/school?page=1', '/roles']],
  ['PATCH /user/status/611', ['/employee?limit=10&page=1', '/user/students?page=1', '/user/611'], ['/roles']],
  ['DELETE /user/901', ['/user/students?page=1', '/user/901', '/classes/students/3'], ['/school/11']],
  ['PATCH /employee/611', ['/employee/611', '/employee?limit=10&page=1', '/employee/certificate/611', '/user/611'], ['/roles']],
  ['DELETE /employee/611', ['/employee?limit=10&page=1'], ['/school?page=1']],
  ['POST /employee', ['/employee?limit=10&page=1'], ['/roles']],
  ['PATCH /roles/3', ['/roles', '/employee/certificate/611', '/employee?limit=10&page=1'], ['/school?page=1']],
  ['POST /roles', ['/roles'], ['/school/1']],
  ['DELETE /roles/3', ['/roles', '/employee?page=1'], ['/user/students']],
  ['PATCH /franchise_admin/501', ['/franchise_admin/501', '/franchise_admin?page=1'], ['/school/2']],
  ['PATCH /institute_admin/status/7', ['/institute_admin?page=1', '/institute_admin/7'], ['/roles']],
  ['POST /user/teachers', ['/user/teachers?page=1', '/instructors?page=2'], ['/roles']],
  ['PATCH /user/401', ['/institute_admin?limit=10&page=1', '/institute_admin/401', '/user/401'], ['/school?page=1', '/roles']],
  ['DELETE /user/501', ['/franchise_admin?limit=10&page=1', '/franchise_admin/501', '/user/teachers?page=1'], ['/school/11', '/roles']],
  ['PATCH /user/status/501', ['/franchise_admin?limit=10&page=1', '/institute_admin?page=1'], ['/school/11']],
  ['PATCH /school/11', ['/user/teachers?limit=10&page=1', '/institute_admin?page=1', '/franchise_admin/501'], ['/roles', '/employee?page=1', '/user/students?page=1']],
  ['DELETE /questions/44', ['/questions/44', '/questions/7?page=1'], ['/test/v2/details?test_id=1']],
  ['PATCH /questions/44', ['/questions/44'], ['/hackathon/list']],
  ['DELETE /hackathon/delete/5', ['/hackathon/list?page=1', '/hackathon/details/5'], ['/questions/1']],
  ['PATCH /hackathon/update', ['/hackathon/list?page=1'], ['/school']],
  ['DELETE /admin/coursesv2/', ['/admin/coursesv2?limit=10&page=1', '/admin/coursesv2/detail?course_id=8', '/student/coursesv2/subjects'], ['/school']],
  ['POST /admin/coursesv2/clone', ['/admin/coursesv2?limit=10&page=1', '/admin/courses/dropdown/'], ['/roles']],
  ['DELETE /admin/categories/12', ['/admin/categories?page=1', '/categories', '/classesbyschoolid?school_id=1', '/subjects/10'], ['/employee']],
  ['PATCH /admin/categories/12', ['/admin/categories?page=1'], ['/roles']],
  ['POST /test/v2/questions/upload', ['/test/v2/details?test_id=9', '/test/v2/questions/upload/status?test_id=9'], ['/school']],
  ['PATCH /test/v2/questions', ['/test/v2/details?test_id=9'], ['/school']],
  ['DELETE /test/v2/questions/', ['/test/v2/details?test_id=9'], ['/roles']],
  ['POST /test/v2/questions/ai', [], ['/test/v2/details?test_id=9']],
  ['POST /test/v2/regrade', ['/test/v2/attempts/?test_id=9', '/test/v2/details?test_id=9', '/test/result/9'], ['/school']],
  ['PATCH /test/v2', ['/test/v2/details?test_id=9', '/test/auto?page=1'], ['/roles']],
  ['POST /test/v2/regrade/async', ['/test/v2/attempts/?test_id=9', '/test/v2/details?test_id=9'], ['/school']],
  ['POST /questions/upload/71', ['/questions/71'], ['/test/v2/details?test_id=71']],
  ['POST /questions/71', ['/questions/71'], ['/hackathon/list']],
  ['POST /hackathon/create', ['/hackathon/list'], ['/questions/1']],
  ['PATCH /admin/coursesv2/', ['/admin/coursesv2?limit=10&page=1', '/admin/coursesv2/counts?is_inst=1'], ['/roles']],
  ['POST /admin/coursesv2/sync', ['/admin/coursesv2?limit=10&page=1', '/admin/coursesv2/counts?is_inst=1'], ['/school']],
  ['POST /admin/categories', ['/admin/categories?page=1'], ['/roles']],
  ['POST /student/leave', ['/student/leave?page=1'], ['/student/coursesv2/dashboard']],
  ['DELETE /student/leave/4', ['/student/leave?page=1'], ['/school']],
  ['POST /student/coursesv2/progress', ['/student/coursesv2/dashboard', '/student/coursesv2/subjects'], ['/school']],
  ['PUT /code/questions/4712/note', ['/code/questions/4712/note', '/code/notes?limit=100&offset=0'], ['/code/questions/4713/note', '/code/submissions?qid=4712']],
  ['DELETE /code/questions/4712/note', ['/code/notes?limit=100&offset=0'], ['/code/questions/4713/note']],
  ['POST /admin/categories/divisions/student/update/bulk', ['/user/students?page=1', '/admin/categories/divisions?x=1'], ['/roles']],
];

describe('what a write ends', () => {
  it.each(writes)('%s', (write, ended, kept) => {
    const [, path] = write.split(' ');
    const patterns = touchedBy(`${api}${path}`, [api, sapi]);
    const gone = (read: string) => patterns.some((p) => (/^[a-z-]+:\/\//.test(read) ? read : `${api}${read}`).includes(p));
    for (const r of ended) expect(gone(r), `${write} ends ${r}`).toBe(true);
    for (const r of kept) expect(gone(r), `${write} keeps ${r}`).toBe(false);
  });

  it('a write under the secondary base ends its own family there', () => {
    const patterns = touchedBy(`${sapi}/company/rounds/topics`, [api, sapi]);
    expect(patterns).toContain('/company/rounds/topics');
    expect(patterns.some((p) => `${sapi}/company/rounds/topics?round_id=3`.includes(p))).toBe(true);
  });
});

describe('writes and the pages showing what they change', () => {
  let fake: Awaited<ReturnType<typeof startFakeServer>>;
  let client: AxiosInstance;
  let monitor: ConnectivityMonitor;
  let manager: CacheManager;
  let queries: QueryClient;
  let unbind: () => void;
  const owner: Owner = { userId: 1, roleId: 1 };
  const schools = [{ id: 22, name: 'Old name' }];

  beforeAll(async () => {
    fake = await startFakeServer();
  });
  afterAll(() => fake.close());

  beforeEach(async () => {
    await installTestBridge();
    fake.log.length = 0;
    schools.splice(0, schools.length, { id: 22, name: 'Old name' }, { id: 23, name: 'Other' });
    fake.route('GET /api/v1/school', () => ({ status: 200, body: { data: schools } }));
    fake.route('PATCH /api/v1/school/:id', (req, body, params) => {
      const s = schools.find((x) => String(x.id) === params.id);
      if (!s) return { status: 404, body: { message: 'Not found' } };
      Object.assign(s, body);
      return { status: 200, body: { message: 'updated' } };
    });
    monitor = new ConnectivityMonitor();
    manager = new CacheManager(new SqliteCache({ owner: () => owner, useFile: () => true }), monitor, () => owner, [fake.apiBase, `${fake.origin}/sapi/v1`]);
    client = axios.create({ baseURL: fake.apiBase, adapter: 'http' });
    const reads = new QueryReads();
    installCacheLayer(client, { manager, monitor, queue: new RequestQueue(), owner: () => owner, api: fake.apiBase, sapi: `${fake.origin}/sapi/v1`, reads });
    queries = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: 14_400_000, networkMode: 'always' } } });
    unbind = bindQueries(queries, manager, reads);
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    unbind();
    queries.clear();
    monitor.dispose();
    manager.destroy();
    vi.restoreAllMocks();
  });

  const names = (q: QueryObserver<any, unknown, any, any, any>) => (q.getCurrentResult().data?.data ?? []).map((s: { name: string }) => s.name);

  it('an edited record shows its saved values in the list that was on screen', async () => {
    const list = new QueryObserver(queries, { queryKey: ['schools'], queryFn: async () => (await client.get('/school', { params: { page: 1, limit: 10 } })).data });
    const off = list.subscribe(() => {});
    await vi.waitFor(() => expect(names(list)).toEqual(['Old name', 'Other']));
    await client.patch('/school/22', { name: 'New name' });
    // the list refetches by itself, past the cached copy its own write ended
    await vi.waitFor(() => expect(names(list)).toEqual(['New name', 'Other']));
    expect(fake.requests('GET', '/api/v1/school')).toHaveLength(2);
    off();
  });

  it('a read sent before a write is not kept after it', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const before = JSON.parse(JSON.stringify({ data: schools }));
    fake.route('GET /api/v1/school', async () => {
      await gate;
      return { status: 200, body: before };
    });
    const slow = client.get('/school');
    await vi.waitFor(() => expect(fake.requests('GET', '/api/v1/school')).toHaveLength(1));
    await client.patch('/school/22', { name: 'New name' });
    release();
    await slow;
    expect(await manager.hasCache(`${fake.apiBase}/school`)).toBe(false);
  });

  it('a background answer that differs reaches the query that showed the copy', async () => {
    await client.get('/school');
    schools[0].name = 'Renamed elsewhere';
    const list = new QueryObserver(queries, { queryKey: ['schools-all'], queryFn: async () => (await client.get('/school')).data });
    const off = list.subscribe(() => {});
    await vi.waitFor(() => expect(names(list)).toEqual(['Old name', 'Other']));
    // the copy's refresh, 500 ms later, brings the new name onto the screen
    await vi.waitFor(() => expect(names(list)).toEqual(['Renamed elsewhere', 'Other']), { timeout: 3000 });
    off();
  });
});
