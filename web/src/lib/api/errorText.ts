// The texts pages show for a failed server call.
interface ErrorLike {
  response?: { status?: number; data?: unknown };
}

const byStatus: Record<number, string> = {
  400: 'Invalid request. Please check your input.',
  401: 'You are not authorized to view this data. Please log in.',
  404: 'The requested data could not be found.',
  500: "We're experiencing server issues. Please try again later.",
};

/** The server's "message" when the reply has one, else the fixed text for the status. */
export function errorText(error: unknown): string {
  return serverMessageOr(error, statusText(error));
}

/** The reply's non-blank `message`, else `fallback`. */
export function serverMessageOr(error: unknown, fallback: string): string {
  const data = (error as ErrorLike | null)?.response?.data as { message?: unknown } | null | undefined;
  return data && typeof data === 'object' && typeof data.message === 'string' && data.message.trim() !== '' ? data.message : fallback;
}

/** The fixed text for a failed call by its status alone, whatever the reply says. */
export function statusText(error: unknown): string {
  const response = (error as ErrorLike | null)?.response;
  if (!response) return 'Unable to connect to the server. Please check your internet connection.';
  return byStatus[response.status ?? 0] ?? 'An unexpected error occurred. Please try again.';
}
