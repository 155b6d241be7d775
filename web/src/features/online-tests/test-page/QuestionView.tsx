import { Badge, Button, Group, Stack, Text, TextInput, UnstyledButton } from '@mantine/core';
import { SectionCard } from '@/ui';
import { IconChevronLeft, IconChevronRight, iconSize } from '@/ui/icons';
import { CachedImage } from '@/components/CachedImage';
import { answerIds, decodeTestText, type TestQuestion } from '@/features/online-tests';

export const blankMaxLength = 500;

/** A decoded server text as React text, its line breaks kept. */
export function TestText({ value, ...props }: { value: string; size?: string; fw?: number }) {
  return (
    <Text size="sm" style={{ whiteSpace: 'pre-line' }} {...props}>
      {decodeTestText(value)}
    </Text>
  );
}

const typeLabel = (type: string) => (type === 'BLANK' ? '' : type.toUpperCase().replace(/_/g, ' '));
const letter = (i: number) => (i < 26 ? String.fromCharCode(65 + i) : String(i + 1));

/** The answer after choosing `optionId`: a single choice is replaced, a multiple choice toggled. */
export function chooseOption(question: TestQuestion, answer: string, optionId: string): string {
  if (question.type !== 'MULTIPLE_CHOICE') return optionId;
  const ids = answerIds(answer).map(String);
  return JSON.stringify(ids.includes(optionId) ? ids.filter((i) => i !== optionId) : [...ids, optionId]);
}

export interface QuestionViewProps {
  question: TestQuestion;
  index: number;
  answer: string;
  locked: boolean;
  userId: string;
  testId: string;
  onAnswer: (answer: string) => void;
  onPrevious: () => void;
  onNext: () => void;
}

export function QuestionView({ question, index, answer, locked, userId, testId, onAnswer, onPrevious, onNext }: QuestionViewProps) {
  const chosen = new Set(question.type === 'BLANK' ? [] : answerIds(answer).map(String));
  const multiple = question.type === 'MULTIPLE_CHOICE';
  const label = typeLabel(question.type);
  return (
    <SectionCard className="test-question">
      <Stack gap="md">
        <Group gap="sm">
          <Text fw={700} component="h2" size="lg" m={0}>
            Question {index + 1}
          </Text>
          {label ? (
            <Badge variant="light" radius="sm">
              {label}
            </Badge>
          ) : null}
        </Group>
        <TestText value={question.text} />
        {question.pictures[0] ? (
          <CachedImage
            className="test-picture"
            src={question.pictures[0]}
            userId={userId}
            testId={testId}
            alt={`Picture of question ${index + 1}`}
            style={{ maxWidth: '100%', maxHeight: 320, objectFit: 'contain', alignSelf: 'flex-start' }}
          />
        ) : null}
        {question.type === 'BLANK' ? (
          <TextInput
            label="Your answer"
            placeholder="Type your answer here..."
            maxLength={blankMaxLength}
            value={answer}
            disabled={locked}
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="off"
            spellCheck={false}
            onChange={(e) => onAnswer(e.currentTarget.value.slice(0, blankMaxLength))}
          />
        ) : (
          <Stack gap="xs" role={multiple ? 'group' : 'radiogroup'} aria-label={`Options of question ${index + 1}`}>
            {question.options.map((o, i) => {
              const on = chosen.has(o.id);
              return (
                <UnstyledButton
                  key={o.id}
                  role={multiple ? 'checkbox' : 'radio'}
                  aria-checked={on}
                  disabled={locked}
                  className="test-option"
                  data-chosen={on || undefined}
                  onClick={() => onAnswer(chooseOption(question, answer, o.id))}
                  p="sm"
                  style={{
                    border: `1px solid var(${on ? '--mantine-primary-color-filled' : '--mantine-color-default-border'})`,
                    borderRadius: 'var(--mantine-radius-md)',
                    background: on ? 'var(--mantine-primary-color-light)' : undefined,
                    opacity: locked ? 0.7 : 1,
                  }}
                >
                  <Group gap="sm" wrap="nowrap" align="flex-start">
                    <Badge circle size="lg" variant={on ? 'filled' : 'default'} aria-hidden="true">
                      {letter(i)}
                    </Badge>
                    <Stack gap={4}>
                      <TestText value={o.text} />
                      {o.pictures[0] ? (
                        <CachedImage
                          src={o.pictures[0]}
                          userId={userId}
                          testId={testId}
                          alt={`Picture of option ${letter(i)}`}
                          style={{ maxWidth: '100%', maxHeight: 200, objectFit: 'contain', alignSelf: 'flex-start' }}
                        />
                      ) : null}
                    </Stack>
                  </Group>
                </UnstyledButton>
              );
            })}
          </Stack>
        )}
        <Group justify="space-between">
          <Button variant="default" leftSection={<IconChevronLeft size={iconSize.inline} />} onClick={onPrevious}>
            Previous
          </Button>
          <Button variant="default" rightSection={<IconChevronRight size={iconSize.inline} />} onClick={onNext}>
            Next
          </Button>
        </Group>
      </Stack>
    </SectionCard>
  );
}
