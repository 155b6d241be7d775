import { useState } from 'react';
import Link from '@/components/AppLink';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, Group, Menu, SegmentedControl, Stack, Text, Tooltip } from '@mantine/core';
import { PageHeader, SectionCard, SelectField, usePageTitle, type DataColumn } from '@/ui';
import { IconDots, IconPlus, IconSettings } from '@/ui/icons';
import { can } from '@/features/staff/kit/permissions';
import { useServerList } from '@/features/staff/kit/serverList';
import { kinds, type Kind } from '@/features/placement/catalogue';
import {
  deleteEntry, entriesKey, fetchCompleteness, fetchStaffEntries, fetchTypes, kindLabel, type Completeness, type StaffEntry,
} from '@/features/staff/placement-content/catalogue';
import { PagedTable, useStaffScope } from '../PagedTable';
import { DeleteAction } from '../rowActions';
import { EntryDialog } from './EntryDialog';
import { TypesDialog } from './TypesDialog';
import { companyPaths } from './paths';
import { counted } from '@/lib/counted';

export const unlinkedText = 'Interview topics with no AI interview linked: students see them as coming soon';

function WhatStudentsGet({ c }: { c: Completeness | undefined }) {
  if (!c) return <Text size="sm" c="dimmed">—</Text>;
  return (
    <Stack gap={0}>
      <Text size="sm">{[counted(c.tests, 'test'), counted(c.syllabusRounds, 'syllabus round'), counted(c.experiences, 'experience'), counted(c.templates, 'resume template')].join(' · ')}</Text>
      {c.unlinkedInterviews > 0 ? (
        <Tooltip label={unlinkedText}>
          <Text size="sm" c="orange">{`${counted(c.unlinkedInterviews, 'interview topic')} not linked`}</Text>
        </Tooltip>
      ) : null}
    </Stack>
  );
}

export default function CompanyPage() {
  usePageTitle('Modules - Placement Preparation');
  const queryClient = useQueryClient();
  const { user } = useStaffScope();
  const [kind, setKind] = useState<Kind>('COMPANY');
  const [typeId, setTypeId] = useState<string | null>(null);
  const [editing, setEditing] = useState<StaffEntry | null>(null);
  const [creating, setCreating] = useState(false);
  const [managing, setManaging] = useState(false);
  const types = useQuery({ queryKey: ['staff', 'company', 'types', kind], queryFn: () => fetchTypes(kind) });
  const list = useServerList<StaffEntry>({ key: [...entriesKey, kind, typeId], fetch: (q) => fetchStaffEntries(kind, typeId, q) });
  const ids = (list.rows ?? []).map((r) => r.id);
  const completeness = useQuery({ queryKey: ['staff', 'company', 'completeness', ids], queryFn: () => fetchCompleteness(ids), enabled: ids.length > 0 });
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['staff', 'company'] });
  const label = kindLabel[kind];
  const mayAdd = can(user, 'company', 'add');
  const mayEdit = can(user, 'company', 'edit');
  const mayDelete = can(user, 'company', 'delete');

  const actions: DataColumn<StaffEntry> = {
    key: 'actions',
    header: 'Actions',
    render: (r) => (
      <Group gap={4} wrap="nowrap">
        {mayEdit ? (
          <>
            <Button size="xs" variant="light" component={Link} href={companyPaths.page('details', r.id)}>
              Edit Detail
            </Button>
            <Menu position="bottom-end">
              <Menu.Target>
                <Button size="xs" variant="subtle" aria-label={`More actions for ${r.name}`} leftSection={<IconDots size={14} />}>
                  More
                </Button>
              </Menu.Target>
              <Menu.Dropdown>
                <Menu.Item onClick={() => setEditing(r)}>{`Edit ${label}`}</Menu.Item>
                <Menu.Item component={Link} href={companyPaths.page('syllabus', r.id)}>
                  Edit Syllabus
                </Menu.Item>
                <Menu.Item component={Link} href={companyPaths.page('interview_experience', r.id)}>
                  Edit Interview Experiences
                </Menu.Item>
                <Menu.Item component={Link} href={companyPaths.page('resume_templates', r.id)}>
                  Edit Resume Templates
                </Menu.Item>
              </Menu.Dropdown>
            </Menu>
          </>
        ) : null}
        {mayDelete ? <DeleteAction thing={label.toLowerCase()} successText={`${label} deleted successfully`} onDelete={() => deleteEntry(r.id)} onDone={refresh} /> : null}
      </Group>
    ),
  };
  const columns: DataColumn<StaffEntry>[] = [
    { key: 'name', header: `${label} name`, render: (r) => r.name || '—' },
    { key: 'get', header: 'What students get', render: (r) => <WhatStudentsGet c={completeness.data?.get(r.id)} /> },
    ...(mayEdit || mayDelete ? [actions] : []),
  ];

  return (
    <>
      <PageHeader
        title="Modules - Placement Preparation"
        description="Companies, roles and exams with their rounds, topics and tests."
        actions={
          <>
            {mayEdit ? (
              <Button variant="default" leftSection={<IconSettings size={16} />} onClick={() => setManaging(true)}>
                {`Manage ${kind} Types`}
              </Button>
            ) : null}
            {mayAdd ? (
              <Button leftSection={<IconPlus size={16} />} onClick={() => setCreating(true)}>
                {`Create New ${label}`}
              </Button>
            ) : null}
          </>
        }
      />
      <SectionCard>
        <Group gap="sm" align="flex-end" mb="sm">
          <SegmentedControl aria-label="Module" data={kinds} value={kind} onChange={(v) => {
            setKind(v as Kind);
            setTypeId(null);
          }} />
          <SelectField label="Type" placeholder="All types" clearable data={(types.data ?? []).map((t) => ({ value: t.id, label: t.name }))} value={typeId} onChange={setTypeId} w={200} />
        </Group>
        <PagedTable list={list} columns={columns} rowKey={(r) => r.id} label={`${label} entries`} searchPlaceholder="Search by name" emptyTitle={`No ${label.toLowerCase()} entries yet`} />
      </SectionCard>
      <EntryDialog kind={kind} types={types.data ?? []} editing={editing} opened={creating || editing !== null} onClose={() => {
        setCreating(false);
        setEditing(null);
      }} onSaved={refresh} />
      <TypesDialog kind={kind} opened={managing} onClose={() => setManaging(false)} onChanged={() => void types.refetch()} />
    </>
  );
}
