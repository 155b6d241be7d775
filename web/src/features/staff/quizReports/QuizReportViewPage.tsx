import { useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Group, Text } from '@mantine/core';
import { EmptyState, PageHeader, SectionCard, SelectField, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { percentOf, scoreTone } from '@/features/courses/lesson/lesson';
import { useServerList } from '@/features/staff/kit/serverList';
import { PagedTable } from '../PagedTable';
import { fetchCourseSemesters, fetchStudentCourses, fetchStudentQuizzes } from './api';
import type { StudentQuiz } from './logic';

export const notAttemptedText = 'Quiz not attempted yet';
const queryText = (v: unknown) => (typeof v === 'string' ? v : Array.isArray(v) ? String(v[0] ?? '') : '');

const columns: DataColumn<StudentQuiz>[] = [
  { key: 'title', header: 'Quiz', render: (q) => q.title },
  {
    key: 'status',
    header: 'Status',
    render: (q) => <StatusBadge tone={q.attempted ? 'success' : 'neutral'}>{q.attempted ? 'Attempted' : 'Not Attempted'}</StatusBadge>,
  },
  {
    key: 'score',
    header: 'Score',
    render: (q) => {
      if (!q.attempted) return <Text size="sm" c="dimmed">{notAttemptedText}</Text>;
      const p = percentOf(q.correct, q.total);
      return <Text size="sm" fw={600} c={scoreTone(p)}>{`${q.correct}/${q.total} (${p}%)`}</Text>;
    },
  },
  { key: 'duration', header: 'Duration', render: (q) => (q.attempted && q.minutes !== null ? `${q.minutes} Minutes` : '-') },
];

function StudentQuizzes({ student }: { student: string }) {
  const [course, setCourse] = useState<string | null>(null);
  const [semester, setSemester] = useState<string | null>(null);
  const courses = useQuery({ queryKey: ['staff', 'quiz-report', 'courses', student], queryFn: () => fetchStudentCourses(student), retry: false });
  const semesters = useQuery({ queryKey: ['staff', 'quiz-report', 'semesters', course], queryFn: () => fetchCourseSemesters(course!), enabled: Boolean(course), retry: false });
  const list = useServerList<StudentQuiz>({ key: ['staff', 'quiz-report', student, course, semester], fetch: (q) => fetchStudentQuizzes(student, q, course, semester) });
  return (
    <SectionCard>
      <Group gap="sm" align="flex-end" mb="sm" wrap="wrap">
        <SelectField
          label="Course"
          data={courses.data ?? []}
          value={course}
          onChange={(v) => {
            setCourse(v);
            setSemester(null);
            list.setPage(1);
          }}
          placeholder={courses.isError ? 'Could not load courses' : 'All courses'}
          clearable
          w={220}
        />
        <SelectField
          label="Semester"
          data={semesters.data ?? []}
          value={semester}
          onChange={(v) => {
            setSemester(v);
            list.setPage(1);
          }}
          placeholder={semesters.isError ? 'Could not load semesters' : 'All semesters'}
          disabled={!course}
          clearable
          w={220}
        />
      </Group>
      <PagedTable list={list} columns={columns} rowKey={(q, i) => `${q.id}-${i}`} label="Quizzes" emptyTitle="No quizzes yet" noSearch />
    </SectionCard>
  );
}

/** One student's quizzes (query `id`, `name`). */
export default function QuizReportViewPage() {
  usePageTitle('Quiz Report');
  const router = useRouter();
  const id = queryText(router.query.id);
  const name = queryText(router.query.name);
  if (!router.isReady) return null;
  if (!id) return <EmptyState title="No student chosen" message="Open a student's quizzes from the quiz reports list." />;
  return (
    <>
      <PageHeader title={name ? `Quiz Report of ${name}` : 'Quiz Report'} />
      <StudentQuizzes student={id} />
    </>
  );
}
