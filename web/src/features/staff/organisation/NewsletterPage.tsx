import { useState } from 'react';
import { useForm } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { ActionIcon, Button, Group, Stack, Tooltip } from '@mantine/core';
import { DataTable, FormTextField, SectionCard, openWebAddress, usePageTitle, type DataColumn } from '@/ui';
import { IconExternalLink, IconPencil, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { httpUrl } from '@/lib/httpUrl';
import { DeleteAction } from '../rowActions';
import { FormDialog } from '../FormDialog';
import { can } from '@/features/staff/kit/permissions';
import { addNewsItem, deleteNewsItem, fetchNewsItems, updateNewsItem, type NewsFields, type NewsItem } from './api';
import { ListHeader, reportWrite, useStaffUser } from './common';
import { newsletterLinkError, newsletterTitleError } from './logic';

const newsKey = ['staff', 'newsletter'] as const;
const emptyNews: NewsFields = { title: '', link: '', source: '' };

function NewsDialog({ item, opened, onClose, onSaved }: { item: NewsItem | null; opened: boolean; onClose: () => void; onSaved: () => void }) {
  const { showToast } = useToast();
  const form = useForm<NewsFields>({ values: item ? { title: item.title, link: item.link, source: item.source } : emptyNews });
  const close = () => {
    form.reset(emptyNews);
    onClose();
  };
  const submit = form.handleSubmit(async (v) => {
    const out = item
      ? await reportWrite(showToast, () => updateNewsItem(item.id, v), 'Newsletter updated successfully')
      : await reportWrite(showToast, () => addNewsItem(v), 'Newsletter added successfully');
    if (out === 'failed') return;
    close();
    onSaved();
  });
  return (
    <FormDialog
      opened={opened}
      onClose={close}
      title={item ? 'Edit Newsletter' : 'Add Newsletter'}
      submitLabel={item ? 'Update' : 'Add'}
      onSubmit={() => void submit()}
      busy={form.formState.isSubmitting}
      enterSubmits
    >
      <Stack gap="sm">
        <FormTextField control={form.control} name="title" label="Title" required rules={{ validate: newsletterTitleError }} />
        <FormTextField control={form.control} name="link" label="Link" required rules={{ validate: newsletterLinkError }} />
        <FormTextField control={form.control} name="source" label="Source" required description="e.g. TechCrunch, Medium, etc." rules={{ validate: (v: string) => (v.trim() ? true : 'Source is required') }} />
      </Stack>
    </FormDialog>
  );
}

const published = (date: string) => {
  const t = Date.parse(date);
  return Number.isFinite(t) ? new Date(t).toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' }) : '—';
};

export function NewsletterPage() {
  usePageTitle('News Letter');
  const user = useStaffUser();
  const [editing, setEditing] = useState<NewsItem | null>(null);
  const [open, setOpen] = useState(false);
  const edit = (item: NewsItem | null) => {
    setEditing(item);
    setOpen(true);
  };
  const news = useQuery({ queryKey: newsKey, queryFn: fetchNewsItems, retry: false, refetchOnWindowFocus: false });
  const reload = () => void news.refetch();
  const columns: DataColumn<NewsItem>[] = [
    { key: 'title', header: 'Title' },
    { key: 'source', header: 'Source' },
    { key: 'date', header: 'Published Date', render: (n) => published(n.date) },
    {
      key: 'action',
      header: 'Action',
      render: (n) => {
        const link = httpUrl(n.link);
        return (
          <Group gap="xs" wrap="nowrap">
            <Button size="xs" variant="light" leftSection={<IconExternalLink size={iconSize.inline} />} disabled={!link} onClick={() => link && openWebAddress(link)}>
              View
            </Button>
            {can(user, 'placementPreparation', 'edit') ? (
              <Tooltip label="Edit">
                <ActionIcon variant="subtle" aria-label="Edit" onClick={() => edit(n)}>
                  <IconPencil size={iconSize.inline} />
                </ActionIcon>
              </Tooltip>
            ) : null}
            {can(user, 'placementPreparation', 'delete') ? (
              <DeleteAction thing="newsletter" successText="Newsletter deleted successfully" onDelete={() => deleteNewsItem(n.id)} onDone={reload} />
            ) : null}
          </Group>
        );
      },
    },
  ];
  return (
    <>
      <ListHeader
        title="News Letter"
        addLabel="Add Newsletter"
        onAdd={can(user, 'placementPreparation', 'add') ? () => edit(null) : undefined}
      />
      <SectionCard>
        <DataTable
          columns={columns}
          rows={news.data}
          rowKey={(n) => n.id}
          label="Newsletter"
          loading={news.isLoading}
          error={news.isError ? errorText(news.error) : undefined}
          onRetry={reload}
          retryLabel="Retry"
          emptyTitle="No newsletter items yet"
          pageSize={10}
        />
      </SectionCard>
      <NewsDialog item={editing} opened={open} onClose={() => setOpen(false)} onSaved={reload} />
    </>
  );
}
