import { afterEach, describe, expect, it, vi } from 'vitest';
import { openCheckout, type ProviderOptions } from '@/lib/payments/checkout';

const request = { amount: 49900, currency: 'INR', orderId: 'order_9', description: 'pending payment', name: 'Lena' };

/** A provider whose checkout answers with `act` once opened. */
function provider(act: (o: ProviderOptions) => void) {
  const seen: ProviderOptions[] = [];
  class Provider {
    constructor(readonly o: ProviderOptions) {
      seen.push(o);
    }
    open() {
      act(this.o);
    }
  }
  return { Provider, seen };
}

afterEach(() => {
  delete window.Checkout;
  document.head.innerHTML = '';
});

describe('openCheckout', () => {
  it('hands the order to the provider with the key id and theme, and reports the payment ids', async () => {
    const { Provider, seen } = provider((o) => o.handler({ payment_id: 'pay_1', order_id: 'order_9', signature: 'sig' }));
    window.Checkout = Provider;
    const outcome = await openCheckout(request, { keyId: 'ck_test' });
    expect(outcome).toEqual({ paid: true, orderId: 'order_9', paymentId: 'pay_1', signature: 'sig' });
    expect(seen[0]).toMatchObject({ key: 'ck_test', amount: 49900, currency: 'INR', order_id: 'order_9', description: 'pending payment', theme: { color: '#289DE9' } });
  });

  it('a closed checkout is dismissed, and a late completion does not change that', async () => {
    const { Provider } = provider((o) => {
      o.modal.ondismiss();
      o.handler({ payment_id: 'late' });
    });
    window.Checkout = Provider;
    expect(await openCheckout(request)).toEqual({ dismissed: true, reason: 'closed' });
  });

  it('a provider that throws on open counts as unavailable', async () => {
    window.Checkout = class {
      open() {
        throw new Error('boom');
      }
    } as never;
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await openCheckout(request)).toEqual({ dismissed: true, reason: 'unavailable' });
  });

  it.each([
    ['fails to load', (el: HTMLScriptElement) => el.onerror?.(new Event('error'))],
    ['loads without defining the checkout', (el: HTMLScriptElement) => el.onload?.(new Event('load'))],
  ])('a script that %s gives "unavailable" and is tried again next time', async (_, settle) => {
    const first = openCheckout(request, { scriptUrl: 'https://checkout.example/v1.js' });
    const el = document.head.querySelector('script')!;
    expect(el.src).toBe('https://checkout.example/v1.js');
    settle(el);
    expect(await first).toEqual({ dismissed: true, reason: 'unavailable' });
    expect(document.head.querySelector('script')).toBeNull();

    const second = openCheckout(request, { scriptUrl: 'https://checkout.example/v1.js' });
    const again = document.head.querySelector('script')!;
    window.Checkout = provider((o) => o.modal.ondismiss()).Provider;
    again.onload?.(new Event('load'));
    expect(await second).toEqual({ dismissed: true, reason: 'closed' });
  });

  it('a script that never answers gives up after the time limit', async () => {
    vi.useFakeTimers();
    try {
      const p = openCheckout(request, { scriptUrl: 'https://checkout.example/slow.js', timeoutMs: 1000 });
      await vi.advanceTimersByTimeAsync(1000);
      expect(await p).toEqual({ dismissed: true, reason: 'unavailable' });
    } finally {
      vi.useRealTimers();
    }
  });

  it('without a script address it never loads anything', async () => {
    expect(await openCheckout(request, { scriptUrl: '' })).toEqual({ dismissed: true, reason: 'unavailable' });
    expect(document.head.querySelector('script')).toBeNull();
  });
});
