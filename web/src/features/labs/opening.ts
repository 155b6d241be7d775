// Opening a lab from the public index and the library's built-in section, and the analytics
// record of an opened lab.
import { analytics } from '@/lib/analytics/analytics';
import { getAuthToken } from '@/lib/auth/token';
import { flag, type LabRecord } from './catalogue';
import { isSafeLabAddress, openFailed, withQueryValue } from './addresses';

export interface IndexOpenDeps {
  accessKey: () => Promise<string>;
  navigate: (path: string) => unknown;
  /** Opens an absolute web address (a new window, or the system browser inside the shell). */
  openAway: (address: string) => Promise<unknown> | unknown;
  token?: () => string | null;
}

/**
 * A lab needing a user goes to sign-in without one. IDE addresses (with the access key) open
 * directly; mini-applications and external labs open in the lab viewer; web addresses away;
 * other paths in this page.
 */
export async function openFromIndex(lab: Pick<LabRecord, 'id' | 'url' | 'is_logged' | 'is_external'>, d: IndexOpenDeps): Promise<void> {
  if (flag(lab.is_logged) && !(d.token ?? getAuthToken)()) {
    await d.navigate('/sign_in');
    return;
  }
  let address = String(lab.url ?? '');
  if (!isSafeLabAddress(address)) throw new Error(openFailed);
  if (/\/ide/i.test(address)) {
    address = withQueryValue(address, 'key', await d.accessKey());
  } else if (address.includes('/virtuals/') || flag(lab.is_external)) {
    address = `/virtual_labs/view/?id=${encodeURIComponent(String(lab.id))}`;
  }
  if (address.startsWith('/')) await d.navigate(address);
  else await d.openAway(address);
}

/** The failure text of an opening. */
export const openErrorText = (e: unknown): string => {
  const m = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return !m || m === openFailed ? openFailed : `${openFailed}: ${m}`;
};

export interface LabOpened {
  lab_id: number;
  node_id?: number | string;
  source?: 'featured' | 'course';
  sub_category_id?: number | string;
}

/** "virtual_lab.opened": ids only, never an address (addresses can carry the access key). */
export function recordLabOpened(e: LabOpened): void {
  const props: Record<string, unknown> = { lab_id: e.lab_id };
  if (e.node_id !== undefined) props.node_id = e.node_id;
  else if (e.source) props.source = e.source;
  if (e.sub_category_id !== undefined) props.sub_category_id = e.sub_category_id;
  void analytics.capture('virtual_lab.opened', props).catch((err) => console.error('[Labs] opening not recorded:', err));
}
