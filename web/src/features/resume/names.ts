// Names of résumés: files called after the moment they were made read as that date.

const stamped = /^resume[_-](\d{10,13})$/;
export const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** The date of "resume_" or "resume-" and 10 to 13 digits: seconds below 10¹², else milliseconds. */
export function stampedDate(fileName: unknown): Date | null {
  const hit = typeof fileName === 'string' ? stamped.exec(fileName.trim()) : null;
  if (!hit) return null;
  const n = Number(hit[1]);
  const d = new Date(n < 1e12 ? n * 1000 : n);
  return Number.isNaN(d.getTime()) ? null : d;
}

/** "{d} {Mon} {yyyy}" in local time. */
export const dayMonthYear = (d: Date) => `${d.getDate()} ${months[d.getMonth()]} ${d.getFullYear()}`;

/** How a list shows the name: "Resume from {d Mon yyyy}", the name itself, or "Untitled resume". */
export function resumeTitle(fileName: unknown): string {
  const d = stampedDate(fileName);
  if (d) return `Resume from ${dayMonthYear(d)}`;
  const name = typeof fileName === 'string' ? fileName.trim() : '';
  return name || 'Untitled resume';
}

/** How a sentence names it: "your resume from {d Mon yyyy}", “"{name}"” or "your untitled resume". */
export function resumeMention(fileName: unknown): string {
  const d = stampedDate(fileName);
  if (d) return `your resume from ${dayMonthYear(d)}`;
  const name = typeof fileName === 'string' ? fileName.trim() : '';
  return name ? `"${name}"` : 'your untitled resume';
}
