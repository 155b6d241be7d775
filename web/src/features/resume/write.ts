// Writing a résumé as the stored list of parts.
import type { Resume } from './model';

/** Stored part names, in the order they are written. */
const partNames = [
  'profile', 'summary', 'workExperiences', 'educations', 'projects', 'skills', 'custom', 'certificate', 'achievements', 'hobbies', 'settings',
] as const;

/** JSON text of [{ id: "{name}-{time stamp}", name, values }] for every part. */
export function writeSection(r: Resume, now: number = Date.now()): string {
  const values = (name: (typeof partNames)[number]) => (name === 'certificate' ? r.certificates : r[name]);
  return JSON.stringify(partNames.map((name) => ({ id: `${name}-${now}`, name, values: values(name) })));
}
