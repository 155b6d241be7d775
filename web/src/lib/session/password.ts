// "Reset Password": the checks, the proof of the current password and the change itself.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';

export interface PasswordChange {
  email: unknown;
  userId: unknown;
  current: string;
  next: string;
  confirm: string;
}

export interface PasswordOutcome {
  type: 'success' | 'error';
  message: string;
}

const error = (message: string): PasswordOutcome => ({ type: 'error', message });

/** The first failed check, or null when the fields may be sent. */
export function passwordCheck({ current, next, confirm }: Pick<PasswordChange, 'current' | 'next' | 'confirm'>): PasswordOutcome | null {
  if (!current.trim() || !next.trim() || !confirm.trim()) return error('All password fields are required');
  if (next !== confirm) return error('New passwords do not match');
  if (next.length < 6) return error('New password must be at least 6 characters long');
  if (next === current) return error('New password must be different from current password');
  return null;
}

export async function changePassword(change: PasswordChange, client: AxiosInstance = authorisedHttpClient): Promise<PasswordOutcome> {
  const refused = passwordCheck(change);
  if (refused) return refused;
  try {
    let proved = false;
    try {
      const check = await client.post(
        apiUrl('POST /auth/login'),
        { identity: change.email, password: change.current },
        { headers: { 'Content-Type': 'application/json' } },
      );
      proved = check.status === 200;
    } catch {
      proved = false;
    }
    if (!proved) return error('Current password is incorrect');
    const res = await client.patch(
      apiUrl('PATCH /user/{}', String(change.userId ?? '')),
      { password: change.next },
      { headers: { 'Content-Type': 'application/json' } },
    );
    if (res.status === 200) return { type: 'success', message: 'Password updated successfully' };
    return error('An error occurred while updating the password');
  } catch (e) {
    const status = (e as { response?: { status?: number } })?.response?.status;
    return error(status === 401 ? 'Current password is incorrect' : 'An error occurred while updating the password');
  }
}
