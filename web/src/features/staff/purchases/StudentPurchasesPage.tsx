import { useState } from 'react';
import { Button, Group } from '@mantine/core';
import { EmptyState, PageHeader, SectionCard, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconCertificate, IconDownload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { fetchAllPurchases, type Purchase } from '@/features/records/purchases';
import { errorText } from '@/lib/api/errorText';
import { onlineOnly, rowActionError } from '@/features/staff/kit/writes';
import { useServerList } from '@/features/staff/kit/serverList';
import { PagedTable } from '../PagedTable';
import { purchaseColumns, saveInvoice } from '@/features/records/purchaseParts';
import { ExportRefused } from '@/lib/native/fileExport';
import { useIdParam } from '../employees/useIdParam';
import { fetchStudentPurchases, issueCertificate, orderNotFoundText } from './api';

export const certificateIssuedText = 'Certificate generated successfully';

function CertificateAction({ student, purchase }: { student: string; purchase: Purchase }) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const issue = async () => {
    setBusy(true);
    try {
      // a form upload is not queued offline
      const done = await onlineOnly(async () => {
        await issueCertificate(student, purchase.id);
        return true;
      }, showToast);
      if (done) showToast('success', certificateIssuedText);
    } catch (e) {
      showToast('error', e instanceof Error && e.message === orderNotFoundText ? orderNotFoundText : rowActionError(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Button size="xs" variant="light" leftSection={<IconCertificate size={iconSize.inline} />} loading={busy} onClick={() => void issue()}>
      Certificate
    </Button>
  );
}

function StudentPurchases({ student }: { student: string }) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const list = useServerList<Purchase>({ key: ['staff', 'student-purchases', student], fetch: (q) => fetchStudentPurchases(student, q) });
  const name = list.rows?.find((p) => p.student_name)?.student_name ?? '';

  const download = async () => {
    setBusy(true);
    try {
      const all = await fetchAllPurchases({ student_id: student });
      await saveInvoice(all, { id: student, name: all.find((p) => p.student_name)?.student_name ?? name }, showToast);
    } catch (e) {
      if (!(e instanceof ExportRefused)) showToast('error', errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const columns: DataColumn<Purchase>[] = [
    {
      key: 'id',
      header: 'Order ID',
      render: (p) => (
        <Group gap={6} wrap="nowrap">
          {p.id}
          <StatusBadge tone={p.paid ? 'success' : 'warning'}>{p.paid ? 'Paid' : 'Unpaid'}</StatusBadge>
          {p.cancelled ? <StatusBadge tone="danger">Canceled</StatusBadge> : null}
        </Group>
      ),
    },
    ...purchaseColumns,
    { key: 'certificate', header: 'Certificate', render: (p) => (p.cancelled ? '-' : <CertificateAction student={student} purchase={p} />) },
  ];

  return (
    <>
      <PageHeader
        title={name ? `Purchases of ${name}` : 'Student Purchases'}
        actions={
          <Button leftSection={<IconDownload size={iconSize.inline} />} loading={busy} onClick={() => void download()}>
            Download Invoice
          </Button>
        }
      />
      <SectionCard>
        <PagedTable list={list} columns={columns} rowKey={(r, i) => `${r.id}-${i}`} label="Student purchases" emptyTitle="No purchases yet" noSearch />
      </SectionCard>
    </>
  );
}

/** One student's orders (query `id`). */
export default function StudentPurchasesPage() {
  usePageTitle('Student Purchases');
  const { ready, id } = useIdParam();
  if (!ready) return null;
  if (!id) return <EmptyState title="No student chosen" message="Open a student's purchases from the students or purchases list." />;
  return <StudentPurchases student={id} />;
}
