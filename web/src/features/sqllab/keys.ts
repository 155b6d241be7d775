// The SQL lab's local copies, each the signed-in user's own (web/src/lib/userStorage.ts).
export const databasesKey = 'sqlDatabases';
export const historyKey = 'sqlQueryHistory';
