import Link from '@/components/AppLink';
import { Button, Group, Stack } from '@mantine/core';
import { PageHeader, SectionCard, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { useServerList } from '@/features/staff/kit/serverList';
import type { Purchase } from '@/features/records/purchases';
import { purchaseColumns } from '@/features/records/purchaseParts';
import { PagedTable } from '../PagedTable';
import { DeleteAction } from '../rowActions';
import { DuesCard } from './DuesCard';
import { cancelPurchase, fetchStaffPurchases } from './api';

export const deleteQuestion = 'Are you sure? You will not be able to undo this action!';

export default function StaffPurchasesPage() {
  usePageTitle('Purchases');
  const role = Number(useAppSelector((s) => s.userData.role_id));
  const list = useServerList<Purchase>({ key: ['staff', 'purchases'], fetch: fetchStaffPurchases });

  const columns: DataColumn<Purchase>[] = [
    {
      key: 'student_name',
      header: 'Student Name',
      render: (p) => (
        <Group gap={6} wrap="nowrap">
          {p.student_name || '-'}
          {p.cancelled ? <StatusBadge tone="danger">Canceled</StatusBadge> : null}
        </Group>
      ),
    },
    ...purchaseColumns,
    {
      key: 'receipt',
      header: 'Receipt',
      render: (p) =>
        p.student_id ? (
          <Button size="xs" variant="light" component={Link} href={`/panel/purchases/view?id=${encodeURIComponent(p.student_id)}`}>
            View
          </Button>
        ) : (
          '-'
        ),
    },
    {
      key: 'actions',
      header: 'Actions',
      render: (p) =>
        p.cancelled ? null : (
          <Group gap={4} wrap="nowrap">
            <DeleteAction
              thing="purchase"
              label="Delete Purchase"
              title="Delete Purchase"
              message={deleteQuestion}
              successText="Order deleted successfully"
              onDelete={() => cancelPurchase(p.id)}
              onDone={list.reload}
            />
          </Group>
        ),
    },
  ];

  return (
    <>
      <PageHeader title="Purchases" />
      <Stack gap="md">
        {role === 4 ? <DuesCard /> : null}
        <SectionCard>
          <PagedTable list={list} columns={columns} rowKey={(p, i) => `${p.id}-${i}`} label="Purchases" searchPlaceholder="Search student" schoolFilter emptyTitle="No purchases yet" />
        </SectionCard>
      </Stack>
    </>
  );
}
