import { useEffect, useState } from 'react';
import { useForm } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { ActionIcon, Avatar, Button, FileButton, Group, Stack, Text, Tooltip } from '@mantine/core';
import { CropDialog, EmptyState, ErrorState, FormTextField, LoadingState, PageHeader, SectionCard, usePageTitle, type DataColumn } from '@/ui';
import { IconMenu2, IconPencil, IconPlus, IconUpload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { httpUrl } from '@/lib/httpUrl';
import { useServerList } from '@/features/staff/kit/serverList';
import { onlineOnly } from '@/features/staff/kit/writes';
import { PagedTable } from '../PagedTable';
import { FormDialog } from '../FormDialog';
import { DeleteAction } from '../rowActions';
import { SortableList } from '../SortableList';
import { addMember, deleteMember, fetchAllMembers, fetchMembers, saveMemberOrder, updateMember, type Member, type MemberFields } from './api';
import { reportWrite } from './common';
import { teamOrderError } from './logic';

const emptyMember: MemberFields = { name: '', designation: '', education: '', order: '' };
const required = (message: string) => ({ validate: (v: string) => (v.trim() ? true : message) });

function MemberDialog({ member, opened, onClose, onSaved }: { member: Member | null; opened: boolean; onClose: () => void; onSaved: () => void }) {
  const { showToast } = useToast();
  const form = useForm<MemberFields>({
    values: member ? { name: member.name, designation: member.designation, education: member.education, order: String(member.order) } : emptyMember,
  });
  const [choosing, setChoosing] = useState<File | null>(null);
  const [picture, setPicture] = useState<Blob | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  useEffect(() => {
    if (!picture) return setPreview(null);
    const url = URL.createObjectURL(picture);
    setPreview(url);
    return () => URL.revokeObjectURL(url);
  }, [picture]);
  const close = () => {
    form.reset(emptyMember);
    setPicture(null);
    onClose();
  };
  const submit = form.handleSubmit(async (v) => {
    // A multipart body cannot wait in the offline queue.
    const out = await onlineOnly(
      () => reportWrite(showToast, () => (member ? updateMember(member.id, { ...v, image: picture }) : addMember({ ...v, image: picture })), member ? 'Member updated successfully' : 'Member added successfully'),
      showToast,
    );
    if (out && out !== 'failed') {
      close();
      onSaved();
    }
  });
  const current = preview ?? (member ? httpUrl(member.image) : null);
  return (
    <>
      <FormDialog
        opened={opened && !choosing}
        onClose={close}
        title={member ? 'Edit Member' : 'Add Member'}
        submitLabel={member ? 'Update Member' : 'Add Member'}
        onSubmit={() => void submit()}
        busy={form.formState.isSubmitting}
        enterSubmits
      >
        <Stack gap="sm">
          <Group>
            <Avatar src={current} size={72} radius="md" alt={current ? 'Member picture' : undefined} />
            <FileButton onChange={setChoosing} accept="image/png,image/jpeg,image/webp">
              {(props) => (
                <Button {...props} variant="light" leftSection={<IconUpload size={iconSize.inline} />}>
                  {current ? 'Change picture' : 'Choose picture'}
                </Button>
              )}
            </FileButton>
          </Group>
          <FormTextField control={form.control} name="name" label="Name" required rules={required('Name is required')} />
          <FormTextField control={form.control} name="designation" label="Designation" required rules={required('Designation is required')} />
          <FormTextField control={form.control} name="education" label="Education" required rules={required('degree is required')} />
          <FormTextField control={form.control} name="order" label="Order" required inputMode="numeric" rules={{ validate: teamOrderError }} />
        </Stack>
      </FormDialog>
      <CropDialog
        file={choosing}
        aspect={1}
        output={{ width: 400, height: 400 }}
        onCancel={() => setChoosing(null)}
        onCropped={(b) => {
          setPicture(b);
          setChoosing(null);
        }}
      />
    </>
  );
}

function SortMembersDialog({ opened, onClose, onSaved }: { opened: boolean; onClose: () => void; onSaved: () => void }) {
  const { showToast } = useToast();
  const all = useQuery({ queryKey: ['staff', 'team', 'all'], queryFn: fetchAllMembers, enabled: opened, retry: false, refetchOnWindowFocus: false });
  const [order, setOrder] = useState<Member[]>([]);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (opened && all.data) setOrder(all.data);
  }, [opened, all.data]);
  const save = async () => {
    setBusy(true);
    const out = await reportWrite(showToast, () => saveMemberOrder(order.map((m) => m.id)), 'Members order updated successfully');
    setBusy(false);
    if (out !== 'failed') {
      onClose();
      onSaved();
      void all.refetch();
    }
  };
  let body;
  if (all.isError) body = <ErrorState message={errorText(all.error)} onRetry={() => void all.refetch()} retryLabel="Retry" />;
  else if (!all.data) body = <LoadingState />;
  else if (!order.length) body = <EmptyState title="No members yet" />;
  else
    body = (
      <SortableList
        items={order}
        idOf={(m) => String(m.id)}
        nameOf={(m) => m.name}
        label="Members in order"
        onChange={setOrder}
        render={(m) => (
          <>
            <Avatar src={httpUrl(m.image)} size="sm" radius="sm" />
            <Text size="sm">{m.name}</Text>
            <Text size="sm" c="dimmed">
              {m.designation}
            </Text>
          </>
        )}
      />
    );
  return (
    <FormDialog opened={opened} onClose={onClose} title="Sort Members" submitLabel="Save Order" onSubmit={() => void save()} busy={busy} submitDisabled={!order.length}>
      <Text size="sm" c="dimmed">
        Drag a member by its handle, or focus the handle and use Space and the arrow keys.
      </Text>
      {body}
    </FormDialog>
  );
}

