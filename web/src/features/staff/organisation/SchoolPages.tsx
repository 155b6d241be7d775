import { Button } from '@mantine/core';
import { DataTable, PageHeader, SectionCard, usePageTitle, type DataColumn } from '@/ui';
import { IconPlus } from '@/ui/icons';
import { can } from '@/features/staff/kit/permissions';
import { useServerList } from '@/features/staff/kit/serverList';
import { PagedTable } from '../PagedTable';
import { fetchSchools, isActive, setInstituteActive, text, type Row } from './api';
import { StatusCell, useStaffUser } from './common';

export function SchoolsPage() {
  usePageTitle('Schools');
  const user = useStaffUser();
  const list = useServerList<Row>({ key: ['staff', 'schools'], fetch: fetchSchools });
  const columns: DataColumn<Row>[] = [
    { key: 'name', header: 'Name', render: (r) => text(r.name ?? r.school_name) },
    { key: 'description', header: 'Description', render: (r) => text(r.description) || '—' },
    {
      key: 'status',
      header: 'Status',
      render: (r) => <StatusCell allowed={can(user, 'institutes', 'active')} active={isActive(r)} label={`Status of ${text(r.name)}`} onChange={(next) => setInstituteActive(r.id, next)} />,
    },
  ];
  return (
    <>
      <PageHeader title="Schools" />
      <SectionCard title="School Enquiry">
        <PagedTable list={list} columns={columns} rowKey={(r) => r.id} label="Schools" emptyTitle="No schools yet" />
      </SectionCard>
    </>
  );
}

interface SampleAdmin {
  id: number;
  name: string;
  email: string;
  school: string;
}
// A fixed sample row: this page has no server list yet.
const sample: SampleAdmin[] = [{ id: 1, name: 'Sample Admin', email: 'admin@school.example', school: 'Sample School' }];
const sampleColumns: DataColumn<SampleAdmin>[] = [
  { key: 'name', header: 'Name' },
  { key: 'email', header: 'Email' },
  { key: 'school', header: 'School' },
];

export function SchoolsAdminPage() {
  usePageTitle('Schools Admin');
  return (
    <>
      <PageHeader
        title="Schools Admin"
        actions={
          <Button leftSection={<IconPlus size={16} />} disabled>
            Add School admin
          </Button>
        }
      />
      <SectionCard>
        <DataTable columns={sampleColumns} rows={sample} rowKey={(r) => r.id} label="Schools Admin" />
      </SectionCard>
    </>
  );
}
