// Sends offline quiz results, oldest first. A result counts as sent only when the server
// acknowledges it; anything else stays for the next send, without a limit.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import { getCookie } from '@/lib/session/tokenStore';
import { duzivevQuizStorage, type QuizStorage } from './quizStorage';

export const quizSendTimeoutMs = 30_000;

export interface QuizSyncResult {
  success: boolean;
  synced: number;
  failed: number;
  errors: string[];
}

export interface QuizSyncOptions {
  storage?: QuizStorage;
  client?: AxiosInstance;
  api?: string;
  token?: () => string | undefined | null;
}

export class QuizSync {
  #running = false;
  readonly storage: QuizStorage;
  private readonly client: AxiosInstance;
  private readonly api: string;
  private readonly token: () => string | undefined | null;

  constructor(o: QuizSyncOptions = {}) {
    this.storage = o.storage ?? duzivevQuizStorage;
    this.client = o.client ?? httpClient;
    this.api = o.api ?? apiBase;
    this.token = o.token ?? (() => getCookie('token'));
  }

  isSyncInProgress(): boolean {
    return this.#running;
  }

  hasPendingResults(userId: number) {
    return this.storage.hasPendingResults(userId);
  }

  getPendingCount(userId: number) {
    return this.storage.getPendingCount(userId);
  }

  async syncPendingResults(userId: number): Promise<QuizSyncResult> {
    if (this.#running) return { success: false, synced: 0, failed: 0, errors: ['Sync already in progress'] };
    this.#running = true;
    try {
      const pending = await this.storage.getPendingResults(userId);
      if (!pending.length) return { success: true, synced: 0, failed: 0, errors: [] };
      const token = this.token();
      if (!token) return { success: false, synced: 0, failed: 0, errors: ['No authentication token found'] };
      let synced = 0;
      let failed = 0;
      const errors: string[] = [];
      for (const r of pending) {
        let message = 'Failed to save quiz result';
        let accepted = false;
        try {
          const res = await this.client.post(
            `${this.api}/timeline/save_quiz_result`,
            { quiz_id: r.quiz_id, total_questions: r.total_questions, correct_answers: r.correct_answers },
            {
              headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
              timeout: quizSendTimeoutMs,
              validateStatus: () => true,
            },
          );
          accepted = res.status === 200 && res.data?.ack === true;
          if (!accepted && typeof res.data?.message === 'string' && res.data.message) message = res.data.message;
        } catch (e: any) {
          const m = e?.response?.data?.message;
          if (typeof m === 'string' && m) message = m;
        }
        if (accepted) {
          try {
            await this.storage.markAsSynced(r.id);
            synced++;
            continue;
          } catch (e: any) {
            message = String(e?.message ?? e);
          }
        }
        failed++;
        errors.push(`Quiz ${r.quiz_id}: ${message}`);
      }
      try {
        await this.storage.cleanupOldResults();
      } catch (e) {
        console.warn('[Quiz] old results could not be removed:', e);
      }
      return { success: failed === 0, synced, failed, errors };
    } finally {
      this.#running = false;
    }
  }
}

export const quizSync = new QuizSync();
