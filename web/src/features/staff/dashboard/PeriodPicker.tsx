import { useState } from 'react';
import dynamic from 'next/dynamic';
import { Button, Group } from '@mantine/core';
import { LoadingState, SelectField } from '@/ui';
import { customPeriodError, periods, type Period } from './figures';

// The date pickers' library loads once "Custom" is chosen.
const DateRange = dynamic(() => import('./DateRange'), { ssr: false, loading: () => <LoadingState label="Loading date fields" /> });

export interface PeriodValue {
  period: string;
  start_date?: string;
  end_date?: string;
}

/** "Daily", "Weekly", "Monthly" or "Custom"; a custom range is checked before it is used. */
export function PeriodPicker({ value, onChange }: { value: PeriodValue; onChange: (v: PeriodValue) => void }) {
  const [choice, setChoice] = useState<Period>((periods.find((p) => p.toLowerCase() === value.period) ?? 'Daily') as Period);
  const [start, setStart] = useState<string | null>(value.start_date ?? null);
  const [end, setEnd] = useState<string | null>(value.end_date ?? null);
  const [error, setError] = useState<string | null>(null);
  const apply = () => {
    const problem = customPeriodError(start, end, new Date());
    setError(problem);
    if (!problem) onChange({ period: 'custom', start_date: start!, end_date: end! });
  };
  return (
    <Group gap="sm" align="flex-end" wrap="wrap">
      <SelectField
        label="Period"
        data={[...periods]}
        value={choice}
        allowDeselect={false}
        w={140}
        onChange={(v) => {
          const p = (v ?? 'Daily') as Period;
          setChoice(p);
          setError(null);
          if (p !== 'Custom') onChange({ period: p.toLowerCase() });
        }}
      />
      {choice === 'Custom' && (
        <>
          <DateRange start={start} end={end} onStart={setStart} onEnd={setEnd} error={error} />
          <Button variant="light" onClick={apply}>
            Apply
          </Button>
        </>
      )}
    </Group>
  );
}
