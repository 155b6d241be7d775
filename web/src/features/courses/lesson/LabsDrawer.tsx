// "Virtual Labs": the labs attached to the loaded courses, by course and unit, opened in a drawer.
import { useMemo, useRef, useState } from 'react';
import { Badge, Button, Drawer, Group, Stack, Text, UnstyledButton } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { EmptyState } from '@/ui';
import { IconArrowLeft, IconFlask, IconMaximize, IconMinimize, iconSize } from '@/ui/icons';
import { LabFrame } from '@/features/labs/LabFrame';
import { usePlayerFullScreen } from '@/features/courses/lesson/playerFullScreen';
import { currentUserId } from '@/lib/auth/currentUser';
import { labUnits, type LabHit } from '@/features/courses/lesson/lesson';
import type { CourseRef, TreeNode } from '@/features/courses/records';
import { builtInLab, recordLabOpened, type LabRecord } from '@/features/labs';
import { labsSnapshot } from '@/lib/precache/labsSnapshot';

/** Lab records by id: built-in ones from the catalogue, the rest from the server or its snapshot. */
async function labsById(ids: string[]): Promise<Record<string, LabRecord>> {
  const out: Record<string, LabRecord> = {};
  const server: string[] = [];
  for (const id of ids) {
    const own = builtInLab(id);
    if (own) out[id] = own;
    else server.push(id);
  }
  const rows = await labsSnapshot.labRows(server).catch(() => []);
  for (const r of rows) if (r && r.id !== undefined && r.id !== null) out[String(r.id)] = r as LabRecord;
  return out;
}

function OpenLab({ hit, lab, onBack }: { hit: LabHit; lab: LabRecord | undefined; onBack: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  const { fullScreen, toggleFullScreen } = usePlayerFullScreen(box);
  return (
    <div ref={box} className="drawer-lab" style={{ display: 'flex', flexDirection: 'column', gap: 'var(--mantine-spacing-sm)' }}>
      <Group justify="space-between">
        <Button variant="subtle" leftSection={<IconArrowLeft size={iconSize.inline} />} onClick={onBack}>
          Back
        </Button>
        <Button variant="light" leftSection={fullScreen ? <IconMinimize size={iconSize.inline} /> : <IconMaximize size={iconSize.inline} />} onClick={() => void toggleFullScreen()} disabled={!lab}>
          Fullscreen
        </Button>
      </Group>
      <div style={{ flex: 1, minHeight: '70vh' }}>
        {lab ? <LabFrame lab={lab} exampleId={hit.exampleId ?? undefined} userId={currentUserId() || null} /> : <EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title="This lab could not be loaded" />}
      </div>
    </div>
  );
}

export function LabsDrawer({ courses, trees, subjectId }: { courses: CourseRef[]; trees: Record<string, TreeNode[] | null>; subjectId: string }) {
  const [opened, setOpened] = useState(false);
  const [open, setOpen] = useState<LabHit | null>(null);
  const groups = useMemo(
    () => courses.map((c) => ({ course: c, units: labUnits(trees[String(c.course_id)] ?? []) })).filter((g) => g.units.length > 0),
    [courses, trees],
  );
  const ids = useMemo(() => [...new Set(groups.flatMap((g) => g.units.flatMap((u) => u.hits.map((h) => h.labId))))].sort(), [groups]);
  const labs = useQuery({ queryKey: ['labs', 'by-id', ids.join(',')], queryFn: () => labsById(ids), enabled: opened && ids.length > 0, staleTime: 30 * 60_000 });
  if (!groups.length) return null;

  const start = (hit: LabHit) => {
    setOpen(hit);
    recordLabOpened({ lab_id: Number(hit.labId), node_id: hit.nodeId, sub_category_id: subjectId });
  };

  return (
    <>
      <Button variant="light" fullWidth leftSection={<IconFlask size={iconSize.inline} />} onClick={() => setOpened(true)} className="labs-drawer-button">
        Virtual Labs
      </Button>
      <Drawer opened={opened} onClose={() => setOpened(false)} position="right" size="xl" title="Virtual Labs" className="labs-drawer">
        {open ? (
          <OpenLab hit={open} lab={labs.data?.[open.labId]} onBack={() => setOpen(null)} />
        ) : (
          <Stack gap="md">
            {groups.map((g) => (
              <Stack key={String(g.course.course_id)} gap="xs" className="labs-course">
                <Text fw={700}>{g.course.title}</Text>
                {g.units.map((u) => {
                  const seen = u.hits.filter((h) => labs.data?.[h.labId]);
                  return (
                    <Stack key={u.key} gap={4} className="labs-unit" ps="sm">
                      <Group gap="xs">
                        <Text size="sm" fw={600}>
                          {u.title}
                        </Text>
                        <Badge size="sm" variant="light">
                          {seen.length}
                        </Badge>
                      </Group>
                      {seen.map((h) => (
                        <UnstyledButton key={`${h.nodeId}-${h.labId}-${h.exampleId ?? ''}`} onClick={() => start(h)} className="labs-entry" px="sm" py={4}>
                          <Group gap="xs">
                            <IconFlask size={iconSize.inline} aria-hidden="true" />
                            <Text size="sm">{labs.data?.[h.labId]?.name}</Text>
                          </Group>
                        </UnstyledButton>
                      ))}
                    </Stack>
                  );
                })}
              </Stack>
            ))}
          </Stack>
        )}
      </Drawer>
    </>
  );
}
