// A built résumé as the plain text the hiring round writes its questions from.
import type { Resume } from '@/features/resume/model';

const filled = (s: string) => s.trim() !== '';

/** True when the résumé gives something to ask about: experience, projects or skills. */
export function hasInterviewMaterial(r: Resume): boolean {
  return (
    r.workExperiences.some((w) => [w.company, w.jobTitle, ...w.descriptions].some(filled)) ||
    r.projects.some((p) => [p.project, ...p.descriptions].some(filled)) ||
    r.skills.featuredSkills.some((s) => filled(s.skill)) ||
    r.skills.descriptions.some(filled)
  );
}

export function resumeText(r: Resume): string {
  const lines: string[] = [];
  const add = (...parts: string[]) => {
    const l = parts.filter(filled).join(' · ');
    if (l) lines.push(l);
  };
  add(r.profile.name, r.profile.headline);
  add(r.summary);
  for (const w of r.workExperiences) {
    add(w.jobTitle, w.company, w.date);
    w.descriptions.forEach((d) => add(d));
  }
  for (const p of r.projects) {
    add(p.project, p.date);
    p.descriptions.forEach((d) => add(d));
  }
  add(r.skills.featuredSkills.map((s) => s.skill).filter(filled).join(', '));
  r.skills.descriptions.forEach((d) => add(d));
  for (const e of r.educations) add(e.degree, e.school, e.date);
  return lines.join('\n');
}
