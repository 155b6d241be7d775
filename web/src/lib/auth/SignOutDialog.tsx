// The "Sign out?" window itself; loaded the first time the question is asked.
import { useEffect, useRef } from 'react';
import { Button, Text } from '@mantine/core';
import { Dialog } from '@/ui';

export interface SignOutDialogProps {
  lines: string[];
  opened: boolean;
  answer: (signOut: boolean) => void;
  onMounted: () => void;
}

export default function SignOutDialog({ lines, opened, answer, onMounted }: SignOutDialogProps) {
  useEffect(() => onMounted(), []); // eslint-disable-line react-hooks/exhaustive-deps
  // the menu that asked gives the focus back to its button as it closes: while the question
  // stands, the focus stays in it, on "Stay signed in" when it strays
  const stay = useRef<HTMLButtonElement>(null);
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
  return (
    <Dialog
      opened={opened}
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
      {lines.map((l) => (
        <Text key={l} size="sm">
          {l}
        </Text>
      ))}
    </Dialog>
  );
}
