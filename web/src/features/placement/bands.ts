// One banding rule for every score of the placement area.
export type Band = 'strong' | 'okay' | 'weak';

export const bandLabels: Record<Band, string> = { strong: 'Strong', okay: 'Okay', weak: 'Needs work' };
export const notStarted = 'Not started';

/** The band of a score after rounding it to a whole number. */
export function bandOf(score: number): Band {
  const s = Math.round(score);
  if (s >= 65) return 'strong';
  if (s >= 45) return 'okay';
  return 'weak';
}

/** Points still needed to reach Strong. */
export const pointsToStrong = (score: number) => Math.max(0, 65 - Math.round(score));

/** How each band is shown: the badge tone and the gauge colour. */
export const bandTones = { strong: 'success', okay: 'warning', weak: 'danger' } as const satisfies Record<Band, string>;
export const bandColours: Record<Band, string> = { strong: 'green', okay: 'yellow', weak: 'red' };
