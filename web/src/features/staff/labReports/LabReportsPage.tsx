import { useState } from 'react';
import Link from '@/components/AppLink';
import { Button, Group } from '@mantine/core';
import { PageHeader, SectionCard, usePageTitle, type DataColumn } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { useServerList } from '@/features/staff/kit/serverList';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import { PagedTable, seesAllInstitutes } from '../PagedTable';
import { ScopePickers } from '../ScopePickers';
import { fetchLabStudents, type LabStudent, type ReportKind } from './api';

export const reportAddress = (s: LabStudent, kind: ReportKind) =>
  `/panel/lab_reports/view?id=${encodeURIComponent(s.id)}&name=${encodeURIComponent(s.name)}&kind=${kind}`;

export default function LabReportsPage() {
  usePageTitle('Lab Reports');
  const user = useAppSelector((s) => s.userData);
  const allInstitutes = seesAllInstitutes(user.role_id);
  const ownSchool = user.school_id != null ? String(user.school_id) : null;
  const [picked, setScope] = useState<ScopeValue>({});
  const scope = allInstitutes ? picked : { ...picked, school: ownSchool };
  const list = useServerList<LabStudent>({
    key: ['staff', 'lab-reports', scope],
    fetch: (q) => fetchLabStudents(q, { school: scope.school, course: scope.course, division: scope.division }),
  });

  const columns: DataColumn<LabStudent>[] = [
    { key: 'name', header: 'Name', render: (s) => s.name },
    { key: 'email', header: 'Email', render: (s) => s.email || '-' },
    { key: 'enrollment', header: 'Enrollment No.', render: (s) => s.enrollment || '-' },
    {
      key: 'reports',
      header: 'Reports',
      render: (s) => (
        <Group gap="xs" wrap="nowrap">
          <Button size="xs" variant="light" component={Link} href={reportAddress(s, 'web')}>
            Web Development
          </Button>
          <Button size="xs" variant="light" component={Link} href={reportAddress(s, 'programming')}>
            Programming
          </Button>
        </Group>
      ),
    },
  ];

  return (
    <>
      <PageHeader title="Lab Reports" />
      <SectionCard>
        <Group gap="sm" align="flex-end" mb="sm" wrap="wrap">
          {/* divisions belong to a semester, so it is picked on the way */}
          <ScopePickers levels={allInstitutes ? ['school', 'course', 'semester', 'division'] : ['course', 'semester', 'division']} value={scope} onChange={setScope} />
        </Group>
        <PagedTable list={list} columns={columns} rowKey={(s, i) => `${s.id}-${i}`} label="Lab Reports" searchPlaceholder="Search students" emptyTitle="No students yet" />
      </SectionCard>
    </>
  );
}
