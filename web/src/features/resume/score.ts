// The résumé score: six weighted parts, and tips ordered by the points they can still win.
import type { Resume, SectionKey } from './model';
import { hasSamplePerson, isSampleEntry, isSampleText, type SampleListKey } from './sample';

export type ScorePartKey = 'contact' | 'summary' | 'education' | 'experience' | 'skills' | 'extras';

export interface ScorePart {
  key: ScorePartKey;
  label: string;
  weight: number;
  /** 0..100. */
  score: number;
  /** Off when every section it counts is switched off. */
  shown: boolean;
  tips: string[];
}

export interface Tip {
  text: string;
  part: ScorePartKey;
  /** weight × (100 − part score): what the part can still add, in hundredths of a point. */
  gain: number;
}

export interface ResumeScore {
  /** 0..100, whole. */
  score: number;
  parts: ScorePart[];
  tips: Tip[];
  sample: boolean;
}

export const sampleTip = 'This resume still has the sample details. Replace them with your own to get a score.';

const weights: Record<ScorePartKey, [string, number]> = {
  contact: ['Contact details', 20],
  summary: ['Summary', 10],
  education: ['Education', 15],
  experience: ['Projects and experience', 30],
  skills: ['Skills', 15],
  extras: ['Certificates and achievements', 10],
};

const own = (s: string | undefined) => (typeof s === 'string' ? s.trim() : '');
const words = (s: string) => (s ? s.split(/\s+/).filter(Boolean).length : 0);
const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** Keeps entries with some text that are not the sample's own untouched entries, with their texts trimmed. */
function ownEntries<T extends object>(list: T[], part: SampleListKey): T[] {
  const out: T[] = [];
  for (const entry of list) {
    if (isSampleEntry(part, entry)) continue;
    const clean = Object.fromEntries(
      Object.entries(entry).map(([k, v]) => [k, typeof v === 'string' ? own(v) : Array.isArray(v) ? v.map((x) => (typeof x === 'string' ? own(x) : x)) : v]),
    ) as T;
    const hasText = Object.values(clean).some((v) => (typeof v === 'string' ? v !== '' : Array.isArray(v) && v.some((x) => typeof x === 'string' && x !== '')));
    if (hasText) out.push(clean);
  }
  return out;
}

const average = (xs: number[]) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : 0);

function contact(r: Resume): Omit<ScorePart, 'key' | 'label' | 'weight' | 'shown'> {
  // the sample's phone, link and city left in place are not the learner's
  const field = (s: string | undefined) => (isSampleText(own(s)) ? '' : own(s));
  const p = { name: field(r.profile.name), email: field(r.profile.email), phone: field(r.profile.phone), url: field(r.profile.url), location: field(r.profile.location) };
  const tips: string[] = [];
  let score = 0;
  const add = (ok: boolean, points: number, tip: string) => {
    if (ok) score += points;
    else tips.push(tip);
  };
  add(own(p.name) !== '', 25, 'Add your full name.');
  add(/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(own(p.email)), 25, 'Add an email address recruiters can reach you on.');
  add(own(p.phone).replace(/\D/g, '').length >= 10, 20, 'Add a phone number with at least 10 digits.');
  add(own(p.url) !== '', 20, 'Add a LinkedIn, GitHub or portfolio link.');
  add(own(p.location) !== '', 10, 'Add your city.');
  return { score, tips };
}

function summary(r: Resume) {
  const n = isSampleEntry('summary', r.summary) ? 0 : words(own(r.summary));
  if (n === 0) return { score: 0, tips: ['Write a 2-3 line summary: who you are and the role you want.'] };
  if (n < 15) return { score: 40, tips: ['Your summary is very short. Aim for 2-3 lines (15 to 80 words).'] };
  if (n > 80) return { score: 70, tips: ['Cut your summary to under 80 words.'] };
  return { score: 100, tips: [] };
}

function education(r: Resume) {
  const entries = ownEntries(r.educations, 'educations');
  if (!entries.length) return { score: 0, tips: ['Add your college, degree and years.'] };
  const tips: string[] = [];
  const scores = entries.map((e) => {
    const name = e.school || e.degree || 'your education';
    if (!e.degree) tips.push(`Add the degree for ${name}.`);
    if (!e.date) tips.push(`Add the years for ${name}.`);
    if (!e.gpa) tips.push(`Add your CGPA or percentage for ${name}.`);
    return (e.school ? 35 : 0) + (e.degree ? 35 : 0) + (e.date ? 20 : 0) + (e.gpa ? 10 : 0);
  });
  return { score: average(scores), tips };
}

