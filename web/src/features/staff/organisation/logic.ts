// Rules of the organisation pages that hold no React: the franchise mapping difference and the
// newsletter and team form checks.
import { httpUrl } from '@/lib/httpUrl';

export interface MappingChange {
  /** Institutes to map (one insert with all of them). */
  added: string[];
  /** Institutes to unmap (one request each). */
  removed: string[];
}

/** What changed between the institutes mapped now and the ones picked; unchanged ones send nothing. */
export function mappingDiff(before: readonly (string | number)[], after: readonly (string | number)[]): MappingChange {
  const was = new Set(before.map(String));
  const now = new Set(after.map(String));
  return { added: [...now].filter((id) => !was.has(id)), removed: [...was].filter((id) => !now.has(id)) };
}

export const invalidUrlText = 'Please enter a valid URL';

export { noFranchiseRightsText } from '../kit/refusals';

/** The newsletter's link check: required, and an http(s) address only (learners open it). */
export function newsletterLinkError(value: string): string | true {
  if (!value.trim()) return 'Link is required';
  return httpUrl(value) ? true : invalidUrlText;
}

export function newsletterTitleError(value: string): string | true {
  const v = value.trim();
  if (!v) return 'Title is required';
  return v.length < 3 ? 'Title must be at least 3 characters' : true;
}

export const orderText = 'Enter the order for sorting';

/** A team member's sort order: a whole number, zero or more. */
export function teamOrderError(value: string): string | true {
  return /^\d+$/.test(value.trim()) ? true : orderText;
}

// The institute form's checks; a blank field is left to the required-fields notice.
export const invalidEmailText = 'Please enter a valid email address';
export const shortPasswordText = 'Password must be at least 6 characters long';
export const contactNumberText = 'Contact number must be 10 to 15 digits';
export const nameLimit = 100;
export const longNameText = (label: string) => `${label} must be at most ${nameLimit} characters`;

const checked = (value: string, ok: (v: string) => boolean, message: string): string | true => (!value.trim() || ok(value.trim()) ? true : message);

export const instituteChecks = {
  email: (v: string) => checked(v, (t) => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(t), invalidEmailText),
  password: (v: string) => (v === '' || v.length >= 6 ? true : shortPasswordText),
  // written the way people write numbers: "+91 98765 43210", "022-2345-6789"
  contact_no: (v: string) => checked(v, (t) => /^\+?\d(?:[ -]*\d){9,14}$/.test(t), contactNumberText),
  base_url: (v: string) => checked(v, (t) => httpUrl(t) !== null, invalidUrlText),
  name: (v: string) => checked(v, (t) => t.length <= nameLimit, longNameText('Center Name')),
  owner_name: (v: string) => checked(v, (t) => t.length <= nameLimit, longNameText('Owner Name')),
};
