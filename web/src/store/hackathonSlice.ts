// The running contest: which contest and attempt it belongs to, its problems in contest order,
// their names and the allowed time in minutes, and the attempts ended in this visit. Memory only:
// the store persists nothing but the signed-in user.
import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

export interface HackathonProblems {
  problemIds: (number | string)[];
  /** Allowed time in minutes. */
  totalTime: number;
  problemName: string[];
  /** The contest and the attempt these problems were set for ("" when not known). */
  hackathonId?: string;
  attachmentId?: string;
}

export interface HackathonSliceState {
  problemIds: (number | string)[];
  totalTime: number;
  problemName: string[];
  hackathonId: string;
  attachmentId: string;
  /** Attempts ended in this visit: history back or forward to one never reopens it. */
  ended: string[];
}

const initialState: HackathonSliceState = { problemIds: [], totalTime: 0, problemName: [], hackathonId: '', attachmentId: '', ended: [] };

const idText = (v: unknown) => (v === undefined || v === null ? '' : String(v));

const hackathonSlice = createSlice({
  name: 'hackathonProblems',
  initialState,
  reducers: {
    setProblems: (state, action: PayloadAction<HackathonProblems>) => ({
      problemIds: [...action.payload.problemIds],
      totalTime: action.payload.totalTime,
      problemName: [...action.payload.problemName],
      hackathonId: idText(action.payload.hackathonId),
      attachmentId: idText(action.payload.attachmentId),
      ended: state.ended,
    }),
    addProblem: (state, action: PayloadAction<number | string>) => {
      state.problemIds.push(action.payload);
    },
    setTotalTime: (state, action: PayloadAction<number>) => {
      state.totalTime = action.payload;
    },
    clearProblems: (state) => ({ ...initialState, ended: state.ended }),
    /** The attempt was ended: its problems go, and it is remembered as ended. */
    attemptEnded: (state, action: PayloadAction<string>) => {
      const id = idText(action.payload);
      const ended = id && !state.ended.includes(id) ? [...state.ended, id] : state.ended;
      if (state.attachmentId === id || !state.attachmentId) return { ...initialState, ended };
      return { ...state, ended };
    },
  },
});

/** The store holds the problems of exactly this contest and attempt. */
export const storeHolds = (s: Pick<HackathonSliceState, 'hackathonId' | 'attachmentId'>, hackathonId: string, attachmentId: string): boolean =>
  s.hackathonId === hackathonId && s.attachmentId === attachmentId && Boolean(hackathonId || attachmentId);

export const { setProblems, addProblem, setTotalTime, clearProblems, attemptEnded } = hackathonSlice.actions;
export default hackathonSlice.reducer;
