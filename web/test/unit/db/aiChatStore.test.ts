import { beforeEach, describe, expect, it } from 'vitest';
import { installTestBridge } from '../support/bridge';
import { AiChatStore, fallbackChatTitle, retentionSweep } from '@/lib/db/aiChatStore';
import { Database } from '@/lib/db/sql';
import { aiChatSchema } from '@/lib/db/schema';

const day = 86_400_000;
let clock: number;
let store: AiChatStore;
beforeEach(async () => {
  await installTestBridge();
  clock = 1_800_000_000_000;
  store = new AiChatStore(() => clock);
});

const raw = () => Database.load('sqlite:cache.db');

describe('fallback titles', () => {
  it.each([
    ['  how   do\n loops work ', 'how do loops work'],
    ['', 'New chat'],
    [' \t ', 'New chat'],
    ['x'.repeat(48), 'x'.repeat(48)],
    ['x'.repeat(49), `${'x'.repeat(45)}...`],
  ])('%j -> %j', (text, title) => {
    expect(fallbackChatTitle(text)).toBe(title);
  });
});

describe('aiChatStore', () => {
  it('keeps messages in order, recounts them and refuses other owners', async () => {
    await store.createChat('7', 'c1', 5, 'First');
    clock += 10;
    expect(await store.saveMessage('7', 'c1', 1, { role: 'assistant', content: 'hello' })).toBe(true);
    expect(await store.saveMessage('7', 'c1', 0, { role: 'user', content: 'hi' })).toBe(true);
    expect(await store.saveMessage('8', 'c1', 2, { role: 'user', content: 'intruder' })).toBe(false);
    expect(await store.saveMessage('7', 'missing', 0, { role: 'user', content: 'x' })).toBe(false);
    expect(await store.readMessages('7', 'c1')).toEqual([
      { role: 'user', content: 'hi' },
      { role: 'assistant', content: 'hello' },
    ]);
    expect(await store.readMessages('8', 'c1')).toEqual([]);
    const [chat] = await store.list('7', 5);
    expect(chat).toMatchObject({ id: 'c1', languageId: 5, title: 'First', titleSource: 'fallback', messageCount: 2, updatedAt: clock, summary: null, summaryCovered: 0 });
  });

  it('rewriting a message keeps its creation time and changes role and text only', async () => {
    await store.createChat('7', 'c1', 5, 't');
    await store.saveMessage('7', 'c1', 0, { role: 'user', content: 'a' });
    const first = clock;
    clock += 1000;
    await store.saveMessage('7', 'c1', 0, { role: 'assistant', content: 'b' });
    const db = await raw();
    expect(await db.select('SELECT id, role, text, created_at FROM ai_messages')).toEqual([{ id: 'c1:0', role: 'assistant', text: 'b', created_at: first }]);
    expect((await store.list('7'))[0].messageCount).toBe(1);
  });

  it.each([
    ['  Loops   and\tarrays ', true, 'Loops and arrays'],
    ['     ', false, 'orig'],
    [`${'a'.repeat(55)} bcd`, true, `${'a'.repeat(55)}`],
    ['b'.repeat(60), true, 'b'.repeat(56)],
  ])('rename %j', async (text, ok, title) => {
    await store.createChat('7', 'c1', 5, 'orig');
    expect(await store.rename('7', 'c1', text)).toBe(ok);
    expect((await store.list('7'))[0].title).toBe(title);
  });

  it('a model title never replaces a user title; other owners cannot rename', async () => {
    await store.createChat('7', 'c1', 5, 'orig');
    await store.setModelTitle('7', 'c1', 'From model');
    expect((await store.list('7'))[0]).toMatchObject({ title: 'From model', titleSource: 'model' });
    expect(await store.rename('8', 'c1', 'mine')).toBe(false);
    await store.rename('7', 'c1', 'Mine');
    await store.setModelTitle('7', 'c1', 'Again');
    expect((await store.list('7'))[0]).toMatchObject({ title: 'Mine', titleSource: 'user' });
  });

  it("the 201st chat of a language drops the least recently updated one and its messages", async () => {
    for (let i = 0; i < 200; i++) {
      clock += 1;
      await store.createChat('7', `c${i}`, 5, `t${i}`);
    }
    await (await raw()).execute("INSERT INTO ai_messages (id, chat_id, seq, role, text, created_at) VALUES ('c1:0', 'c1', 0, 'user', 'doomed', 1)");
    clock += 1;
    await store.saveMessage('7', 'c0', 0, { role: 'user', content: 'revived' });
    await store.createChat('7', 'other-lang', 6, 'x');
    await store.createChat('8', 'other-user', 5, 'x');
    expect(await store.list('7', 5, 500)).toHaveLength(200);
    clock += 1;
    await store.createChat('7', 'c200', 5, 'new');
    const ids = (await store.list('7', 5, 500)).map((c) => c.id);
    expect(ids).toHaveLength(200);
    expect(ids).toContain('c0');
    expect(ids).not.toContain('c1');
    expect(ids[0]).toBe('c200');
    const db = await raw();
    expect(await db.select('SELECT chat_id FROM ai_messages')).toEqual([{ chat_id: 'c0' }]);
    expect(await store.list('7', 6)).toHaveLength(1);
    expect(await store.list('8')).toHaveLength(1);
  });

  it('lists newest first, by language or all, with a limit', async () => {
    for (const [id, lang] of [['a', 1], ['b', 2], ['c', 1]] as const) {
      clock += 5;
      await store.createChat('7', id, lang, id);
    }
    expect((await store.list('7')).map((c) => c.id)).toEqual(['c', 'b', 'a']);
    expect((await store.list('7', 1)).map((c) => c.id)).toEqual(['c', 'a']);
    expect((await store.list('7', null, 1)).map((c) => c.id)).toEqual(['c']);
  });

  it('deletes one chat, or all of a language, with their messages', async () => {
    await store.createChat('7', 'a', 1, 'a');
    await store.createChat('7', 'b', 2, 'b');
    await store.createChat('8', 'z', 1, 'z');
    for (const id of ['a', 'b']) await store.saveMessage('7', id, 0, { role: 'user', content: id });
    await store.deleteChat('8', 'a');
    expect(await store.readMessages('7', 'a')).toHaveLength(1);
    await store.deleteChat('7', 'a');
    expect(await store.list('7')).toHaveLength(1);
    await store.deleteAll('7', 2);
    expect(await store.list('7')).toEqual([]);
    expect(await store.list('8')).toHaveLength(1);
    expect(await (await raw()).select('SELECT * FROM ai_messages')).toEqual([]);
  });

  it('keeps a summary', async () => {
    await store.createChat('7', 'a', 1, 'a');
    await store.setSummary('7', 'a', 'short', 4);
    expect((await store.list('7'))[0]).toMatchObject({ summary: 'short', summaryCovered: 4 });
  });
});

