// What the online-test pages share: rows of the test list, answers, texts, dates, submissions.
export * from './testData';
export * from './answers';
export * from './text';
export * from './dates';
export * from './submissions';
export * from './list';
export * from './questions';
export * from './attemptState';
export * from './submissionRecord';
export * from './integrity';
export * from './results/results';
