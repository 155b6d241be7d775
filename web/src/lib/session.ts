import { hasAuthToken } from '@/lib/auth/token';

export type UserLike = Record<string, unknown> | null | undefined;

/** "/app" for a signed-in learner, "/panel" for other signed-in users, else "/sign_in". */
export function homePath(userData: UserLike): string {
  if (hasAuthToken() && userData && Object.keys(userData).length > 0) {
    return Number(userData.role_id) === 3 ? '/app' : '/panel';
  }
  return '/sign_in';
}
