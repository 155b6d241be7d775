import { combineReducers, configureStore } from '@reduxjs/toolkit';
import { FLUSH, PAUSE, PERSIST, PURGE, REGISTER, REHYDRATE, persistReducer, persistStore } from 'redux-persist';
import type { WebStorage } from 'redux-persist/es/types';
import themeConfig from './themeConfigSlice';
import userData from './userDataSlice';
import { resumeEditorReducers } from './resumeEditorSlice';
import { sectionsMirrorMiddleware, sectionsSaveMiddleware } from './resumeMiddleware';
import coursesLesson from './coursesLessonSlice';
import hackathonSlice from './hackathonSlice';

const rootReducer = combineReducers({ themeConfig, userData, coursesLesson, hackathonSlice, ...resumeEditorReducers });

// localStorage when there is one; the static export renders pages without it.
const noStorage: WebStorage = {
  getItem: async () => null,
  setItem: async () => undefined,
  removeItem: async () => undefined,
};
const localStorageBacked: WebStorage = {
  getItem: async (key) => window.localStorage.getItem(key),
  setItem: async (key, value) => window.localStorage.setItem(key, value),
  removeItem: async (key) => window.localStorage.removeItem(key),
};

export const persistConfig = {
  key: 'root',
  storage: typeof window === 'undefined' ? noStorage : localStorageBacked,
  whitelist: ['userData'],
};

export function makeStore() {
  const store = configureStore({
    reducer: persistReducer(persistConfig, rootReducer),
    middleware: (getDefault) =>
      getDefault({ serializableCheck: { ignoredActions: [FLUSH, REHYDRATE, PAUSE, PERSIST, PURGE, REGISTER] } }).concat(
        sectionsSaveMiddleware(),
        sectionsMirrorMiddleware,
      ),
  });
  return { store, persistor: persistStore(store) };
}

export type RootState = ReturnType<typeof rootReducer>;
export type AppStore = ReturnType<typeof makeStore>['store'];
export type AppDispatch = AppStore['dispatch'];

export { currentUserId } from '@/lib/auth/currentUser';
