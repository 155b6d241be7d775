// The learner's profile (GET /student-profile → {User, school_name, Mappings}).
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { httpUrl } from '@/lib/httpUrl';

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const filled = (v: unknown) => (v === null || v === undefined || String(v).trim() === '' ? null : String(v));

export const fallbackPicture = '/assets/images/main/user.png';

export interface Profile {
  user: Obj;
  schoolName: string;
  mappings: Obj[];
}

export function readProfile(body: unknown): Profile | null {
  const outer = isObject(body) && isObject(body.data) && !('User' in body) ? body.data : body;
  if (!isObject(outer) || !isObject(outer.User)) return null;
  return {
    user: outer.User,
    schoolName: filled(outer.school_name) ?? '',
    mappings: Array.isArray(outer.Mappings) ? outer.Mappings.filter(isObject) : [],
  };
}

/** Enrollment and roll numbers: the user's own fields, else the JSON text `other_details`, else "—". */
export function profileNumbers(user: Obj): { enrollment: string; roll: string } {
  let other: Obj = {};
  if (typeof user.other_details === 'string') {
    try {
      const parsed: unknown = JSON.parse(user.other_details);
      if (isObject(parsed)) other = parsed;
    } catch {
      // unreadable details give no numbers
    }
  } else if (isObject(user.other_details)) other = user.other_details;
  return {
    enrollment: filled(user.enrollment_number) ?? filled(other.enrollment_number) ?? '—',
    roll: filled(user.roll_number) ?? filled(other.roll_number) ?? '—',
  };
}

export function displayName(user: Obj): string {
  return [filled(user.first_name), filled(user.last_name)].filter(Boolean).join(' ');
}

export function initials(user: Obj): string {
  return [filled(user.first_name), filled(user.last_name)].map((p) => p?.[0]?.toUpperCase() ?? '').join('');
}

/** The picture's address when it is a web address; else the stand-in picture. */
export function pictureOf(user: Obj): string | null {
  const raw = user.image ?? user.profile_pic ?? user.avatar ?? null;
  if (raw === null || raw === '') return null;
  return httpUrl(raw) ?? fallbackPicture;
}

export async function fetchProfile(): Promise<Profile | null> {
  const res = await authorisedHttpClient.get(apiUrl('GET /student-profile'));
  return readProfile(res.data);
}

export async function saveProfile(userId: string | number, fields: { first_name: string; last_name: string; image: File | null }) {
  const form = new FormData();
  form.append('first_name', fields.first_name);
  form.append('last_name', fields.last_name);
  if (fields.image) form.append('image', fields.image);
  await authorisedHttpClient.patch(apiUrl('PATCH /student-profile/update_profile'), form, { params: { id: userId } });
}
