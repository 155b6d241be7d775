// @vitest-environment node
// The fake server's institutes, people and roles: it keeps what the pages send, moves
// updated_at, and refuses what the platform refuses.
import { describe, expect, it, beforeEach, afterEach } from 'vitest';
import { startFakeServer, mintToken } from '../../fake-server/server.mjs';
import { userByRole } from '../../fake-server/fixtures.mjs';

let s;
beforeEach(async () => {
  s = await startFakeServer();
});
afterEach(() => s.close());

const claims = (role) => {
  const { password, issued_certificates, ...c } = userByRole(role);
  return c;
};
const call = async (method, path, body, role = 1) => {
  const headers = { 'Content-Type': 'application/json', ...(role === null ? {} : { Authorization: `Bearer ${mintToken(claims(role))}` }) };
  const r = await fetch(`${s.apiBase}${path}`, { method, headers, ...(body === undefined ? {} : { body: JSON.stringify(body) }) });
  return { status: r.status, body: await r.json() };
};
const read = async (path) => (await call('GET', path)).body.data;

describe('the records a write changes are read back changed', () => {
  it.each([
    ['an institute', 'PATCH', '/school/11', { name: 'Renamed School', city: 'Kochi' }, '/school/11', { name: 'Renamed School' }],
    ['an institute\'s status', 'PATCH', '/school/status/11', { active: false }, '/school/11', { active: 0 }],
    ['an instructor', 'PATCH', '/user/201', { first_name: 'Iva', school_id: '12', is_demo: 1 }, '/user/201', { first_name: 'Iva', school_id: '12', school_name: 'Harbour College', is_demo: 1 }],
    ['an instructor\'s status', 'PATCH', '/user/status/201', { active: false }, '/user/201', { active: 0 }],
    ['an institute admin\'s status', 'PATCH', '/institute_admin/status/401', { active: false }, '/institute_admin/401', { active: 0 }],
    ['a franchise admin', 'PATCH', '/franchise_admin/501', { first_name: 'Frida', last_name: 'Franchise', email: 'frida@example.test' }, '/franchise_admin/501', { first_name: 'Frida', email: 'frida@example.test' }],
    ['a student', 'PATCH', '/user/901', { last_name: 'Kumari', is_demo: true }, '/user/901', { last_name: 'Kumari', is_demo: true }],
    ['an employee', 'PATCH', '/employee/611', { first_name: 'Esmé', last_name: 'Employee', email: 'esme@example.test', role_id: 2 }, '/employee/611', { first_name: 'Esmé', role_id: 2 }],
    ['an employee\'s status', 'PATCH', '/user/status/612', { active: true }, '/employee/612', { active: 1 }],
  ])('%s: %s %s', async (what, method, path, body, readPath, expected) => {
    const before = await read(readPath);
    const answer = await call(method, path, body);
    expect(answer.status).toBe(200);
    const after = await read(readPath);
    expect(after).toMatchObject(expected);
    expect(after.updated_at > before.updated_at).toBe(true);
    expect(after.created_at).toBe(before.created_at);
    // a password is kept where no answer shows it
    expect(after).not.toHaveProperty('password');
  });

  it('a deleted record is gone from its list and its own address', async () => {
    for (const [remove, list, item, id] of [
      ['/school/12', '/school?limit=-1', '/school/12', 12],
      ['/user/202', '/user/teachers?limit=-1', '/user/202', 202],
      ['/user/902', '/user/students?limit=-1', '/user/902', 902],
      ['/employee/612', '/employee?limit=50', '/employee/612', 612],
      ['/user/401', '/institute_admin?limit=-1', '/institute_admin/401', 401],
    ]) {
      expect((await call('DELETE', remove)).status).toBe(200);
      expect((await read(list)).map((r) => r.id ?? r.user_id)).not.toContain(id);
      expect((await call('GET', item)).status).toBe(404);
    }
  });

  it('new records are listed with ids of their own, never a password', async () => {
    const made = [
      await call('POST', '/user/teachers', { first_name: 'Nea', last_name: 'New', email: 'nea@example.test', password: 'pw-123456', school_id: '11', is_demo: 0 }),
      await call('POST', '/institute_admin', { first_name: 'Ida', last_name: 'New', email: 'ida@example.test', password: 'pw-123456', school_id: '11' }),
      await call('POST', '/franchise_admin', { first_name: 'Fin', last_name: 'New', email: 'fin@example.test', password: 'pw-123456', school_ids: ['12'] }),
    ].map((r) => r.body.data.user_id);
    expect(new Set(made).size).toBe(3);
    expect((await read('/user/teachers?limit=-1')).at(-1)).toMatchObject({ first_name: 'Nea', school_name: 'Fixture School' });
    expect(await read(`/franchise_admin/${made[2]}`)).toMatchObject({ schools: [{ id: 12, name: 'Harbour College' }] });
    for (const id of made) expect(await read(`/user/${id}`)).not.toHaveProperty('password');
  });

  it('a franchise admin\'s institutes follow the mapping and the unmapping', async () => {
    expect((await call('POST', '/franchise_admin/insert', { admin_id: '501', school_ids: ['12'] })).status).toBe(200);
    expect((await call('DELETE', '/franchise_admin/mapping/11?admin_id=501')).status).toBe(200);
    expect((await read('/franchise_admin/501')).schools).toEqual([{ id: 12, name: 'Harbour College' }]);
    expect((await call('DELETE', '/franchise_admin/mapping/11?admin_id=501')).status).toBe(404);
  });

  it("an employee's own table is what PATCH /user/{id} sent; a role keeps its new rights and a new employee starts with them", async () => {
    const table = JSON.stringify({ students: ['visible', 'report'] });
    expect((await call('PATCH', '/user/611', { issued_certificates: table })).status).toBe(200);
    expect((await read('/employee/certificate/611')).issued_certificates).toBe(table);
    const rights = JSON.stringify({ courses: ['visible'] });
    expect((await call('PATCH', '/roles/1', { name: 'Course Viewer', permissions: rights })).status).toBe(200);
    expect((await read('/roles')).find((r) => r.id === 1)).toMatchObject({ name: 'Course Viewer', permissions: rights });
    const added = await call('POST', '/employee', { first_name: 'Nia', last_name: 'New', email: 'nia@example.test', password: 'secret-1', role_id: 1, issued_certificates: rights });
    expect((await read(`/employee/certificate/${added.body.data.id}`)).issued_certificates).toBe(rights);
    // the accounts of the sign-in keep their tables
    expect(JSON.parse((await read('/employee/certificate/601')).issued_certificates)).toEqual({ students: ['visible'] });
  });
});