/** Dates, bullet and number points of one project or job, with its tips. */
function entryPoints(name: string, date: string, descriptions: string[], tips: string[]): number {
  const long = descriptions.filter((d) => d.length >= 20);
  const count = Math.min(long.length, 3);
  const digit = long.some((d) => /\d/.test(d));
  if (count < 3) tips.push(`Write ${3 - count} more ${plural(3 - count, 'point', 'points')} for ${name}: what you built and how.`);
  if (!digit) tips.push(`Add a number to a point in ${name}: users, time saved, accuracy or marks.`);
  if (!date) tips.push(`Add dates for ${name}.`);
  return (date ? 10 : 0) + (45 * count) / 3 + (digit ? 15 : 0);
}

function experience(r: Resume, shown: (k: SectionKey) => boolean) {
  const projects = shown('projects') ? ownEntries(r.projects, 'projects') : [];
  const jobs = shown('workExperiences') ? ownEntries(r.workExperiences, 'workExperiences') : [];
  if (!projects.length && !jobs.length) return { score: 0, tips: ['Add a project or internship with 3 points about what you did.'] };
  const projectTips: string[] = [];
  const projectScore = average(
    projects.map((p) => (p.project ? 30 : 0) + entryPoints(p.project || 'your project', p.date, p.descriptions, projectTips)),
  );
  const jobTips: string[] = [];
  const jobScore = average(
    jobs.map((w) => (w.company ? 15 : 0) + (w.jobTitle ? 15 : 0) + entryPoints(w.company || w.jobTitle || 'your job', w.date, w.descriptions, jobTips)),
  );
  // Only the stronger side counts, so only its tips can raise the score.
  return projects.length && (!jobs.length || projectScore >= jobScore) ? { score: projectScore, tips: projectTips } : { score: jobScore, tips: jobTips };
}

/** Featured skills plus the skills list split at commas, semicolons, bars and bullets. */
export function distinctSkills(r: Resume): string[] {
  const seen = new Map<string, string>();
  // the sample's untouched skills are not the learner's
  if (isSampleEntry('skills', r.skills)) return [];
  const names = [
    ...r.skills.featuredSkills.map((s) => s.skill),
    ...r.skills.descriptions.flatMap((d) => d.split(/[,;|•\n]/)),
  ];
  for (const n of names) {
    const s = own(n);
    if (s && !seen.has(s.toLowerCase())) seen.set(s.toLowerCase(), s);
  }
  return [...seen.values()];
}

function skills(r: Resume) {
  const n = distinctSkills(r).length;
  const score = Math.min(100, (n * 100) / 6);
  if (n >= 6) return { score, tips: [] };
  return { score, tips: [n === 0 ? 'Add at least 6 skills.' : `Add ${6 - n} more skills: aim for 6 or more.`] };
}

function extras(r: Resume, shown: (k: SectionKey) => boolean) {
  const n =
    (shown('certificates') ? ownEntries(r.certificates, 'certificates').length : 0) +
    (shown('achievements') ? ownEntries(r.achievements, 'achievements').length : 0) +
    (shown('custom') && !isSampleEntry('custom', r.custom) ? r.custom.descriptions.filter((d) => own(d)).length : 0);
  const score = Math.min(100, (n * 100) / 2);
  return { score, tips: score < 100 ? ['Add a certificate, award or hackathon you took part in.'] : [] };
}

export function scoreResume(r: Resume): ResumeScore {
  const on = (k: SectionKey) => r.settings.formToShow[k] !== false;
  const shownOf: Record<ScorePartKey, boolean> = {
    contact: true,
    summary: on('summary'),
    education: on('educations'),
    experience: on('projects') || on('workExperiences'),
    skills: on('skills'),
    extras: on('certificates') || on('achievements') || on('custom'),
  };
  const sample = hasSamplePerson(r);
  const results: Record<ScorePartKey, { score: number; tips: string[] }> = {
    contact: contact(r),
    summary: summary(r),
    education: education(r),
    experience: experience(r, on),
    skills: skills(r),
    extras: extras(r, on),
  };
  const parts: ScorePart[] = (Object.keys(weights) as ScorePartKey[]).map((key) => {
    const [label, weight] = weights[key];
    const shown = shownOf[key];
    const res = shown && !sample ? results[key] : { score: 0, tips: [] };
    return { key, label, weight, shown, score: res.score, tips: res.tips };
  });
  if (sample) return { score: 0, parts, tips: [{ text: sampleTip, part: 'contact', gain: 10_000 }], sample };
  const score = Math.round(parts.reduce((sum, p) => sum + (p.score * p.weight) / 100, 0));
  const tips = parts
    .map((p, i) => ({ p, i }))
    .sort((a, b) => b.p.weight * (100 - b.p.score) - a.p.weight * (100 - a.p.score) || a.i - b.i)
    .flatMap(({ p }) => p.tips.map((text) => ({ text, part: p.key, gain: p.weight * (100 - p.score) })));
  return { score, parts, tips, sample };
}
