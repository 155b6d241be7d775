// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { staffActive, staffCaption, staffEntries, type StaffEntry, type StaffUser } from './staffMenu';

const labels = (u: StaffUser) =>
  staffEntries(u).flatMap((e: StaffEntry) => (e.kind === 'leaf' ? [e.label] : [e.label, ...e.children.map((c) => `${e.label}/${c.label}`)]));
const hrefs = (u: StaffUser) => staffEntries(u).flatMap((e) => (e.kind === 'leaf' ? [e.href] : e.children.map((c) => c.href)));

describe('staff sidebar', () => {
  it('role 100 sees the reduced menu, widened only by its permissions', () => {
    expect(labels({ role_id: 100 })).toEqual(['Dashboard', 'Research Assistant', '3D Models']);
    expect(labels({ role_id: 100, issued_certificates: JSON.stringify({ manage_3d_models: ['visible'], enquiries: ['visible'] }) })).toEqual([
      'Dashboard', 'Research Assistant', 'Manage 3D Models', '3D Models', 'Enquiries',
    ]);
  });

  it('role 6 without permissions', () => {
    expect(labels({ role_id: 6 })).toEqual([
      'Dashboard', 'My Courses', 'Lab Examples', 'Virtual Labs', 'Quiz Reports', 'Hackathon', 'DSA Practice',
      'Coding Problems', 'Playlists', 'AI Interviewer', 'Resume Builder', 'Research Assistant', '3D Models',
    ]);
  });

  it.each([
    [{ role_id: 2, sub_role_id: 1 }, ['/panel/timetable'], ['/panel/attendance', '/panel/attendance/board']],
    [{ role_id: 2, sub_role_id: 2 }, ['/panel/timetable', '/panel/attendance/board'], ['/panel/attendance']],
    [{ role_id: 4, is_univ: 1 }, [], ['/panel/categories']],
    [{ role_id: 4, is_univ: 0 }, ['/panel/categories', '/panel/my_courses'], ['/panel/courses']],
    [{ role_id: 6, issued_certificates: { students: ['visible'] } }, ['/panel/students'], ['/panel/instructors']],
    [{ role_id: 6, issued_certificates: { students: ['edit'] } }, [], ['/panel/students']],
    [{ role_id: 6, issued_certificates: 'not json' }, [], ['/panel/students']],
    [{ role_id: 7, issued_certificates: { 'franchise Admin': ['visible'] } }, ['/panel/franchise'], ['/panel/institute']],
    [{ role_id: 8 }, ['/panel/purchases', '/panel/employees', '/panel/team', '/panel/institute', '/panel/enquiries'], []],
    [{ role_id: 5 }, ['/panel/online_test/', '/panel/students'], ['/panel/hackathon', '/panel/virtual_labs', '/panel/3d_models']],
    [{ role_id: 1 }, ['/panel/company', '/panel/newsletter', '/panel/resume_templates', '/panel/lab_reports'], []],
  ] as const)('%j shows %j and hides %j', (user, shown, hidden) => {
    const all = hrefs(user);
    for (const h of shown) expect(all, h).toContain(h);
    for (const h of hidden) expect(all, h).not.toContain(h);
  });

  it('the placement group hides its toggle for role 5 and 10 only', () => {
    const group = (role: number) => staffEntries({ role_id: role, issued_certificates: { placementPreparation: ['visible'] } }).find((e) => e.kind === 'group' && e.id === 'placement_prep');
    expect(group(1)).toMatchObject({ hideToggle: false });
    expect(group(10)).toMatchObject({ hideToggle: true });
  });

  it.each([
    ['/panel/online_test/test_analytics', { id: 'online_test' }],
    ['/panel/test_result', { id: 'online_test' }],
    ['/panel/my_courses/lesson', { id: 'my_courses' }],
    ['/panel/edit-student/', { id: 'students' }],
    ['/panel/team', { href: '/panel/team' }],
  ])('active link on %s', (path, expected) => {
    expect(staffActive(path)).toEqual(expected);
  });

  it.each([[1, 'Admin'], [3, 'Student'], [100, 'ZIDA Admin'], [9, 'User'], [undefined, 'User']])('caption of role %s', (role, label) => {
    expect(staffCaption({ role_id: role })).toBe(label);
  });
});
