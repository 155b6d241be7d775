// The résumé home: the learner's résumés with their scores and actions, and the templates.
import { useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { ActionIcon, Button, Group, Menu, Stack, Text } from '@mantine/core';
import { DataTable, LoadingState, MenuItem, PageHeader, SectionCard, SelectField, StatusBadge, usePageTitle, type DataColumn, type Tone } from '@/ui';
import { IconDots, IconDownload, IconPencil, IconPlus, IconRobot, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useSignInRequired } from './useSignInRequired';
import { ExportRefused, exportFile } from '@/lib/native/fileExport';
import { bandOf, type Band } from '@/features/placement/bands';
import { resumeSorts, sortResumes, templateById, usedText, type LinkedEntry, type ResumeRow, type ResumeSort, type ResumeTemplate } from '@/features/resume';
import { useEntryNames } from '@/features/placement/queries';
import { CreateResumeDialog, DeleteResumeDialog, RenameResumeDialog } from './ResumeDialogs';
import { TemplateGallery } from './TemplateGallery';
import { useLearnerTemplates, useResumes } from './useResumes';

const bandTone: Record<Band, Tone> = { strong: 'success', okay: 'warning', weak: 'danger' };

export interface ResumeHomeProps {
  /** Staff see the same list inside their own area, without the learner-only interview link. */
  area: 'learner' | 'import' | 'staff';
}

function dateText(ms: number) {
  return ms ? new Date(ms).toLocaleDateString(undefined, { day: 'numeric', month: 'short', year: 'numeric' }) : '';
}

export function ResumeHome({ area }: ResumeHomeProps) {
  usePageTitle('Resume Builder');
  const signedIn = useSignInRequired();
  if (!signedIn) return <LoadingState />;
  return <ResumeHomeBody area={area} />;
}

function ResumeHomeBody({ area }: ResumeHomeProps) {
  const { showToast } = useToast();
  const list = useResumes();
  const templates = useLearnerTemplates();
  const [sort, setSort] = useState<ResumeSort>('edited');
  const [creating, setCreating] = useState<{ template: string } | null>(null);
  const [renaming, setRenaming] = useState<ResumeRow | null>(null);
  const [deleting, setDeleting] = useState<ResumeRow | null>(null);
  const [generating, setGenerating] = useState<ResumeRow['record']['id'] | null>(null);
  const rows = useMemo(() => sortResumes(list.rows, sort), [list.rows, sort]);
  const links = useMemo(() => list.rows.flatMap((r) => (r.read.ok && r.read.resume.settings.entry && String(r.read.resume.settings.entry.id ?? '') !== '' ? [r.read.resume.settings.entry] : [])), [list.rows]);
  // a link kept on the record without a name gets the entry's name from the catalogue
  const entryNames = useEntryNames(links.flatMap((e) => (e.name ? [] : [String(e.id)])));
  const entryName = (e: LinkedEntry | null | undefined) => (e ? e.name || entryNames.get(String(e.id)) || '' : '');
  const madeFor = links.flatMap((e) => (entryName(e) ? [{ id: e.id, name: entryName(e) }] : []));
  const ready = !list.loading && !list.error;

  const download = async (row: ResumeRow) => {
    if (!row.read.ok || generating !== null) return;
    setGenerating(row.record.id);
    try {
      const template = templateById(row.read.resume.settings.template, templates.data ?? []);
      // the PDF writer loads with the first download
      const { pdfFileName, resumePdf } = await import('./pdf');
      const blob = await resumePdf(row.read.resume, template);
      await exportFile(blob, pdfFileName(row.title), showToast);
    } catch (e) {
      if (e instanceof ExportRefused) return;
      console.error('[Resume] PDF failed:', e);
      showToast('error', 'Could not make the PDF. Try again.');
    } finally {
      setGenerating(null);
    }
  };

  const startFrom = (t: ResumeTemplate) => setCreating({ template: t.id });

  const columns: DataColumn<ResumeRow>[] = [
    {
      key: 'name',
      header: 'Resume',
      searchText: (r) => r.title,
      render: (r) => (
        <Stack gap={2}>
          <Text fw={600} size="sm">
            {r.title}
          </Text>
          {!r.read.ok ? (
            <Text size="xs" c="red">
              Could not open this resume
            </Text>
          ) : entryName(r.read.resume.settings.entry) ? (
            <Text size="xs" c="dimmed">{`Made for ${entryName(r.read.resume.settings.entry)} in Placement Prep`}</Text>
          ) : null}
          {r.updated ? (
            <Text size="xs" c="dimmed">{`Edited ${dateText(r.updated)}`}</Text>
          ) : null}
        </Stack>
      ),
    },
    {
      key: 'score',
      header: 'Score',
      render: (r) =>
        r.score === null ? (
          <StatusBadge>Not scored</StatusBadge>
        ) : (
          <StatusBadge tone={bandTone[bandOf(r.score)]}>{`${Math.round(r.score)} / 100`}</StatusBadge>
        ),
    },
    {
      key: 'actions',
      header: 'Actions',
      render: (r) => (
        <Group gap="xs" wrap="nowrap">
          {r.read.ok ? (
            <>
              <Button
                size="xs"
                component={Link}
                href={`/new-resume-builder?id=${encodeURIComponent(String(r.record.id))}`}
                leftSection={<IconPencil size={iconSize.inline} />}
              >
                Edit
              </Button>
              <Button
                size="xs"
                variant="light"
                onClick={() => void download(r)}
                loading={generating === r.record.id}
                loaderProps={{ type: 'dots' }}
                disabled={generating !== null && generating !== r.record.id}
                leftSection={<IconDownload size={iconSize.inline} />}
                aria-label={generating === r.record.id ? 'Generating...' : `Download PDF of ${r.title}`}
              >
                {generating === r.record.id ? 'Generating...' : 'Download PDF'}
              </Button>
            </>
          ) : null}
          <Menu position="bottom-end" withinPortal>
            <Menu.Target>
              <ActionIcon variant="subtle" aria-label={`More actions for ${r.title}`}>
                <IconDots size={iconSize.inline} />
              </ActionIcon>
            </Menu.Target>
            <Menu.Dropdown>
              <Menu.Item leftSection={<IconPencil size={iconSize.inline} />} onClick={() => setRenaming(r)}>
                Rename
              </Menu.Item>
              {area !== 'staff' && r.read.ok ? (
                <Menu.Item
                  leftSection={<IconRobot size={iconSize.inline} />}
                  component={Link}
                  href={`/ai_interview?resumeId=${encodeURIComponent(String(r.record.id))}`}
                >
                  AI interview on this resume
                </Menu.Item>
              ) : null}
              <MenuItem color="red" leftSection={<IconTrash size={iconSize.inline} />} onClick={() => setDeleting(r)}>
                Delete
              </MenuItem>
            </Menu.Dropdown>
          </Menu>
        </Group>
      ),
    },
  ];

  return (
    <section className="resume-home">
      <PageHeader
        title="Resumes that get you shortlisted"
        actions={
          <Button leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setCreating({ template: '' })} disabled={!ready}>
            Create a New Resume
          </Button>
        }
      />
      <Stack gap="lg">
        <SectionCard title="My resumes" actions={ready ? <Text size="sm" c="dimmed">{usedText(list.rows.length)}</Text> : null}>
          <DataTable
            label="My resumes"
            columns={columns}
            rows={rows}
            rowKey={(r) => String(r.record.id)}
            loading={list.loading}
            error={list.error ?? undefined}
            onRetry={list.retry}
            searchable
            searchPlaceholder="Search resumes"
            toolbar={
              <SelectField
                aria-label="Sort"
                data={resumeSorts}
                value={sort}
                onChange={(v) => setSort((v as ResumeSort) ?? 'edited')}
                w={170}
              />
            }
            emptyTitle="No resumes yet"
            emptyMessage="Create one: it takes a few minutes and counts for 20% of your placement readiness."
            emptyAction={
              <Button onClick={() => setCreating({ template: '' })} disabled={!ready}>
                Create a New Resume
              </Button>
            }
          />
        </SectionCard>
        <TemplateGallery onUse={startFrom} entries={madeFor} />
      </Stack>
      <CreateResumeDialog opened={creating !== null} count={list.rows.length} template={creating?.template ?? ''} onClose={() => setCreating(null)} />
      <RenameResumeDialog row={renaming} onClose={() => setRenaming(null)} onDone={list.refresh} />
      <DeleteResumeDialog row={deleting} onClose={() => setDeleting(null)} onDone={list.refresh} />
    </section>
  );
}
