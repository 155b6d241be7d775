// The contest layout's attempt timer outside a contest: the practice page's timer model with this
// header's labels and marks.
import { useState } from 'react';
import { Button, Group, Menu } from '@mantine/core';
import { IconClock, IconDots, iconSize } from '@/ui/icons';
import { TimerDialog } from '@/features/practice/TimerDialog';
import { TimerMenu } from '@/features/practice/TimerControl';
import { atZero, timerText, type ActiveTimer, type ProblemTimer } from '@/features/practice';

function mark(t: ActiveTimer): string {
  if (t.finished) return '✓';
  if (atZero(t)) return '⚠';
  if (t.paused) return '⏸';
  return t.kind === 'countdown' ? 'left' : '';
}

export function HeaderTimer({ timer }: { timer: ProblemTimer }) {
  const [asking, setAsking] = useState(false);
  const t = timer.state;
  const dialog = <TimerDialog opened={asking} onClose={() => setAsking(false)} onStart={timer.start} />;
  if (t === null) {
    return (
      <>
        <Button
          variant="default"
          size="xs"
          leftSection={<IconClock size={iconSize.inline} />}
          title="Click to start tracking how long this problem takes"
          onClick={() => setAsking(true)}
        >
          Start timer
        </Button>
        {dialog}
      </>
    );
  }
  const m = mark(t);
  return (
    <Group gap={2} wrap="nowrap" className="problem-timer">
      <Menu position="bottom-end" withinPortal>
        <Menu.Target>
          <Button variant="default" size="xs" color={atZero(t) ? 'red' : undefined} leftSection={<IconClock size={iconSize.inline} />} rightSection={<IconDots size={iconSize.inline} />} aria-label={`Timer ${timerText(t.seconds)}${m ? ` ${m}` : ''}: options`}>
            <span className="timer-time" style={{ fontVariantNumeric: 'tabular-nums' }}>
              {timerText(t.seconds)}
            </span>
            {m ? <span style={{ marginInlineStart: 6 }}>{m}</span> : null}
          </Button>
        </Menu.Target>
        <TimerMenu timer={timer} pause="Pause" resume="Resume" />
      </Menu>
      {dialog}
    </Group>
  );
}
