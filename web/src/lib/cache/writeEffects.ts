// Which cached answers a successful write makes wrong. Beside the policy table: the policy says
// how long a read may be kept, this says which reads a write ends.
import { apiBase, sapiBase } from '../config';
import { inventory } from '../api/endpoints';

/** The invalidation list the cache layer has always had; the rest of this file adds to it. */
export function relatedPatterns(url: string): string[] {
  const path = url.split('?')[0];
  if (path.includes('/admin/attendence')) return [];
  if (path.includes('/teacher/lecture')) return ['/teacher/lecture/new'];
  const out = [path];
  if (path.includes('/user/student')) out.push('/students', '/admin/categories/divisions');
  if (path.includes('/resume')) out.push('/admin/resume');
  if (path.includes('/coursesv2/')) {
    out.push('/student/coursesv2/dashboard', '/student/coursesv2/subjects');
  } else {
    if (path.includes('/courses')) out.push('/courses', '/my_courses');
    if (path.includes('/instructor')) out.push('/instructors');
    if (path.includes('/online_test')) out.push('/online_test', '/test_result');
    if (path.includes('/timetable')) out.push('/timetable');
    if (path.includes('/attendance')) out.push('/attendance');
  }
  return out;
}

/**
 * Writes that change records kept under other addresses: the write's path (under the API base,
 * ids in place) against the reads it also ends. Everything else a write ends follows from its
 * own path (`touchedBy`).
 */
export const crossEffects: readonly { write: RegExp; reads: (m: RegExpExecArray) => string[] }[] = [
  // a role's rights are copied into its employees' tables
  { write: /^\/roles(\/|$)/, reads: () => ['/roles', '/employee'] },
  // employees, students, instructors and the administrators are users: one record, several lists
  { write: /^\/user(\/|$)/, reads: () => ['/user', '/employee', '/students', '/instructors', '/classes/students', '/institute_admin', '/franchise_admin'] },
  { write: /^\/employee(\/|$)/, reads: () => ['/employee', '/user/'] },
  { write: /^\/admin\/categories\/divisions\/student(\/|$)/, reads: () => ['/user/students', '/students', '/classes/students'] },
  // an institute's name and state show in every institute picker, the dashboard's list and the
  // lists of its people
  { write: /^\/school(\/|$)/, reads: () => ['/school', '/franchise_admin', 'panel-dashboard-snapshot://campus', '/user/teachers', '/institute_admin'] },
  { write: /^\/institute_admin(\/|$)/, reads: () => ['/institute_admin', '/school'] },
  { write: /^\/franchise_admin(\/|$)/, reads: () => ['/franchise_admin'] },
  // categories are the courses, semesters and divisions the pickers offer
  { write: /^\/admin\/categories(\/|$)/, reads: () => ['/admin/categories', '/categories', '/classesbyschoolid', '/subjects/', '/user/categories'] },
  // a course's content, copy or scope: the staff lists and the course's details
  { write: /^\/admin\/coursesv2(\/|$)/, reads: () => ['/admin/coursesv2', '/admin/courses/', '/course/'] },
  // questions of a test, an upload into it, a regrade: its details, its papers and its results
  // (the AI endpoint only drafts questions for the page; nothing is stored)
  { write: /^\/test\/v2\/questions(\/upload)?\/?$/, reads: () => ['/test/v2/details', '/test/v2/questions', '/test/v2/analytics'] },
  { write: /^\/test\/v2\/regrade(\/|$)/, reads: () => ['/test/v2', '/test/result', '/online_test', '/quiz/report'] },
  // a test itself (create, metadata, clone): every read of it
  { write: /^\/test(\/v2)?(\/[^/]+)?\/?$/, reads: () => ['/test/', '/online_test'] },
  { write: /^\/questions(\/|$)/, reads: () => ['/questions'] },
  { write: /^\/hackathon(\/|$)/, reads: () => ['/hackathon'] },
  { write: /^\/student\/leave(\/|$)/, reads: () => ['/student/leave'] },
  // a problem's note shows in the list of all the user's notes
  { write: /^\/code\/questions\/[^/]+\/note$/, reads: () => ['/code/notes'] },
];

// Last names of a path that say what the write does rather than what it is about.
const actionNames = new Set(['status', 'update', 'delete', 'create', 'insert', 'clone', 'reorder', 'order', 'bulk', 'upload', 'regrade', 'async', 'mapping']);

type Shape = { re: RegExp; ids: Set<number> };
// The write paths of the inventory as patterns, with the places of their ids.
const shapes: Shape[] = Object.keys(inventory)
  .filter((name) => !name.startsWith('GET '))
  .map((name) => name.slice(name.indexOf(' ') + 1))
  .filter((path) => !path.startsWith('{site}'))
  .map((path) => {
    const parts = path.replace(/\/+$/, '').split('/');
    const ids = new Set(parts.flatMap((p, i) => (p === '{}' ? [i] : [])));
    const re = new RegExp(`^${parts.map((p) => (p === '{}' ? '[^/]+' : p.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))).join('/')}$`);
    return { re, ids };
  })
  // a fixed name wins over an id in its place
  .sort((a, b) => a.ids.size - b.ids.size);

/** The path under one of the bases, without its query and trailing "/"; null outside them. */
function pathUnder(url: string, bases: string[]): string | null {
  const path = url.split('?')[0];
  for (const base of bases) {
    if (path === base) return '/';
    if (path.startsWith(`${base}/`)) return path.slice(base.length).replace(/(.)\/+$/, '$1');
  }
  return /^\//.test(path) ? path.replace(/(.)\/+$/, '$1') : null;
}

/** The path with its ids left out: the inventory knows where they are; else every number is one. */
function withoutIds(path: string): string {
  const parts = path.split('/');
  const shape = shapes.find((s) => s.re.test(path));
  const keep = parts.filter((p, i) => (shape ? !shape.ids.has(i) : !/^\d+$/.test(p)));
  return keep.join('/') || '/';
}

function withoutAction(path: string): string {
  let parts = path.split('/');
  while (parts.length > 2 && actionNames.has(parts[parts.length - 1])) parts = parts.slice(0, -1);
  return parts.join('/');
}

/**
 * Every cached answer a successful write of `url` ends, as texts an entry's URL contains: the
 * invalidation list above, the write's path with and without its ids (so the lists paging through
 * the resource go too), and the reads of `crossEffects`.
 */
export function touchedBy(url: string, bases: string[] = [apiBase, sapiBase]): string[] {
  const out = new Set(relatedPatterns(url));
  const path = pathUnder(url, bases);
  if (path !== null && path !== '/') {
    out.add(path);
    const resource = withoutAction(withoutIds(path));
    if (resource !== '/') out.add(resource);
    for (const { write, reads } of crossEffects) {
      const m = write.exec(path);
      if (m) for (const r of reads(m)) out.add(r);
    }
  }
  // a pattern inside another adds nothing
  const all = [...out];
  return all.filter((p) => !all.some((q) => q !== p && p.includes(q)));
}
