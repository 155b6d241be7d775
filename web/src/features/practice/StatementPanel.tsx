// The "Problem" tab of the statement: categories, resources, description, input, examples,
// constraints and the companies that asked it.
import { useState } from 'react';
import { Button, Group, Stack, Text, Title } from '@mantine/core';
import { Markdown, openWebAddress } from '@/ui';
import { IconExternalLink, iconSize } from '@/ui/icons';
import {
  classifyTags, constraintItems, exampleInputText, exampleOutput, examplesOf, exampleValueText, webAddress,
  type LoadedProblem,
} from '@/features/practice';
import { AskedIn, TopicPills } from '@/features/practice/TagRows';
import { ResourceViewer, type Resource } from './ResourceViewer';

function paramsText(params: unknown): string {
  if (params === null || params === undefined) return '';
  return typeof params === 'string' ? params : JSON.stringify(params);
}

function Resources({ problem }: { problem: LoadedProblem }) {
  const [open, setOpen] = useState<Resource | null>(null);
  const extras = problem.question.extras ?? {};
  const video = webAddress(extras.videoUrl);
  const editorial = webAddress(extras.editorialUrl);
  const lesson = typeof extras.attachmentKey === 'string' && extras.attachmentKey ? extras.attachmentKey : null;
  if (!video && !editorial && !lesson) return null;
  return (
    <Group gap="xs">
      {video ? (
        <Button size="xs" variant="light" onClick={() => setOpen({ kind: 'video', url: video })}>
          Video
        </Button>
      ) : null}
      {editorial ? (
        <Button
          size="xs"
          variant="light"
          component="a"
          href={editorial}
          target="_blank"
          rel="noopener noreferrer"
          rightSection={<IconExternalLink size={iconSize.inline} />}
          onClick={(e: React.MouseEvent) => {
            e.preventDefault();
            openWebAddress(editorial);
          }}
        >
          Editorial
        </Button>
      ) : null}
      {lesson ? (
        <Button size="xs" variant="light" onClick={() => setOpen({ kind: 'lesson', key: lesson })}>
          Lesson
        </Button>
      ) : null}
      <ResourceViewer resource={open} problemName={problem.question.name} onClose={() => setOpen(null)} />
    </Group>
  );
}

export function StatementPanel({ problem }: { problem: LoadedProblem }) {
  const q = problem.question;
  const { categories, companies } = classifyTags(problem.tags);
  const examples = examplesOf(q);
  const constraints = constraintItems(q.constraints);
  const params = paramsText(q.params);
  const description = typeof q.description === 'string' ? q.description.trim() : '';
  return (
    <Stack gap="md" className="problem-statement">
      <TopicPills categories={categories} />
      <Resources problem={problem} />
      <div className="problem-description">{description ? <Markdown>{description}</Markdown> : <Text c="dimmed">No description provided.</Text>}</div>
      {params ? (
        <section>
          <Title order={3} fz="md" mb={4}>
            Input
          </Title>
          <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
            {params}
          </Text>
        </section>
      ) : null}
      {examples.length ? (
        <section>
          <Title order={3} fz="md" mb={4}>
            Examples
          </Title>
          <Stack gap="sm">
            {examples.map((e, i) => (
              <div key={i} className="problem-example">
                <Text size="sm" fw={600}>{`Example ${i + 1}`}</Text>
                <Text size="sm" ff="monospace">
                  {exampleInputText(e.input)} → <strong>{exampleValueText(exampleOutput(e))}</strong>
                </Text>
                {e.explanation || e.description ? (
                  <Text size="sm" c="dimmed">
                    {e.explanation || e.description}
                  </Text>
                ) : null}
              </div>
            ))}
          </Stack>
        </section>
      ) : null}
      {constraints.length ? (
        <section>
          <Title order={3} fz="md" mb={4}>
            Constraints
          </Title>
          <ul style={{ margin: 0, paddingInlineStart: 20 }}>
            {constraints.map((c, i) => (
              <li key={i}>
                <Text size="sm" ff="monospace">
                  {c}
                </Text>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      <AskedIn companies={companies} limit={5} label="Asked in:" />
    </Stack>
  );
}
