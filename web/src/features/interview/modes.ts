// The three mock interview modes.

export type MockKind = 'hr' | 'tech' | 'hiring';

export interface MockMode {
  kind: MockKind;
  title: string;
  difficulty: 'Easy' | 'Medium' | 'Hard';
  description: string;
  /** `questionType` of the stored choice. */
  questionType: string;
}

export const mockModes: readonly MockMode[] = [
  { kind: 'hr', title: 'HR round', difficulty: 'Easy', description: 'Questions about you, your goals and how you work with others.', questionType: 'HR' },
  { kind: 'tech', title: 'Technical round', difficulty: 'Medium', description: 'Questions on the subjects and skills of your field.', questionType: 'TECH' },
  { kind: 'hiring', title: 'Hiring round', difficulty: 'Hard', description: 'Questions written from your resume.', questionType: 'HIRING' },
];

export const mockModeOf = (kind: unknown): MockMode | undefined => mockModes.find((m) => m.kind === kind);
