// The template designer's rules and the record it saves (POST/PATCH /admin/resume_templates).
import type { ResumeTemplate } from './templates';

export const isHexColour = (v: string): boolean => /^#[0-9a-f]{6}$/i.test(v.trim());

export interface TemplateErrors {
  name?: string;
  accentColor?: string;
  sectionTitleColor?: string;
  columnBackgrounds?: string;
}

export const colourText = 'Theme colour must be a hex colour like #289DE9.';
export const backgroundsNeedColumns = 'Needs 2 or 3 columns';

export function templateErrors(t: ResumeTemplate): TemplateErrors {
  const out: TemplateErrors = {};
  if (!t.name.trim()) out.name = 'Give the template a name.';
  if (!isHexColour(t.accentColor)) out.accentColor = colourText;
  if (t.sectionTitleColor && !isHexColour(t.sectionTitleColor)) out.sectionTitleColor = colourText;
  const backgrounds = t.columnBackgrounds.filter((c) => c.trim());
  if (backgrounds.length && t.layout.columns === 1) out.columnBackgrounds = backgroundsNeedColumns;
  else if (backgrounds.some((c) => !isHexColour(c))) out.columnBackgrounds = colourText;
  return out;
}

/** The stored design of a template (read back by `readTemplate`). */
export function templateRecord(t: ResumeTemplate) {
  const { id, name, builtIn, showToStudents, ...design } = t;
  void id;
  void builtIn;
  return {
    name: name.trim(),
    design: { ...design, columnBackgrounds: t.layout.columns === 1 ? [] : t.columnBackgrounds },
    show_to_students: showToStudents,
  };
}
