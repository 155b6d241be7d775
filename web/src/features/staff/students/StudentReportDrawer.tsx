import { useEffect, useRef } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Drawer, SimpleGrid, Stack, Text } from '@mantine/core';
import type { ApexOptions } from 'apexcharts';
import { EmptyState, ErrorState, LoadingState, SectionCard } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { textOnlyChart } from '@/lib/charts/textOnly';
import { fetchReport } from './api';

export interface CourseProgress {
  course: string;
  category: string;
  completed: number;
  remaining: number;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const num = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);

/** Per-course lessons completed and remaining from a report reply. */
export function reportRows(body: unknown): CourseProgress[] {
  const holder = isObject(body) ? body.data ?? body.courses ?? body.report : body;
  const list = Array.isArray(holder) ? holder : isObject(holder) && Array.isArray(holder.courses) ? holder.courses : [];
  return list.filter(isObject).map((r) => {
    const completed = num(r.completed_lessons ?? r.completed);
    const total = num(r.total_lessons ?? r.total);
    return {
      course: String(r.course_name ?? r.subject_name ?? r.name ?? r.course ?? ''),
      category: String(r.category_name ?? r.category ?? ''),
      completed,
      remaining: r.remaining_lessons !== undefined ? num(r.remaining_lessons) : Math.max(0, total - completed),
    };
  });
}

const percent = (r: CourseProgress) => (r.completed + r.remaining > 0 ? Math.round((r.completed / (r.completed + r.remaining)) * 100) : 0);

function Chart({ options, label }: { options: ApexOptions; label: string }) {
  const box = useRef<HTMLDivElement>(null);
  const text = JSON.stringify(options);
  useEffect(() => {
    let chart: { render(): Promise<void>; destroy(): void } | null = null;
    let gone = false;
    void import('apexcharts').then(({ default: ApexCharts }) => {
      if (gone || !box.current) return;
      chart = new ApexCharts(box.current, textOnlyChart(JSON.parse(text) as ApexOptions));
      void chart.render();
    });
    return () => {
      gone = true;
      chart?.destroy();
    };
  }, [text]);
  return <div ref={box} role="img" aria-label={label} />;
}

/** The student report: lessons per course, the average completion and the category mix. */
export function StudentReportDrawer({ student, onClose }: { student: { id: string; name: string } | null; onClose: () => void }) {
  const q = useQuery({ queryKey: ['staff', 'student-report', student?.id], queryFn: () => fetchReport(student!.id), enabled: Boolean(student), retry: false });
  const rows = q.data === undefined ? [] : reportRows(q.data);
  const average = rows.length ? Math.round(rows.reduce((a, r) => a + percent(r), 0) / rows.length) : 0;
  const categories = [...new Set(rows.map((r) => r.category || 'Other'))];
  let body;
  if (q.isError) body = <ErrorState message={errorText(q.error)} onRetry={() => void q.refetch()} retryLabel="Retry" />;
  else if (q.isLoading) body = <LoadingState />;
  else if (!rows.length) body = <EmptyState title="No course progress yet" />;
  else
    body = (
      <Stack gap="md">
        <SimpleGrid cols={2}>
          <SectionCard title="Completed Lessons">
            <Text fw={700} size="xl">{rows.reduce((a, r) => a + r.completed, 0)}</Text>
          </SectionCard>
          <SectionCard title="Remaining Lessons">
            <Text fw={700} size="xl">{rows.reduce((a, r) => a + r.remaining, 0)}</Text>
          </SectionCard>
        </SimpleGrid>
        <SectionCard title={`Overall Average (${rows.length} courses)`}>
          <Chart label={`Overall average ${average}%`} options={{ chart: { type: 'radialBar', height: 220 }, series: [average], labels: ['Completion'] }} />
        </SectionCard>
        <SectionCard title="Course Progress">
          <Chart
            label="Course progress"
            options={{
              chart: { type: 'bar', stacked: true, height: 240, toolbar: { show: false } },
              series: [
                { name: 'Completed Lessons', data: rows.map((r) => r.completed) },
                { name: 'Remaining Lessons', data: rows.map((r) => r.remaining) },
              ],
              xaxis: { categories: rows.map((r) => r.course) },
            }}
          />
        </SectionCard>
        <SectionCard title="Completion Rates">
          <Chart label="Completion rates" options={{ chart: { type: 'radialBar', height: 260 }, series: rows.map(percent), labels: rows.map((r) => r.course) }} />
        </SectionCard>
        <SectionCard title="Category Distribution">
          <Chart label="Category distribution" options={{ chart: { type: 'donut', height: 240 }, series: categories.map((c) => rows.filter((r) => (r.category || 'Other') === c).length), labels: categories }} />
        </SectionCard>
      </Stack>
    );
  return (
    <Drawer opened={Boolean(student)} onClose={onClose} title={student ? `Report: ${student.name}` : 'Report'} position="right" size="lg">
      {body}
    </Drawer>
  );
}
