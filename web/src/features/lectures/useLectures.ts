// The lectures of the visible range for one scope. A newer range or scope aborts the older
// request, whose outcome is then dropped silently.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { isCancel } from 'axios';
import { serverMessageOr } from '@/lib/api/errorText';
import { LectureLoader, type Lecture, type LectureScope } from '@/features/lectures/calendar';

export const timetableErrorText = 'Could not fetch timetable';

export interface LectureRange {
  start: Date;
  end: Date;
}

export function useLectures(scope: LectureScope | null, loader?: LectureLoader) {
  const own = useRef<LectureLoader | null>(null);
  own.current ??= loader ?? new LectureLoader();
  const [range, setRange] = useState<LectureRange | null>(null);
  const [lectures, setLectures] = useState<Lecture[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [force, setForce] = useState(0);
  const scopeKey = JSON.stringify(scope);
  const rangeKey = range ? `${range.start.getTime()}-${range.end.getTime()}` : '';

  useEffect(() => {
    if (!range || !scope) return undefined;
    const ctl = new AbortController();
    const l = own.current!;
    setLoading(true);
    setError(null);
    l.load(range.start, range.end, scope, { signal: ctl.signal, force: force > 0 })
      .then((r) => {
        if (ctl.signal.aborted) return;
        setLectures(r.lectures);
        l.warm(range.start, range.end, scope);
      })
      .catch((e) => {
        if (ctl.signal.aborted || isCancel(e)) return;
        setError(serverMessageOr(e, timetableErrorText));
      })
      .finally(() => {
        if (!ctl.signal.aborted) setLoading(false);
      });
    return () => ctl.abort();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scopeKey, rangeKey, force]);

  const onRange = useCallback((start: Date, end: Date) => {
    setRange((r) => (r && r.start.getTime() === start.getTime() && r.end.getTime() === end.getTime() ? r : { start, end }));
  }, []);
  const reload = useCallback(() => setForce((n) => n + 1), []);
  return useMemo(() => ({ lectures, loading, error, range, onRange, reload }), [lectures, loading, error, range, onRange, reload]);
}
