import { createSlice, type PayloadAction } from '@reduxjs/toolkit';

export type UserData = Record<string, unknown>;

const userDataSlice = createSlice({
  name: 'userData',
  initialState: {} as UserData,
  reducers: {
    setUserData: (state, action: PayloadAction<UserData>) => ({ ...state, ...action.payload }),
    updateUserData: (state, action: PayloadAction<UserData>) => ({ ...state, ...action.payload }),
    clearUserData: () => ({}),
  },
});

export const { setUserData, updateUserData, clearUserData } = userDataSlice.actions;
export default userDataSlice.reducer;
