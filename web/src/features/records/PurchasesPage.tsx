import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, Text } from '@mantine/core';
import { DataTable, PageHeader, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconDownload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { statusText } from '@/lib/api/errorText';
import { contactEmail, contactPhone } from '@/lib/config';
import { drawInvoice, fetchAllPurchases, fetchPurchasePage, invoiceDate, money, type Purchase } from '@/lib/purchases/purchases';
import { savePdf } from '@/lib/staff/exports';
import { useAppSelector } from '@/store/hooks';

export const invoiceFileName = 'purchases_invoice.pdf';
const signInDelayMs = 2_500;
const pageSize = 10;

const isUnauthorised = (e: unknown) => (e as { response?: { status?: number } } | null)?.response?.status === 401;

function monthsBetween(from: string | null, to: string | null): string {
  const a = from ? new Date(from) : null;
  const b = to ? new Date(to) : null;
  if (!a || !b || Number.isNaN(a.getTime()) || Number.isNaN(b.getTime())) return '-';
  const n = Math.max(0, Math.round((b.getTime() - a.getTime()) / (30.44 * 86_400_000)));
  return `${n} ${n === 1 ? 'month' : 'months'}`;
}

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
      await savePdf(
        invoiceFileName,
        (doc, table) =>
          drawInvoice(doc, table, all, {
            studentId: String(user.user_id ?? ''),
            studentName: String(user.user_name ?? ''),
            contactEmail,
            contactPhone,
            today: new Date(),
          }),
        showToast,
      );
      showToast('success', 'Purchases invoice downloaded successfully');
    } catch (e) {
      failed(e);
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
    { key: 'classes_names', header: 'Course', render: (p) => p.classes_names || '-' },
    { key: 'original_price', header: 'Net Amount', render: (p) => money(p.original_price) },
    { key: 'duration', header: 'Duration', render: (p) => monthsBetween(p.batch_start_date, p.expiry_date) },
    { key: 'price', header: 'Payable Amount', render: (p) => money(p.price) },
    { key: 'date', header: 'Date', render: (p) => invoiceDate(p.date) },
    { key: 'batch_start_date', header: 'Batch Started', render: (p) => invoiceDate(p.batch_start_date) },
    { key: 'expiry_date', header: 'Expiry At', render: (p) => invoiceDate(p.expiry_date) },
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