describe('retention', () => {
  async function chatsAt(times: number[]) {
    const db = await raw();
    for (const statement of aiChatSchema) await db.execute(statement);
    for (const [i, t] of times.entries()) {
      await db.execute('INSERT INTO ai_chats (id, user_id, language_id, created_at, updated_at) VALUES ($1, $2, $3, $4, $4)', [`c${i}`, '7', 1, t]);
    }
    return db;
  }
  const clockOf = async (db: Database) => (await db.select<{ value: number }>('SELECT value FROM ai_meta WHERE key = $1', ['retention_clock']))[0]?.value;
  const left = async (db: Database) => (await db.select<{ id: string }>('SELECT id FROM ai_chats ORDER BY id')).map((r) => r.id);

  it('with no chats the clock starts at now and nothing is deleted', async () => {
    await store.list('7');
    expect(await clockOf(await raw())).toBe(clock);
  });

  it('ages chats against the newest activity: a user away for a year keeps the last 90 days', async () => {
    const last = clock - 365 * day;
    const db = await chatsAt([last, last - 89 * day, last - 91 * day]);
    await store.list('7');
    expect(await clockOf(db)).toBe(last + 7 * day);
    expect(await left(db)).toEqual(['c0', 'c1']);
  });

  it('the clock moves at most a week per open', async () => {
    const db = await chatsAt([clock]);
        await db.execute('INSERT INTO ai_meta (key, value) VALUES ($1, $2)', ['retention_clock', clock - 30 * day]);
    await retentionSweep(db, clock);
    expect(await clockOf(db)).toBe(clock - 23 * day);
    await retentionSweep(db, clock);
    expect(await clockOf(db)).toBe(clock - 16 * day);
  });

  it('a stored clock ahead of now falls back to now', async () => {
    const db = await chatsAt([clock - 100 * day, clock - day]);
        await db.execute('INSERT INTO ai_meta (key, value) VALUES ($1, $2)', ['retention_clock', clock + 50 * day]);
    await retentionSweep(db, clock);
    expect(await clockOf(db)).toBe(clock);
    expect(await left(db)).toEqual(['c1']);
  });

  it('runs once per page load, when the store opens', async () => {
    const db = await chatsAt([clock - 200 * day, clock - 291 * day]);
    await Promise.all([store.list('7'), store.list('7')]);
    expect(await left(db)).toEqual(['c0']);
    expect(await clockOf(db)).toBe(clock - 193 * day);
  });
});
