import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { Anchor, Code, Group, List, Stack, Text } from '@mantine/core';
import { EmptyState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconArrowLeft, IconHourglass, iconSize } from '@/ui/icons';

interface WorkedExample {
  title: string;
  problem: string;
  idea: string;
  steps: string[];
  code: string;
  complexity: string;
}

const examples: Record<string, WorkedExample> = {
  'split-and-parse-text': {
    title: 'Split and parse text',
    problem: 'Given a line such as "3 apples, 12 pears, 7 plums", return the total number of fruit.',
    idea: 'Cut the text into pieces at the separators, read the number at the start of each piece and add the numbers up.',
    steps: [
      'Split the line at every comma.',
      'Trim the white space around each piece and drop empty pieces.',
      'Read the leading digits of each piece as a number; skip a piece that has none.',
      'Add the numbers and return the sum.',
    ],
    code: [
      'function totalFruit(line) {',
      '  let total = 0;',
      "  for (const piece of line.split(',')) {",
      '    const n = parseInt(piece.trim(), 10);',
      '    if (!Number.isNaN(n)) total += n;',
      '  }',
      '  return total;',
      '}',
    ].join('\n'),
    complexity: 'Time O(n) for a line of n characters; space O(n) for the pieces.',
  },
};

export default function LearnPage() {
  const { query } = useRouter();
  const pattern = typeof query.pattern === 'string' ? query.pattern : '';
  const id = typeof query.id === 'string' ? query.id : '';
  const example = examples[pattern];
  usePageTitle(example?.title ?? 'DSA Practice');
  const back = id ? `/dsa/card?id=${encodeURIComponent(id)}` : '/dsa';

  return (
    <section className="dsa-learn-page">
      <PageHeader
        title={example?.title ?? 'Worked example'}
        actions={
          <Anchor component={Link} href={back}>
            <Group gap={4}><IconArrowLeft size={iconSize.inline} />Back</Group>
          </Anchor>
        }
      />
      {example ? (
        <Stack gap="md">
          <SectionCard title="Problem"><Text>{example.problem}</Text></SectionCard>
          <SectionCard title="Idea"><Text>{example.idea}</Text></SectionCard>
          <SectionCard title="Steps">
            <List type="ordered" spacing={4}>
              {example.steps.map((s) => <List.Item key={s}>{s}</List.Item>)}
            </List>
          </SectionCard>
          <SectionCard title="Code"><Code block>{example.code}</Code></SectionCard>
          <SectionCard title="Complexity"><Text>{example.complexity}</Text></SectionCard>
        </Stack>
      ) : (
        <SectionCard>
          <EmptyState
            icon={<IconHourglass size={iconSize.state} stroke={1.5} />}
            title="Coming soon"
            message="The step-by-step worked example for this algorithmic pattern is being prepared."
          />
        </SectionCard>
      )}
    </section>
  );
}
