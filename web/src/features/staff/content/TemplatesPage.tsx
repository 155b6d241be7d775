// "Resume Templates": the institute's own designs and the built-in ones, with preview, edit,
// "Show to students" and delete. Buttons follow the "resume templates" permissions.
import { useState } from 'react';
import Link from '@/components/AppLink';
import { useQueryClient } from '@tanstack/react-query';
import { Box, Button, Group, Menu, SimpleGrid, Stack, Switch, Text } from '@mantine/core';
import { ConfirmDialog, Dialog, EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconChevronDown, IconPlus, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { can } from '@/features/staff/kit/permissions';
import type { ResumeTemplate } from '@/features/resume';
import { TemplatePreview } from '@/features/resume/TemplateGallery';
import { reportWrite, useStaffUser } from '../organisation/common';
import { deleteTemplate, designerHref, setTemplateShown, templateKeys, useStaffTemplates } from './templatesApi';

function TemplateCard({ t, onPreview, onDelete }: { t: ResumeTemplate; onPreview: () => void; onDelete: () => void }) {
  const user = useStaffUser();
  const { showToast } = useToast();
  const qc = useQueryClient();
  const [shown, setShown] = useState(t.showToStudents);
  const flip = async (next: boolean) => {
    setShown(next);
    const out = await reportWrite(showToast, () => setTemplateShown(t.id, next), next ? `${t.name} is now shown to students` : `${t.name} is now hidden from students`);
    if (out === 'failed') setShown(!next);
    else void qc.invalidateQueries(templateKeys.all);
  };
  return (
    <Box role="group" aria-label={t.name}>
      <TemplatePreview template={t} />
      <Stack gap={6} mt="xs">
        <Text fw={600} size="sm">
          {t.name}
        </Text>
        <Switch
          size="sm"
          label="Show to students"
          checked={shown}
          disabled={!can(user, 'resume templates', 'update')}
          onChange={(e) => void flip(e.currentTarget.checked)}
        />
        <Group gap="xs">
          <Button size="xs" variant="default" onClick={onPreview}>
            Preview
          </Button>
          {can(user, 'resume templates', 'update') ? (
            <Button size="xs" variant="light" component={Link} href={designerHref({ id: t.id })}>
              Edit
            </Button>
          ) : null}
          {!t.builtIn && can(user, 'resume templates', 'delete') ? (
            <Button size="xs" variant="subtle" color="red" onClick={onDelete}>
              Delete
            </Button>
          ) : null}
        </Group>
      </Stack>
    </Box>
  );
}

export function TemplatesPage() {
  usePageTitle('Resume Templates');
  const user = useStaffUser();
  const { showToast } = useToast();
  const qc = useQueryClient();
  const list = useStaffTemplates();
  const [preview, setPreview] = useState<ResumeTemplate | null>(null);
  const [deleting, setDeleting] = useState<ResumeTemplate | null>(null);
  const [busy, setBusy] = useState(false);
  const builtIn = list.data?.builtIn ?? [];

  const remove = async () => {
    if (!deleting) return;
    setBusy(true);
    const out = await reportWrite(showToast, () => deleteTemplate(deleting.id), 'Template deleted');
    setBusy(false);
    if (out !== 'failed') {
      setDeleting(null);
      void qc.invalidateQueries(templateKeys.all);
    }
  };

  const grid = (items: ResumeTemplate[]) => (
    <SimpleGrid cols={{ base: 1, xs: 2, md: 3, lg: 4 }} spacing="md">
      {items.map((t) => (
        <TemplateCard key={`${t.id}-${t.showToStudents}`} t={t} onPreview={() => setPreview(t)} onDelete={() => setDeleting(t)} />
      ))}
    </SimpleGrid>
  );

  let body;
  if (list.isLoading) body = <LoadingState label="Loading templates…" />;
  else if (list.isError) body = <ErrorState message="Could not load templates." onRetry={() => void list.refetch()} retrying={list.isFetching} />;
  else
    body = (
      <Stack gap="lg">
        <SectionCard title="Your templates">
          {list.data?.own.length ? grid(list.data.own) : <EmptyState title="No templates of your own yet" message="Start one blank or from a built-in design." />}
        </SectionCard>
        <SectionCard title="Built-in templates">
          <Text size="sm" c="dimmed" mb="sm">
            Ready-made designs. They can be hidden, not edited or deleted.
          </Text>
          {grid(builtIn)}
        </SectionCard>
      </Stack>
    );

  return (
    <section className="resume-templates-page">
      <PageHeader
        title="Resume Templates"
        description="Designs students can pick in the Resume Builder. Their content stays the same."
        actions={
          can(user, 'resume templates', 'add') ? (
            <Menu position="bottom-end">
              <Menu.Target>
                <Button leftSection={<IconPlus size={iconSize.inline} />} rightSection={<IconChevronDown size={iconSize.inline} />}>
                  New template
                </Button>
              </Menu.Target>
              <Menu.Dropdown>
                <Menu.Item component={Link} href={designerHref()}>
                  Blank
                </Menu.Item>
                {[...builtIn, ...(list.data?.own ?? [])].map((t) => (
                  <Menu.Item key={t.id} component={Link} href={designerHref({ from: t.id })}>
                    {`New template from ${t.name}`}
                  </Menu.Item>
                ))}
              </Menu.Dropdown>
            </Menu>
          ) : null
        }
      />
      {body}
      <Dialog opened={preview !== null} onClose={() => setPreview(null)} title={preview?.name ?? ''} size="xl">
        {preview ? <TemplatePreview template={preview} width={560} /> : null}
      </Dialog>
      <ConfirmDialog
        opened={deleting !== null}
        title="Delete template"
        message={deleting ? `Delete “${deleting.name}”? Resumes that already use it keep their current look.` : ''}
        confirmLabel="Delete"
        danger
        busy={busy}
        onConfirm={() => void remove()}
        onCancel={() => setDeleting(null)}
      />
    </section>
  );
}
