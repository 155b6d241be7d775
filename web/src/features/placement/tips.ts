// General tips of the day and the tip the catalogue shows. The overview chooses and stores the
// day's tip under "pp_tips:{user}"; the catalogue reads it back, else falls back to a general tip.

export type TipPart = 'practice' | 'interview' | 'resume';

/** Single advice sentences about the preparation features, one list per part. */
export const generalTips: Record<TipPart, readonly string[]> = {
  practice: [
    "Before a timed test, take that topic's practice set first: there's no timer, and every answer is explained.",
    "Only your latest score on a test counts, so a retake after some practice can only show where you stand today.",
    "Open Review answers after every test and read why each wrong option was wrong.",
    "Pin a target company, role or exam so your suggestions aim at its topics.",
    "Start with the topic marked Needs work: lifting it moves your average the most.",
    "Take one preparation test a day: a short habit beats a long session once a week.",
    "Check the rounds of your target company before you start, so you know what each one tests.",
    "Use the company page's syllabus to see which topics its tests cover.",
    "Read the interview experiences on a company's page to learn what its rounds feel like.",
    "Retake a test a day or two after reviewing it, not straight away, so the answers are not just fresh in your mind.",
    "When a test has a coding question, run your code on the sample cases before you submit it.",
    "Keep an eye on the timer, but don't stare at it: check it once per section.",
    "Skip a question you are stuck on and come back to it from the question palette.",
    "Mark questions for review in the palette so you can find them quickly before you submit.",
    "Answer every question you can: an unanswered question never scores.",
    "Read the whole question and every option before choosing one.",
    "In a multiple-answer question, check each option on its own: more than one may be right.",
    "Use the Test progress card to see how many tests you have taken and how accurate you are.",
    "Your accuracy counts right answers out of those you answered, so careful answers raise it.",
    "A topic at 65% or more is Strong: aim for that before moving on.",
    "A topic between 45% and 64% is Okay: one more practice set often lifts it to Strong.",
    "Look at your weakest topic in the report before choosing your next test.",
    "Try a role's tests as well as a company's: roles cover the skills many companies share.",
    "Exam tests follow the syllabus of the exam: take them topic by topic.",
    "Finish a full test only once you have practiced each of its topics.",
    "If time ran out on a test, review which section took longest and practice that one first.",
    "Compare your score with the campus average on the result page to see where you stand.",
    "Use the leaderboard as a nudge, not a goal: your own progress is what counts.",
    "Join your campus board by taking the tests it needs, then climb with every result.",
    "Take tests in a quiet place with a steady connection so the timer is the only pressure.",
    "If you lose your connection during a test, your answers are kept: reopen it and carry on.",
    "Resume a running test from the overview before its time runs out.",
    "Spread your practice over companies, roles and exams to keep several options open.",
    "Pick one company to target at a time, so your daily plan stays focused.",
    "Change your target when your plans change: your suggestions follow it.",
    "Work through a company's rounds in order: the early rounds build what the later ones test.",
    "Try the easy tests of a new topic first, then the harder ones.",
    "After a low score, practice the topic before retaking: a retake without practice rarely moves much.",
    "Look at the questions you got right by guessing, and learn them properly.",
    "Write down the formulas you keep forgetting and read them before an aptitude test.",
    "For a reasoning test, sketch the problem on paper before choosing an answer.",
    "For a verbal test, read the passage once for the idea and again for the details.",
    "For a coding test, think of the edge cases before writing code.",
    "Read a coding problem's limits first: they tell you how fast your solution must be.",
    "When a coding answer fails a case, read the input again before changing your code.",
    "Keep your code readable in coding tests: clear names help you spot your own mistakes.",
    "Practice one topic in a sitting rather than jumping between many.",
    "Revisit a Strong topic now and then so it stays Strong.",
    "Use Continue learning on the overview to pick up where you left off.",
    "Search Continue learning by name when you have many tests in progress.",
    "Filter Continue learning by company, role or exam to focus on one kind.",
    "Open a finished company's report to see how you did across all its rounds.",
    "Share your entry report with your placement staff when you want advice on it.",
    "Check the Full report each week to see how your scores move over time.",
    "Download your report as a spreadsheet to keep your own record of progress.",
    "A retake that scores lower is a signal: review the answers before trying a third time.",
    "Look at your retake gains in the report to see which practice worked.",
    "Slow and unsure topics need review first; quick but careless ones need checking.",
    "If you are quick but careless, take your next test with a short check after each answer.",
    "If you are accurate but slow, retake timed tests to build speed.",
    "Set a small goal for each day, like one test or one practice set, and tick it off in your plan.",
    "Your daily plan ticks itself off when you take a test on its topic.",
    "Tick a step in your daily plan yourself if you did it somewhere else.",
    "Take a test early in the day when you are fresh, and review it later.",
    "Before a full test, take a short break and have some water: a clear head helps.",
    "If a test shows you the time taken per question, look for the ones that took longest.",
    "Bookmark the companies you are interested in so they are easy to find again.",
    "Browse the company types to find companies like the one you are aiming for.",
    "Check each topic's mastery on the company page to see which one to work on next.",
  ],
  interview: [
    "Take one AI mock interview every week to build confidence: feedback comes right after.",
    "Allow camera and microphone access before the interview starts so nothing interrupts you.",
    "Sit in a quiet, well-lit place for your AI interview, with your face clearly in view.",
    "Read the feedback for your weakest answer first: it shows what to change next time.",
    "Try both HR and Technical interviews: each one practices different answers.",
    "Use a CV-based interview to practice talking about your own projects.",
    "Answer in a clear structure: the situation, what you did and what came of it.",
    "Keep each answer to about a minute or two: long answers lose their point.",
    "Speak at a steady pace and pause before you answer a hard question.",
    "Look at the camera when you speak, as you would look at an interviewer.",
    "Prepare a short introduction about yourself and practice it in a mock interview.",
    "Have two or three project stories ready and reuse them across questions.",
    "When you don't know a technical answer, say how you would find out.",
    "Compare your interview scores month by month in the report to see your progress.",
    "Take a mock interview a few days before a real one, then read its feedback again on the day.",
    "Practice a placement round interview for your target company from its page.",
    "Listen to the whole question before you start answering.",
    "Use simple words in interviews: clarity scores better than jargon.",
    "Say your main point first, then explain it.",
    "Practice answering why you want the role you are applying for.",
    "Review your recent interviews and note the advice that repeats.",
    "If an answer felt weak, take the same kind of interview again soon.",
    "Smile and sit up straight: confidence shows on camera.",
    "Keep notes of good answers you gave and build on them.",
    "Finish each answer with what you learned or would do next.",
  ],
  resume: [
    "Keep your resume to one page while you are a student: recruiters skim first.",
    "Fill in every section of the Resume Builder you can: empty sections lower your score.",
    "Start each work or project line with an action word, like built, led or improved.",
    "Put numbers in your achievements: how many, how much, how fast.",
    "List the skills your target roles ask for, and show where you used them.",
    "Write a two-line summary at the top about what you do and what you want.",
    "Add your projects with what you built, the tools you used and what came of it.",
    "Check your resume score after each change: it shows what to fill in next.",
    "Keep one resume for each kind of role you apply for.",
    "Use a template picked for your target company when one is offered.",
    "Put your most recent education first, with your grades if they are good.",
    "Add certificates that match the roles you want, and leave out unrelated ones.",
    "Spell-check your resume: a typo is the easiest mistake to avoid.",
    "Use a plain, readable font size in the Resume Builder.",
    "Add links to your code or portfolio so recruiters can see your work.",
    "Update your resume after every new project, internship or certificate.",
    "Rename your resumes so you can tell them apart at a glance.",
    "Download your resume as a PDF and check how it looks before sending it.",
    "Keep your contact details current at the top of your resume.",
    "Remove old or weak entries once you have stronger ones to show.",
    "Describe internships by what you achieved, not only what you were asked to do.",
    "Put your strongest section near the top where it is seen first.",
    "Use the same tense through each section: past for finished work, present for current work.",
    "Keep hobbies short and real: one line is enough.",
    "Ask your placement staff to look over your best resume before a drive.",
  ],
};

