// Switching template keeps the learner's content; empty sections the template shows get sample text.
import type { Resume, SectionKey } from './model';
import { sampleResume } from './sample';
import type { ResumeTemplate } from './templates';

function isEmpty(r: Resume, key: SectionKey): boolean {
  switch (key) {
    case 'summary':
      return !r.summary.trim();
    case 'skills':
      return !r.skills.featuredSkills.some((s) => s.skill.trim()) && !r.skills.descriptions.some((d) => d.trim());
    case 'custom':
      return !r.custom.descriptions.some((d) => d.trim());
    default:
      return r[key].length === 0;
  }
}

export function withTemplate(r: Resume, template: ResumeTemplate): Resume {
  const sample = sampleResume();
  const out: Resume = { ...r, settings: { ...r.settings, template: template.id } };
  const shown = (template.sectionOrder ?? r.settings.formsOrder).filter((k) => r.settings.formToShow[k] !== false);
  for (const key of shown) if (isEmpty(r, key)) (out as unknown as Record<SectionKey, unknown>)[key] = structuredClone(sample[key]);
  return out;
}
