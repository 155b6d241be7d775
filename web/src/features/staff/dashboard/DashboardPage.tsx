import { useRouter } from 'next/router';
import { Stack, Text } from '@mantine/core';
import { PageHeader, SectionCard, SelectField, usePageTitle } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { seesAllInstitutes } from '../PagedTable';
import { loadInstitutes, offlineListText } from './api';
import { Colleges } from './Colleges';
import { EngagementGrid, LoginHeatmap } from './Engagement';
import { HeadlineCards, People } from './People';
import { useLoaded } from './Widget';

const param = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? null;
/** Role 1 and Supervisor-level users see how many institutes there are. */
const countsInstitutes = (role: number) => role === 1 || role >= 8;

export default function DashboardPage() {
  usePageTitle('Dashboard');
  const router = useRouter();
  const user = useAppSelector((s) => s.userData);
  const role = Number(user.role_id);
  const wide = seesAllInstitutes(role);
  const institutes = useLoaded(['staff', 'dashboard', 'institutes'], loadInstitutes, wide);
  const own = user.school_id !== undefined && user.school_id !== null && String(user.school_id) !== '' ? String(user.school_id) : null;
  const school = wide ? param(router.query.school) : own;
  const list = institutes.data?.state === 'ok' ? institutes.data.data : [];
  const pick = (id: string | null) => {
    const { school: _drop, ...rest } = router.query;
    void router.replace({ pathname: router.pathname, query: id ? { ...rest, school: id } : rest }, undefined, { shallow: true });
  };
  const pickerNote =
    institutes.data && institutes.data.state !== 'ok' ? (institutes.data.state === 'offline' ? offlineListText : 'Could not load the institutes.') : null;
  return (
    <Stack gap="md">
      <PageHeader
        title="Dashboard"
        actions={
          wide ? (
            <SelectField
              label="Institute"
              placeholder="All institutes"
              data={list.map((s) => ({ value: s.id, label: s.name }))}
              value={school}
              onChange={pick}
              searchable
              clearable
              w={240}
              error={pickerNote ?? undefined}
            />
          ) : undefined
        }
      />
      <HeadlineCards school={school} institutes={wide && countsInstitutes(role) ? institutes : null} />
      {(wide || own) && (
        <>
          <Colleges active only={wide ? null : own} />
          <Colleges active={false} only={wide ? null : own} />
        </>
      )}
      <EngagementGrid school={school} />
      <LoginHeatmap school={school} />
      {school ? <People school={school} /> : <SectionCard><Text c="dimmed">Choose an institute to see its students and teachers.</Text></SectionCard>}
    </Stack>
  );
}
