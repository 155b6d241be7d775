// The test editor: a top bar with the title and the "Test" and "Schedule" tabs, the tab's content,
// and a footer with the save and publish buttons. Staff only; others get a notice and no request.
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useState, type MouseEvent } from 'react';
import { ActionIcon, Box, Button, Group, Stack, Text, Tooltip } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, ScreenState, SectionCard, TabSet, TextField, usePageTitle } from '@/ui';
import { IconArrowLeft, IconLock, IconPlus, iconSize } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import { hasAuthToken } from '@/lib/auth/token';
import { useAppSelector } from '@/store/hooks';
import { can } from '@/features/staff/kit/permissions';
import { appendQuestion } from '@/features/staff/online-tests/editor/model';
import { EditorProvider, QuestionListFence, testListPath, useEditor } from './EditorProvider';
import { QuestionCard } from './QuestionCards';
import { ScheduleTab } from './ScheduleTab';
import { PublishedScreen } from './PublishedScreen';
import { BulkUpload } from './BulkUpload';
import { AiGenerate } from './AiGenerate';

export const noEditRightText = 'You do not have permission to edit tests.';
const untitled = 'Untitled Test';

function TitleCard() {
  const { form, setForm, readOnly } = useEditor();
  const [open, setOpen] = useState(false);
  if (open && !readOnly) {
    return (
      <SectionCard withBorder>
        <Stack gap="xs">
          <TextField aria-label="Test title" placeholder={untitled} value={form.ot_title} autoFocus onChange={(e) => setForm({ ot_title: e.currentTarget.value })} />
          <TextField
            aria-label="Test description"
            placeholder="Test description"
            value={form.ot_desc}
            onChange={(e) => setForm({ ot_desc: e.currentTarget.value })}
            onBlur={() => setOpen(false)}
          />
        </Stack>
      </SectionCard>
    );
  }
  return (
    <SectionCard withBorder>
      <Box
        component="button"
        type="button"
        onClick={() => setOpen(true)}
        aria-label="Edit title and description"
        style={{ all: 'unset', cursor: readOnly ? 'default' : 'pointer', display: 'block', width: '100%' }}
      >
        <Text fw={600} size="lg">
          {form.ot_title || untitled}
        </Text>
        <Text c="dimmed" size="sm">
          {form.ot_desc || 'Test description'}
        </Text>
      </Box>
    </SectionCard>
  );
}

function TestTab() {
  const { questions, setQuestions, readOnly } = useEditor();
  return (
    <Stack gap="md" py="md">
      <Group justify="flex-end">
        <BulkUpload />
        <AiGenerate />
      </Group>
      <TitleCard />
      <QuestionListFence>
        {questions.map((q, i) => (
          <QuestionCard key={q.otq_id} q={q} n={i + 1} />
        ))}
      </QuestionListFence>
      <Group>
        <Button variant="light" leftSection={<IconPlus size={iconSize.inline} />} disabled={readOnly} onClick={() => setQuestions((list) => appendQuestion(list))}>
          Add Question
        </Button>
      </Group>
    </Stack>
  );
}

/** The top bar: the way back to the test list and the title; on the loading and failure screens too. */
function EditorHeader({ title }: { title: string }) {
  const { askBeforeLeaving } = useEditor();
  return (
    <Group component="header" px="md" py="sm" justify="space-between" wrap="nowrap" style={{ borderBottom: '1px solid var(--mantine-color-default-border)' }}>
      <Group wrap="nowrap" gap="sm">
        <Tooltip label="Back to tests">
          <ActionIcon
            component={Link}
            href={testListPath}
            variant="subtle"
            aria-label="Back to tests"
            onClick={(e: MouseEvent) => askBeforeLeaving(testListPath) && e.preventDefault()}
          >
            <IconArrowLeft size={iconSize.header} />
          </ActionIcon>
        </Tooltip>
        <Text component="h1" fw={600} size="lg" m={0}>
          {title}
        </Text>
      </Group>
    </Group>
  );
}

