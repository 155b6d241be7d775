// The "Schedule" tab: who the test is for (institute, courses, semesters, divisions), its pass
// mark, duration, attempts and the date range. Lists load while the tab is shown, each once.
import { useEffect, useRef, useState } from 'react';
import { Box, LoadingOverlay, MultiSelect, SimpleGrid, Stack, Text } from '@mantine/core';
import { SectionCard, SelectField, TextField } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { fetchCourses, fetchDivisions, fetchSchools, fetchSemesters, type ScopeOption } from '@/features/staff/kit/scopes';
import { noMappings } from '@/features/staff/online-tests/editor/model';
import { picksInstitute } from '@/features/staff/online-tests/editor/save';
import { allChoice, chosenIds, countValue, passValue, pickWithAll } from '@/features/staff/online-tests/editor/schedule';
import { useEditor } from './EditorProvider';
import { DateRangePicker } from './DateRangePicker';

const allOption = { value: allChoice, label: 'All' };

/** A number typed as text; the form keeps the value it stands for. */
function NumberText({ id, label, value, parse, min, max, disabled, onValue }: {
  id: string; label: string; value: number; parse: (t: string) => number; min: number; max?: number; disabled: boolean; onValue: (n: number) => void;
}) {
  const [typed, setTyped] = useState(String(value));
  useEffect(() => {
    // a value set from outside (the loaded test) replaces what is shown
    if (parse(typed) !== value) setTyped(String(value));
  }, [value]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <TextField
      id={id}
      label={label}
      type="number"
      min={min}
      max={max}
      value={typed}
      disabled={disabled}
      onChange={(e) => {
        setTyped(e.currentTarget.value);
        onValue(parse(e.currentTarget.value));
      }}
    />
  );
}

/** Loads `key`'s list once while the tab is shown; `pending` counts the loads under way. */
function useLists(pending: (by: number) => void) {
  const cache = useRef(new Map<string, Promise<ScopeOption[]>>());
  return (key: string, load: () => Promise<ScopeOption[]>) => {
    let p = cache.current.get(key);
    if (!p) {
      pending(1);
      p = load().catch(() => [] as ScopeOption[]).finally(() => pending(-1));
      cache.current.set(key, p);
    }
    return p;
  };
}

