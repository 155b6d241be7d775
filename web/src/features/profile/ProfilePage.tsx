import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Avatar, Button, FileInput, Group, Stack, Table, Text, Title } from '@mantine/core';
import { Dialog, EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, TextField, usePageTitle } from '@/ui';
import { IconPencil, IconUser, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { onlineOnly } from '@/features/staff/kit/writes';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { updateUserData } from '@/store/userDataSlice';
import { displayName, fallbackPicture, fetchProfile, initials, pictureOf, profileNumbers, saveProfile, type Profile } from './profileRecord';

const profileKey = ['student-profile'] as const;

function EditProfile({ profile, userId, onClose }: { profile: Profile; userId: string | number; onClose: () => void }) {
  const { showToast } = useToast();
  const dispatch = useAppDispatch();
  const queryClient = useQueryClient();
  const [first, setFirst] = useState(String(profile.user.first_name ?? ''));
  const [last, setLast] = useState(String(profile.user.last_name ?? ''));
  const [image, setImage] = useState<File | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const save = async () => {
    if (!first.trim()) {
      setError('Please enter first name');
      return;
    }
    setBusy(true);
    try {
      const done = await onlineOnly(async () => {
        await saveProfile(userId, { first_name: first.trim(), last_name: last.trim(), image });
        return true;
      }, showToast);
      if (!done) return;
      const name = [first.trim(), last.trim()].filter(Boolean).join(' ');
      if (name !== displayName(profile.user)) dispatch(updateUserData({ user_name: name }));
      // a reload could be answered from the response cache, which this write does not clear
      queryClient.setQueryData<Profile | null>(profileKey, { ...profile, user: { ...profile.user, first_name: first.trim(), last_name: last.trim() } });
      showToast('success', 'Profile updated successfully');
      onClose();
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      opened
      onClose={onClose}
      title="Edit profile"
      actions={
        <>
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button onClick={() => void save()} loading={busy}>Save</Button>
        </>
      }
    >
      <Stack gap="sm">
        <TextField label="First name" required value={first} error={error} onChange={(e) => { setFirst(e.currentTarget.value); setError(null); }} />
        <TextField label="Last name" value={last} onChange={(e) => setLast(e.currentTarget.value)} />
        <FileInput label="Picture" accept="image/*" value={image} onChange={setImage} clearable placeholder="Choose an image" />
      </Stack>
    </Dialog>
  );
}

export default function ProfilePage() {
  usePageTitle('Profile');
  const user = useAppSelector((s) => s.userData) as { user_id?: unknown };
  const q = useQuery({ queryKey: profileKey, queryFn: fetchProfile, enabled: user?.user_id !== undefined });
  const [editing, setEditing] = useState(false);

  let body;
  if (q.isLoading) body = <LoadingState />;
  else if (q.isError) body = <ErrorState message={errorText(q.error)} onRetry={() => q.refetch()} />;
  else if (!q.data) body = <EmptyState icon={<IconUser size={iconSize.state} stroke={1.5} />} title="No profile found" />;
  else {
    const p = q.data;
    const numbers = profileNumbers(p.user);
    const picture = pictureOf(p.user);
    body = (
      <Stack gap="md">
        <SectionCard
          actions={<Button size="xs" variant="light" leftSection={<IconPencil size={iconSize.inline} />} onClick={() => setEditing(true)}>Edit profile</Button>}
        >
          <Group gap="lg" align="flex-start">
            <Avatar
              src={picture}
              size={96}
              radius="xl"
              alt={displayName(p.user) || 'Profile picture'}
              imageProps={{ onError: (e: React.SyntheticEvent<HTMLImageElement>) => { if (!e.currentTarget.src.endsWith(fallbackPicture)) e.currentTarget.src = fallbackPicture; } }}
            >
              {initials(p.user)}
            </Avatar>
            <Stack gap={6}>
              <Title order={2}>{displayName(p.user) || '—'}</Title>
              {p.schoolName ? <Text c="dimmed">{p.schoolName}</Text> : null}
              <Text size="sm"><Text span fw={600}>Email address: </Text>{String(p.user.email ?? '—')}</Text>
              <Text size="sm"><Text span fw={600}>Enrollment number: </Text>{numbers.enrollment}</Text>
              <Text size="sm"><Text span fw={600}>Roll number: </Text>{numbers.roll}</Text>
            </Stack>
          </Group>
        </SectionCard>
        {p.mappings.length > 0 ? (
          <SectionCard title="Classes">
            <Table>
              <Table.Thead>
                <Table.Tr><Table.Th>Course</Table.Th><Table.Th>Semester</Table.Th><Table.Th>Division</Table.Th></Table.Tr>
              </Table.Thead>
              <Table.Tbody>
                {p.mappings.map((m, i) => (
                  <Table.Tr key={i}>
                    <Table.Td>{String(m.category_name ?? m.class_name ?? '—')}</Table.Td>
                    <Table.Td>{String(m.subcategory_name ?? m.sub_category_name ?? m.subject_name ?? '—')}</Table.Td>
                    <Table.Td>{String(m.division_name ?? '—')}</Table.Td>
                  </Table.Tr>
                ))}
              </Table.Tbody>
            </Table>
          </SectionCard>
        ) : null}
        {editing ? <EditProfile profile={p} userId={(p.user.user_id ?? p.user.id ?? user.user_id) as string | number} onClose={() => setEditing(false)} /> : null}
      </Stack>
    );
  }
  return (
    <section className="profile-page">
      <PageHeader title="Profile" />
      {body}
    </section>
  );
}
