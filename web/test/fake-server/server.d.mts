import type { IncomingMessage } from 'node:http';

export type Claims = Record<string, unknown>;

/** What a route answers: JSON `body`, or bytes in `raw` with their `type`. */
export interface Answer {
  status: number;
  body?: unknown;
  raw?: Uint8Array | string;
  type?: string;
}

export type Handler = (
  req: IncomingMessage,
  body: any,
  params: Record<string, string>,
  url: URL,
) => Answer | Promise<Answer>;

export interface LoggedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  headers: IncomingMessage['headers'];
  body: any;
  /** The fields of a multipart body: text, or {filename, type, size} for a file. */
  fields?: Record<string, string | { filename: string; type: string; size: number }>;
}

export interface FakeServer {
  origin: string;
  apiBase: string;
  log: LoggedRequest[];
  ide: any;
  problems: any;
  problemExtras: any;
  staff: any;
  contests: any;
  hackathons: any;
  firstScreens: any;
  route(key: string, handler: Handler): void;
  routeKeys(): string[];
  setDown(value: boolean): void;
  requests(method: string, path: string): LoggedRequest[];
  close(): Promise<void>;
}

export function mintToken(claims: Claims, options?: { expiresInSeconds?: number }): string;
export function decodeToken(token: string): Claims | null;
export function startFakeServer(options?: { host?: string; port?: number }): Promise<FakeServer>;
