// The older editor's two store middlewares: a debounced save of the parts, and a local mirror.
import type { Middleware } from '@reduxjs/toolkit';
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { completionScore, type OlderPart } from '@/features/resume/older/older';
import type { DesignSettings, FormSectionsState } from './resumeEditorSlice';

interface EditorState {
  formSections: FormSectionsState;
  settingsResume: DesignSettings;
}

export const sectionsSaveDelay = 2_000;

export interface SaveOptions {
  client?: AxiosInstance;
  timers?: { set: (fn: () => void, ms: number) => unknown; clear: (h: unknown) => void };
  onError?: (e: unknown) => void;
}

interface Snapshot {
  id: string;
  sections: OlderPart[];
  design: DesignSettings;
}

export function sectionsForm(s: Snapshot): FormData {
  const form = new FormData();
  form.append('theme_color', s.design.themeColor);
  form.append('font_size', String(s.design.fontSize));
  form.append('section', JSON.stringify(s.sections.map((p) => ({ id: p.id, name: p.name, header: p.header, values: p.values, status: p.status }))));
  form.append('score', String(completionScore(s.sections)));
  return form;
}

const isEdit = (type: string) => type.startsWith('formSections/') && type !== 'formSections/loadSections' && type !== 'formSections/clearSections';

/**
 * PUT /admin/resume/{id} 2 s after the last change of the parts (at once for the save action). The
 * parts are captured with their own résumé id, so opening another résumé first sends what is pending
 * for the one before, never into the new one.
 */
export function sectionsSaveMiddleware({ client = authorisedHttpClient, timers, onError }: SaveOptions = {}): Middleware {
  const t = timers ?? { set: (fn: () => void, ms: number) => setTimeout(fn, ms), clear: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>) };
  let pending: Snapshot | null = null;
  let timer: unknown = null;
  const send = () => {
    if (timer !== null) t.clear(timer);
    timer = null;
    const s = pending;
    pending = null;
    if (!s) return;
    client.put(apiUrl('PUT /admin/resume/{}', s.id), sectionsForm(s)).catch((e) => onError?.(e));
  };
  return (api) => (next) => (action) => {
    const type = (action as { type?: unknown }).type;
    if (type === 'formSections/loadSections' && pending) send();
    const result = next(action);
    if (typeof type !== 'string' || !(isEdit(type) || type === 'settingsResume/setDesign')) return result;
    const state = api.getState() as EditorState;
    const id = state.formSections.resumeId;
    if (!id) return result;
    pending = { id, sections: state.formSections.sections, design: state.settingsResume };
    if (type === 'formSections/saveSections') send();
    else {
      if (timer !== null) t.clear(timer);
      timer = t.set(send, sectionsSaveDelay);
    }
    return result;
  };
}

export const mirrorKey = (userId: number, resumeId: string) => `formSections:${userId}:${resumeId}`;

/** Copies the parts, with the design settings, to local storage after every action while there are parts. */
export const sectionsMirrorMiddleware: Middleware = (api) => (next) => (action) => {
  const result = next(action);
  const { formSections, settingsResume } = api.getState() as EditorState;
  if (formSections?.resumeId && formSections.sections.length) {
    try {
      localStorage.setItem(mirrorKey(formSections.userId, formSections.resumeId), JSON.stringify({ sections: formSections.sections, settings: settingsResume }));
    } catch {
      // a full or missing storage only loses the mirror
    }
  }
  return result;
};

/** The mirror of this user's résumé, or null. */
export function readMirror(userId: number, resumeId: string): OlderPart[] | null {
  try {
    const raw = localStorage.getItem(mirrorKey(userId, resumeId));
    const v = raw ? JSON.parse(raw) : null;
    const list = v && Array.isArray(v.sections) ? v.sections : null;
    return list && list.every((p: unknown) => p && typeof p === 'object' && typeof (p as OlderPart).id === 'string' && typeof (p as OlderPart).name === 'string') ? list : null;
  } catch {
    return null;
  }
}
