import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { Alert, Button, Container, Group, List, Stack, Text } from '@mantine/core';
import { CheckboxField, EmptyState, ErrorState, LoadingState, PageHeader, ScreenState, SectionCard, usePageTitle } from '@/ui';
import { IconArrowLeft, IconClipboardList, IconPlayerPlay, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { getAuthToken } from '@/lib/auth/token';
import {
  decodeTestText, durationMinutes, findTest, formatTestDate, readCachedTests, readQuestions, testTitle, type TestRow,
} from '@/features/online-tests';
import { counted } from '@/lib/counted';
import { StartRefused, startAttempt } from './startChecks';
import { useOnlineTestUser } from './useOnlineTestUser';

const fixedLines = [
  'You can attempt the assessment anytime between the provided assessment window.',
  'Please ensure that you attempt the assessment in one sitting as once you start the assessment, the timer won’t stop.',
  "You'll be able to browse through the questions.",
  "You'll have to submit answers/code/solutions to all the questions individually.",
  'While you are taking the assessment, your answers/code/solutions and time of their submission are also tracked by the system question-wise.',
  "You'll be able to modify your answers during the assessment.",
  'Any participant resorting to unfair practices will be directly disqualified from the test.',
];

const notAvailable = 'This test is not available for you. It might be expired or not assigned to your account.';

type Loaded =
  | { state: 'loading' }
  | { state: 'error'; message: string }
  | { state: 'absent' }
  | { state: 'ready'; test: TestRow };

function BackToTests() {
  return (
    <Button component={Link} href="/app/online_test" variant="light" leftSection={<IconArrowLeft size={iconSize.inline} />}>
      Back to Tests
    </Button>
  );
}

/** A server text shown as text, with its line breaks kept. */
function ServerText({ value }: { value: string }) {
  const t = decodeTestText(value);
  return t ? (
    <Text size="sm" style={{ whiteSpace: 'pre-line' }}>
      {t}
    </Text>
  ) : null;
}

function Details({ test, userId }: { test: TestRow; userId: number }) {
  const router = useRouter();
  const [agreed, setAgreed] = useState(false);
  const [starting, setStarting] = useState(false);
  const [startError, setStartError] = useState<{ message: string; retry: boolean } | null>(null);
  const maxAttempts = test.ot_maximum_attempts === -1 ? 'No limit' : String(test.ot_maximum_attempts);
  const title = testTitle(test.ot_title);
  // what the timer will run
  const minutes = durationMinutes(test.ot_duration);
  const dropped = readQuestions(test.details).dropped;

  const start = async () => {
    setStarting(true);
    setStartError(null);
    try {
      const attemptId = await startAttempt(test, userId);
      await router.push({ pathname: '/test', query: { id: test.ot_id, attempt_id: attemptId } });
    } catch (e) {
      const message = e instanceof StartRefused || (e instanceof Error && e.message) ? (e as Error).message : '';
      setStartError({ message: message || 'Failed to start test', retry: e instanceof StartRefused && e.retry });
      setStarting(false);
    }
  };

  const timelines = [
    `Assessment Window: ${formatTestDate(test.ot_start_date)} to ${formatTestDate(test.ot_end_date)}`,
    `Assessment Duration: ${minutes} Minutes`,
    `Total Questions to be answered: ${test.ot_no_of_questions} Questions`,
    ...(dropped ? [`${counted(dropped, 'question')} could not be shown`] : []),
    `Minimum pass percentage: ${test.ot_passing_percentage}%`,
    `Attempts for this test: ${maxAttempts}`,
    ...(test.ot_negative_marking === 0 ? ['No negative marking'] : []),
    ...fixedLines,
  ];

  return (
    <Stack gap="md">
      <PageHeader title={title} leading={<IconClipboardList size={iconSize.header} aria-hidden="true" />} />
      <SectionCard>
        <Stack gap="xs">
          <ServerText value={test.ot_desc} />
          <Group gap="xl">
            <Text size="sm">
              <Text span fw={600}>
                Total Duration:
              </Text>
              {` ${minutes} Minutes`}
            </Text>
            <Text size="sm">
              <Text span fw={600}>
                {' No. of Questions:'}
              </Text>
              {` ${test.ot_no_of_questions}`}
            </Text>
          </Group>
        </Stack>
      </SectionCard>
      <SectionCard title="Assessment Guidelines">
        <Stack gap="sm">
          <Text size="sm">Kindly read through the following key instructions and important guidelines for this assessment:</Text>
          <Text size="sm" fw={600}>
            Timelines &amp; Questions:
          </Text>
          <List size="sm" spacing={4} className="instruction-lines">
            {timelines.map((line) => (
              <List.Item key={line}>{line}</List.Item>
            ))}
          </List>
        </Stack>
      </SectionCard>
      <SectionCard>
        <Stack gap="sm">
          <CheckboxField
            label="I have read instructions carefully and have understood them."
            checked={agreed}
            onChange={(e) => {
              setAgreed(e.currentTarget.checked);
              setStartError(null);
            }}
          />
          {startError ? (
            <Alert color="red" variant="light" role="alert">
              {startError.message}
            </Alert>
          ) : null}
          <Group justify="space-between">
            <BackToTests />
            <Button
              onClick={() => void start()}
              // a refusal that a retry may clear leaves the button on: the box stays ticked
              disabled={!agreed || (startError !== null && !startError.retry) || starting}
              leftSection={<IconPlayerPlay size={iconSize.inline} />}
            >
              {starting ? 'Starting...' : 'Start Test'}
            </Button>
          </Group>
        </Stack>
      </SectionCard>
    </Stack>
  );
}

export function InstructionPage() {
  usePageTitle('Instructions');
  const router = useRouter();
  const { showToast } = useToast();
  const { userId } = useOnlineTestUser();
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  const id = typeof router.query.id === 'string' ? router.query.id : '';

  useEffect(() => {
    if (!router.isReady) return;
    if (!getAuthToken()) {
      void router.replace(`/sign_in?redirect=${encodeURIComponent(router.asPath)}`);
      return;
    }
    let live = true;
    setLoaded({ state: 'loading' });
    void readCachedTests(userId).then((c) => {
      if (!live) return;
      if (c.state === 'missing') {
        setLoaded({ state: 'error', message: 'No test data available. Please ensure you have synced the tests while online.' });
      } else if (c.state === 'failed') {
        setLoaded({ state: 'error', message: 'Failed to load test data. Please try again.' });
      } else {
        const test = findTest(c.rows, id);
        if (!c.rows.length) showToast('warning', 'No tests available.');
        else if (!test) showToast('warning', notAvailable);
        setLoaded(test ? { state: 'ready', test } : { state: 'absent' });
      }
    });
    return () => {
      live = false;
    };
    // runs once the address is known, and again for another test or user
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [router.isReady, id, userId]);

  let body;
  if (loaded.state === 'loading') body = <LoadingState />;
  else if (loaded.state === 'error') {
    body = (
      <SectionCard>
        <ErrorState title="Error Loading Test" message={loaded.message} />
        <Group justify="center" pb="md">
          <BackToTests />
        </Group>
      </SectionCard>
    );
  } else if (loaded.state === 'absent') {
    body = (
      <SectionCard>
        <EmptyState
          titleOrder={1}
          title="Test Not Available"
          message={
            <>
              {notAvailable}
              <br />
              Please contact your administrator or check your test dashboard for active tests.
            </>
          }
          action={<BackToTests />}
        />
      </SectionCard>
    );
  } else {
    return (
      <Container size="md" py="xl" className="instruction-page">
        <Details key={loaded.test.ot_id} test={loaded.test} userId={userId} />
      </Container>
    );
  }

  return (
    <ScreenState size="md">
      <div className="instruction-page">{body}</div>
    </ScreenState>
  );
}
