// The placement report: the header and one tab each for résumés, preparation tests and AI interviews.
import { TabSet, usePageTitle } from '@/ui';
import { useReadiness } from '@/features/placement/useReadiness';
import { useQueryState } from '@/lib/routing/queryState';
import { InterviewsTab } from './InterviewsTab';
import { ReportHeader } from './ReportHeader';
import { ResumesTab } from './ResumesTab';
import { TestsTab } from './TestsTab';

export const reportTabs = ['Resume Builder', 'Placement Tests', 'AI Interviewer'] as const;
export type ReportTab = (typeof reportTabs)[number];

/** The `adt` value as a tab; anything else opens the résumés. */
export const reportTabOf = (v: string | null): ReportTab => (reportTabs as readonly string[]).includes(v ?? '') ? (v as ReportTab) : 'Resume Builder';

export default function ReportPage() {
  usePageTitle('Placement Report');
  const ready = useReadiness();
  const [adt, setAdt] = useQueryState('adt');
  const tab = reportTabOf(adt);
  return (
    <>
      <ReportHeader ready={ready} />
      <TabSet
        value={tab}
        onChange={(v) => void setAdt(v)}
        tabs={[
          { value: 'Resume Builder', label: 'Resumes', content: <ResumesTab /> },
          { value: 'Placement Tests', label: 'Preparation tests', content: <TestsTab /> },
          { value: 'AI Interviewer', label: 'AI interview', content: <InterviewsTab /> },
        ]}
      />
    </>
  );
}
