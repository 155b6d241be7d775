// /virtual_labs/v: a server lab by its address, in a full-page frame.
import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { EmptyState, ErrorState, LoadingState } from '@/ui';
import { IconFlask, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { LabIframe } from '@/features/labs/LabFrame';
import { errorText } from '@/lib/api/errorText';
import { currentUserId } from '@/lib/auth/currentUser';
import { flag, isSafeLabAddress, onlineAddress, openFailed } from '@/features/labs';
import { fetchLab } from '@/features/labs/queries';
import { ViewerShell } from './ViewerShell';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v);

export default function ServerLabViewer() {
  const router = useRouter();
  const { showToast } = useToast();
  const id = router.isReady ? one(router.query.id) : undefined;
  const lab = useQuery({ queryKey: ['labs', 'lab', id ?? null], queryFn: () => fetchLab(id as string), enabled: id !== undefined, staleTime: 60_000 });
  const [userId, setUserId] = useState<number | null>(null);
  useEffect(() => setUserId(currentUserId()), []);
  const record = lab.data;
  const name = typeof record?.name === 'string' ? record.name : null;
  const refused = Boolean(record && userId === 0 && flag(record.isLogged));
  useEffect(() => {
    if (!refused) return;
    showToast('error', 'Please login, access denied!');
    void router.replace('/sign_in');
    // once the answer says so
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [refused]);

  if (router.isReady && id === undefined) return <ViewerShell>{<EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title="Lab not found" />}</ViewerShell>;
  if (lab.isError) return <ViewerShell>{<ErrorState message={errorText(lab.error)} onRetry={() => void lab.refetch()} retrying={lab.isFetching} />}</ViewerShell>;
  if (!router.isReady || lab.isLoading || userId === null || refused) return <ViewerShell name={name}>{<LoadingState label="Loading" />}</ViewerShell>;
  if (!record) return <ViewerShell>{<EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title="Lab not found" />}</ViewerShell>;
  // a server address is used only when it is a web address or a path of the interface
  if (!isSafeLabAddress(record.url)) return <ViewerShell name={name}>{<EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title={openFailed} />}</ViewerShell>;
  const src = onlineAddress({ url: record.url, is_saved: record.isSaved }, { userId });
  return (
    <ViewerShell name={name}>
      <LabIframe src={src} title={name ?? 'Virtual Lab'} />
    </ViewerShell>
  );
}
