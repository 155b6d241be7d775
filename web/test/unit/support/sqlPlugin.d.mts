export type CommandBody = (args: any) => unknown;

/** The SQL plug-in's commands on sql.js. */
export function createSqlPlugin(): Promise<Record<string, CommandBody>>;
