// /virtual_labs/view: a downloaded lab from this device (`duzivev`), or a built-in lab (`id`).
import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { EmptyState, LoadingState } from '@/ui';
import { IconFlask, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { LabIframe } from '@/features/labs/LabFrame';
import { currentUserId } from '@/lib/auth/currentUser';
import { isNativeShell } from '@/lib/native/bridge';
import { builtInLab, duzivevAddress, flag, onlineAddress, useDuzivevLabs } from '@/features/labs';
import { ViewerShell } from './ViewerShell';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v);
export const notOnDevice = 'This lab is not downloaded on this device. Open it from My Labs while connected.';

function DuzivevViewer({ labId, exampleId }: { labId: number; exampleId?: string }) {
  const state = useDuzivevLabs();
  const [native, setNative] = useState(true);
  useEffect(() => setNative(isNativeShell()), []);
  const copy = state.labs[labId];
  if (!state.ready && native) return <ViewerShell>{<LoadingState label="Loading" />}</ViewerShell>;
  if (!copy) {
    return (
      <ViewerShell>
        <EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title={notOnDevice} />
      </ViewerShell>
    );
  }
  return (
    <ViewerShell name={copy.name}>
      <LabIframe src={duzivevAddress(labId, copy.entry, exampleId)} title={copy.name} />
    </ViewerShell>
  );
}

function BuiltInViewer({ id, exampleId }: { id: string; exampleId?: string }) {
  const router = useRouter();
  const { showToast } = useToast();
  const lab = builtInLab(id);
  const [userId, setUserId] = useState<number | null>(null);
  useEffect(() => setUserId(currentUserId()), []);
  const refused = Boolean(lab && userId === 0 && flag(lab.is_logged));
  useEffect(() => {
    if (!lab) showToast('error', 'Lab not found');
    else if (refused) {
      showToast('error', 'Please login, access denied!');
      void router.replace('/sign_in');
    }
    // once per lab
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [lab, refused]);
  if (!lab) {
    return (
      <ViewerShell>
        <EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title="Lab not found" />
      </ViewerShell>
    );
  }
  if (userId === null || refused) return <ViewerShell name={lab.name}>{<LoadingState label="Loading" />}</ViewerShell>;
  return (
    <ViewerShell name={lab.name}>
      <LabIframe src={onlineAddress({ ...lab, is_external: false }, { userId, exampleId })} title={lab.name} />
    </ViewerShell>
  );
}

export default function ViewerPage() {
  const { query, isReady } = useRouter();
  if (!isReady) return <ViewerShell>{<LoadingState label="Loading" />}</ViewerShell>;
  const exampleId = one(query.example_id);
  const duzivev = one(query.duzivev) ?? one(query.offline);
  if (duzivev !== undefined && /^\d+$/.test(duzivev)) return <DuzivevViewer labId={Number(duzivev)} exampleId={exampleId} />;
  const id = one(query.id);
  if (id !== undefined) return <BuiltInViewer id={id} exampleId={exampleId} />;
  return (
    <ViewerShell>
      <EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title="Lab not found" />
    </ViewerShell>
  );
}
