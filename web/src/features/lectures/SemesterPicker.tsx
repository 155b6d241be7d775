import { SelectField } from '@/ui';
import type { Semester } from '@/features/lectures/semesters';

export function SemesterPicker({ semesters, value, onChange, label = 'Semesters' }: { semesters: Semester[]; value: string | null; onChange: (id: string) => void; label?: string }) {
  return (
    <SelectField
      label={label}
      w={260}
      data={semesters.map((s) => ({ value: s.id, label: s.name }))}
      value={value}
      onChange={(v) => v && onChange(v)}
    />
  );
}
