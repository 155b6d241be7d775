// Lesson quiz results finished offline, kept until the server accepts them.
import { createQuizResultsDatabase } from '@/lib/db/files';
import type { LazyDatabase } from '@/lib/db/lazy';

export const syncedRetentionMs = 2_592_000_000;

export interface QuizResultInput {
  quiz_id: number;
  user_id: number;
  total_questions: number;
  correct_answers: number;
}

export interface PendingQuizResult extends QuizResultInput {
  id: number;
  timestamp: number;
  synced: number;
}

export class QuizStorage {
  constructor(
    private readonly file: LazyDatabase = createQuizResultsDatabase(),
    private readonly now: () => number = Date.now,
  ) {}

  async saveQuizResult(r: QuizResultInput): Promise<number> {
    const db = await this.file.open();
    const res = await db.execute(
      'INSERT INTO pending_quiz_results (quiz_id, user_id, total_questions, correct_answers, timestamp, synced) VALUES ($1, $2, $3, $4, $5, 0)',
      [r.quiz_id, r.user_id, r.total_questions, r.correct_answers, this.now()],
    );
    return res.lastInsertId;
  }

  /** The user's unsynced results, oldest first; empty when the file cannot be read. */
  async getPendingResults(userId: number): Promise<PendingQuizResult[]> {
    try {
      const db = await this.file.open();
      return await db.select<PendingQuizResult>(
        'SELECT * FROM pending_quiz_results WHERE user_id = $1 AND synced = 0 ORDER BY timestamp ASC, id ASC',
        [userId],
      );
    } catch (e) {
      console.warn('[Quiz] pending results could not be read:', e);
      return [];
    }
  }

  async getPendingCount(userId: number): Promise<number> {
    return (await this.getPendingResults(userId)).length;
  }

  async hasPendingResults(userId: number): Promise<boolean> {
    return (await this.getPendingCount(userId)) > 0;
  }

  async markAsSynced(id: number): Promise<void> {
    const db = await this.file.open();
    await db.execute('UPDATE pending_quiz_results SET synced = 1 WHERE id = $1', [id]);
  }

  async cleanupOldResults(): Promise<number> {
    const db = await this.file.open();
    const res = await db.execute('DELETE FROM pending_quiz_results WHERE synced = 1 AND timestamp < $1', [
      this.now() - syncedRetentionMs,
    ]);
    return res.rowsAffected;
  }
}

export const duzivevQuizStorage = new QuizStorage();
