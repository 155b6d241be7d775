// How long each builder field may be, in characters.

export const fieldLimits = {
  headline: 90,
  phone: 20,
  location: 50,
  company: 50,
  date: 30,
  school: 100,
  degree: 100,
  grade: 5,
  projectName: 100,
  bullet: 500,
  additionalInformation: 500,
  skillsList: 500,
  entryDescription: 400,
} as const;

export type LimitedField = keyof typeof fieldLimits;

/** The limit of a form path such as "educations.0.gpa" or "projects.1.descriptions.2"; undefined for unlimited fields. */
export function limitOfPath(path: string): number | undefined {
  const parts = path.split('.');
  const [section] = parts;
  const field = parts.find((p, i) => i > 0 && !/^\d+$/.test(p));
  switch (section) {
    case 'profile':
      return field === 'headline' || field === 'phone' || field === 'location' ? fieldLimits[field] : undefined;
    case 'summary':
      return fieldLimits.bullet;
    case 'workExperiences':
      if (field === 'company') return fieldLimits.company;
      if (field === 'date') return fieldLimits.date;
      if (field === 'descriptions') return fieldLimits.bullet;
      return undefined;
    case 'educations':
      if (field === 'school') return fieldLimits.school;
      if (field === 'degree') return fieldLimits.degree;
      if (field === 'gpa') return fieldLimits.grade;
      if (field === 'date') return fieldLimits.date;
      if (field === 'descriptions') return fieldLimits.additionalInformation;
      return undefined;
    case 'projects':
      if (field === 'project') return fieldLimits.projectName;
      if (field === 'date') return fieldLimits.date;
      if (field === 'descriptions') return fieldLimits.bullet;
      return undefined;
    case 'skills':
      return field === 'descriptions' ? fieldLimits.skillsList : undefined;
    case 'certificates':
    case 'achievements':
    case 'hobbies':
      return field === 'description' ? fieldLimits.entryDescription : undefined;
    case 'custom':
      return fieldLimits.bullet;
    default:
      return undefined;
  }
}
