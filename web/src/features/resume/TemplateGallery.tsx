// "Templates": the builder's own designs and those the institute offers, each with a preview,
// with a search and the templates picked for the entries the learner's résumés were made for.
import { useMemo, useState } from 'react';
import { useQueries } from '@tanstack/react-query';
import { Box, Button, Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { SectionCard, SkeletonCard, TextField } from '@/ui';
import { IconSearch, iconSize } from '@/ui/icons';
import { fetchResumeTemplates, placementKeys } from '@/features/placement/queries';
import { builtInTemplates, sampleResume, type LinkedEntry, type ResumeTemplate } from '@/features/resume';
import { ResumeDocument, lookOf } from './ResumeDocument';
import { useLearnerTemplates } from './useResumes';

// React 18 drops `inert` as a prop; the attribute is set on the element itself.
const makeInert = (el: HTMLElement | null) => el?.setAttribute('inert', '');

const previewWidth = 200;

/** A template drawn on the sample résumé, scaled to `width`. */
export function TemplatePreview({ template, width = previewWidth }: { template: ResumeTemplate; width?: number }) {
  const resume = useMemo(() => sampleResume(), []);
  const { page } = lookOf(resume, template);
  const k = width / page.width;
  return (
    <Box
      role="img"
      aria-label={`Preview of ${template.name}`}
      style={{ width, height: page.height * k, overflow: 'hidden', border: '1px solid var(--mantine-color-default-border)', margin: '0 auto' }}
    >
      {/* a picture of the sample résumé: nothing in it takes the focus or is read out */}
      <div ref={makeInert} style={{ transform: `scale(${k})`, transformOrigin: 'top left', width: page.width, pointerEvents: 'none' }}>
        <ResumeDocument resume={resume} template={template} />
      </div>
    </Box>
  );
}

function TemplateCard({ t, onUse }: { t: ResumeTemplate; onUse: (template: ResumeTemplate) => void }) {
  return (
    <Box className="resume-template-card" aria-label={t.name} role="group">
      <TemplatePreview template={t} />
      <Group justify="space-between" mt="xs" wrap="nowrap">
        <div style={{ minWidth: 0 }}>
          <Text fw={600} size="sm">
            {t.name}
          </Text>
          {t.experienceLevel ? (
            <Text size="xs" c="dimmed">
              {t.experienceLevel}
            </Text>
          ) : null}
        </div>
        <Button size="xs" variant="light" onClick={() => onUse(t)} aria-label={`Use template ${t.name}`} style={{ flexShrink: 0 }}>
          Use template
        </Button>
      </Group>
    </Box>
  );
}

const cols = { base: 1, xs: 2, md: 3, lg: 4 };

/** A name or level holding the searched text, letter case aside. */
export function matchesTemplate(t: Pick<ResumeTemplate, 'name' | 'experienceLevel'>, search: string): boolean {
  const q = search.trim().toLowerCase();
  return !q || t.name.toLowerCase().includes(q) || (t.experienceLevel ?? '').toLowerCase().includes(q);
}

/**
 * All templates with a search, and for each catalogue entry given (the entries the learner's
 * résumés were made for) the templates picked for it.
 */
export function TemplateGallery({ onUse, entries = [] }: { onUse: (template: ResumeTemplate) => void; entries?: readonly LinkedEntry[] }) {
  const server = useLearnerTemplates();
  const [search, setSearch] = useState('');
  const all = [...(server.data ?? []), ...builtInTemplates];
  const distinct = entries.filter((e, i) => entries.findIndex((x) => String(x.id) === String(e.id)) === i);
  const picked = useQueries({
    queries: distinct.map((e) => ({
      queryKey: placementKeys.templates(String(e.id)),
      queryFn: () => fetchResumeTemplates(String(e.id)),
      staleTime: 600_000,
    })),
  });
  const shown = all.filter((t) => matchesTemplate(t, search));
  const groups = distinct.flatMap((e, i) => {
    const rows = picked[i]?.data;
    if (!rows) return [];
    const ids = new Set(rows.map((r) => String(r.rt_id ?? r.id ?? '')));
    const list = shown.filter((t) => ids.has(t.id));
    return list.length ? [{ entry: e, list }] : [];
  });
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
      {all.length === 0 ? (
        <Text size="sm">No templates yet.</Text>
      ) : (
        <TextField
          label="Search templates"
          leftSection={<IconSearch size={iconSize.inline} />}
          value={search}
          onChange={(e) => setSearch(e.currentTarget.value)}
          maw={320}
          mb="md"
        />
      )}
      {groups.map((g) => (
        <Stack key={String(g.entry.id)} gap="xs" mb="lg" className="resume-templates-picked">
          <Text fw={600} size="sm">{`Picked for ${g.entry.name}`}</Text>
          <SimpleGrid cols={cols} spacing="md">
            {g.list.map((t) => (
              <TemplateCard key={t.id} t={t} onUse={onUse} />
            ))}
          </SimpleGrid>
        </Stack>
      ))}
      {all.length > 0 && shown.length === 0 && !server.isLoading ? (
        <Text size="sm" role="status">
          No templates match.
        </Text>
      ) : null}
      <SimpleGrid cols={cols} spacing="md">
        {shown.map((t) => (
          <TemplateCard key={t.id} t={t} onUse={onUse} />
        ))}
        {server.isLoading ? <SkeletonCard /> : null}
      </SimpleGrid>
    </SectionCard>
  );
}
