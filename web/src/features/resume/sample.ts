// The sample person a new résumé starts with, for the learner to write over.
import { emptyResume, type Resume } from './model';

export const samplePerson = { name: 'Aditi Rao', email: 'aditi.rao@example.com' };

export function sampleResume(): Resume {
  const r = emptyResume();
  r.profile = {
    ...samplePerson,
    phone: '+91 98765 43210',
    url: 'https://github.com/aditi-rao',
    location: 'Pune, Maharashtra',
    headline: 'Final-year computer science student',
  };
  r.summary =
    'Final-year computer science student who enjoys building web applications. Looking for a software developer role where I can learn from a strong team and ship useful features.';
  r.educations = [
    {
      school: 'City College of Engineering',
      degree: 'B.E. in Computer Science',
      date: '2021 - 2025',
      gpa: '8.4',
      descriptions: ['Member of the coding club and organiser of the annual hackathon.'],
    },
  ];
  r.workExperiences = [
    {
      company: 'Bright Apps Pvt Ltd',
      jobTitle: 'Software Intern',
      date: 'Jun 2024 - Aug 2024',
      descriptions: [
        'Built a dashboard page in React used by 40 support staff every day.',
        'Wrote tests for the payments module and fixed 12 reported bugs.',
      ],
    },
  ];
  r.projects = [
    {
      project: 'Campus Events App',
      date: 'Jan 2024 - Apr 2024',
      descriptions: [
        'Made a mobile-friendly site where students find and join campus events.',
        'Added sign-in and reminders; 300 students used it in the first month.',
      ],
    },
  ];
  r.skills = {
    featuredSkills: [
      { skill: 'JavaScript', rating: 4 },
      { skill: 'Python', rating: 4 },
    ],
    descriptions: ['React, Node.js, SQL, Git'],
  };
  r.certificates = [{ title: 'Web Development Basics', url: '', description: 'An online course on HTML, CSS and JavaScript.' }];
  r.achievements = [{ title: 'Hackathon finalist', description: 'Reached the final round of the state-level hackathon.' }];
  r.hobbies = [{ title: 'Chess', description: 'Play in the college chess league.' }];
  r.custom = { descriptions: ['Languages: English, Hindi, Marathi'] };
  return r;
}

/** Trimmed, white space collapsed, lower case: how texts are compared with the sample. */
export const normaliseText = (s: string) => s.trim().replace(/\s+/g, ' ').toLowerCase();

function textsOf(v: unknown, out: Set<string>) {
  if (typeof v === 'string') {
    const n = normaliseText(v);
    if (n) out.add(n);
  } else if (Array.isArray(v)) {
    for (const x of v) textsOf(x, out);
  } else if (v && typeof v === 'object') {
    for (const x of Object.values(v)) textsOf(x, out);
  }
}

let sampleTexts: Set<string> | null = null;

/** True for a text that is one of the sample's own texts. */
export function isSampleText(s: string): boolean {
  if (!sampleTexts) {
    sampleTexts = new Set();
    const { settings, ...content } = sampleResume();
    textsOf(content, sampleTexts);
  }
  return sampleTexts.has(normaliseText(s));
}

/** Texts normalised, empty texts and lists left out, members in name order: entries compared as wholes. */
function normalised(v: unknown): unknown {
  const kept = (x: unknown) => x !== '' && !(Array.isArray(x) && x.length === 0);
  if (typeof v === 'string') return normaliseText(v);
  if (Array.isArray(v)) return v.map(normalised).filter(kept);
  if (v && typeof v === 'object') {
    return Object.fromEntries(
      Object.entries(v)
        .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
        .map(([k, x]) => [k, normalised(x)] as const)
        .filter(([, x]) => kept(x)),
    );
  }
  return v;
}

const wholeKey = (v: unknown) => JSON.stringify(normalised(v));

/** The parts of a résumé whose entries are compared with the sample's own, entry by entry. */
export type SampleListKey = 'educations' | 'workExperiences' | 'projects' | 'certificates' | 'achievements' | 'hobbies';
/** The parts compared with the sample as one whole. */
export type SampleWholeKey = 'summary' | 'skills' | 'custom';

let sampleKeys: Map<string, Set<string>> | null = null;

function keysOf(part: SampleListKey | SampleWholeKey): Set<string> {
  if (!sampleKeys) {
    sampleKeys = new Map();
    const r = sampleResume();
    for (const k of ['educations', 'workExperiences', 'projects', 'certificates', 'achievements', 'hobbies'] as const) {
      sampleKeys.set(k, new Set((r[k] as unknown[]).map(wholeKey)));
    }
    for (const k of ['summary', 'skills', 'custom'] as const) sampleKeys.set(k, new Set([wholeKey(r[k])]));
  }
  return sampleKeys.get(part)!;
}

/**
 * The entry (or, for the summary, skills and custom lines, the whole part) is still the sample's
 * own, untouched. A single value that happens to equal a sample value is the learner's.
 */
export function isSampleEntry(part: SampleListKey | SampleWholeKey, value: unknown): boolean {
  return keysOf(part).has(wholeKey(value));
}

/** The résumé still names the sample person. */
export function hasSamplePerson(r: Resume): boolean {
  const email = normaliseText(r.profile.email);
  const name = normaliseText(r.profile.name);
  return (email !== '' && email === normaliseText(samplePerson.email)) || (name !== '' && name === normaliseText(samplePerson.name));
}
