// Addresses of labs: the device's copy over the private lab scheme, the online address with the
// access key, the link target of a card, and how a link is opened.
import { appScheme, isNativeShell } from '@/lib/native/bridge';
import { openExternal } from '@/lib/native/commands';
import { safeRedirectPath } from '@/lib/routing/guard';
import { flag, type LabRecord } from './catalogue';

export const openFailed = 'Failed to open lab';

export interface PageLocation {
  protocol: string;
  hostname: string;
}

const here = (): PageLocation => (typeof window === 'undefined' ? { protocol: appScheme, hostname: 'localhost' } : window.location);
const onWindows = () => typeof navigator !== 'undefined' && /Windows/i.test(navigator.userAgent ?? '');

/** Where the shell serves downloaded labs, seen from a page at `loc`. */
export function duzivevBase(loc: PageLocation = here(), windows = onWindows()): string {
  if (loc.protocol === appScheme) return 'ovxlab://localhost/';
  if (loc.hostname === 'tamsket.localhost' && /^https?:$/.test(loc.protocol)) return `${loc.protocol}//ovxlab.localhost/`;
  if (windows) return 'http://ovxlab.localhost/';
  return 'ovxlab://localhost/';
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The device copy's entry file, every path segment URI-encoded. */
export function duzivevAddress(labId: number, entry: string, exampleId?: unknown, loc?: PageLocation, windows?: boolean): string {
  const path = String(entry ?? '')
    .split('/')
    .map((s) => encodeURIComponent(s))
    .join('/');
  const query = present(exampleId) ? `?example_id=${encodeURIComponent(String(exampleId))}` : '';
  return `${duzivevBase(loc, windows)}${labId}/${path}${query}`;
}

const absolute = (a: string) => /^[a-z][a-z\d+.-]*:/i.test(a);

/** Sets one query value (earlier ones of that name go); a relative address stays relative. */
export function withQueryValue(address: string, name: string, value: string): string {
  let u: URL | null = null;
  try {
    u = new URL(address, 'http://relative.invalid/');
  } catch {
    u = null;
  }
  if (!u) {
    // not an address the parser takes: edit the text
    const [body, ...hash] = address.split('#');
    const q = body.indexOf('?');
    const path = q < 0 ? body : body.slice(0, q);
    const pairs = q < 0 ? [] : body.slice(q + 1).split('&').filter((p) => p !== '' && p.split('=')[0] !== name);
    pairs.push(`${name}=${encodeURIComponent(value)}`);
    return `${path}?${pairs.join('&')}${hash.length ? `#${hash.join('#')}` : ''}`;
  }
  u.searchParams.delete(name);
  u.searchParams.append(name, value);
  if (absolute(address)) return u.href;
  if (address.startsWith('//')) return `//${u.host}${u.pathname}${u.search}${u.hash}`;
  if (address.startsWith('/')) return `${u.pathname}${u.search}${u.hash}`;
  return `${address.split(/[?#]/)[0]}${u.search}${u.hash}`;
}

export interface AddressOptions {
  userId?: number | string | null;
  /** The access key; without one no `key` is set. */
  accessKey?: string | null;
  exampleId?: unknown;
}

/** The lab's address on the web or in the interface, with user id, access key and example. */
export function onlineAddress(lab: Pick<LabRecord, 'url' | 'is_saved' | 'is_external'>, o: AddressOptions = {}): string {
  let address = String(lab.url ?? '');
  if (flag(lab.is_saved) && !flag(lab.is_external) && present(o.userId) && Number(o.userId) !== 0) {
    address = withQueryValue(address, 'user_id', String(o.userId));
  }
  if (/\/ide/i.test(address) && o.accessKey) address = withQueryValue(address, 'key', o.accessKey);
  if (present(o.exampleId)) address = withQueryValue(address, 'example_id', String(o.exampleId));
  return address;
}

const exampleQuery = (exampleId: unknown) => (present(exampleId) ? `&example_id=${encodeURIComponent(String(exampleId))}` : '');

/** The viewer of a device copy. */
export const duzivevViewerRoute = (labId: number, exampleId?: unknown) => `/virtual_labs/view/?duzivev=${encodeURIComponent(String(labId))}${exampleQuery(exampleId)}`;

/** Where a lab card leads: an external lab's own address, else the lab viewer. */
export function linkTarget(lab: Pick<LabRecord, 'id' | 'url' | 'is_saved' | 'is_external'>, o: AddressOptions = {}): string {
  if (flag(lab.is_external)) return onlineAddress(lab, o);
  return `/virtual_labs/view/?id=${encodeURIComponent(String(lab.id))}${exampleQuery(o.exampleId)}`;
}

/** A server address a page may use: http(s), or a path with one leading "/". */
export function isSafeLabAddress(address: unknown): address is string {
  if (typeof address !== 'string' || address !== address.trim()) return false;
  if (address.startsWith('/')) return safeRedirectPath(address) !== null;
  if (!/^https?:\/\//i.test(address) || /[\u0000-\u001f]/.test(address)) return false;
  try {
    return /^https?:$/.test(new URL(address).protocol);
  } catch {
    return false;
  }
}

export interface OpenDeps {
  native?: () => boolean;
  /** Opens a path of the interface in this page. */
  navigate: (path: string) => unknown;
  /** Opens a new window without an opener; false when the browser refused one. */
  openWindow?: (address: string) => boolean;
  external?: (address: string) => Promise<unknown>;
}

/** A new window that cannot reach this page; false when the browser refused it. */
export function openNewWindow(address: string): boolean {
  if (typeof window === 'undefined') return false;
  const w = window.open('about:blank', '_blank');
  if (!w) return false;
  w.opener = null;
  w.location.href = address;
  return true;
}

/** An absolute web address away from the interface: the system browser inside the shell, else a new window (or this page when refused). */
export async function openAway(address: string, d: Omit<OpenDeps, 'navigate'> = {}): Promise<void> {
  if (!isSafeLabAddress(address)) throw new Error(openFailed);
  if ((d.native ?? isNativeShell)()) {
    try {
      await (d.external ?? openExternal)(address);
    } catch {
      throw new Error(openFailed);
    }
    return;
  }
  if (!(d.openWindow ?? openNewWindow)(address)) window.location.assign(address);
}

/**
 * Opens a lab link. Outside the shell: a new window. Inside it: paths in this page, web
 * addresses in the system browser. Anything else is refused with "Failed to open lab".
 */
export async function openLabLink(address: string, d: OpenDeps): Promise<void> {
  if (!isSafeLabAddress(address)) throw new Error(openFailed);
  if (!(d.native ?? isNativeShell)()) {
    (d.openWindow ?? openNewWindow)(address);
    return;
  }
  if (address.startsWith('/')) await d.navigate(address);
  else await openAway(address, d);
}
