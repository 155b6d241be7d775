// Counts in interface texts: a word written with "(s)" takes its plural ending unless the count is 1.

/** "{n} {word}" with the singular for 1 and the plural otherwise: "1 question", "2 questions". */
export const counted = (n: number, one: string, many = `${one}s`): string => `${n} ${n === 1 ? one : many}`;