export interface Tip {
  id: string;
  text: string;
  part: TipPart;
}

/** Unsigned 32-bit djb2 over UTF-16 code units, in base 36. */
export function djb2(textValue: string): string {
  let h = 5381;
  for (let i = 0; i < textValue.length; i++) h = (Math.imul(h, 33) + textValue.charCodeAt(i)) >>> 0;
  return h.toString(36);
}

export const generalTipId = (textValue: string) => `g:${djb2(textValue)}`;

const tipsOf = (part: TipPart): Tip[] => generalTips[part].map((t) => ({ id: generalTipId(t), text: t, part }));

/** Practice, interview, résumé, then the second of each, and so on; lists that run out are skipped. */
export function interleavedTips(): Tip[] {
  const lists = (['practice', 'interview', 'resume'] as TipPart[]).map(tipsOf);
  const out: Tip[] = [];
  for (let i = 0; lists.some((l) => i < l.length); i++) for (const l of lists) if (i < l.length) out.push(l[i]);
  return out;
}

/** Days from 1 January 1970 to the local calendar date of `now`. */
export function dayNumber(now: Date = new Date()): number {
  return Math.round(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) / 86_400_000);
}

/** The general tip for a day: the interleaved list at day number mod its length. */
export function generalTipOfDay(day: number): Tip | null {
  const all = interleavedTips();
  return all.length ? all[((day % all.length) + all.length) % all.length] : null;
}

export const tipStoreKey = (userId: number | string) => `pp_tips:${userId}`;
export const tipStoreVersion = 7;

export interface TipStore {
  history?: Record<string, number>;
  today?: { day?: unknown; key?: unknown; text?: unknown; v?: unknown };
}

/** Today's stored text when it was stored today (and, given a key, for that key) by this version. */
export function storedTipText(store: TipStore | null, day: number, key?: string): string | null {
  const t = store?.today;
  if (!t || t.day !== day || t.v !== tipStoreVersion || typeof t.text !== 'string' || !t.text) return null;
  if (key !== undefined && t.key !== key) return null;
  return t.text;
}

/** The stored tips of a user; anything unreadable counts as absent. */
export function readTipStore(userId: number | string, storage: Pick<Storage, 'getItem'> | null = safeStorage()): TipStore | null {
  try {
    const v: unknown = JSON.parse(storage?.getItem(tipStoreKey(userId)) ?? 'null');
    return v && typeof v === 'object' ? (v as TipStore) : null;
  } catch {
    return null;
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The catalogue's line: today's stored text, else the general tip of the day. */
export function catalogueTip(userId: number | string, now: Date = new Date(), storage?: Pick<Storage, 'getItem'> | null): string | null {
  const day = dayNumber(now);
  return storedTipText(readTipStore(userId, storage === undefined ? safeStorage() : storage), day) ?? generalTipOfDay(day)?.text ?? null;
}
