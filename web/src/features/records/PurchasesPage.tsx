import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, Text } from '@mantine/core';
import { DataTable, PageHeader, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconDownload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { statusText } from '@/lib/api/errorText';
import { fetchAllPurchases, fetchPurchasePage, type Purchase } from '@/features/records/purchases';
import { useAppSelector } from '@/store/hooks';
import { ExportRefused } from '@/lib/native/fileExport';
import { purchaseColumns, saveInvoice } from './purchaseParts';

const signInDelayMs = 2_500;
const pageSize = 10;

const isUnauthorised = (e: unknown) => (e as { response?: { status?: number } } | null)?.response?.status === 401;

export default function PurchasesPage() {
  usePageTitle('Your Purchases');
  const router = useRouter();
  const { showToast } = useToast();
  const user = useAppSelector((s) => s.userData) as { user_id?: unknown; user_name?: unknown };
  const [page, setPage] = useState(1);
  const [busy, setBusy] = useState(false);
  const q = useQuery({ queryKey: ['my-purchases', page], queryFn: () => fetchPurchasePage(page, pageSize), keepPreviousData: true, retry: false });

  const failed = (e: unknown) => {
    showToast('error', statusText(e));
    if (isUnauthorised(e)) setTimeout(() => void router.replace('/sign_in'), signInDelayMs);
  };
  useEffect(() => {
    if (q.isError) failed(q.error);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [q.isError, q.error]);

  const download = async () => {
    setBusy(true);
    try {
      const all = await fetchAllPurchases();
      await saveInvoice(all, { id: String(user.user_id ?? ''), name: String(user.user_name ?? '') }, showToast);
    } catch (e) {
      if (!(e instanceof ExportRefused)) failed(e);
    } finally {
      setBusy(false);
    }
  };

  const columns: DataColumn<Purchase>[] = [
    { key: 'n', header: '#', render: (_p, i) => (page - 1) * pageSize + i + 1 },
    {
      key: 'student_name',
      header: 'Name',
      render: (p) => (
        <Group gap={6} wrap="nowrap">
          <Text span size="sm">{p.student_name || '-'}</Text>
          <StatusBadge tone={p.paid ? 'success' : 'warning'}>{p.paid ? 'Paid' : 'Unpaid'}</StatusBadge>
          {p.cancelled ? <StatusBadge tone="danger">Canceled</StatusBadge> : null}
        </Group>
      ),
    },
    ...purchaseColumns,
  ];

  return (
    <section className="purchases-page">
      <PageHeader
        title="Your Purchases"
        actions={
          <Button leftSection={<IconDownload size={iconSize.inline} />} loading={busy} onClick={() => void download()}>
            Download Invoice
          </Button>
        }
      />
      <DataTable
        label="Your Purchases"
        columns={columns}
        rows={q.data?.rows}
        rowKey={(p, i) => `${p.id}-${i}`}
        loading={q.isLoading}
        error={q.isError ? statusText(q.error) : undefined}
        onRetry={() => q.refetch()}
        emptyTitle="No purchases yet"
        total={q.data?.total ?? 0}
        page={page}
        pageSize={pageSize}
        onPageChange={setPage}
      />
    </section>
  );
}
