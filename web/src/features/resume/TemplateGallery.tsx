// "Templates": the builder's own designs and those the institute offers, each with a preview.
import { useMemo } from 'react';
import { Box, Button, Group, SimpleGrid, Text } from '@mantine/core';
import { SectionCard, SkeletonCard } from '@/ui';
import { builtInTemplates, sampleResume, type ResumeTemplate } from '@/lib/resume';
import { ResumeDocument, lookOf } from './ResumeDocument';
import { useLearnerTemplates } from './useResumes';

const previewWidth = 200;

/** A template drawn on the sample résumé, scaled to `width`. */
export function TemplatePreview({ template, width = previewWidth }: { template: ResumeTemplate; width?: number }) {
  const resume = useMemo(() => sampleResume(), []);
  const { page } = lookOf(resume, template);
  const k = width / page.width;
  return (
    <Box
      aria-hidden
      style={{ width, height: page.height * k, overflow: 'hidden', border: '1px solid var(--mantine-color-default-border)', margin: '0 auto' }}
    >
      <div style={{ transform: `scale(${k})`, transformOrigin: 'top left', width: page.width, pointerEvents: 'none' }}>
        <ResumeDocument resume={resume} template={template} />
      </div>
    </Box>
  );
}

export function TemplateGallery({ onUse }: { onUse: (template: ResumeTemplate) => void }) {
  const server = useLearnerTemplates();
  const all = [...(server.data ?? []), ...builtInTemplates];
  return (
    <SectionCard title="Templates">
      {server.isError ? (
        <Group gap="sm" mb="sm">
          <Text size="sm" c="red" role="alert">
            Could not load templates.
          </Text>
          <Button size="xs" variant="light" onClick={() => void server.refetch()}>
            Try again
          </Button>
        </Group>
      ) : null}
      {all.length === 0 ? <Text size="sm">No templates yet.</Text> : null}
      <SimpleGrid cols={{ base: 1, xs: 2, md: 3, lg: 4 }} spacing="md">
        {all.map((t) => (
          <Box key={t.id} className="resume-template-card" aria-label={t.name} role="group">
            <TemplatePreview template={t} />
            <Group justify="space-between" mt="xs" wrap="nowrap">
              <div>
                <Text fw={600} size="sm">
                  {t.name}
                </Text>
                {t.experienceLevel ? (
                  <Text size="xs" c="dimmed">
                    {t.experienceLevel}
                  </Text>
                ) : null}
              </div>
              <Button size="xs" variant="light" onClick={() => onUse(t)} aria-label={`Use template ${t.name}`}>
                Use template
              </Button>
            </Group>
          </Box>
        ))}
        {server.isLoading ? <SkeletonCard /> : null}
      </SimpleGrid>
    </SectionCard>
  );
}
