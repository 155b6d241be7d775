import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { Button, Group, Menu } from '@mantine/core';
import { PageHeader, SectionCard, SelectField, usePageTitle, type DataColumn } from '@/ui';
import { IconCertificate, IconChevronDown, IconPlus, IconSettings, IconUpload } from '@/ui/icons';
import { can } from '@/features/staff/kit/permissions';
import { mayOpen } from '@/features/staff/kit/access';
import { useServerList } from '@/features/staff/kit/serverList';
import { instituteTypes } from '@/features/staff/kit/scopes';
import { PagedTable, useStaffScope } from '../PagedTable';
import { ScopePickers } from '../ScopePickers';
import { DeleteAction } from '../rowActions';
import { StatusCell } from '../organisation/common';
import { AddStudentDetailsDialog, AddStudentDialog, type NewStudentRef } from './AddStudentDialogs';
import { AssignCourseDialog, type AssignTarget } from './AssignCourseDialog';
import { DivisionsDrawer } from './DivisionsDrawer';
import { StudentReportDrawer } from './StudentReportDrawer';
import { UploadStudentsDialog } from './UploadStudentsDialog';
import { courseIds, deleteStudent, fetchStudents, isActive, setStudentActive, studentName, type Student } from './api';

/**
 * The student just added, waiting for its course assignment: its id and name (never the password)
 * and who added it, kept so that an assignment left open outlives a restart of the app.
 */
const newStudentKey = 'studentData';
function readNewStudent(by: string): NewStudentRef | null {
  try {
    const v = JSON.parse(localStorage.getItem(newStudentKey) ?? 'null') as (Partial<NewStudentRef> & { by?: unknown }) | null;
    return v && v.id && String(v.by ?? '') === by ? { id: String(v.id), name: String(v.name ?? '') } : null;
  } catch {
    return null;
  }
}
function keepNewStudent(s: NewStudentRef, by: string) {
  try {
    localStorage.setItem(newStudentKey, JSON.stringify({ id: s.id, name: s.name, by }));
  } catch {
    // storage unavailable: the assignment is then open for this visit only
  }
}
function forgetNewStudent() {
  try {
    localStorage.removeItem(newStudentKey);
  } catch {
    // nothing kept
  }
}

