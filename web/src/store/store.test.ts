import { describe, expect, it } from 'vitest';
import { makeStore, currentUserId } from './index';
import { clearUserData, setUserData, updateUserData } from './userDataSlice';
import { setPageTitle, toggleLocale, toggleRTL, toggleTheme } from './themeConfigSlice';

const ready = (persistor: ReturnType<typeof makeStore>['persistor']) =>
  new Promise<void>((resolve) => {
    if (persistor.getState().bootstrapped) return resolve();
    const stop = persistor.subscribe(() => {
      if (persistor.getState().bootstrapped) {
        stop();
        resolve();
      }
    });
  });

const flushed = async (persistor: ReturnType<typeof makeStore>['persistor']) => {
  await persistor.flush();
  return JSON.parse(localStorage.getItem('persist:root') ?? 'null');
};

describe('application store', () => {
  it('persists only userData under persist:root', async () => {
    const { store, persistor } = makeStore();
    await ready(persistor);
    store.dispatch(setUserData({ user_id: 7, role_id: 3 }));
    store.dispatch(updateUserData({ user_name: 'Lena' }));
    store.dispatch(toggleLocale('de'));
    const saved = await flushed(persistor);
    expect(Object.keys(saved).sort()).toEqual(['_persist', 'userData']);
    expect(JSON.parse(saved.userData)).toEqual({ user_id: 7, role_id: 3, user_name: 'Lena' });
    expect(JSON.parse(saved._persist)).toMatchObject({ version: -1, rehydrated: true });
    expect(currentUserId()).toBe(7);
    store.dispatch(clearUserData());
    expect(JSON.parse((await flushed(persistor)).userData)).toEqual({});
  });

  it('restores userData after a reload', async () => {
    const first = makeStore();
    await ready(first.persistor);
    first.store.dispatch(setUserData({ user_id: 9 }));
    await first.persistor.flush();
    const second = makeStore();
    await ready(second.persistor);
    expect(second.store.getState().userData).toEqual({ user_id: 9 });
  });

  it('falls back to the token claim for the user id', () => {
    const payload = btoa(JSON.stringify({ user_id: 12 })).replace(/=+$/, '');
    localStorage.setItem('token', `h.${payload}.s`);
    expect(currentUserId()).toBe(12);
    localStorage.setItem('persist:root', JSON.stringify({ userData: JSON.stringify({ user_id: -1 }) }));
    expect(currentUserId()).toBe(12);
  });

  it('display settings keep their keys and apply to the document', () => {
    const { store } = makeStore();
    store.dispatch(toggleTheme('dark'));
    expect(store.getState().themeConfig.isDarkMode).toBe(true);
    expect(document.body.classList.contains('dark')).toBe(true);
    store.dispatch(toggleRTL('rtl'));
    expect(document.documentElement.getAttribute('dir')).toBe('rtl');
    expect([localStorage.getItem('theme'), localStorage.getItem('rtlClass')]).toEqual(['dark', 'rtl']);
    store.dispatch(toggleLocale(undefined));
    expect(localStorage.getItem('i18nextLng')).toBe('en');
    store.dispatch(setPageTitle('Sign In'));
    expect(document.title).toBe('Sign In | Tamsket');
  });
});
