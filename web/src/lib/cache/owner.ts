// Whose cache this is: the user and role of the current sign-in token's claims.
import { tokenUser } from '@/lib/auth/currentUser';

export interface Owner {
  userId: number;
  roleId: number;
}

const whole = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? Math.trunc(n) : 0;
};

export function ownerFromClaims(claims: Record<string, unknown> | null): Owner {
  if (!claims) return { userId: 0, roleId: 0 };
  return { userId: whole(claims.user_id ?? claims.id ?? 0), roleId: whole(claims.role_id ?? 0) };
}

/** The owner from the stored token; user 0 when nobody is signed in. */
export function currentOwner(): Owner {
  return ownerFromClaims(tokenUser());
}
