import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { combineReducers, configureStore } from '@reduxjs/toolkit';
import type { AxiosInstance } from 'axios';
import { resumeEditorReducers, sectionActions, setDesign } from '@/store/resumeEditorSlice';
import { mirrorKey, readMirror, sectionsMirrorMiddleware, sectionsSaveMiddleware } from '@/store/resumeMiddleware';
import { newPart } from '@/features/resume';

function editorStore() {
  const put = vi.fn(async (_url: string, _form: FormData) => ({ data: {} }));
  const client = { put } as unknown as AxiosInstance;
  const store = configureStore({
    reducer: combineReducers(resumeEditorReducers),
    middleware: (d) => d({ serializableCheck: false }).concat(sectionsSaveMiddleware({ client }), sectionsMirrorMiddleware),
  });
  return { store, put };
}

const summary = (id: string, text: string) => ({ ...newPart('summary', 1), id, values: { summary: text } });

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe('older editor store middlewares', () => {
  it('sends one PUT 2,000 ms after three quick changes, with the form fields of the résumé', async () => {
    const { store, put } = editorStore();
    store.dispatch(sectionActions.loadSections({ userId: 7, resumeId: '41', sections: [summary('s1', '')] }));
    store.dispatch(setDesign({ themeColor: '#123456', fontSize: 12 }));
    for (const text of ['H', 'He', 'Hey']) {
      store.dispatch(sectionActions.setField({ id: 's1', key: 'summary', value: text }));
      await vi.advanceTimersByTimeAsync(300);
    }
    expect(put).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(put).toHaveBeenCalledTimes(1);
    const [url, form] = put.mock.calls[0];
    expect(url).toMatch(/\/admin\/resume\/41$/);
    expect([...form.keys()].sort()).toEqual(['font_size', 'score', 'section', 'theme_color']);
    expect(form.get('theme_color')).toBe('#123456');
    expect(form.get('font_size')).toBe('12');
    expect(form.get('score')).toBe('100');
    expect(JSON.parse(String(form.get('section')))[0]).toMatchObject({ id: 's1', name: 'summary', values: { summary: 'Hey' } });
  });

  it('sends nothing without a résumé id, and the save action at once', async () => {
    const { store, put } = editorStore();
    store.dispatch(sectionActions.loadSections({ userId: 7, resumeId: null, sections: [summary('s1', '')] }));
    store.dispatch(sectionActions.setField({ id: 's1', key: 'summary', value: 'x' }));
    store.dispatch(sectionActions.saveSections());
    await vi.advanceTimersByTimeAsync(5_000);
    expect(put).not.toHaveBeenCalled();
    store.dispatch(sectionActions.loadSections({ userId: 7, resumeId: '9', sections: [summary('s1', '')] }));
    store.dispatch(sectionActions.saveSections());
    expect(put).toHaveBeenCalledTimes(1);
  });

  it('opening another résumé sends what was pending to the one before, never into the new one', async () => {
    const { store, put } = editorStore();
    store.dispatch(sectionActions.loadSections({ userId: 7, resumeId: 'A', sections: [summary('a1', '')] }));
    store.dispatch(sectionActions.setField({ id: 'a1', key: 'summary', value: 'About A' }));
    store.dispatch(sectionActions.loadSections({ userId: 7, resumeId: 'B', sections: [summary('b1', 'About B')] }));
    await vi.advanceTimersByTimeAsync(5_000);
    expect(put).toHaveBeenCalledTimes(1);
    expect(put.mock.calls[0][0]).toMatch(/\/A$/);
    expect(String(put.mock.calls[0][1].get('section'))).toContain('About A');
  });

  it('mirrors per user and résumé; the plain old key is never read', () => {
    const { store } = editorStore();
    localStorage.setItem('formSections', JSON.stringify({ sections: [summary('old', 'stale')] }));
    store.dispatch(sectionActions.loadSections({ userId: 7, resumeId: 'A', sections: [summary('a1', 'About A')] }));
    expect(localStorage.getItem(mirrorKey(7, 'A'))).toContain('About A');
    expect(readMirror(7, 'A')?.[0].id).toBe('a1');
    expect(readMirror(7, 'B')).toBeNull();
    expect(readMirror(8, 'A')).toBeNull();
  });
});
