// "Generate Test with AI": a topic, a difficulty and a number of questions; the server's
// questions go in front of the list.
import { useState } from 'react';
import { useForm } from 'react-hook-form';
import { Button, Loader, Stack, Text } from '@mantine/core';
import { Dialog, FormNumberField, FormSelectField, FormTextField } from '@/ui';
import { IconRobot, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { onlineOnly } from '@/features/staff/kit/writes';
import { isObject } from '@/features/online-tests/testData';
import { aiBody, aiTexts, difficulties, emptyAiForm, quantityProblem, readCreated, topicProblem, type AiForm } from '@/features/staff/online-tests/editor/ai';
import type { EditorQuestion } from '@/features/staff/online-tests/editor/model';
import { useEditor } from './EditorProvider';
import type { ServerId } from '@/features/online-tests/serverId';

export function AiGenerate() {
  const { testId, loaded, readOnly, setQuestions } = useEditor();
  return <AiGenerateButton testId={testId ? (loaded?.ot_server_id ?? testId) : null} readOnly={readOnly} onCreated={(created) => setQuestions((list) => [...created, ...list])} />;
}

export interface AiGenerateButtonProps {
  testId: ServerId | null;
  readOnly: boolean;
  /** The server's questions, for the front of the list. */
  onCreated: (created: EditorQuestion[]) => void;
}

/** The button, its form and the working notice. */
export function AiGenerateButton({ testId, readOnly, onCreated }: AiGenerateButtonProps) {
  const { showToast } = useToast();
  const [panel, setPanel] = useState(false);
  const [working, setWorking] = useState(false);
  const { control, handleSubmit, reset } = useForm<AiForm>({ defaultValues: emptyAiForm() });

  const generate = handleSubmit(async (values) => {
    await onlineOnly(async () => {
      setPanel(false);
      setWorking(true);
      try {
        const res = await authorisedHttpClient.post(apiUrl('POST /test/v2/questions/ai'), aiBody(values, testId));
        const created = readCreated(res.data);
        onCreated(created);
        reset(emptyAiForm());
        showToast('success', aiTexts.done);
      } catch (e) {
        const d = (e as { response?: { data?: unknown } }).response?.data;
        showToast('error', isObject(d) && typeof d.message === 'string' && d.message.trim() ? d.message : aiTexts.failed);
      } finally {
        setWorking(false);
      }
    }, showToast);
  });

  return (
    <>
      <Button variant="light" leftSection={<IconRobot size={iconSize.inline} />} disabled={readOnly} onClick={() => setPanel(true)}>
        Generate Test with AI
      </Button>
      <Dialog
        opened={panel}
        onClose={() => setPanel(false)}
        title="Generate Test with AI"
        actions={
          <Button disabled={readOnly} onClick={() => void generate()}>
            Generate Test
          </Button>
        }
      >
        <form onSubmit={(e) => void generate(e)} noValidate>
          <Stack gap="sm">
            <FormTextField control={control} name="topic" label="Enter Topic:" placeholder="e.g. Data Structures" rules={{ validate: (v) => topicProblem(String(v ?? '')) ?? true }} />
            <FormSelectField control={control} name="difficulty" label="Test Difficulty:" placeholder="Choose a difficulty" data={[...difficulties]} />
            <FormNumberField
              control={control}
              name="quantity"
              label="No. of Questions (Max 100):"
              min={1}
              max={100}
              // the number is checked as typed: clamping would turn 101 into 100 unseen
              clampBehavior="none"
              allowDecimal={false}
              rules={{ validate: (v) => quantityProblem(v as number | string) ?? true }}
            />
          </Stack>
        </form>
      </Dialog>
      <Dialog opened={working} onClose={() => {}} withCloseButton={false} closeOnEscape={false} closeOnClickOutside={false} title="Generate Test with AI">
        <Stack align="center" gap="xs" role="status">
          <Loader size="sm" aria-label="Working" />
          <Text>{aiTexts.working}</Text>
          <Text size="sm" c="dimmed" ta="center">
            {aiTexts.stay}
          </Text>
        </Stack>
      </Dialog>
    </>
  );
}
