export * from './bridge';
export * from './probes';
export * from './commands';
export { DuzivevCache } from './duzivevCache';
export { exportFile, reportFileName, reportSlug, type Notify } from './fileExport';
export { bootReportLine, sendBootReport, type BootTag } from './bootReport';
export { Update, checkForUpdate, relaunch, type DownloadEvent } from './updater';
export { useNativeEvent } from './useNativeEvent';