describe('refused as the platform refuses', () => {
  it.each([
    ['no token', 'PATCH', '/user/201', { first_name: 'X' }, null, 401],
    ['no token', 'GET', '/school?page=1&limit=10', undefined, null, 401],
    ['no token', 'PATCH', '/roles/1', { name: 'X', permissions: '{}' }, null, 401],
    ['an unknown institute', 'GET', '/school/999', undefined, 1, 404],
    ['an unknown institute', 'PATCH', '/school/999', { name: 'X' }, 1, 404],
    ['an unknown institute', 'DELETE', '/school/999', undefined, 1, 404],
    ['an unknown institute', 'PATCH', '/school/status/999', { active: true }, 1, 404],
    ['an unknown user', 'GET', '/user/999', undefined, 1, 404],
    ['an unknown user', 'PATCH', '/user/999', { first_name: 'X' }, 1, 404],
    ['an unknown user', 'DELETE', '/user/999', undefined, 1, 404],
    ['an unknown user', 'PATCH', '/user/status/999', { active: true }, 1, 404],
    ['an unknown franchise admin', 'GET', '/franchise_admin/999', undefined, 1, 404],
    ['an unknown employee', 'PATCH', '/employee/999', { first_name: 'X' }, 1, 404],
    ['an unknown employee', 'DELETE', '/employee/999', undefined, 1, 404],
    ['an unknown role', 'PATCH', '/roles/999', { name: 'X', permissions: '{}' }, 1, 404],
    ['an unknown role', 'DELETE', '/roles/999', undefined, 1, 404],
    ['a missing field', 'POST', '/school', { name: 'Only a name' }, 1, 400],
    ['a blank required field', 'PATCH', '/school/11', { name: ' ' }, 1, 400],
    ['nothing to change', 'PATCH', '/user/201', { nickname: 'Ivy' }, 1, 400],
    ['a blank first name', 'PATCH', '/user/201', { first_name: '' }, 1, 400],
    ['an unknown school', 'PATCH', '/user/201', { school_id: '999' }, 1, 400],
    ['a status that is not one', 'PATCH', '/user/status/201', { active: 'maybe' }, 1, 400],
    ['a status that is not one', 'PATCH', '/school/status/11', {}, 1, 400],
    ['a table that is not JSON', 'PATCH', '/user/611', { issued_certificates: 'everything' }, 1, 400],
    ['rights that are not JSON', 'PATCH', '/roles/1', { name: 'Course Manager', permissions: 'all' }, 1, 400],
    ['a role without a name', 'POST', '/roles', { name: '', permissions: '{}' }, 1, 400],
    ['an employee without a password', 'POST', '/employee', { first_name: 'N', email: 'n@example.test', role_id: 1 }, 1, 400],
    ['an employee of no role', 'POST', '/employee', { first_name: 'N', email: 'n@example.test', password: 'secret-1', role_id: 99 }, 1, 400],
    ['a student without an institute', 'POST', '/user/student', { first_name: 'N', email: 'n@example.test' }, 1, 400],
    ['an instructor without a school', 'POST', '/user/teachers', { first_name: 'N', last_name: 'M', email: 'n@example.test', password: 'pw-123456' }, 1, 400],
    ["a learner changing another's record", 'PATCH', '/user/201', { first_name: 'X' }, 3, 403],
  ])('%s: %s %s', async (what, method, path, body, role, status) => {
    const before = JSON.stringify([await read('/school?limit=-1'), await read('/user/201'), await read('/roles'), await read('/employee?limit=50')]);
    expect((await call(method, path, body, role)).status).toBe(status);
    // nothing was kept
    expect(JSON.stringify([await read('/school?limit=-1'), await read('/user/201'), await read('/roles'), await read('/employee?limit=50')])).toBe(before);
  });

  it('a learner still changes their own password', async () => {
    expect((await call('PATCH', '/user/301', { password: 'longer-secret' }, 3)).status).toBe(200);
    expect((await call('PATCH', '/user/301', {}, 3)).status).toBe(400);
  });
});
