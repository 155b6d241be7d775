import { useQuery } from '@tanstack/react-query';
import { Group } from '@mantine/core';
import { SelectField } from '@/ui';
import {
  chooseScope, fetchBatches, fetchCourses, fetchDivisions, fetchSchools, fetchSemesters, type ScopeLevel, type ScopeOption,
  type ScopeValue,
} from '@/features/staff/kit/scopes';

const labels: Record<ScopeLevel, string> = { school: 'Institute', course: 'Course', semester: 'Semester', division: 'Division', batch: 'Batch' };

/** A level's options once its parent is chosen (institutes always). */
function useLevel(level: ScopeLevel, scope: ScopeValue, shown: boolean) {
  const parent: Record<ScopeLevel, string | null | undefined> = {
    school: 'all',
    course: scope.school,
    semester: scope.course,
    division: scope.semester,
    batch: scope.division,
  };
  const load: Record<ScopeLevel, () => Promise<ScopeOption[]>> = {
    school: fetchSchools,
    course: () => fetchCourses(scope.school!),
    semester: () => fetchSemesters(scope.course!),
    division: () => fetchDivisions(scope),
    batch: () => fetchBatches(scope.division!),
  };
  return useQuery({
    queryKey: ['staff', 'scope', level, level === 'division' ? [scope.school, scope.course, scope.semester] : parent[level]],
    queryFn: load[level],
    enabled: shown && Boolean(parent[level]),
    staleTime: 5 * 60_000,
  });
}

export function ScopeSelect({ level, scope, onChange, shown = true, label, error, required }: {
  level: ScopeLevel;
  scope: ScopeValue;
  onChange: (next: ScopeValue) => void;
  shown?: boolean;
  label?: string;
  /** A form's message for this field. */
  error?: string;
  required?: boolean;
}) {
  const q = useLevel(level, scope, shown);
  if (!shown) return null;
  return (
    <SelectField
      label={label ?? labels[level]}
      placeholder={q.isError ? `Could not load ${labels[level].toLowerCase()}s` : `Select ${labels[level].toLowerCase()}`}
      data={q.data ?? []}
      value={scope[level] ?? null}
      onChange={(v) => onChange(chooseScope(scope, level, v))}
      disabled={level !== 'school' && !q.isFetched && !q.data}
      error={error}
      required={required}
      searchable
      clearable
      w={200}
    />
  );
}

/** Institute, course, semester, division and batch pickers; each clears the ones below it. */
export function ScopePickers({ levels, value, onChange }: { levels: readonly ScopeLevel[]; value: ScopeValue; onChange: (next: ScopeValue) => void }) {
  return (
    <Group gap="sm" align="flex-end" wrap="wrap">
      {levels.map((level) => (
        <ScopeSelect key={level} level={level} scope={value} onChange={onChange} />
      ))}
    </Group>
  );
}
