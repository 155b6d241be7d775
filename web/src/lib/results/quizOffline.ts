// The lesson quiz finished while offline: the result is kept and sent later.
import { duzivevQuizStorage, type QuizResultInput, type QuizStorage } from './quizStorage';
import { toastNotice, type Notice } from './toast';

export async function saveQuizResultOffline(
  result: QuizResultInput,
  notice: Notice = toastNotice,
  storage: QuizStorage = duzivevQuizStorage,
): Promise<boolean> {
  try {
    await storage.saveQuizResult(result);
    notice('info', "Quiz saved offline — it'll sync when you're back online.");
    return true;
  } catch (e) {
    console.error('[Quiz] offline save failed:', e);
    notice('error', 'Could not save your quiz result offline.');
    return false;
  }
}
