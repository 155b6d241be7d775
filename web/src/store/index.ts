import { combineReducers, configureStore } from '@reduxjs/toolkit';
import { FLUSH, PAUSE, PERSIST, PURGE, REGISTER, REHYDRATE, persistReducer, persistStore } from 'redux-persist';
import type { WebStorage } from 'redux-persist/es/types';
import themeConfig from './themeConfigSlice';
import userData from './userDataSlice';

const rootReducer = combineReducers({ themeConfig, userData });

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
      getDefault({ serializableCheck: { ignoredActions: [FLUSH, REHYDRATE, PAUSE, PERSIST, PURGE, REGISTER] } }),
  });
  return { store, persistor: persistStore(store) };
}

export type RootState = ReturnType<typeof rootReducer>;
export type AppStore = ReturnType<typeof makeStore>['store'];
export type AppDispatch = AppStore['dispatch'];

/** The signed-in user's id for modules without the store: persist:root, else the token's claim. */
export function currentUserId(): number {
  const positive = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
  try {
    const root = JSON.parse(localStorage.getItem('persist:root') ?? 'null');
    const user = root && typeof root.userData === 'string' ? JSON.parse(root.userData) : null;
    const id = positive(user?.user_id);
    if (id) return id;
  } catch {
    // fall back to the token
  }
  try {
    const token = localStorage.getItem('token');
    const part = token?.split('.')[1];
    if (part) {
      const claims = JSON.parse(atob(part.replace(/-/g, '+').replace(/_/g, '/')));
      return positive(claims?.user_id);
    }
  } catch {
    // no user
  }
  return 0;
}
