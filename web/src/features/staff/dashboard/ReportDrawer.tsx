import { useQuery } from '@tanstack/react-query';
import { Box, Drawer, Group, SimpleGrid, Stack, Text, Tooltip } from '@mantine/core';
import { SectionCard } from '@/ui';
import { loadInsight, loadQuizTitles, loadUser } from './api';
import { cellColour, compactNumber, heatmapColumns, quizBar, quizTitle, num } from './figures';
import { Chart, useLoaded, Widget } from './Widget';

type Row = Record<string, unknown>;
interface Report {
  hours?: number;
  quiz_attempts?: number;
  days_active?: number;
  daily?: Row[];
  modules?: Row[];
  quizzes?: Row[];
}
const rows = (v: unknown): Row[] => (Array.isArray(v) ? v.filter((r): r is Row => Boolean(r) && typeof r === 'object') : []);

function LastQuizzes({ quizzes }: { quizzes: Row[] }) {
  const last = quizzes.slice(-12);
  const ids = last.map((q) => String(q.quiz_id ?? q.id));
  const titles = useQuery({ queryKey: ['staff', 'dashboard', 'quiz-titles', ids], queryFn: () => loadQuizTitles(ids), enabled: ids.length > 0 });
  if (!last.length) return <Text c="dimmed" size="sm">No quizzes yet</Text>;
  return (
    <Group gap={6} align="flex-end" h={120} wrap="nowrap" role="list" aria-label="Last quiz scores">
      {last.map((q, i) => {
        const bar = quizBar(q.score);
        const name = quizTitle(ids[i], titles.data ?? {});
        return (
          <Tooltip key={`${ids[i]}-${i}`} label={`${name}: ${num(q.score)}%`}>
            <Box role="listitem" aria-label={`${name}: ${num(q.score)}%`} w={16} h={`${bar.height}%`} bg={`var(--mantine-color-${bar.colour}-6)`} style={{ borderRadius: 2 }} />
          </Tooltip>
        );
      })}
    </Group>
  );
}

/** One student's last 90 days: totals, daily events over 13 weeks, sessions by module and recent quiz scores. */
export function ReportDrawer({ studentId, onClose }: { studentId: string | null; onClose: () => void }) {
  const user = useQuery({ queryKey: ['staff', 'user', studentId], queryFn: () => loadUser(studentId!), enabled: Boolean(studentId), retry: false });
  const report = useLoaded(['staff', 'dashboard', 'student-report', studentId], () => loadInsight<Report>('student_report', 90, { user_id: studentId }), Boolean(studentId));
  const name = [user.data?.first_name, user.data?.last_name].filter(Boolean).join(' ') || 'Student report';
  return (
    <Drawer opened={Boolean(studentId)} onClose={onClose} position="right" size="lg" title={name} closeButtonProps={{ 'aria-label': 'Close' }}>
      <Widget query={report} label="student report">
        {(r) => {
          const daily = new Map(rows(r?.daily).map((d) => [String(d.date ?? '').slice(0, 10), num(d.count)]));
          const max = Math.max(0, ...daily.values());
          const modules = rows(r?.modules).filter((m) => num(m.count ?? m.sessions) > 0);
          return (
            <Stack gap="md">
              <SimpleGrid cols={3}>
                {[
                  ['Hours engaged · 90d', r?.hours],
                  ['Quiz attempts · 90d', r?.quiz_attempts],
                  ['Days active · 90d', r?.days_active],
                ].map(([label, value]) => (
                  <SectionCard key={String(label)}>
                    <Text size="xs" c="dimmed">{String(label)}</Text>
                    <Text fw={700} fz="lg">{compactNumber(value ?? 0)}</Text>
                  </SectionCard>
                ))}
              </SimpleGrid>
              <SectionCard title="Events per day · 13 weeks">
                <Group gap={2} wrap="nowrap" role="img" aria-label="Events per day">
                  {heatmapColumns(new Date(), 91).map((week) => (
                    <Stack key={week[0]} gap={2}>
                      {week.map((day) => (
                        <Box key={day} w={10} h={10} title={`${day}: ${daily.get(day) ?? 0}`} style={{ background: cellColour(daily.get(day) ?? 0, max), borderRadius: 2 }} />
                      ))}
                    </Stack>
                  ))}
                </Group>
              </SectionCard>
              <SectionCard title="Sessions by module · last 90 days">
                {modules.length ? (
                  <Chart type="bar" height={200} series={[{ name: 'Sessions', data: modules.map((m) => num(m.count ?? m.sessions)) }]} options={{ chart: { toolbar: { show: false } }, xaxis: { categories: modules.map((m) => String(m.module ?? '')) } }} />
                ) : (
                  <Text c="dimmed" size="sm">No sessions yet</Text>
                )}
              </SectionCard>
              <SectionCard title="Last quiz scores">
                <LastQuizzes quizzes={rows(r?.quizzes)} />
              </SectionCard>
            </Stack>
          );
        }}
      </Widget>
    </Drawer>
  );
}
