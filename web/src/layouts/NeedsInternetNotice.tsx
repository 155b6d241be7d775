import { useRouter } from 'next/router';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { duzivevPrepAvailable } from '@/lib/native/probes';
import { connectivity } from '@/lib/cache/connectivity';
import { useAppSelector } from '@/store/hooks';
import { Alert } from '@mantine/core';
import { EmptyState, SectionCard } from '@/ui';
import { IconWifiOff, iconSize } from '@/ui/icons';

/** The connectivity monitor's state once mounted (null before: the first render is the export's own). */
function useMonitorOnline(): boolean | null {
  const [online, setOnline] = useState<boolean | null>(null);
  useEffect(() => {
    setOnline(connectivity.isOnline());
    return connectivity.subscribe(setOnline);
  }, []);
  return online;
}

/**
 * Replaces a page that needs the server while the connectivity monitor reports offline, when
 * offline preparation exists here; with `keepOpen` a page that was open before stays, with a note.
 */
export default function NeedsInternetNotice({ title, keepOpen = false, children }: { title: string; keepOpen?: boolean; children: ReactNode }) {
  const role = Number(useAppSelector((s) => s.userData.role_id));
  const online = useMonitorOnline();
  const offline = online === false;
  const router = useRouter();
  const [prep, setPrep] = useState(false);
  const lastOnlinePath = useRef<string | null>(null);
  const path = router.asPath;

  useEffect(() => {
    let live = true;
    void duzivevPrepAvailable().then((ok) => live && setPrep(ok));
    return () => {
      live = false;
    };
  }, []);
  if (online === true) lastOnlinePath.current = path;

  if (!(prep && role > 0 && offline)) return <>{children}</>;
  if (keepOpen && lastOnlinePath.current === path) {
    return (
      <>
        <Alert role="status" className="offline-status" color="yellow" variant="light" icon={<IconWifiOff size={iconSize.inline} />} mb="md">
          You&apos;re offline. Your code stays here; Run and Submit work again once you&apos;re back online.
        </Alert>
        {children}
      </>
    );
  }
  return (
    <section className="needs-internet">
      <SectionCard maw={560} mx="auto">
        <EmptyState
          icon={<IconWifiOff size={iconSize.state} stroke={1.5} />}
          title={`${title} needs internet`}
          titleOrder={1}
          message="Connect to the internet to open this page. Your placement tests and results still work offline."
        />
      </SectionCard>
    </section>
  );
}
