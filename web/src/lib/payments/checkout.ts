// The payment provider's checkout, opened in the page once the platform server has made the order.
// The provider's script is loaded on first use; the page learns only "paid" (with the ids the
// server verifies) or "dismissed". A script that cannot be loaded counts as dismissed, so callers
// show their failure text instead of breaking.
import { checkoutKeyId, checkoutScriptUrl } from '@/lib/config';

export const checkoutThemeColour = '#289DE9';
export const scriptTimeoutMs = 20_000;

export interface CheckoutRequest {
  /** In the unit the server's order was made in; the order carries the authoritative amount. */
  amount: number;
  currency: string;
  orderId: string;
  description: string;
  /** The payer's name shown in the checkout, when known. */
  name?: string;
  email?: string;
}

export type CheckoutOutcome =
  | { paid: true; orderId: string; paymentId: string; signature: string }
  | { dismissed: true; reason?: 'closed' | 'unavailable' };

/** What the provider's script defines on the window. */
export interface ProviderOptions {
  key: string;
  amount: number;
  currency: string;
  name: string;
  description: string;
  order_id: string;
  prefill: { name?: string; email?: string };
  theme: { color: string };
  handler: (response: { payment_id?: unknown; order_id?: unknown; signature?: unknown }) => void;
  modal: { ondismiss: () => void };
}
export type ProviderCheckout = new (options: ProviderOptions) => { open: () => void };

declare global {
  interface Window {
    Checkout?: ProviderCheckout;
  }
}

export interface CheckoutDeps {
  scriptUrl?: string;
  keyId?: string;
  win?: Window;
  timeoutMs?: number;
}

const loading = new WeakMap<Window, Promise<ProviderCheckout | null>>();

/** The provider's constructor, loading its script once per window; null when it cannot be had. */
export function loadCheckoutScript(deps: CheckoutDeps = {}): Promise<ProviderCheckout | null> {
  const win = deps.win ?? window;
  if (win.Checkout) return Promise.resolve(win.Checkout);
  const url = deps.scriptUrl ?? checkoutScriptUrl;
  if (!/^https?:\/\//.test(url)) return Promise.resolve(null);
  const known = loading.get(win);
  if (known) return known;
  const doc = win.document;
  const p = new Promise<ProviderCheckout | null>((resolve) => {
    const el = doc.createElement('script');
    let timer: ReturnType<typeof setTimeout> | undefined;
    const finish = (ctor: ProviderCheckout | null) => {
      clearTimeout(timer);
      el.onload = el.onerror = null;
      // once loaded the global answers; after a failure the next purchase tries again
      loading.delete(win);
      if (!ctor) el.remove();
      resolve(ctor);
    };
    el.src = url;
    el.async = true;
    el.onload = () => finish(typeof win.Checkout === 'function' ? win.Checkout : null);
    el.onerror = () => finish(null);
    timer = setTimeout(() => finish(null), deps.timeoutMs ?? scriptTimeoutMs);
    doc.head.appendChild(el);
  });
  loading.set(win, p);
  return p;
}

/** Opens the checkout for a server order and settles when it is paid or closed. */
export async function openCheckout(request: CheckoutRequest, deps: CheckoutDeps = {}): Promise<CheckoutOutcome> {
  const Provider = await loadCheckoutScript(deps);
  if (!Provider) return { dismissed: true, reason: 'unavailable' };
  return new Promise<CheckoutOutcome>((resolve) => {
    let settled = false;
    const settle = (o: CheckoutOutcome) => {
      if (settled) return;
      settled = true;
      resolve(o);
    };
    try {
      const checkout = new Provider({
        key: deps.keyId ?? checkoutKeyId,
        amount: request.amount,
        currency: request.currency,
        name: request.name ?? '',
        description: request.description,
        order_id: request.orderId,
        prefill: { name: request.name, email: request.email },
        theme: { color: checkoutThemeColour },
        handler: (r) =>
          settle({
            paid: true,
            orderId: String(r?.order_id ?? request.orderId),
            paymentId: String(r?.payment_id ?? ''),
            signature: String(r?.signature ?? ''),
          }),
        modal: { ondismiss: () => settle({ dismissed: true, reason: 'closed' }) },
      });
      checkout.open();
    } catch (e) {
      console.error('[Checkout] could not open:', e);
      settle({ dismissed: true, reason: 'unavailable' });
    }
  });
}