function Settings() {
  const { form, setForm, mappings, setMappings, readOnly } = useEditor();
  const role = Number(useAppSelector((s) => s.userData?.role_id));
  const ownSchool = Number(useAppSelector((s) => s.userData?.school_id)) || null;
  const picks = picksInstitute(role);
  const school = picks ? form.ot_campus_id : form.ot_campus_id ?? ownSchool;
  const [pendingCount, setPending] = useState(0);
  const list = useLists((by) => setPending((n) => n + by));
  const [schools, setSchools] = useState<ScopeOption[]>([]);
  const [courses, setCourses] = useState<ScopeOption[]>([]);
  const [semesters, setSemesters] = useState<ScopeOption[]>([]);
  const [divisions, setDivisions] = useState<ScopeOption[]>([]);

  useEffect(() => {
    if (!picks) return;
    let alive = true;
    void list('schools', fetchSchools).then((l) => alive && setSchools(l));
    return () => void (alive = false);
  }, [picks]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    let alive = true;
    if (!school) setCourses([]);
    else void list(`courses:${school}`, () => fetchCourses(String(school))).then((l) => alive && setCourses(l));
    return () => void (alive = false);
  }, [school]); // eslint-disable-line react-hooks/exhaustive-deps

  const courseKey = mappings.courseMappings.join(',');
  useEffect(() => {
    let alive = true;
    void Promise.all(
      mappings.courseMappings.map(async (c) => {
        const name = courses.find((o) => o.value === String(c))?.label ?? String(c);
        const rows = await list(`semesters:${c}`, () => fetchSemesters(String(c)));
        return rows.map((r) => ({ value: r.value, label: `${r.label} | ${name}` }));
      }),
    ).then((all) => alive && setSemesters(all.flat()));
    return () => void (alive = false);
  }, [courseKey, courses]); // eslint-disable-line react-hooks/exhaustive-deps

  const semesterKey = mappings.semesterMappings.join(',');
  useEffect(() => {
    let alive = true;
    // while the semesters are "All" no divisions are loaded
    void Promise.all(
      mappings.semesterMappings.map(async (s) => {
        const name = semesters.find((o) => o.value === String(s))?.label.split(' | ')[0] ?? String(s);
        const rows = await list(`divisions:${school}:${s}`, () => fetchDivisions({ school: String(school ?? ''), semester: String(s) }));
        return rows.map((r) => ({ value: r.value, label: `${r.label} | ${name}` }));
      }),
    ).then((all) => alive && setDivisions(all.flat()));
    return () => void (alive = false);
  }, [semesterKey, semesters, school]); // eslint-disable-line react-hooks/exhaustive-deps

  const semesterChoice = mappings.semesterMappings.length ? mappings.semesterMappings.map(String) : [allChoice];
  const divisionChoice = mappings.divMappings.length ? mappings.divMappings.map(String) : [allChoice];

  return (
    <Box pos="relative">
      <LoadingOverlay visible={pendingCount > 0} loaderProps={{ 'aria-label': 'Loading lists' } as never} />
      <Stack gap="md">
        {picks ? (
          <SelectField
            id="test-editor-institute"
            label="Select Institute"
            placeholder="Select Institute"
            searchable
            disabled={readOnly}
            data={schools}
            value={form.ot_campus_id ? String(form.ot_campus_id) : null}
            onChange={(v) => {
              setForm({ ot_campus_id: v ? Number(v) : null });
              setMappings(noMappings());
            }}
          />
        ) : null}
        <MultiSelect
          id="test-editor-course"
          label="Select Course"
          placeholder="Select Course"
          searchable
          disabled={readOnly}
          data={courses}
          value={mappings.courseMappings.map(String)}
          onChange={(v) => setMappings({ courseMappings: v.map(Number), semesterMappings: [], divMappings: [] })}
        />
        <MultiSelect
          id="test-editor-semester"
          label="Select Semester"
          searchable
          disabled={readOnly}
          data={[allOption, ...semesters]}
          value={semesterChoice}
          onChange={(v) => setMappings({ ...mappings, semesterMappings: chosenIds(pickWithAll(semesterChoice, v)).map(Number), divMappings: [] })}
        />
        <MultiSelect
          id="test-editor-division"
          label="Select Division"
          searchable
          disabled={readOnly}
          data={[allOption, ...divisions]}
          value={divisionChoice}
          onChange={(v) => setMappings({ ...mappings, divMappings: chosenIds(pickWithAll(divisionChoice, v)) })}
        />
        <SimpleGrid cols={{ base: 1, sm: 3 }}>
          <NumberText id="test-editor-pass" label="Pass percentage" value={form.ot_passing_percentage} parse={passValue} min={0} max={100} disabled={readOnly} onValue={(n) => setForm({ ot_passing_percentage: n })} />
          <NumberText id="test-editor-duration" label="Duration (minutes)" value={form.ot_duration} parse={(t) => countValue(t, 30)} min={1} disabled={readOnly} onValue={(n) => setForm({ ot_duration: n })} />
          <NumberText id="test-editor-attempts" label="No. of attempts" value={form.ot_maximum_attempts} parse={(t) => countValue(t, 1)} min={1} disabled={readOnly} onValue={(n) => setForm({ ot_maximum_attempts: n })} />
        </SimpleGrid>
        <Stack gap={4}>
          <Text size="sm" fw={500}>
            Schedule
          </Text>
          <DateRangePicker
            start={form.ot_start_date}
            end={form.ot_end_date}
            disabled={readOnly}
            onApply={(s, e) => setForm({ ot_start_date: s, ot_end_date: e })}
          />
        </Stack>
      </Stack>
    </Box>
  );
}

export function ScheduleTab() {
  const { loaded, tab } = useEditor();
  return (
    <Stack gap="md" py="md">
      <SectionCard withBorder title={loaded ? 'Edit Test Settings' : 'Test Settings'}>{tab === 'schedule' ? <Settings /> : null}</SectionCard>
    </Stack>
  );
}
