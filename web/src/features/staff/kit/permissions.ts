// The staff permission table (entity -> granted actions, carried as JSON text in a user's
// `issued_certificates` and a role's `permissions`), the rule that reads it, and the editing rules.
import type { TokenPayload } from '@/lib/auth/token';
import { guardDecision } from '@/lib/routing/guard';

export type PermissionTable = Record<string, string[]>;

/** Every entity with its actions, in the order the editor shows them. */
export const staffEntities = [
  ['company', ['add', 'edit', 'delete']],
  ['placementPreparation', ['visible', 'add', 'edit', 'result', 'delete']],
  ['timetable', ['visible', 'add', 'edit', 'delete']],
  ['attendance', ['visible']],
  ['courses', ['visible', 'add', 'upload', 'update', 'copy', 'delete', 'active', 'copy_links']],
  ['categories', ['visible', 'add', 'update', 'clone', 'delete', 'active']],
  ['category split', ['visible']],
  ['move batch', ['visible']],
  ['onlineTest', ['visible', 'add', 'clone', 'update', 'delete', 'active']],
  ['results', ['visible', 'declare']],
  ['students', ['visible', 'promote', 'add', 'report', 'purchases', 'upload', 'update', 'delete', 'active']],
  ['instructors', ['visible', 'add', 'upload', 'update', 'delete', 'active']],
  ['institutes', ['visible', 'add', 'update', 'delete', 'active']],
  ['institute Admin', ['visible', 'add', 'update', 'delete', 'active']],
  ['franchise Admin', ['visible', 'add', 'update', 'delete']],
  ['lab reports', ['visible']],
  ['quiz report', ['visible']],
  ['manage_3d_models', ['visible', 'add', 'update', 'delete', 'active']],
  ['enquiries', ['visible']],
  ['resume templates', ['visible', 'add', 'update', 'delete']],
] as const satisfies readonly (readonly [string, readonly string[]])[];

export type StaffEntity = (typeof staffEntities)[number][0];
export type StaffAction<E extends StaffEntity = StaffEntity> = Extract<(typeof staffEntities)[number], readonly [E, unknown]>[1][number];

const actionsOf = new Map<string, readonly string[]>(staffEntities.map(([e, a]) => [e, a]));

/** The table as JSON text or already parsed; anything unreadable is the empty table. */
export function permissionTable(raw: unknown): PermissionTable {
  let value = raw;
  if (typeof raw === 'string') {
    try {
      value = JSON.parse(raw);
    } catch {
      return {};
    }
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
  const out: PermissionTable = {};
  for (const [k, v] of Object.entries(value as Record<string, unknown>)) {
    if (Array.isArray(v)) out[k] = v.filter((a): a is string => typeof a === 'string');
  }
  return out;
}

export interface PermissionUser {
  role_id?: unknown;
  issued_certificates?: unknown;
}

/** Roles that hold every right. */
export const fullRights = (user: PermissionUser | null | undefined) => [1, 8].includes(Number(user?.role_id));

/**
 * Where roles 2, 4 and 5 manage each entity: its list page, and for an action done on a page of
 * its own, that page. Their route lists decide; an entity with no page in a list gets nothing.
 */
const managedAt: { readonly [E in StaffEntity]: { list: string; at?: Partial<Record<StaffAction<E>, string>> } } = {
  company: { list: '/panel/company' },
  // the tests are written on the create and question pages; the list alone only reads them
  placementPreparation: {
    list: '/panel/placement_preparation',
    at: {
      add: '/panel/placement_preparation/create',
      edit: '/panel/placement_preparation/create',
      delete: '/panel/placement_preparation/create',
      result: '/panel/placement_preparation/results',
    },
  },
  timetable: { list: '/panel/timetable' },
  attendance: { list: '/panel/attendance' },
  courses: { list: '/panel/courses' },
  categories: { list: '/panel/categories' },
  // the divisions panel of the students list
  'category split': { list: '/panel/students' },
  'move batch': { list: '/panel/students/student_divisions' },
  onlineTest: { list: '/panel/online_test' },
  results: { list: '/panel/test_result' },
  students: { list: '/panel/students' },
  instructors: { list: '/panel/instructors' },
  institutes: { list: '/panel/institute' },
  'institute Admin': { list: '/panel/institute-admin' },
  'franchise Admin': { list: '/panel/franchise' },
  'lab reports': { list: '/panel/lab_reports' },
  'quiz report': { list: '/panel/quiz_reports' },
  manage_3d_models: { list: '/panel/3d_models/manage' },
  enquiries: { list: '/panel/enquiries' },
  'resume templates': { list: '/panel/resume_templates' },
};

/**
 * Whether the user may do `action` on `entity`: roles 1 and 8 always; employees (above 5) when
 * their table lists it; roles 2, 4 and 5 when their route list holds the page where it is done
 * (the entity's list, or the action's own page); everyone else nothing.
 */
export function can<E extends StaffEntity>(user: PermissionUser | null | undefined, entity: E, action: StaffAction<E>): boolean {
  const role = Number(user?.role_id);
  if (role === 1 || role === 8) return true;
  if ([2, 4, 5].includes(role)) {
    const place = managedAt[entity] as { list: string; at?: Partial<Record<string, string>> } | undefined;
    if (!place || !reachable(role, place.list)) return false;
    const own = place.at?.[action];
    return own === undefined || reachable(role, own);
  }
  if (!(role > 5)) return false;
  return (permissionTable(user?.issued_certificates)[entity] ?? []).includes(action);
}

/**
 * One tick in the editor: unticking "visible" clears the entity, ticking anything else also
 * ticks "visible" where the entity has it. Entities the editor does not know are kept as they are.
 */
export function togglePermission(table: PermissionTable, entity: string, action: string, on: boolean): PermissionTable {
  const all = actionsOf.get(entity) ?? [];
  const current = new Set(table[entity] ?? []);
  if (on) {
    current.add(action);
    if (action !== 'visible' && all.includes('visible')) current.add('visible');
  } else if (action === 'visible') {
    current.clear();
  } else {
    current.delete(action);
  }
  const next = { ...table };
  const ordered = all.filter((a) => current.has(a));
  if (ordered.length) next[entity] = ordered;
  else delete next[entity];
  return next;
}

/** The table as the server keeps it: JSON text, entities with nothing ticked left out. */
export function permissionText(table: PermissionTable): string {
  const out: PermissionTable = {};
  for (const [entity, actions] of Object.entries(table)) if (actions.length) out[entity] = actions;
  return JSON.stringify(out);
}

/** Whether the route guard lets this role open `path` (roles 2, 4 and 5 have their own lists). */
export const reachable = (role: unknown, path: string): boolean =>
  guardDecision({ path, hasToken: true, payload: { role_id: role } satisfies TokenPayload }).kind === 'stop';
