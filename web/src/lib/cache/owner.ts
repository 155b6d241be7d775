// Whose cache this is: the user and role of the current sign-in token's claims.
export interface Owner {
  userId: number;
  roleId: number;
}

function decodePayload(token: string): Record<string, unknown> | null {
  const part = token.split('.')[1];
  if (!part) return null;
  try {
    const b64 = part.replace(/-/g, '+').replace(/_/g, '/');
    const bin = atob(b64 + '='.repeat((4 - (b64.length % 4)) % 4));
    const text = new TextDecoder().decode(Uint8Array.from(bin, (c) => c.charCodeAt(0)));
    const value = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

function storedToken(): string | null {
  try {
    const t = localStorage.getItem('token');
    if (t) return t;
  } catch {
    // no storage
  }
  try {
    const c = document.cookie.split(';').map((x) => x.trim()).find((x) => x.startsWith('token='));
    return c ? decodeURIComponent(c.slice(6)) : null;
  } catch {
    return null;
  }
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
  const token = storedToken();
  return ownerFromClaims(token ? decodePayload(token) : null);
}