function EditorFrame() {
  const { testId, loaded, loading, loadError, retryLoad, form, tab, setTab, saving, save, readOnly, published } = useEditor();
  // a saved test that has not arrived has no title yet: the new test's default is not its title
  const title = testId && !loaded ? untitled : form.ot_title || (testId ? loaded?.ot_title : '') || untitled;
  usePageTitle(title);
  if (published) return <PublishedScreen testId={published} title={form.ot_title} />;
  if (testId && (loading || loadError || !loaded)) {
    return (
      <Stack gap={0} h="100vh">
        <EditorHeader title={title} />
        <Box style={{ flex: 1 }}>
          {loading ? (
            <ScreenState><LoadingState label="Loading test" /></ScreenState>
          ) : loadError ? (
            <ScreenState><SectionCard><ErrorState message={errorText(loadError)} onRetry={retryLoad} /></SectionCard></ScreenState>
          ) : null}
        </Box>
      </Stack>
    );
  }

  const draftLike = !loaded || loaded.ot_is_draft;
  const showPublish = !readOnly && (!loaded || (loaded.ot_is_draft && !loaded.ot_is_active));
  return (
    <Stack gap={0} h="100vh">
      <EditorHeader title={title} />
      <Box px="md" style={{ flex: 1, overflow: 'auto' }}>
        <TabSet
          value={tab}
          onChange={(v) => setTab(v === 'schedule' ? 'schedule' : 'test')}
          keepMounted
          tabs={[
            { value: 'test', label: 'Test', content: <TestTab /> },
            { value: 'schedule', label: 'Schedule', content: <ScheduleTab /> },
          ]}
        />
      </Box>
      <Group component="footer" px="md" py="sm" justify="flex-end" style={{ borderTop: '1px solid var(--mantine-color-default-border)' }}>
        <Button variant="default" loading={saving} disabled={saving || readOnly} onClick={() => void save('save')}>
          {draftLike ? 'Save as Draft' : 'Save and Close'}
        </Button>
        {showPublish ? (
          tab === 'test' ? (
            <Button onClick={() => setTab('schedule')}>Proceed to Publish</Button>
          ) : (
            <Button disabled={saving} onClick={() => void save('publish')}>
              Publish Test
            </Button>
          )
        ) : null}
      </Group>
    </Stack>
  );
}

/**
 * The editor under the staff page rule: a new test needs the right to add tests, an existing one
 * (an `ot_id` in the address it was opened with) the right to update them. Others get a notice,
 * and nothing is asked of the server.
 */
export default function TestEditorPage() {
  const router = useRouter();
  const user = useAppSelector((s) => s.userData);
  // what the page was opened on: a test saved from here keeps the right it was opened with
  const [opened, setOpened] = useState<'new' | 'existing' | null>(null);
  const otId = router.query.ot_id;
  // decided in the first render that knows the address, so no empty frame comes before the notice
  const kind = opened ?? (router.isReady ? (typeof otId === 'string' && otId.trim() ? 'existing' : 'new') : null);
  if (kind !== opened) setOpened(kind);
  if (kind === null) return null;
  if (!hasAuthToken()) {
    return (
      <ScreenState>
        <SectionCard>
          <EmptyState
            icon={<IconLock size={iconSize.state} stroke={1.5} />}
            title="Sign in to edit tests"
            action={
              <Button component={Link} href={`/sign_in?redirect=${encodeURIComponent(router.asPath)}`}>
                Sign in
              </Button>
            }
          />
        </SectionCard>
      </ScreenState>
    );
  }
  if (!can(user, 'onlineTest', kind === 'new' ? 'add' : 'update')) {
    return (
      <ScreenState>
        <SectionCard>
          <EmptyState icon={<IconLock size={iconSize.state} stroke={1.5} />} title={noEditRightText} />
        </SectionCard>
      </ScreenState>
    );
  }
  return (
    <EditorProvider>
      <EditorFrame />
    </EditorProvider>
  );
}
