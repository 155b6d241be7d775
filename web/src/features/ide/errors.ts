// The texts the IDE shows for failed store and server calls.
import { isAxiosError } from 'axios';
import { IdeUserError, projectLimits, sizeText } from './text';

export const authFailureText = 'Sign in again to sync your projects.';

export function statusOf(e: unknown): number | undefined {
  return isAxiosError(e) ? e.response?.status : (e as any)?.response?.status;
}

export function isTimeout(e: unknown): boolean {
  const code = (e as any)?.code;
  return code === 'ECONNABORTED' || code === 'ETIMEDOUT' || (e as any)?.name === 'TimeoutError';
}

/** A request that got no answer at all (not a time-out). */
export function isNoAnswer(e: unknown): boolean {
  return isAxiosError(e) && !e.response && !isTimeout(e);
}

/** 401, or 400 whose message speaks of the token. */
export function isAuthFailure(e: unknown): boolean {
  const status = statusOf(e);
  if (status === 401) return true;
  if (status !== 400) return false;
  const message = (e as any)?.response?.data?.message;
  return typeof message === 'string' && /jwt|token/i.test(message);
}

export function ideErrorText(e: unknown, fallback = 'Something went wrong. Please try again.'): string {
  if (e instanceof IdeUserError) return e.message;
  console.error('[IDE]', e);
  if (isTimeout(e)) return 'The connection timed out.';
  const status = statusOf(e);
  if (status === undefined) {
    if (isAxiosError(e)) return "Couldn't reach the website. Check your internet connection.";
    return fallback;
  }
  if (status === 401) return authFailureText;
  if (status === 413) return `This project is too large to sync (${sizeText(projectLimits.codeBytes)} at most).`;
  if (status === 408) return 'The connection was too slow.';
  if (status === 429) return 'The website is busy right now.';
  if (status >= 500) return 'The website is having trouble right now.';
  const message = (e as any)?.response?.data?.message;
  if (typeof message === 'string' && message.trim()) return message;
  return fallback;
}

/** The text for a website validation error of one project. */
export function serverValidationText(error: unknown): string {
  const e = String(error ?? '').toLowerCase();
  if (e.startsWith('project limit')) {
    return `You have reached the limit of ${projectLimits.accountProjects} projects in your account. Delete some on the website or here to sync new ones.`;
  }
  if (e.includes('project_name is required')) return 'The project needs a name. Rename it, then sync again.';
  if (e.includes('project_name must be')) {
    return `The name is too long for the website (${projectLimits.nameCodePoints} characters at most). Rename it, then sync again.`;
  }
  if (e.includes('code must be')) return `The code is too large to sync (${sizeText(projectLimits.codeBytes)} at most).`;
  if (e.includes('input must be')) return `The input is too large to sync (${sizeText(projectLimits.stdinBytes)} at most).`;
  if (e.includes('language_id')) return "The website doesn't accept this project's language.";
  if (e.includes('characters the server cannot store')) {
    return 'The name or input has characters the website cannot store (such as emoji). Remove them, then sync again.';
  }
  if (e.includes('too large for the server')) return 'The project is too large for the website.';
  return "The website couldn't accept this project. Use Save as to save it as a new project, then sync again.";
}
