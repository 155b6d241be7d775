// The custom period's two date fields.
import { DateField } from '@/ui/fields/DateField';

export default function DateRange({ start, end, onStart, onEnd, error }: {
  start: string | null; end: string | null; onStart: (v: string | null) => void; onEnd: (v: string | null) => void; error: string | null;
}) {
  return (
    <>
      <DateField label="Start date" value={start} onChange={(v) => onStart(v ? String(v) : null)} w={150} clearable />
      <DateField label="End date" value={end} onChange={(v) => onEnd(v ? String(v) : null)} w={150} clearable error={error ?? undefined} />
    </>
  );
}
