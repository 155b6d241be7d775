// "Improve with AI" beside a text: the suggestion shows as text beside the learner's own until chosen.
import { useState } from 'react';
import { Alert, Button, Group, Paper, Stack, Text } from '@mantine/core';
import { IconSparkles, iconSize } from '@/ui/icons';
import { improveText, improveTexts, type ImproveKind } from '@/features/resume';

interface Props {
  kind: ImproveKind;
  /** The text as it stands when the button is pressed. */
  current: () => string;
  apply: (text: string) => void;
}

type State = { at: 'idle' } | { at: 'busy' } | { at: 'empty' } | { at: 'failed'; error: string } | { at: 'suggested'; text: string };

export function ImproveWithAi({ kind, current, apply }: Props) {
  const [state, setState] = useState<State>({ at: 'idle' });
  const run = async () => {
    const input = current();
    if (!input.trim()) {
      setState({ at: 'empty' });
      return;
    }
    setState({ at: 'busy' });
    const res = await improveText(kind, input);
    setState(res.ok ? { at: 'suggested', text: res.text } : { at: 'failed', error: res.error });
  };
  return (
    <Stack gap="xs">
      <Group>
        <Button
          size="xs"
          variant="light"
          leftSection={<IconSparkles size={iconSize.inline} />}
          loading={state.at === 'busy'}
          onClick={() => void run()}
        >
          Improve with AI
        </Button>
      </Group>
      {state.at === 'empty' ? (
        <Alert color="yellow" title={improveTexts.emptyTitle} withCloseButton onClose={() => setState({ at: 'idle' })}>
          {improveTexts.emptyMessage}
        </Alert>
      ) : null}
      {state.at === 'failed' ? (
        <Alert color="red" role="alert" withCloseButton onClose={() => setState({ at: 'idle' })}>
          {state.error}
        </Alert>
      ) : null}
      {state.at === 'suggested' ? (
        <Paper withBorder p="sm" aria-label={improveTexts.suggested} role="region">
          <Text fw={600} size="sm">
            {improveTexts.suggested}
          </Text>
          <Text size="xs" c="dimmed" mb="xs">
            {improveTexts.check}
          </Text>
          <Text size="sm" style={{ whiteSpace: 'pre-line' }}>
            {state.text}
          </Text>
          <Group mt="sm" gap="xs">
            <Button
              size="xs"
              onClick={() => {
                apply(state.text);
                setState({ at: 'idle' });
              }}
            >
              {improveTexts.use}
            </Button>
            <Button size="xs" variant="default" onClick={() => setState({ at: 'idle' })}>
              {improveTexts.keep}
            </Button>
          </Group>
        </Paper>
      ) : null}
    </Stack>
  );
}

/** Lines of a suggestion as bullet points, list marks removed. */
export const suggestionLines = (text: string) =>
  text
    .split('\n')
    .map((l) => l.replace(/^\s*(?:[-*•·]|\d+[.)])\s*/, '').trim())
    .filter(Boolean);
