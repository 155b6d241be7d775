// Which refreshed answers are worth telling the user about.
const included = (url: string) =>
  (url.includes('/course/') && url.includes('/timeline')) || ['/my_courses', '/subjects/', '/user/profile', '/checkIfEnrolled'].some((p) => url.includes(p));

const excluded = ['/auth/', '/checkVideoCompleted', '/checkQuizCompleted', '/checkPdfCompleted', '/lesson_progress', '/course/lesson/', '.pdf', '/pdf'];

/** "updated": the info notice "🔄 Updated with latest data". */
export function announcesUpdate(url: string): boolean {
  return included(url) && !excluded.some((p) => url.includes(p));
}

/** "cache:updated" from a background refresh: the shell's "New data available" notice. */
export function announcesNewData(url: string): boolean {
  return announcesUpdate(url) && !['/quiz_result', '/timeline/quiz'].some((p) => url.includes(p));
}