export default function StudentsPage() {
  usePageTitle('Students');
  const { user, allInstitutes, ownSchool, scope, setScope } = useStaffScope();
  const [type, setType] = useState('');
  const [dialog, setDialog] = useState<'add' | 'details' | 'upload' | 'divisions' | null>(null);
  const [assigning, setAssigning] = useState<AssignTarget | null>(null);
  const [report, setReport] = useState<{ id: string; name: string } | null>(null);
  const list = useServerList<Student>({
    key: ['staff', 'students', type, scope],
    fetch: (q) => fetchStudents(q, { type, school: scope.school, course: scope.course, semester: scope.semester, division: scope.division, batch: scope.batch }),
  });

  // an assignment left open by a reload picks up where it was
  const staffId = String(user?.user_id ?? '');
  useEffect(() => {
    const waiting = readNewStudent(staffId);
    if (waiting && ownSchool) setAssigning({ ...waiting, school: ownSchool, courses: [] });
  }, [ownSchool, staffId]);

  const endAssignment = () => {
    forgetNewStudent();
    setAssigning(null);
    list.reload();
  };
  const added = (s: NewStudentRef | null) => {
    setDialog(null);
    list.reload();
    if (!s || !ownSchool) return;
    keepNewStudent(s, staffId);
    setAssigning({ ...s, school: ownSchool, courses: [] });
  };

  // the row actions this user has (the links also need their pages)
  const may = {
    report: can(user, 'students', 'report'),
    purchases: can(user, 'students', 'purchases') && mayOpen(user, '/panel/purchases/view'),
    delete: can(user, 'students', 'delete'),
    edit: can(user, 'students', 'update') && mayOpen(user, '/panel/edit-student'),
    assign: can(user, 'students', 'add'),
  };
  const actions: DataColumn<Student> = {
    key: 'actions',
    header: 'Actions',
    render: (s) => {
      const id = String(s.id);
      return (
        <Group gap="xs" wrap="nowrap">
          {may.report ? (
            <Button size="xs" variant="light" onClick={() => setReport({ id, name: studentName(s) })}>
              Report
            </Button>
          ) : null}
          {may.purchases ? (
            <Button size="xs" variant="light" component={Link} href={`/panel/purchases/view?id=${encodeURIComponent(id)}`}>
              Purchases
            </Button>
          ) : null}
          {may.delete ? <DeleteAction thing="student" successText="Student deleted successfully" onDelete={() => deleteStudent(s.id)} onDone={list.reload} /> : null}
          {may.edit ? (
            <Button size="xs" variant="light" component={Link} href={`/panel/edit-student?id=${encodeURIComponent(id)}`}>
              Edit
            </Button>
          ) : null}
          {may.assign ? (
            <Button size="xs" variant="light" onClick={() => setAssigning({ id, name: studentName(s), school: String(s.school_id ?? ownSchool ?? ''), courses: courseIds(s.category) })}>
              Assign
            </Button>
          ) : null}
        </Group>
      );
    },
  };
  const columns: DataColumn<Student>[] = [
    { key: 'name', header: 'Name', render: studentName },
    { key: 'enrollment_no', header: 'Enrollment No.', render: (s) => s.enrollment_no || '—' },
    { key: 'mobile', header: 'Mobile', render: (s) => s.mobile || '—' },
    ...(Object.values(may).some(Boolean) ? [actions] : []),
    {
      key: 'status',
      header: 'Status',
      render: (s) => <StatusCell allowed={can(user, 'students', 'active')} active={isActive(s)} label={`Status of ${studentName(s)}`} onChange={(next) => setStudentActive(s.id, next)} />,
    },
  ];

  return (
    <>
      <PageHeader
        title="Students"
        actions={
          <>
            {can(user, 'category split', 'visible') ? (
              <Button variant="default" leftSection={<IconSettings size={16} />} onClick={() => setDialog('divisions')}>
                Manage Student Divisions
              </Button>
            ) : null}
            {mayOpen(user, '/panel/students/generate-certificates') ? (
              <Button variant="default" component={Link} href="/panel/students/generate-certificates" leftSection={<IconCertificate size={16} />}>
                Generate Certificates
              </Button>
            ) : null}
            {can(user, 'students', 'upload') ? (
              <Button variant="default" leftSection={<IconUpload size={16} />} onClick={() => setDialog('upload')}>
                Upload Students
              </Button>
            ) : null}
            {can(user, 'students', 'add') ? (
              <Menu position="bottom-end">
                <Menu.Target>
                  <Button leftSection={<IconPlus size={16} />} rightSection={<IconChevronDown size={14} />}>
                    Add Student
                  </Button>
                </Menu.Target>
                <Menu.Dropdown>
                  <Menu.Item onClick={() => setDialog('add')}>With course and divisions</Menu.Item>
                  <Menu.Item onClick={() => setDialog('details')}>With guardian details and course payment</Menu.Item>
                </Menu.Dropdown>
              </Menu>
            ) : null}
          </>
        }
      />
      <SectionCard>
        <Group gap="sm" align="flex-end" mb="sm" wrap="wrap">
          <SelectField label="Type" data={instituteTypes} value={type} onChange={(v) => setType(v ?? '')} allowDeselect={false} w={160} />
          <ScopePickers levels={allInstitutes ? ['school', 'course', 'semester', 'division', 'batch'] : ['course', 'semester', 'division', 'batch']} value={scope} onChange={setScope} />
        </Group>
        <PagedTable list={list} columns={columns} rowKey={(s) => s.id} label="Students" searchPlaceholder="Search students" emptyTitle="No students yet" />
      </SectionCard>
      <AddStudentDialog opened={dialog === 'add'} onClose={() => setDialog(null)} onAdded={list.reload} />
      <AddStudentDetailsDialog opened={dialog === 'details'} onClose={() => setDialog(null)} onAdded={added} />
      <UploadStudentsDialog opened={dialog === 'upload'} onClose={() => setDialog(null)} onUploaded={list.reload} />
      <DivisionsDrawer opened={dialog === 'divisions'} onClose={() => setDialog(null)} />
      <AssignCourseDialog student={assigning} onClose={endAssignment} />
      <StudentReportDrawer student={report} onClose={() => setReport(null)} />
    </>
  );
}
