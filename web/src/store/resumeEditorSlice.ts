// The older résumé editor's state: its parts, the résumé they belong to, design settings and score.
import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import { newPart, type OlderPart } from '@/features/resume/older/older';

export interface FormSectionsState {
  /** Whose and which résumé the parts are: the mirror and the saves are keyed by both. */
  userId: number;
  resumeId: string | null;
  sections: OlderPart[];
}

const initialSections: FormSectionsState = { userId: 0, resumeId: null, sections: [] };

const at = (s: FormSectionsState, id: string) => s.sections.findIndex((p) => p.id === id);

const formSections = createSlice({
  name: 'formSections',
  initialState: initialSections,
  reducers: {
    /** A résumé opened: replaces everything. */
    loadSections: (_s, a: PayloadAction<FormSectionsState>) => a.payload,
    clearSections: () => initialSections,
    setHeader: (s, a: PayloadAction<{ id: string; header: string }>) => {
      const i = at(s, a.payload.id);
      if (i >= 0) s.sections[i].header = a.payload.header;
    },
    setField: (s, a: PayloadAction<{ id: string; key: string; value: unknown }>) => {
      const i = at(s, a.payload.id);
      const v = i >= 0 ? s.sections[i].values : null;
      if (v && !Array.isArray(v)) v[a.payload.key] = a.payload.value;
    },
    toggleField: (s, a: PayloadAction<{ id: string; key: string }>) => {
      const i = at(s, a.payload.id);
      if (i >= 0) s.sections[i].status[a.payload.key] = s.sections[i].status[a.payload.key] === false;
    },
    /** "+ Add Subsection": a copy of the part right after it. */
    addSubsection: (s, a: PayloadAction<{ id: string; now?: number }>) => {
      const i = at(s, a.payload.id);
      if (i < 0) return;
      const copy = newPart(s.sections[i].name, a.payload.now);
      copy.header = s.sections[i].header;
      copy.status = { ...s.sections[i].status };
      copy.id = `${copy.id}-${s.sections.length}`;
      s.sections.splice(i + 1, 0, copy);
    },
    addPart: (s, a: PayloadAction<{ name: string; now?: number }>) => {
      const p = newPart(a.payload.name, a.payload.now);
      p.id = `${p.id}-${s.sections.length}`;
      s.sections.push(p);
    },
    removePart: (s, a: PayloadAction<{ id: string }>) => {
      s.sections = s.sections.filter((p) => p.id !== a.payload.id);
    },
    reorderParts: (s, a: PayloadAction<{ ids: string[] }>) => {
      const byId = new Map(s.sections.map((p) => [p.id, p]));
      const next = a.payload.ids.map((id) => byId.get(id)).filter((p): p is OlderPart => Boolean(p));
      if (next.length === s.sections.length) s.sections = next;
    },
    /** The save actions: sent at once. */
    saveSections: () => undefined,
  },
});

export interface DesignSettings {
  themeColor: string;
  fontFamily: string;
  fontSize: number;
  spacing: 'Compact' | 'Standard' | 'Large';
}

export const defaultDesign: DesignSettings = { themeColor: '#289DE9', fontFamily: 'Roboto', fontSize: 11, spacing: 'Standard' };

const settingsResume = createSlice({
  name: 'settingsResume',
  initialState: defaultDesign,
  reducers: { setDesign: (s, a: PayloadAction<Partial<DesignSettings>>) => ({ ...s, ...a.payload }) },
});

const resume = createSlice({
  name: 'resume',
  initialState: { id: null as string | null, fileName: '' },
  reducers: { setResume: (_s, a: PayloadAction<{ id: string | null; fileName: string }>) => a.payload },
});

const activeSection = createSlice({
  name: 'activeSection',
  initialState: null as string | null,
  reducers: { setActiveSection: (_s, a: PayloadAction<string | null>) => a.payload },
});

const resumeScore = createSlice({
  name: 'resumeScore',
  initialState: 0,
  reducers: { setResumeScore: (_s, a: PayloadAction<number>) => a.payload },
});

export const sectionActions = formSections.actions;
export const { setDesign } = settingsResume.actions;
export const { setResume } = resume.actions;
export const { setActiveSection } = activeSection.actions;
export const { setResumeScore } = resumeScore.actions;

export const resumeEditorReducers = {
  formSections: formSections.reducer,
  settingsResume: settingsResume.reducer,
  resume: resume.reducer,
  activeSection: activeSection.reducer,
  resumeScore: resumeScore.reducer,
};
