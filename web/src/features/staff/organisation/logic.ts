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
