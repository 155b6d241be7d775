import { useMemo, useState } from 'react';
import { Dialog } from '@/ui';
import { useOnline } from '@/lib/cache/useOnline';
import { attemptChoices, testTitle } from '@/features/online-tests';
import type { ResultDialogProps } from '../OnlineTestsPage';
import { useOnlineTestUser } from '../useOnlineTestUser';
import { ResultView } from './ResultView';

/** The list page's result of a test, opened on its newest attempt; other attempts can be chosen. */
export function ResultDialog({ test, attemptId, onClose }: ResultDialogProps) {
  const { userId } = useOnlineTestUser();
  const online = useOnline();
  const choices = useMemo(() => {
    const list = attemptChoices(test);
    // the attempt asked for is offered even when the lists do not name it
    if (attemptId && !list.some((c) => c.id === attemptId)) list.unshift({ id: attemptId, at: '', number: list.length + 1, label: `Attempt ${list.length + 1}` });
    return list;
  }, [test, attemptId]);
  const [chosen, setChosen] = useState(attemptId ?? choices[0]?.id ?? null);
  const number = choices.find((c) => c.id === chosen)?.number ?? 1;

  return (
    <Dialog opened onClose={onClose} title={`Result: ${testTitle(test.ot_title)}`} size="xl" className="result-dialog">
      <ResultView
        attemptId={chosen}
        attemptNumber={number}
        choices={choices}
        onChoose={setChosen}
        judge="page"
        userId={userId}
        declared={test.ot_result_declared}
        online={online}
        downloadTexts={{ done: 'PDF generated successfully', failed: 'Failed to generate PDF' }}
      />
    </Dialog>
  );
}
