// The employee and role calls of the employee pages.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import { listPage, type ListQuery } from '@/features/staff/kit/serverList';
import { permissionTable, permissionText, type PermissionTable } from '@/features/staff/kit/permissions';

export { noEmployeesText as noAccessText } from '../kit/refusals';
export const rolesKey = ['staff', 'roles'] as const;

export interface Employee {
  [field: string]: unknown;
  id: number | string;
  first_name?: string;
  last_name?: string;
  email?: string;
  role_id?: number | string;
  active?: boolean | number;
}
export interface Role {
  id: number | string;
  name: string;
  permissions: PermissionTable;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const idOf = (r: Record<string, unknown>) => (r.id ?? r.user_id ?? r.role_id) as number | string;

export const employeeName = (e: Employee) => [e.first_name, e.last_name].filter(Boolean).join(' ') || '—';
export const isActive = (e: Employee) => e.active === true || Number(e.active) === 1;

export async function fetchEmployees(q: ListQuery) {
  const res = await authorisedHttpClient.get(apiUrl('GET /employee'), { params: { page: q.page, limit: q.limit, ...(q.search ? { search: q.search } : {}) } });
  const page = listPage<Record<string, unknown>>(res.data, ['total_employees']);
  return { rows: page.rows.filter(isObject).map((r) => ({ ...r, id: idOf(r) }) as Employee), total: page.total };
}

export async function fetchEmployee(id: string): Promise<Employee | null> {
  const res = await authorisedHttpClient.get(apiUrl('GET /employee/{}', id), { headers: freshHeaders });
  const body = res.data;
  const record = isObject(body) && isObject(body.data) ? body.data : body;
  return isObject(record) ? ({ ...record, id: idOf(record) ?? id } as Employee) : null;
}

export const setEmployeeActive = (id: Employee['id'], active: boolean) =>
  authorisedHttpClient.patch(apiUrl('PATCH /user/status/{}', id), { active });
export const deleteEmployee = (id: Employee['id']) => authorisedHttpClient.delete(apiUrl('DELETE /employee/{}', id));

export interface NewEmployee {
  first_name: string;
  last_name: string;
  email: string;
  password: string;
  role: Role;
}

/** A new employee starts with the chosen role's permissions. */
export const addEmployee = (e: NewEmployee) =>
  authorisedHttpClient.post(apiUrl('POST /employee'), {
    first_name: e.first_name,
    last_name: e.last_name,
    password: e.password,
    email: e.email,
    role_id: e.role.id,
    issued_certificates: permissionText(e.role.permissions),
  });

export interface EmployeeChange {
  first_name: string;
  last_name: string;
  email: string;
  role_id: string | number | null;
  /** Sent only when filled. */
  password?: string;
}
/** Sends the fields given: a partial update. */
export const updateEmployee = (id: string, change: Partial<EmployeeChange>) => {
  const { password, ...rest } = change;
  return authorisedHttpClient.patch(apiUrl('PATCH /employee/{}', id), password ? { ...rest, password } : rest);
};

/** The employee's own table; an unreadable one is the empty table. */
export async function fetchEmployeePermissions(id: string): Promise<PermissionTable> {
  const res = await authorisedHttpClient.get(apiUrl('GET /employee/certificate/{}', id), { headers: freshHeaders });
  const body = res.data;
  const data = isObject(body) && isObject(body.data) ? body.data : {};
  return permissionTable(data.issued_certificates);
}

export const saveEmployeePermissions = (id: string, table: PermissionTable) =>
  authorisedHttpClient.patch(apiUrl('PATCH /user/{}', id), { issued_certificates: permissionText(table) });

export async function fetchRoles(): Promise<Role[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /roles'), { headers: freshHeaders });
  const body = res.data;
  const list = Array.isArray(body) ? body : isObject(body) && Array.isArray(body.data) ? body.data : [];
  return list.filter(isObject).map((r) => ({ id: idOf(r), name: String(r.name ?? r.role_name ?? ''), permissions: permissionTable(r.permissions) }));
}

export const addRole = (name: string, table: PermissionTable) =>
  authorisedHttpClient.post(apiUrl('POST /roles'), { name, permissions: permissionText(table) });
export const updateRole = (id: Role['id'], name: string, table: PermissionTable) =>
  authorisedHttpClient.patch(apiUrl('PATCH /roles/{}', id), { name, permissions: permissionText(table) });
export const deleteRole = (id: Role['id']) => authorisedHttpClient.delete(apiUrl('DELETE /roles/{}', id));
