// A month of lectures: Sunday in red, today marked, up to three lectures a day then "+{n} more".
import { useMemo } from 'react';
import { SimpleGrid, Stack, Text, UnstyledButton } from '@mantine/core';
import { dayText, type Lecture } from '@/features/lectures/calendar';

const weekDays = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const shownPerDay = 3;

export const monthStart = (d: Date) => new Date(d.getFullYear(), d.getMonth(), 1);
export const longDay = (d: Date) => d.toLocaleDateString('en-US', { month: 'long', day: 'numeric', year: 'numeric' });

export function MonthGrid({ month, lectures, onDay, colourOf, selected }: { month: Date; lectures: Lecture[]; onDay: (day: Date) => void; colourOf: (l: Lecture) => string; selected?: Date | null }) {
  const today = dayText(new Date());
  const byDay = useMemo(() => {
    const m = new Map<string, Lecture[]>();
    for (const l of lectures) {
      const d = new Date(l.start);
      if (Number.isNaN(d.getTime())) continue;
      const k = dayText(d);
      m.set(k, [...(m.get(k) ?? []), l]);
    }
    for (const list of m.values()) list.sort((a, b) => a.start.localeCompare(b.start));
    return m;
  }, [lectures]);
  const first = monthStart(month);
  const days = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate();
  const cells: (Date | null)[] = [...Array(first.getDay()).fill(null), ...Array.from({ length: days }, (_, i) => new Date(first.getFullYear(), first.getMonth(), i + 1))];
  const weeks = Array.from({ length: Math.ceil(cells.length / 7) }, (_, w) => cells.slice(w * 7, w * 7 + 7));
  // A grid of weeks: each day is a cell holding its button (the day's full date) and its lectures;
  // the button spreads over the whole cell, so a click anywhere in the day picks it.
  return (
    <div role="grid" aria-label={month.toLocaleDateString('en-US', { month: 'long', year: 'numeric' })}>
      <SimpleGrid cols={7} spacing={4} role="row">
        {weekDays.map((w, i) => (
          <Text key={w} role="columnheader" ta="center" fw={600} size="sm" c={i === 0 ? 'red' : undefined}>{w}</Text>
        ))}
      </SimpleGrid>
      {weeks.map((week, w) => (
        <SimpleGrid key={w} cols={7} spacing={4} mt={4} role="row">
          {week.map((d, i) => {
            if (!d) return <div key={`blank-${i}`} role="gridcell" />;
            const key = dayText(d);
            const list = byDay.get(key) ?? [];
            const isToday = key === today;
            const isSelected = selected ? dayText(selected) === key : false;
            return (
              <div
                key={key}
                role="gridcell"
                className="month-day"
                style={{ border: `1px solid var(--mantine-color-${isSelected ? 'blue-7' : isToday ? 'blue-5' : 'default-border'})`, borderRadius: 'var(--mantine-radius-sm)', minHeight: 84, padding: 6 }}
              >
                <UnstyledButton
                  className="month-day-button"
                  aria-label={longDay(d)}
                  aria-current={isToday ? 'date' : undefined}
                  aria-pressed={selected === undefined ? undefined : isSelected}
                  onClick={() => onDay(d)}
                >
                  <Text component="span" size="sm" fw={isToday ? 700 : 500} c={d.getDay() === 0 ? 'red' : undefined}>{d.getDate()}</Text>
                </UnstyledButton>
                <Stack gap={2}>
                  {list.slice(0, shownPerDay).map((l) => (
                    <Text key={l.id} size="xs" truncate c={colourOf(l)}>{l.title}</Text>
                  ))}
                  {list.length > shownPerDay ? <Text size="xs" c="dimmed">{`+${list.length - shownPerDay} more`}</Text> : null}
                </Stack>
              </div>
            );
          })}
        </SimpleGrid>
      ))}
    </div>
  );
}
