// What the board needs from this computer: the pending marks per lecture, whether an upload is
// running, and when each lecture's student list was saved. All follow the stores' own events.
import { useCallback, useEffect, useState } from 'react';
import { attendanceCopies } from '@/lib/results/attendanceCopies';
import { duzivevAttendanceStorage, type LectureSummary } from '@/lib/results/attendanceStorage';
import { attendanceSync } from '@/lib/results/attendanceSync';
import { lectureRow } from '@/features/lectures/board';
import type { Lecture } from '@/features/lectures/calendar';

export function useLocalMarks(userId: number) {
  const [summaries, setSummaries] = useState<Record<string, LectureSummary>>({});
  const [uploading, setUploading] = useState(false);
  const [version, setVersion] = useState(0);
  const refresh = useCallback(() => {
    setUploading(attendanceSync.isInProgress());
    setVersion((v) => v + 1);
    if (userId > 0) duzivevAttendanceStorage.getLectureSummaries(userId).then(setSummaries, () => setSummaries({}));
  }, [userId]);
  useEffect(() => {
    refresh();
    const a = duzivevAttendanceStorage.subscribe(refresh);
    const b = attendanceSync.subscribe(refresh);
    return () => {
      a();
      b();
    };
  }, [refresh]);
  return { summaries, uploading, version };
}

/** Lecture id → when its student list was saved on this computer. */
export function useSavedCopies(lectures: Lecture[]) {
  const [storedAt, setStoredAt] = useState<Record<string, number>>({});
  const key = lectures.map((l) => l.id).join(',');
  const refresh = useCallback(() => {
    attendanceCopies.rosterStoredAt(lectures.map(lectureRow)).then(setStoredAt, () => setStoredAt({}));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  useEffect(() => {
    refresh();
    return attendanceCopies.subscribe(refresh);
  }, [refresh]);
  return storedAt;
}
