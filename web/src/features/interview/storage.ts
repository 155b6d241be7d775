// What the interview keeps in local storage between its steps. It holds the learner's face photo
// and answers, so it goes at sign-out and when another user signs in, not only after a save.

export const interviewStorageKeys = ['userFormData', 'profile_image', 'profile_review', 'final_answers', 'selectedMockInterview'] as const;

export function clearInterviewStorage(storage: Pick<Storage, 'removeItem'> | null = typeof localStorage === 'undefined' ? null : localStorage): void {
  if (!storage) return;
  for (const key of interviewStorageKeys) {
    try {
      storage.removeItem(key);
    } catch {
      // storage unavailable: nothing kept
    }
  }
}
