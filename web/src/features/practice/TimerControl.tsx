// The practice header's timer: hidden until started, then the time with " · hide" and a menu.
import { useState } from 'react';
import { ActionIcon, Button, Group, Menu } from '@mantine/core';
import { MenuItem } from '@/ui';
import { IconClock, IconDots, iconSize } from '@/ui/icons';
import { TimerDialog } from '@/features/practice/TimerDialog';
import { atZero, canAddTime, canPause, timerText, type ProblemTimer } from '@/features/practice';

/** The timer's actions; the contest layout's header words pause and resume shorter. */
export function TimerMenu({ timer, pause, resume }: { timer: ProblemTimer; pause: string; resume: string }) {
  const t = timer.state;
  if (t === null) return null;
  return (
    <Menu.Dropdown>
      {canPause(t) ? <Menu.Item onClick={t.paused ? timer.resume : timer.pause}>{t.paused ? resume : pause}</Menu.Item> : null}
      {canAddTime(t) ? <Menu.Item onClick={timer.addFive}>Add 5 minutes</Menu.Item> : null}
      <MenuItem color="red" onClick={timer.reset}>
        Reset timer
      </MenuItem>
    </Menu.Dropdown>
  );
}

export function TimerControl({ timer }: { timer: ProblemTimer }) {
  const [asking, setAsking] = useState(false);
  const [hidden, setHidden] = useState(false);
  const t = timer.state;
  const dialog = <TimerDialog opened={asking} onClose={() => setAsking(false)} onStart={(c) => { setHidden(false); timer.start(c); }} />;
  if (t === null || hidden) {
    return (
      <>
        <Button
          variant="subtle"
          size="xs"
          color="gray"
          leftSection={<IconClock size={iconSize.inline} />}
          title={t === null ? 'Click to start timer' : undefined}
          onClick={() => (t === null ? setAsking(true) : setHidden(false))}
        >
          Timer hidden · show
        </Button>
        {dialog}
      </>
    );
  }
  return (
    <Group gap={2} wrap="nowrap" className="problem-timer">
      <Button
        variant="subtle"
        size="xs"
        color={atZero(t) ? 'red' : 'gray'}
        leftSection={<IconClock size={iconSize.inline} />}
        onClick={() => setHidden(true)}
        aria-label={`Timer ${timerText(t.seconds)}${t.paused ? ', paused' : ''}, hide`}
      >
        <span className="timer-time" style={{ fontVariantNumeric: 'tabular-nums' }}>
          {timerText(t.seconds)}
        </span>
        {' · hide'}
      </Button>
      <Menu position="bottom-end" withinPortal>
        <Menu.Target>
          <ActionIcon variant="subtle" color="gray" aria-label="Timer options (pause, reset, +5m)" title="Timer options (pause, reset, +5m)">
            <IconDots size={iconSize.inline} />
          </ActionIcon>
        </Menu.Target>
        <TimerMenu timer={timer} pause="Pause timer" resume="Resume timer" />
      </Menu>
      {dialog}
    </Group>
  );
}
