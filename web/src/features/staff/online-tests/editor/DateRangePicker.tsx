// The schedule's date-range picker: a six-week calendar, start and end times on a 12-hour clock,
// "Apply" stores both dates, unless the end is not after the start; "Cancel" or a click outside
// leaves the stored values as they were.
import { useState } from 'react';
import { ActionIcon, Alert, Box, Button, Group, Popover, SimpleGrid, Stack, Text, UnstyledButton } from '@mantine/core';
import { TextField } from '@/ui';
import { IconCalendar, IconChevronLeft, IconChevronRight, iconSize } from '@/ui/icons';
import {
  calendarWeeks, clickDay, clockOf, closedText, compareDays, dateText, dayFromIso, dayOf, hourInput, minuteInput, rangeProblem, sameDay,
  shaded, storedDate, weekdayLetters, type ClockTime, type Day, type Range,
} from '@/features/staff/online-tests/editor/schedule';

const monthName = (y: number, m: number) => new Date(y, m, 1).toLocaleString('en-US', { month: 'long', year: 'numeric' });

function TimeInputs({ label, value, onChange }: { label: string; value: ClockTime; onChange: (t: ClockTime) => void }) {
  return (
    <Group gap="xs" wrap="nowrap" align="flex-end">
      <Text size="sm" w={40}>
        {label}
      </Text>
      <TextField
        aria-label={`${label} hour`}
        w={52}
        inputMode="numeric"
        value={value.hour}
        onChange={(e) => onChange({ ...value, hour: hourInput(e.currentTarget.value, value.hour) })}
      />
      <Text>:</Text>
      <TextField
        aria-label={`${label} minute`}
        w={52}
        inputMode="numeric"
        value={value.minute}
        onChange={(e) => onChange({ ...value, minute: minuteInput(e.currentTarget.value, value.minute) })}
      />
      <Button.Group>
        {(['AM', 'PM'] as const).map((m) => (
          <Button
            key={m}
            size="xs"
            variant={value.meridiem === m ? 'filled' : 'default'}
            aria-pressed={value.meridiem === m}
            aria-label={`${label} ${m}`}
            onClick={() => onChange({ ...value, meridiem: m })}
          >
            {m}
          </Button>
        ))}
      </Button.Group>
    </Group>
  );
}

export function DateRangePicker({
  start, end, disabled, onApply,
}: {
  start: string;
  end: string;
  disabled?: boolean;
  onApply: (start: string, end: string) => void;
}) {
  const stored: Range = { start: dayFromIso(start), end: dayFromIso(end) };
  const [open, setOpen] = useState(false);
  const [range, setRange] = useState<Range>(stored);
  const [startTime, setStartTime] = useState(() => clockOf(start));
  const [endTime, setEndTime] = useState(() => clockOf(end));
  const [hover, setHover] = useState<Day | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const today = dayOf(new Date());
  const [view, setView] = useState({ y: today.y, m: today.m });

  // each opening starts from the stored values, which is what "Cancel" restores
  const openPicker = () => {
    setRange(stored);
    setStartTime(clockOf(start));
    setEndTime(clockOf(end));
    const first = stored.start ?? today;
    setView({ y: first.y, m: first.m });
    setHover(null);
    setProblem(null);
    setOpen(true);
  };
  const apply = () => {
    const s = range.start ? storedDate(range.start, startTime) : '';
    const e = range.end ? storedDate(range.end, endTime) : '';
    const refused = rangeProblem(s, e);
    setProblem(refused);
    if (refused) return;
    onApply(s, e);
    setOpen(false);
  };
  const shownTimes = open ? [startTime, endTime] : [clockOf(start), clockOf(end)];
  const closed = closedText(stored, shownTimes[0], shownTimes[1]);
  const step = (by: number) => setView((v) => ({ y: v.m + by < 0 ? v.y - 1 : v.m + by > 11 ? v.y + 1 : v.y, m: (v.m + by + 12) % 12 }));

  return (
    // the target's id comes from the popover's: "test-editor-schedule-target", the save checks' anchor
    <Popover id="test-editor-schedule" opened={open} onChange={(o) => (o ? openPicker() : setOpen(false))} position="bottom-start" shadow="md" trapFocus>
      <Popover.Target>
        <UnstyledButton
          aria-label="Schedule"
          disabled={disabled}
          onClick={() => (open ? setOpen(false) : openPicker())}
          style={{ border: '1px solid var(--mantine-color-default-border)', borderRadius: 'var(--mantine-radius-sm)', padding: '8px 12px' }}
        >
          <Group gap="sm" wrap="nowrap">
            <IconCalendar size={iconSize.inline} />
            <Stack gap={0}>
              <Text size="sm">{closed.dates}</Text>
              {closed.times ? (
                <Text size="xs" c="dimmed">
                  {closed.times}
                </Text>
              ) : null}
            </Stack>
          </Group>
        </UnstyledButton>
      </Popover.Target>
      <Popover.Dropdown>
        <Stack gap="sm" role="dialog" aria-label="Choose the schedule">
          <Group justify="space-between">
            <ActionIcon variant="subtle" aria-label="Previous month" onClick={() => step(-1)}>
              <IconChevronLeft size={iconSize.inline} />
            </ActionIcon>
            <Text fw={600}>{monthName(view.y, view.m)}</Text>
            <ActionIcon variant="subtle" aria-label="Next month" onClick={() => step(1)}>
              <IconChevronRight size={iconSize.inline} />
            </ActionIcon>
          </Group>
          <SimpleGrid cols={7} spacing={2} verticalSpacing={2} onMouseLeave={() => setHover(null)}>
            {weekdayLetters.map((l, i) => (
              <Text key={i} size="xs" ta="center" c="dimmed">
                {l}
              </Text>
            ))}
            {calendarWeeks(view.y, view.m).flat().map((day) => {
              const ends = sameDay(day, range.start) || sameDay(day, range.end);
              const inRange = shaded(range, day, hover);
              return (
                <Box
                  key={dateText(day)}
                  component="button"
                  type="button"
                  aria-label={dateText(day)}
                  aria-pressed={ends}
                  onClick={() => setRange((r) => clickDay(r, day))}
                  onMouseEnter={() => setHover(day)}
                  style={{
                    border: sameDay(day, today) ? '1px solid var(--mantine-primary-color-filled)' : '1px solid transparent',
                    borderRadius: 'var(--mantine-radius-sm)',
                    padding: '4px 0',
                    cursor: 'pointer',
                    background: ends ? 'var(--mantine-primary-color-filled)' : inRange ? 'var(--mantine-primary-color-light)' : 'transparent',
                    color: ends ? 'var(--mantine-color-white)' : day.m !== view.m ? 'var(--mantine-color-dimmed)' : 'inherit',
                    fontWeight: compareDays(day, today) === 0 ? 700 : 400,
                  }}
                >
                  {day.d}
                </Box>
              );
            })}
          </SimpleGrid>
          <TimeInputs label="Start" value={startTime} onChange={setStartTime} />
          <TimeInputs label="End" value={endTime} onChange={setEndTime} />
          {problem ? (
            <Alert color="red" role="alert" p="xs" maw={320}>
              {problem}
            </Alert>
          ) : null}
          <Group justify="flex-end">
            <Button variant="default" onClick={() => setOpen(false)}>
              Cancel
            </Button>
            <Button onClick={apply}>Apply</Button>
          </Group>
        </Stack>
      </Popover.Dropdown>
    </Popover>
  );
}
