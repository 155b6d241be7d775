// The staff side of online tests: records, checks, calls and the printed paper, shared by the
// test list, the question lists, the analysis, the result pages and the test editor.
export * from './records';
export * from './create';
export * from './analysis';
export * from './images';
export * from './paper';
export * from './api';
export * from './print';
export * from './sample';
