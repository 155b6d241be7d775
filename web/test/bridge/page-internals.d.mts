export function definePageInternals(relayName: string): void;
