/** Id 3 is an older id of C++. */
export function canonicalLanguageId(id: number): number {
  return id === 3 ? 2 : id;
}
