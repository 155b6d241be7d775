import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { ActionIcon } from '@mantine/core';
import { IconArrowUp, iconSize } from '@/ui/icons';

/** True once the component has mounted (layouts render nothing before). */
export function useMounted() {
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  return mounted;
}

/** The screen loader, removed 200 ms after mount; `again(path)` decides whether route changes show it. */
export function useScreenLoader(again?: (path: string) => boolean) {
  const [shown, setShown] = useState(true);
  const router = useRouter();
  useEffect(() => {
    const t = setTimeout(() => setShown(false), 200);
    return () => clearTimeout(t);
  }, []);
  useEffect(() => {
    if (!again) return;
    let t: ReturnType<typeof setTimeout> | undefined;
    const onDone = (url: string) => {
      if (!again(url.split('?')[0])) return;
      setShown(true);
      clearTimeout(t);
      t = setTimeout(() => setShown(false), 200);
    };
    router.events?.on('routeChangeComplete', onDone);
    return () => {
      router.events?.off('routeChangeComplete', onDone);
      clearTimeout(t);
    };
  }, [router.events, again]);
  return shown ? <div className="screen_loader" aria-hidden="true" /> : null;
}

/** Scroll-to-top button once the scroll position passes 50 px. */
export function ScrollToTop({ target }: { target?: () => HTMLElement | null }) {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const el = target?.() ?? null;
    const read = () => setShown((el ? el.scrollTop : window.scrollY || document.documentElement.scrollTop) > 50);
    const source: HTMLElement | Window = el ?? window;
    source.addEventListener('scroll', read);
    return () => source.removeEventListener('scroll', read);
  }, [target]);
  if (!shown) return null;
  return (
    <ActionIcon
      className="scroll-to-top"
      size="xl"
      radius="xl"
      variant="filled"
      aria-label="Scroll to top"
      onClick={() => {
        const el = target?.();
        if (el) el.scrollTo({ top: 0, behavior: 'smooth' });
        else window.scrollTo({ top: 0 });
      }}
    >
      <IconArrowUp size={iconSize.nav} />
    </ActionIcon>
  );
}

/** The page-transition class: cleared 1,100 ms after an address change, set again before the next. */
export function useTransitionClass(animation: string) {
  const router = useRouter();
  const [cls, setCls] = useState(animation);
  useEffect(() => setCls(animation), [animation]);
  useEffect(() => {
    const t = setTimeout(() => setCls(''), 1100);
    return () => clearTimeout(t);
  }, [router.asPath]);
  useEffect(() => {
    const before = () => setCls(animation);
    router.events?.on('beforeHistoryChange', before);
    return () => router.events?.off('beforeHistoryChange', before);
  }, [router.events, animation]);
  return cls;
}
