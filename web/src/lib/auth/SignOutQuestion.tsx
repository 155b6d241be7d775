// "Sign out?": asked before a sign-out drops work kept on this computer for the signed-in user.
import { lazy, Suspense, useEffect, useState } from 'react';

type Asked = { lines: string[]; answer: (signOut: boolean) => void };
let show: ((asked: Asked | null) => void) | null = null;

// The window's pieces load the first time the question is asked. It is mounted closed and opened
// once there, and stays mounted after, so it opens and closes (focus kept and given back) as a kit
// dialog does.
const SignOutDialog = lazy(() => import('./SignOutDialog'));

/** Shows the question with `lines`; resolves true for "Sign out". Without a mounted question, true. */
export function askSignOut(lines: string[]): Promise<boolean> {
  if (!lines.length || !show) return Promise.resolve(true);
  const open = show;
  return new Promise((resolve) => open({ lines, answer: resolve }));
}

export default function SignOutQuestion() {
  const [asked, setAsked] = useState<Asked | null>(null);
  const [used, setUsed] = useState(false);
  const [ready, setReady] = useState(false);
  useEffect(() => {
    show = (a) => {
      setAsked(a);
      if (a) setUsed(true);
    };
    return () => {
      show = null;
    };
  }, []);
  if (!used) return null;
  const answer = (signOut: boolean) => {
    asked?.answer(signOut);
    setAsked(null);
  };
  return (
    <Suspense fallback={null}>
      <SignOutDialog lines={asked?.lines ?? []} opened={ready && asked !== null} answer={answer} onMounted={() => setReady(true)} />
    </Suspense>
  );
}
