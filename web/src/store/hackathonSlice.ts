// The running contest: its problems in contest order, their names and the allowed time in
// minutes. Memory only: the store persists nothing but the signed-in user.
import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

export interface HackathonProblems {
  problemIds: (number | string)[];
  /** Allowed time in minutes. */
  totalTime: number;
  problemName: string[];
}

const initialState: HackathonProblems = { problemIds: [], totalTime: 0, problemName: [] };

const hackathonSlice = createSlice({
  name: 'hackathonProblems',
  initialState,
  reducers: {
    setProblems: (_state, action: PayloadAction<HackathonProblems>) => ({
      problemIds: [...action.payload.problemIds],
      totalTime: action.payload.totalTime,
      problemName: [...action.payload.problemName],
    }),
    addProblem: (state, action: PayloadAction<number | string>) => {
      state.problemIds.push(action.payload);
    },
    setTotalTime: (state, action: PayloadAction<number>) => {
      state.totalTime = action.payload;
    },
    clearProblems: () => initialState,
  },
});

export const { setProblems, addProblem, setTotalTime, clearProblems } = hackathonSlice.actions;
export default hackathonSlice.reducer;
