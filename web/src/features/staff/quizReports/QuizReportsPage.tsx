import { useState } from 'react';
import Link from '@/components/AppLink';
import { Button, Group } from '@mantine/core';
import { PageHeader, SectionCard, SelectField, usePageTitle, type DataColumn } from '@/ui';
import { IconDownload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import { errorText } from '@/lib/api/errorText';
import { saveWorkbook, savePdf } from '@/features/staff/kit/exports';
import { useServerList } from '@/features/staff/kit/serverList';
import { instituteTypes, type ScopeValue } from '@/features/staff/kit/scopes';
import { PagedTable, seesAllInstitutes } from '../PagedTable';
import { ScopePickers } from '../ScopePickers';
import { fetchQuizReport, fetchWholeQuizReport, type QuizReportFilter } from './api';
import { averageText, exportFileName, exportHeader, exportRows, type QuizStudent } from './logic';

const attempts = [
  { value: '', label: 'All' },
  { value: 'attempted', label: 'Attempted' },
  { value: 'not_attempted', label: 'Not Attempted' },
];

export default function QuizReportsPage() {
  usePageTitle('Quiz Reports');
  const { showToast } = useToast();
  const user = useAppSelector((s) => s.userData);
  const allInstitutes = seesAllInstitutes(user.role_id);
  const ownSchool = user.school_id != null ? String(user.school_id) : null;
  const [type, setType] = useState('');
  const [attempt, setAttempt] = useState('');
  const [picked, setScope] = useState<ScopeValue>({});
  const [exporting, setExporting] = useState<'xlsx' | 'pdf' | null>(null);
  const scope = allInstitutes ? picked : { ...picked, school: ownSchool };
  const filter: QuizReportFilter = { type, school: scope.school, course: scope.course, attempt };
  const list = useServerList<QuizStudent>({ key: ['staff', 'quiz-reports', filter], fetch: (q) => fetchQuizReport(q, filter) });

  const exportAll = async (kind: 'xlsx' | 'pdf') => {
    setExporting(kind);
    try {
      const rows = exportRows(await fetchWholeQuizReport({ ...filter, search: list.search.trim() || undefined }));
      if (kind === 'xlsx') {
        await saveWorkbook(
          `${exportFileName}.xlsx`,
          (book) => {
            const sheet = book.addWorksheet('Quiz Reports');
            sheet.addRow(exportHeader).font = { bold: true };
            sheet.addRows(rows);
            sheet.columns.forEach((c) => (c.width = 22));
          },
          showToast,
        );
      } else {
        await savePdf(
          `${exportFileName}.pdf`,
          (doc, table) => {
            doc.setFontSize(16);
            doc.text('Quiz Reports', 40, 50);
            table({ startY: 70, head: [exportHeader], body: rows.map((r) => r.map(String)), styles: { fontSize: 8 } });
          },
          showToast,
        );
      }
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setExporting(null);
    }
  };

  const columns: DataColumn<QuizStudent>[] = [
    { key: 'name', header: 'Name', render: (s) => s.name },
    { key: 'email', header: 'Email', render: (s) => s.email || '-' },
    { key: 'correct', header: 'Correct Answers', render: (s) => s.correct },
    { key: 'attempted', header: 'Quizzes Attempted', render: (s) => s.attempted },
    { key: 'average', header: 'Average Performance', render: (s) => averageText(s.average) },
    {
      key: 'view',
      header: 'Action',
      render: (s) => (
        <Button size="xs" variant="light" component={Link} href={`/panel/quiz_reports/view?id=${encodeURIComponent(s.id)}&name=${encodeURIComponent(s.name)}`}>
          View
        </Button>
      ),
    },
  ];

  return (
    <>
      <PageHeader
        title="Quiz Reports"
        actions={
          <>
            <Button variant="default" leftSection={<IconDownload size={iconSize.inline} />} loading={exporting === 'xlsx'} disabled={exporting !== null} onClick={() => void exportAll('xlsx')}>
              Export to Excel
            </Button>
            <Button variant="default" leftSection={<IconDownload size={iconSize.inline} />} loading={exporting === 'pdf'} disabled={exporting !== null} onClick={() => void exportAll('pdf')}>
              Export to PDF
            </Button>
          </>
        }
      />
      <SectionCard>
        <Group gap="sm" align="flex-end" mb="sm" wrap="wrap">
          <SelectField label="Institute Type" data={instituteTypes} value={type} onChange={(v) => setType(v ?? '')} allowDeselect={false} w={160} />
          <ScopePickers levels={allInstitutes ? ['school', 'course'] : ['course']} value={scope} onChange={setScope} />
          <SelectField label="Attempt" data={attempts} value={attempt} onChange={(v) => setAttempt(v ?? '')} allowDeselect={false} w={160} />
        </Group>
        <PagedTable list={list} columns={columns} rowKey={(s, i) => `${s.id}-${i}`} label="Quiz Reports" searchPlaceholder="Search students" emptyTitle="No quiz reports yet" />
      </SectionCard>
    </>
  );
}
