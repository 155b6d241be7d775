// The tick lists the student dialogs pick a course's semesters, divisions and batches with.
import { useQuery } from '@tanstack/react-query';
import { Checkbox, Group } from '@mantine/core';
import { fetchBatches, fetchSemesters, type ScopeOption } from '@/features/staff/kit/scopes';

/** One tick per option, in a row that wraps. */
export function CheckboxChoices({ label, options, value, onChange }: { label: string; options: ScopeOption[] | undefined; value: string[]; onChange: (next: string[]) => void }) {
  return (
    <Checkbox.Group label={label} value={value} onChange={onChange}>
      <Group gap="sm" mt={4}>
        {(options ?? []).map((o) => (
          <Checkbox key={o.value} value={o.value} label={o.label} />
        ))}
      </Group>
    </Checkbox.Group>
  );
}

/** The chosen course's semesters, asked for once a course is chosen. */
export const useSemesterOptions = (course: string | null | undefined, enabled = true) =>
  useQuery({ queryKey: ['staff', 'scope', 'semester', course], queryFn: () => fetchSemesters(course!), enabled: enabled && Boolean(course) });

/** The division's batches; nothing when it has none. */
export function BatchChoices({ division, label, value, onChange }: { division: string; label: string; value: string[]; onChange: (next: string[]) => void }) {
  const q = useQuery({ queryKey: ['staff', 'scope', 'batch', division], queryFn: () => fetchBatches(division) });
  if (!q.data?.length) return null;
  return <CheckboxChoices label={label} options={q.data} value={value} onChange={onChange} />;
}
