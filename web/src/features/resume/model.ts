// The résumé content as the builder, the list and the templates see it.

export interface Profile {
  name: string;
  email: string;
  phone: string;
  url: string;
  location: string;
  headline: string;
}

export interface WorkExperience {
  company: string;
  jobTitle: string;
  date: string;
  descriptions: string[];
}

export interface Education {
  school: string;
  degree: string;
  date: string;
  gpa: string;
  descriptions: string[];
}

export interface Project {
  project: string;
  date: string;
  descriptions: string[];
}

export interface FeaturedSkill {
  skill: string;
  /** 0 (name only) to 5. */
  rating: number;
}

export interface Skills {
  featuredSkills: FeaturedSkill[];
  descriptions: string[];
}

export interface Certificate {
  title: string;
  url: string;
  description: string;
}

export interface TitledEntry {
  title: string;
  description: string;
}

/** The sections a résumé can show, hide, rename and reorder (the profile always shows). */
export const sectionKeys = [
  'summary',
  'educations',
  'workExperiences',
  'skills',
  'projects',
  'certificates',
  'achievements',
  'hobbies',
  'custom',
] as const;
export type SectionKey = (typeof sectionKeys)[number];

export const defaultHeadings: Record<SectionKey, string> = {
  summary: 'Professional Summary',
  educations: 'Education',
  workExperiences: 'Work Experience',
  skills: 'Skills',
  projects: 'Projects',
  certificates: 'Certificates',
  achievements: 'Achievements',
  hobbies: 'Hobbies',
  custom: 'Custom Section',
};

export type DocumentSize = 'A4' | 'Letter';

export interface LinkedEntry {
  id: string | number;
  name: string;
}

export interface ResumeSettings {
  themeColor: string;
  /** Points; 0 leaves it to the template. */
  fontSize: number;
  /** Empty leaves it to the template. */
  fontFamily: string;
  documentSize: DocumentSize;
  formToShow: Record<SectionKey, boolean>;
  formToHeading: Record<SectionKey, string>;
  formsOrder: SectionKey[];
  /** Sections whose points show with bullet marks. */
  showBulletPoints: Record<SectionKey, boolean>;
  /** The catalogue entry the résumé was made for. */
  entry: LinkedEntry | null;
  /** The template it is shown with; empty for the first built-in one. */
  template: string;
}

export interface Resume {
  profile: Profile;
  summary: string;
  workExperiences: WorkExperience[];
  educations: Education[];
  projects: Project[];
  skills: Skills;
  custom: { descriptions: string[] };
  certificates: Certificate[];
  achievements: TitledEntry[];
  hobbies: TitledEntry[];
  settings: ResumeSettings;
}

export const defaultSettings = (): ResumeSettings => ({
  themeColor: '',
  fontSize: 0,
  fontFamily: '',
  documentSize: 'A4',
  formToShow: Object.fromEntries(sectionKeys.map((k) => [k, true])) as Record<SectionKey, boolean>,
  formToHeading: { ...defaultHeadings },
  formsOrder: [...sectionKeys],
  showBulletPoints: Object.fromEntries(sectionKeys.map((k) => [k, true])) as Record<SectionKey, boolean>,
  entry: null,
  template: '',
});

/** A résumé with nothing filled in. */
export const emptyResume = (): Resume => ({
  profile: { name: '', email: '', phone: '', url: '', location: '', headline: '' },
  summary: '',
  workExperiences: [],
  educations: [],
  projects: [],
  skills: { featuredSkills: [], descriptions: [] },
  custom: { descriptions: [] },
  certificates: [],
  achievements: [],
  hobbies: [],
  settings: defaultSettings(),
});

export const isSectionKey = (v: unknown): v is SectionKey => typeof v === 'string' && (sectionKeys as readonly string[]).includes(v);

/** The order to show sections in: the stored order, then any missing section in the default order. */
export function completeOrder(order: readonly unknown[]): SectionKey[] {
  const out: SectionKey[] = [];
  for (const k of order) if (isSectionKey(k) && !out.includes(k)) out.push(k);
  for (const k of sectionKeys) if (!out.includes(k)) out.push(k);
  return out;
}
