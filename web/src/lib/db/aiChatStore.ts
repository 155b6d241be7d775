// Conversations of the IDE's assistant, per owner and language, in cache.db.
import { createAiChatDatabase } from './files';
import type { LazyDatabase } from './lazy';
import type { Database, SqlValue } from './sql';

const week = 604_800_000;
const ninetyDays = 7_776_000_000;
export const maxChatsPerLanguage = 200;

export type TitleSource = 'fallback' | 'model' | 'user';

export interface ChatSummary {
  id: string;
  languageId: number;
  title: string;
  titleSource: TitleSource;
  createdAt: number;
  updatedAt: number;
  messageCount: number;
  summary: string | null;
  summaryCovered: number;
}

export interface ChatMessage {
  role: string;
  content: string;
}

const collapse = (text: string) => text.replace(/\s+/g, ' ').trim();
const cut = (text: string, n: number) => Array.from(text).slice(0, n).join('');

/** Title of a new chat from its first question. */
export function fallbackChatTitle(firstMessage: string): string {
  const text = collapse(firstMessage ?? '');
  if (!text) return 'New chat';
  return Array.from(text).length <= 48 ? text : `${cut(text, 45)}...`;
}

/**
 * Ages chats against the newest chat activity, not the wall clock: the clock moves at most a
 * week per page load, so a clock that jumps forward keeps the history.
 */
export async function retentionSweep(db: Database, now: number): Promise<void> {
  const newestUpTo = async (limit: number): Promise<number | null> => {
    const rows = await db.select<{ t: number | null }>('SELECT MAX(updated_at) AS t FROM ai_chats WHERE updated_at <= $1', [limit]);
    return rows[0]?.t ?? null;
  };
  const stored = await db.select<{ value: number }>('SELECT value FROM ai_meta WHERE key = $1', ['retention_clock']);
  const r = stored.length ? Number(stored[0].value) : ((await newestUpTo(now)) ?? now);
  const clock = now <= r ? now : Math.min(now, r + week);
  await db.execute('INSERT INTO ai_meta (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value', [
    'retention_clock',
    clock,
  ]);
  const newest = await newestUpTo(clock);
  const horizon = newest === null ? clock : Math.min(clock, newest);
  await db.execute('DELETE FROM ai_chats WHERE updated_at < $1', [horizon - ninetyDays]);
  await deleteOrphans(db);
}

function deleteOrphans(db: Database) {
  return db.execute('DELETE FROM ai_messages WHERE chat_id NOT IN (SELECT id FROM ai_chats)');
}

interface ChatRow {
  id: string;
  language_id: number;
  title: string;
  title_source: TitleSource;
  created_at: number;
  updated_at: number;
  message_count: number;
  summary: string | null;
  summary_covered: number;
}

export class AiChatStore {
  readonly database: LazyDatabase;

  constructor(private readonly now: () => number = Date.now) {
    this.database = createAiChatDatabase((db) => retentionSweep(db, this.now()));
  }

  private db() {
    return this.database.open();
  }

  private async owns(db: Database, userId: string, chatId: string): Promise<boolean> {
    const rows = await db.select('SELECT 1 AS ok FROM ai_chats WHERE id = $1 AND user_id = $2', [chatId, userId]);
    return rows.length > 0;
  }

  async createChat(userId: string, chatId: string, languageId: number, title: string): Promise<void> {
    const db = await this.db();
    const now = this.now();
    await db.execute(
      `INSERT INTO ai_chats (id, user_id, language_id, title, title_source, created_at, updated_at, message_count)
       VALUES ($1, $2, $3, $4, 'fallback', $5, $5, 0)`,
      [chatId, userId, languageId, title, now],
    );
    await db.execute(
      `DELETE FROM ai_chats WHERE user_id = $1 AND language_id = $2 AND id NOT IN (
         SELECT id FROM ai_chats WHERE user_id = $1 AND language_id = $2
         ORDER BY updated_at DESC, rowid DESC LIMIT $3)`,
      [userId, languageId, maxChatsPerLanguage],
    );
    await deleteOrphans(db);
  }

