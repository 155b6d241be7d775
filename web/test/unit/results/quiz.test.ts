import { beforeEach, describe, expect, it, vi } from 'vitest';
import axios from 'axios';
import { installTestBridge } from '../support/bridge';
import { type FakeServer, useFakeServer } from '../support/fakeServer';
import { mintToken } from '../../fake-server/server.mjs';
import { QuizStorage } from '@/lib/results/quizStorage';
import { QuizSync } from '@/lib/results/quizSync';
import { startQuizResultSync } from '@/lib/results/startup';
import { saveQuizResultOffline } from '@/lib/results/quizOffline';
import { ConnectivityMonitor, connectivity } from '@/lib/cache/connectivity';
import { LazyDatabase, run } from '@/lib/db/lazy';
import { quizResultsSchema } from '@/lib/db/schema';

connectivity.dispose();

let fake: FakeServer;
let clock: number;
let storage: QuizStorage;
let token: string | null;
const learner = mintToken({ user_id: 301, role_id: 3 });

useFakeServer((s) => (fake = s));

beforeEach(async () => {
  await installTestBridge();
  fake.route('POST /api/v1/timeline/save_quiz_result', () => ({ status: 200, body: { ack: true } }));
  clock = 1_700_000_000_000;
  token = learner;
  storage = new QuizStorage(new LazyDatabase('duzivev_quiz_results.db', (db) => run(db, quizResultsSchema)), () => clock);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

const sync = () => new QuizSync({ storage, client: axios.create({ adapter: 'http' }), api: fake.apiBase, token: () => token });
const sent = () => fake.requests('POST', '/api/v1/timeline/save_quiz_result');

async function save(quiz: number, correct: number, user = 301) {
  await storage.saveQuizResult({ quiz_id: quiz, user_id: user, total_questions: 10, correct_answers: correct });
  clock += 60_000;
}

describe('pending quiz results', () => {
  it('sends two results of the same quiz oldest first, with the token, and marks them accepted', async () => {
    await save(7, 4);
    await save(7, 9);
    await save(8, 1, 999);
    expect(await storage.getPendingCount(301)).toBe(2);
    const r = await sync().syncPendingResults(301);
    expect(r).toEqual({ success: true, synced: 2, failed: 0, errors: [] });
    expect(sent().map((x) => x.body)).toEqual([
      { quiz_id: 7, total_questions: 10, correct_answers: 4 },
      { quiz_id: 7, total_questions: 10, correct_answers: 9 },
    ]);
    expect(sent()[0].headers.authorization).toBe(`Bearer ${learner}`);
    expect(await storage.hasPendingResults(301)).toBe(false);
    expect(await storage.getPendingCount(999)).toBe(1);
  });

  it('keeps every result the server does not acknowledge and sends it again next time', async () => {
    await save(1, 1);
    await save(2, 2);
    await save(3, 3);
    await save(4, 4);
    const answers: Record<number, { status: number; body: unknown }> = {
      1: { status: 200, body: { message: 'no ack here' } },
      2: { status: 200, body: { ack: false } },
      3: { status: 500, body: { message: 'Database busy' } },
      4: { status: 200, body: { ack: true } },
    };
    fake.route('POST /api/v1/timeline/save_quiz_result', (req, body: any) => answers[body.quiz_id]);
    const r = await sync().syncPendingResults(301);
    expect(r).toEqual({
      success: false,
      synced: 1,
      failed: 3,
      errors: ['Quiz 1: no ack here', 'Quiz 2: Failed to save quiz result', 'Quiz 3: Database busy'],
    });
    fake.setDown(true);
    const down = await sync().syncPendingResults(301);
    expect(down.errors).toEqual(['Quiz 1: Failed to save quiz result', 'Quiz 2: Failed to save quiz result', 'Quiz 3: Failed to save quiz result']);
    fake.setDown(false);
    fake.route('POST /api/v1/timeline/save_quiz_result', () => ({ status: 200, body: { ack: true } }));
    expect(await sync().syncPendingResults(301)).toMatchObject({ success: true, synced: 3 });
    expect(sent().map((x: any) => x.body.quiz_id)).toEqual([1, 2, 3, 4, 1, 2, 3, 1, 2, 3]);
  });

  it('fails as a whole without a token and refuses a second send while one runs', async () => {
    await save(5, 5);
    token = null;
    expect(await sync().syncPendingResults(301)).toEqual({ success: false, synced: 0, failed: 0, errors: ['No authentication token found'] });
    expect(sent()).toHaveLength(0);
    token = learner;
    const s = sync();
    const first = s.syncPendingResults(301);
    expect(s.isSyncInProgress()).toBe(true);
    expect(await s.syncPendingResults(301)).toEqual({ success: false, synced: 0, failed: 0, errors: ['Sync already in progress'] });
    expect(await first).toMatchObject({ success: true, synced: 1 });
    expect(s.isSyncInProgress()).toBe(false);
  });

  it('removes accepted results once they are 30 days old, never waiting ones', async () => {
    await save(1, 1);
    await save(2, 2);
    fake.route('POST /api/v1/timeline/save_quiz_result', (req, body: any) => ({ status: 200, body: { ack: body.quiz_id === 1 } }));
    await sync().syncPendingResults(301);
    clock += 2_592_000_000 + 1;
    expect(await storage.cleanupOldResults()).toBe(1);
    expect((await storage.getPendingResults(301)).map((r) => r.quiz_id)).toEqual([2]);
  });

  it('start-up sends while online and on every return online; not without a user', async () => {
    await save(9, 9);
    const monitor = new ConnectivityMonitor();
    const s = sync();
    const stop = startQuizResultSync(monitor, s, () => 301);
    await vi.waitFor(() => expect(sent()).toHaveLength(1));
    await vi.waitFor(() => expect(s.isSyncInProgress()).toBe(false));
    await save(10, 1);
    monitor.report(false);
    monitor.report(true);
    await vi.waitFor(() => expect(sent()).toHaveLength(2));
    stop();
    expect(startQuizResultSync(monitor, s, () => 0)).toBeTypeOf('function');
    monitor.dispose();
  });

  it('a sign-in after start-up is sent at the next return online', async () => {
    await save(11, 4);
    const monitor = new ConnectivityMonitor();
    let id = 0;
    const stop = startQuizResultSync(monitor, sync(), () => id);
    monitor.report(true);
    await new Promise((r) => setTimeout(r, 50));
    expect(sent()).toHaveLength(0);
    id = 301;
    monitor.report(false);
    monitor.report(true);
    await vi.waitFor(() => expect(sent()).toHaveLength(1));
    stop();
    monitor.dispose();
  });

  it('the lesson quiz saved offline tells the learner, or says it could not be kept', async () => {
    const notices: string[][] = [];
    const input = { quiz_id: 3, user_id: 301, total_questions: 5, correct_answers: 4 };
    expect(await saveQuizResultOffline(input, (t, m) => notices.push([t, m]), storage)).toBe(true);
    const broken = new QuizStorage(new LazyDatabase('duzivev_quiz_results.db', async () => { throw new Error('disk'); }));
    expect(await saveQuizResultOffline(input, (t, m) => notices.push([t, m]), broken)).toBe(false);
    expect(notices).toEqual([
      ['info', "Quiz saved offline — it'll sync when you're back online."],
      ['error', 'Could not save your quiz result offline.'],
    ]);
    expect(await storage.getPendingCount(301)).toBe(1);
  });
});
