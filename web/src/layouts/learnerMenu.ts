export type Match = (path: string) => boolean;

export interface LearnerLeaf {
  kind: 'leaf';
  key: string;
  label: string;
  href: string;
  match: Match;
}
export interface LearnerGroup {
  kind: 'group';
  id: string;
  key: string;
  label: string;
  match: Match;
  children: LearnerLeaf[];
}
export type LearnerEntry = LearnerLeaf | LearnerGroup;
export interface LearnerSection {
  title: string;
  entries: LearnerEntry[];
}

const starts = (...prefixes: string[]): Match => (p) => prefixes.some((x) => p.startsWith(x));
const leaf = (key: string, label: string, href: string, match?: Match): LearnerLeaf => ({
  kind: 'leaf', key, label, href, match: match ?? ((p) => p === href),
});

export const learnerSections: LearnerSection[] = [
  {
    title: 'Learn',
    entries: [
      leaf('dashboard', 'Dashboard', '/app', (p) => p === '/app' || p === '/app/'),
      leaf('my_courses', 'My Courses', '/app/my_courses', starts('/app/my_courses', '/app/course')),
      leaf('my_labs', 'My Labs', '/app/my_labs', starts('/app/my_labs')),
      {
        kind: 'group', id: 'academics', key: 'academics', label: 'Academics',
        match: starts('/app/timetable', '/app/attendance'),
        children: [
          leaf('timetable', 'Timetable', '/app/timetable', starts('/app/timetable')),
          leaf('attendance', 'Attendance', '/app/attendance', starts('/app/attendance')),
        ],
      },
    ],
  },
  {
    title: 'Practice',
    entries: [
      leaf('dsa_practice', 'DSA Practice', '/dsa', starts('/dsa')),
      leaf('hackathons', 'Hackathons', '/app/hackathon', starts('/app/hackathon')),
      leaf('virtual_labs', 'Virtual Labs', '/app/virtual_labs', starts('/app/virtual_labs')),
      leaf('tests', 'Tests', '/app/online_test', starts('/app/online_test', '/test/result')),
      leaf('3d_lab', '3D Lab', '/app/3d_models', starts('/app/3d_models')),
    ],
  },
  {
    title: 'Career',
    entries: [
      {
        kind: 'group', id: 'placement_prep', key: 'placement_prep', label: 'Placement Prep',
        match: starts('/app/placement_preparation', '/app/journey', '/app/resume', '/app/ai_interview_results'),
        children: [
          leaf('overview', 'Overview', '/app/placement_preparation/dashboard',
            (p) => p.startsWith('/app/placement_preparation/dashboard') || p === '/app/journey'),
          leaf('resume_builder', 'Resume Builder', '/app/resume', starts('/app/resume')),
          leaf('preparation_tests_learner', 'Preparation tests', '/app/placement_preparation',
            (p) => p.startsWith('/app/placement_preparation') && !p.startsWith('/app/placement_preparation/dashboard')),
          leaf('ai_interview', 'AI interview', '/app/ai_interview_results', starts('/app/ai_interview_results')),
        ],
      },
      leaf('ai_research', 'AI Research', '/app/research-assistant', starts('/app/research-assistant')),
    ],
  },
  { title: 'Account', entries: [leaf('purchases', 'Purchases', '/app/purchases', starts('/app/purchases'))] },
];

export const openGroupsKey = 'learn-sidebar-open-groups';

export const groupsMatching = (path: string) =>
  learnerSections.flatMap((s) => s.entries).filter((e): e is LearnerGroup => e.kind === 'group' && e.match(path)).map((g) => g.id);

/** The stored open groups; an unreadable or non-array value gives the groups of the path. */
export function readOpenGroups(path: string): string[] {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(openGroupsKey) ?? 'null');
    if (Array.isArray(value)) return value.filter((v): v is string => typeof v === 'string');
  } catch {
    // replaced below
  }
  return groupsMatching(path);
}

export function writeOpenGroups(ids: string[]) {
  try {
    localStorage.setItem(openGroupsKey, JSON.stringify(ids));
  } catch {
    // ignored
  }
}