  async saveMessage(userId: string, chatId: string, seq: number, message: ChatMessage): Promise<boolean> {
    const db = await this.db();
    if (!(await this.owns(db, userId, chatId))) return false;
    const now = this.now();
    await db.execute(
      `INSERT INTO ai_messages (id, chat_id, seq, role, text, created_at) VALUES ($1, $2, $3, $4, $5, $6)
       ON CONFLICT(id) DO UPDATE SET role = excluded.role, text = excluded.text WHERE ai_messages.chat_id = excluded.chat_id`,
      [`${chatId}:${seq}`, chatId, seq, message.role, message.content ?? '', now],
    );
    await db.execute(
      'UPDATE ai_chats SET updated_at = $1, message_count = (SELECT COUNT(*) FROM ai_messages WHERE chat_id = $2) WHERE id = $2',
      [now, chatId],
    );
    return true;
  }

  async setModelTitle(userId: string, chatId: string, title: string): Promise<void> {
    const db = await this.db();
    await db.execute("UPDATE ai_chats SET title = $1, title_source = 'model' WHERE id = $2 AND user_id = $3 AND title_source <> 'user'", [
      title,
      chatId,
      userId,
    ]);
  }

  async rename(userId: string, chatId: string, text: string): Promise<boolean> {
    const title = cut(collapse(text ?? ''), 56).trim();
    if (!title) return false;
    const db = await this.db();
    const r = await db.execute("UPDATE ai_chats SET title = $1, title_source = 'user' WHERE id = $2 AND user_id = $3", [title, chatId, userId]);
    return r.rowsAffected > 0;
  }

  async list(userId: string, languageId: number | null = null, limit = 50): Promise<ChatSummary[]> {
    const db = await this.db();
    const values: SqlValue[] = [userId];
    let where = 'user_id = $1';
    if (languageId !== null && languageId !== undefined) {
      values.push(languageId);
      where += ' AND language_id = $2';
    }
    values.push(limit);
    const rows = await db.select<ChatRow>(
      `SELECT id, language_id, title, title_source, created_at, updated_at, message_count, summary, summary_covered
       FROM ai_chats WHERE ${where} ORDER BY updated_at DESC LIMIT $${values.length}`,
      values,
    );
    return rows.map((r) => ({
      id: r.id,
      languageId: r.language_id,
      title: r.title,
      titleSource: r.title_source,
      createdAt: r.created_at,
      updatedAt: r.updated_at,
      messageCount: r.message_count,
      summary: r.summary ?? null,
      summaryCovered: r.summary_covered,
    }));
  }

  async readMessages(userId: string, chatId: string): Promise<ChatMessage[]> {
    const db = await this.db();
    if (!(await this.owns(db, userId, chatId))) return [];
    const rows = await db.select<{ role: string; text: string }>('SELECT role, text FROM ai_messages WHERE chat_id = $1 ORDER BY seq', [chatId]);
    return rows.map((r) => ({ role: r.role, content: r.text }));
  }

  async deleteChat(userId: string, chatId: string): Promise<void> {
    const db = await this.db();
    const r = await db.execute('DELETE FROM ai_chats WHERE id = $1 AND user_id = $2', [chatId, userId]);
    if (r.rowsAffected > 0) await db.execute('DELETE FROM ai_messages WHERE chat_id = $1', [chatId]);
  }

  async deleteAll(userId: string, languageId: number | null = null): Promise<void> {
    const db = await this.db();
    if (languageId === null || languageId === undefined) await db.execute('DELETE FROM ai_chats WHERE user_id = $1', [userId]);
    else await db.execute('DELETE FROM ai_chats WHERE user_id = $1 AND language_id = $2', [userId, languageId]);
    await deleteOrphans(db);
  }

  async setSummary(userId: string, chatId: string, summary: string, covered: number): Promise<void> {
    const db = await this.db();
    await db.execute('UPDATE ai_chats SET summary = $1, summary_covered = $2 WHERE id = $3 AND user_id = $4', [summary, covered, chatId, userId]);
  }
}

export const aiChatStore = new AiChatStore();
