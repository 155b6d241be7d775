import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Alert, Group, Stack, Text } from '@mantine/core';
import { NumberField, SelectField, TextField } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { openCheckout, paymentFailedText } from '@/features/staff/kit';
import { fetchCourses } from '@/features/staff/kit/scopes';
import { reachable } from '@/features/staff/kit/permissions';
import { onlineOnly, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { errorText } from '@/lib/api/errorText';
import { expiryDate, gstNote, netAmount, paymentCheck, priceLine } from '@/features/staff/students/rules';
import { FormDialog, useDialogSave } from '../FormDialog';
import { CheckboxChoices, useSemesterOptions } from './Choices';
import { assignCourse, createOrder, fetchCoursePrice, recordPayment, type Order } from './api';

export const noPriceText = 'No price found for category. Redirecting to categories page';
/** Said in the dialog to a role that may not open the categories page to set the price. */
export const noPriceHereText = 'An administrator must set the price for this category first.';
export const alreadyAssignedText = 'Course already assigned to student';
export const checkoutDescription = 'Assign courses to student';

export interface AssignTarget {
  id: string;
  name: string;
  school: string;
  /** Courses the student already has. */
  courses: string[];
}

/** "Assign Course": the course, its semesters, the batch start, months and discount; paid through the checkout. */
export function AssignCourseDialog({ student, onClose }: { student: AssignTarget | null; onClose: () => void }) {
  const router = useRouter();
  const { busy, run, showToast } = useDialogSave();
  const university = Number(useAppSelector((s) => s.userData.is_univ)) === 1;
  const role = useAppSelector((s) => s.userData.role_id);
  const mayOpenCategories = reachable(role, '/panel/categories');
  const [course, setCourse] = useState<string | null>(null);
  const [semesters, setSemesters] = useState<string[]>([]);
  const [start, setStart] = useState('');
  const [months, setMonths] = useState<number | ''>('');
  const [discount, setDiscount] = useState<number | ''>(0);
  const [order, setOrder] = useState<Order | null>(null);
  const school = student?.school ?? '';
  const courses = useQuery({ queryKey: ['staff', 'scope', 'course', school], queryFn: () => fetchCourses(school), enabled: Boolean(student && school) });
  const semesterList = useSemesterOptions(course);
  const owned = Boolean(course && student?.courses.includes(course));
  // an owned course is refused before any price is asked for
  const price = useQuery({
    queryKey: ['staff', 'course-price', course, school],
    queryFn: () => fetchCoursePrice(course!, school),
    enabled: Boolean(course && school) && !university && !owned,
    retry: false,
  });

  const noPrice = price.isSuccess && price.data === null;
  useEffect(() => {
    // a role the guard keeps out of the categories page stays here and is told who sets it
    if (noPrice && mayOpenCategories) {
      showToast('error', noPriceText);
      void router.push('/panel/categories');
    }
  }, [noPrice, mayOpenCategories, router, showToast]);

  useEffect(() => {
    setCourse(null);
    setSemesters([]);
    setStart('');
    setMonths('');
    setDiscount(0);
    setOrder(null);
  }, [student?.id]);

  if (!student) return null;
  const chooseCourse = (next: string | null) => {
    setCourse(next);
    setSemesters([]);
    setOrder(null);
  };
  const monthly = price.data ?? null;
  const m = typeof months === 'number' ? months : 0;
  const d = typeof discount === 'number' ? discount : 0;

  const pay = async () => {
    if (owned) return showToast('error', alreadyAssignedText);
    if (!course) return showToast('error', 'Please select a course');
    const fault = paymentCheck({ monthlyPrice: monthly, startDate: start, months: m, discount: d });
    if (fault) return showToast('error', fault);
    await run(async () => {
      await onlineOnly(async () => {
        const made = await createOrder({ category_id: course, no_of_months: m, discount: d, student_credit: 0 });
        setOrder(made);
        const outcome = await openCheckout({ amount: made.amount, currency: made.currency, orderId: made.id, description: checkoutDescription, name: student.name });
        if (!('paid' in outcome)) return showToast('error', paymentFailedText);
        await recordPayment({
          student_id: student.id,
          classes: JSON.stringify([course]),
          subjects: JSON.stringify(semesters),
          price: netAmount(m, monthly!, d),
          expiry_date: expiryDate(start, m),
          paid: true,
          school_id: school,
          original_price: m * monthly!,
          discount: d,
          credits_used: 0,
          batch_start_date: start,
          order_id: outcome.orderId,
          payment_id: outcome.paymentId,
          signature: outcome.signature,
        });
        showToast('success', 'Payment Successful');
        onClose();
      }, showToast);
    });
  };

  const assign = async () => {
    if (owned) return showToast('error', alreadyAssignedText);
    if (!course || semesters.length === 0) return showToast('error', 'Please select a course and its semesters');
    if (!start) return showToast('error', 'Invalid Batch Start Date');
    await run(async () => {
      const out = await sendWrite(() => assignCourse({ student_id: student.id, classes: JSON.stringify([course]), subjects: JSON.stringify(semesters), batch_start_date: start }));
      showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'sent' ? 'Course assigned successfully' : waitingText);
      onClose();
    });
  };

  return (
    <FormDialog
      opened
      onClose={onClose}
      title="Assign Course"
      submitLabel={university ? 'Assign' : 'Pay and Assign'}
      onSubmit={() => void (university ? assign() : pay())}
      busy={busy}
      submitDisabled={owned}
    >
      <Stack gap="sm">
        <Text size="sm">Student: {student.name}</Text>
        <SelectField
          label="Course"
          data={courses.data ?? []}
          value={course}
          onChange={chooseCourse}
          placeholder={courses.isError ? 'Could not load courses' : 'Select course'}
          searchable
        />
        {owned ? <Alert color="yellow">{alreadyAssignedText}</Alert> : null}
        {course ? <CheckboxChoices label="Semesters" options={semesterList.data} value={semesters} onChange={setSemesters} /> : null}
        <TextField type="date" label="Batch Start Date" value={start} onChange={(e) => setStart(e.currentTarget.value)} />
        {university ? null : (
          <>
            <Group grow align="flex-start">
              <NumberField label="Number of months" min={1} allowDecimal={false} value={months} onChange={(v) => {
                setMonths(typeof v === 'number' ? v : '');
                setOrder(null);
              }} />
              <NumberField label="Discount" min={0} value={discount} onChange={(v) => {
                setDiscount(typeof v === 'number' ? v : '');
                setOrder(null);
              }} />
            </Group>
            {price.isError ? <Alert color="red">{errorText(price.error)}</Alert> : null}
            {noPrice && !mayOpenCategories ? <Alert color="yellow">{noPriceHereText}</Alert> : null}
            {monthly !== null && m > 0 ? (
              <Stack gap={2}>
                <Text size="sm">{priceLine(m, monthly, d)}</Text>
                <Text fw={600}>Net amount: ₹{order ? order.amount : netAmount(m, monthly, d)}</Text>
                <Text size="xs" c="dimmed">
                  {gstNote}
                </Text>
              </Stack>
            ) : null}
          </>
        )}
      </Stack>
    </FormDialog>
  );
}
