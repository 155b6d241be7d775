// "Sign out?": asked before a sign-out drops work kept on this computer for the signed-in user.
import { useEffect, useRef, useState } from 'react';
import { Button, Text } from '@mantine/core';
import { Dialog } from '@/ui';

type Asked = { lines: string[]; answer: (signOut: boolean) => void };
let show: ((asked: Asked | null) => void) | null = null;

/** Shows the question with `lines`; resolves true for "Sign out". Without a mounted question, true. */
export function askSignOut(lines: string[]): Promise<boolean> {
  if (!lines.length || !show) return Promise.resolve(true);
  const open = show;
  return new Promise((resolve) => open({ lines, answer: resolve }));
}

export default function SignOutQuestion() {
  const [asked, setAsked] = useState<Asked | null>(null);
  useEffect(() => {
    show = setAsked;
    return () => {
      show = null;
    };
  }, []);
  // the menu that asked gives the focus back to its button as it closes: while the question
  // stands, the focus stays in it, on "Stay signed in" when it strays
  const stay = useRef<HTMLButtonElement>(null);
  const opened = asked !== null;
  useEffect(() => {
    if (!opened) return undefined;
    const keep = (e: FocusEvent) => {
      const b = stay.current;
      const box = b?.closest('[role="dialog"]');
      if (b && box && e.target instanceof Node && !box.contains(e.target)) b.focus();
    };
    document.addEventListener('focusin', keep);
    return () => document.removeEventListener('focusin', keep);
  }, [opened]);
  const answer = (signOut: boolean) => {
    asked?.answer(signOut);
    setAsked(null);
  };
  return (
    <Dialog
      opened={asked !== null}
      onClose={() => answer(false)}
      title="Sign out?"
      role="alertdialog"
      size="sm"
      actions={
        <>
          <Button ref={stay} variant="default" onClick={() => answer(false)} data-autofocus>
            Stay signed in
          </Button>
          <Button color="red" onClick={() => answer(true)}>
            Sign out
          </Button>
        </>
      }
    >
      {asked?.lines.map((l) => (
        <Text key={l} size="sm">
          {l}
        </Text>
      ))}
    </Dialog>
  );
}
