import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, Stack } from '@mantine/core';
import { PageHeader, SectionCard, SelectField, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import { fetchBatches, fetchDivisions, type ScopeValue } from '@/features/staff/kit/scopes';
import { sendWrite, waitingText } from '@/features/staff/kit/writes';
import { transferCheck, type BatchFilter } from '@/features/staff/students/rules';
import { ScopeSelect } from '../ScopePickers';
import { seesAllInstitutes } from '../PagedTable';
import { StudentTicks } from './StudentTicks';
import { fetchAllStudents, moveStudents } from './api';

const noBatch = '__none__';
const allBatches = '__all__';

/**
 * Moves ticked students to another division (and batch). `bySemester` is the semester page with
 * batches; without it the divisions are the course's.
 */
export function TransferPage({ bySemester }: { bySemester: boolean }) {
  usePageTitle('Students Division Management');
  const { showToast } = useToast();
  const user = useAppSelector((s) => s.userData);
  const pickSchool = seesAllInstitutes(user.role_id);
  const [picked, setScope] = useState<ScopeValue>({});
  const scope: ScopeValue = pickSchool ? picked : { ...picked, school: user.school_id != null ? String(user.school_id) : null };
  const [division, setDivision] = useState<string | null>(null);
  const [batch, setBatch] = useState<string>(allBatches);
  const [ticked, setTicked] = useState<string[]>([]);
  const [target, setTarget] = useState<{ division: string | null; batch: string | null }>({ division: null, batch: null });
  const [busy, setBusy] = useState(false);
  const parentReady = Boolean(scope.school && scope.course && (!bySemester || scope.semester));
  const divisions = useQuery({
    queryKey: ['staff', 'scope', 'division', [scope.school, scope.course, bySemester ? scope.semester : null]],
    queryFn: () => fetchDivisions(bySemester ? scope : { school: scope.school, course: scope.course }),
    enabled: parentReady,
  });
  const batches = useQuery({ queryKey: ['staff', 'scope', 'batch', division], queryFn: () => fetchBatches(division!), enabled: bySemester && Boolean(division) });
  const targetBatches = useQuery({ queryKey: ['staff', 'scope', 'batch', target.division], queryFn: () => fetchBatches(target.division!), enabled: bySemester && Boolean(target.division) });
  const filter: BatchFilter = !bySemester || batch === allBatches ? 'all' : batch === noBatch ? 'none' : { batch };
  const students = useQuery({
    queryKey: ['staff', 'transfer-students', scope, division, bySemester ? batch : null],
    queryFn: () =>
      fetchAllStudents({
        school: scope.school,
        course: scope.course,
        semester: bySemester ? scope.semester : null,
        division,
        noBatch: filter === 'none',
        batch: typeof filter === 'object' ? filter.batch : null,
      }),
    enabled: Boolean(division),
  });

  const changeScope = (next: ScopeValue) => {
    setScope(next);
    setDivision(null);
    setBatch(allBatches);
    setTicked([]);
    setTarget({ division: null, batch: null });
  };

  const update = async () => {
    const chosen = (students.data ?? []).filter((s) => ticked.includes(String(s.id)));
    const fault = transferCheck({
      fromDivision: division,
      fromBatch: bySemester ? filter : 'none',
      toDivision: target.division,
      toBatch: bySemester ? target.batch : null,
      students: bySemester ? chosen.map((s) => (s.branch_id != null && s.branch_id !== '' && Number(s.branch_id) !== 0 ? String(s.branch_id) : null)) : chosen.map(() => null),
    });
    if (fault) return showToast('error', fault);
    setBusy(true);
    try {
      const params = bySemester
        ? { school_id: scope.school!, division_id: target.division!, ...(target.batch ? { branch_id: target.batch } : {}) }
        : { division_id: target.division! };
      const out = await sendWrite(() => moveStudents(chosen.map((s) => s.id), params));
      if (out.status === 'queued') showToast('warning', waitingText);
      else showToast('success', 'Students division updated successfully');
      setTicked([]);
      void students.refetch();
    } catch {
      showToast('error', 'Could not update division for students');
    } finally {
      setBusy(false);
    }
  };

  const divisionOptions = divisions.data ?? [];
  return (
    <>
      <PageHeader title="Students Division Management" description={bySemester ? 'Move students between divisions and batches of a semester.' : 'Move students between divisions of a course.'} />
      <SectionCard title="Current students">
        <Stack gap="sm">
          <Group gap="sm" align="flex-end" wrap="wrap">
            <ScopeSelect level="school" scope={scope} onChange={changeScope} shown={pickSchool} />
            <ScopeSelect level="course" scope={scope} onChange={changeScope} />
            <ScopeSelect level="semester" scope={scope} onChange={changeScope} shown={bySemester} />
            <SelectField
              label="Division"
              data={divisionOptions}
              value={division}
              onChange={(v) => {
                setDivision(v);
                setBatch(allBatches);
                setTicked([]);
              }}
              placeholder="Select division"
              disabled={!parentReady}
              w={200}
            />
            {bySemester ? (
              <SelectField
                label="Batch"
                data={[{ value: allBatches, label: 'All' }, { value: noBatch, label: 'None' }, ...(batches.data ?? [])]}
                value={batch}
                onChange={(v) => {
                  setBatch(v ?? allBatches);
                  setTicked([]);
                }}
                allowDeselect={false}
                disabled={!division}
                w={200}
              />
            ) : null}
          </Group>
          <StudentTicks query={students} ticked={ticked} onTicked={setTicked} emptyTitle={division ? 'No students here' : 'Choose a division to see its students'} />
        </Stack>
      </SectionCard>
      <SectionCard title="Move to" mt="md">
        <Group gap="sm" align="flex-end" wrap="wrap">
          <SelectField label="New Division" data={divisionOptions} value={target.division} onChange={(v) => setTarget({ division: v, batch: null })} placeholder="Select division" w={200} />
          {bySemester ? (
            <SelectField
              label="New Batch"
              data={[{ value: noBatch, label: 'None' }, ...(targetBatches.data ?? [])]}
              value={target.batch ?? noBatch}
              onChange={(v) => setTarget({ ...target, batch: !v || v === noBatch ? null : v })}
              allowDeselect={false}
              disabled={!target.division}
              w={200}
            />
          ) : null}
          <Button onClick={() => void update()} loading={busy}>
            Update
          </Button>
        </Group>
      </SectionCard>
    </>
  );
}
