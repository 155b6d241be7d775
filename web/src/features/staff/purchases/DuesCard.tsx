import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, Text } from '@mantine/core';
import { ConfirmDialog, SectionCard, SkeletonLines } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { onlineOnly, openCheckout, paymentFailedText, rowActionError } from '@/features/staff/kit';
import { createDueOrder, fetchDue } from './api';

export const dueDescription = 'pending payment';

/** "Institute dues" of an institute administrator, paid through the checkout. */
export function DuesCard() {
  const { showToast } = useToast();
  const due = useQuery({ queryKey: ['staff', 'payments', 'due'], queryFn: fetchDue, retry: false, refetchOnWindowFocus: false });
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const amount = due.data ?? 0;

  const pay = async () => {
    setBusy(true);
    try {
      await onlineOnly(async () => {
        const order = await createDueOrder();
        setAsking(false);
        const outcome = await openCheckout({ amount: order.amount, currency: order.currency, orderId: order.id, description: dueDescription });
        if (!('paid' in outcome)) return showToast('error', paymentFailedText);
        showToast('success', 'Payment Successful');
        void due.refetch();
      }, showToast);
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
      setAsking(false);
    }
  };

  return (
    <SectionCard title="Institute dues">
      {due.isLoading ? (
        <SkeletonLines lines={1} />
      ) : due.isError ? (
        <Group justify="space-between">
          <Text size="sm" c="red">
            {errorText(due.error)}
          </Text>
          <Button size="xs" variant="default" onClick={() => void due.refetch()}>
            Retry
          </Button>
        </Group>
      ) : amount > 0 ? (
        <Group justify="space-between">
          <Text fw={600}>Pending amount: ₹{amount}</Text>
          <Button onClick={() => setAsking(true)}>Pay Now</Button>
        </Group>
      ) : (
        <Text size="sm" c="dimmed">
          no due
        </Text>
      )}
      <ConfirmDialog
        opened={asking}
        title="Confirm Payment"
        message={`Your pending amount is ₹${amount}`}
        confirmLabel="Proceed to Pay"
        busy={busy}
        onConfirm={() => void pay()}
        onCancel={() => setAsking(false)}
      />
    </SectionCard>
  );
}