export function TeamPage() {
  usePageTitle('Our Team');
  const [editing, setEditing] = useState<Member | null>(null);
  const [open, setOpen] = useState(false);
  const edit = (member: Member | null) => {
    setEditing(member);
    setOpen(true);
  };
  const [sorting, setSorting] = useState(false);
  const list = useServerList<Member>({ key: ['staff', 'team'], fetch: fetchMembers });
  const columns: DataColumn<Member>[] = [
    { key: 'image', header: 'Picture', render: (m) => <Avatar src={httpUrl(m.image)} radius="sm" alt={m.name} /> },
    { key: 'name', header: 'Name' },
    { key: 'designation', header: 'Designation' },
    { key: 'education', header: 'Education' },
    { key: 'order', header: 'Order' },
    {
      key: 'action',
      header: 'Action',
      render: (m) => (
        <Group gap="xs" wrap="nowrap">
          <Tooltip label="Edit">
            <ActionIcon variant="subtle" aria-label={`Edit ${m.name}`} onClick={() => edit(m)}>
              <IconPencil size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
          <DeleteAction thing="member" successText="Member deleted successfully" onDelete={() => deleteMember(m.id)} onDone={list.reload} />
        </Group>
      ),
    },
  ];
  return (
    <>
      <PageHeader
        title="Our Team"
        actions={
          <>
            <Button variant="default" leftSection={<IconMenu2 size={16} />} onClick={() => setSorting(true)}>
              Sort Members
            </Button>
            <Button leftSection={<IconPlus size={16} />} onClick={() => edit(null)}>
              Add Member
            </Button>
          </>
        }
      />
      <SectionCard>
        <PagedTable list={list} columns={columns} rowKey={(m) => String(m.id)} label="Team members" emptyTitle="No members yet" />
      </SectionCard>
      <MemberDialog member={editing} opened={open} onClose={() => setOpen(false)} onSaved={list.reload} />
      <SortMembersDialog opened={sorting} onClose={() => setSorting(false)} onSaved={list.reload} />
    </>
  );
}
