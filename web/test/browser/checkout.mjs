// A fake of the payment provider's checkout for the browser tests: the test export's checkout
// script address is routed to a small script whose checkout records what it was opened with and
// then completes or is dismissed, as the test chose.
import { testBuild } from './harness.mjs';

const fakeScript = `
window.__fakeCheckout = window.__fakeCheckout || { opened: [], outcome: 'paid' };
window.Checkout = class {
  constructor(options) { this.options = options; }
  open() {
    const o = this.options;
    const { handler, modal, ...shown } = o;
    window.__fakeCheckout.opened.push(shown);
    setTimeout(() => {
      if (window.__fakeCheckout.outcome === 'paid') {
        handler({ payment_id: 'pay_fake_1', order_id: o.order_id, signature: 'sig_fake_1' });
      } else {
        modal.ondismiss();
      }
    }, 0);
  }
};`;

/**
 * Routes the checkout script of `page` (or of a whole context) to the fake.
 * outcome: "paid" (the handler is called), "dismiss" (the checkout is closed) or "unavailable"
 * (the script does not load). Returns what the checkout was opened with and a way to change the outcome.
 */
export async function installFakeCheckout(target, { outcome = 'paid' } = {}) {
  const { checkout } = testBuild();
  let current = outcome;
  const loads = [];
  await target.route(checkout.script, (route) => {
    loads.push(route.request().url());
    if (current === 'unavailable') return route.abort('connectionrefused');
    return route.fulfill({
      status: 200,
      contentType: 'application/javascript',
      body: `${fakeScript}\nwindow.__fakeCheckout.outcome = ${JSON.stringify(current)};`,
    });
  });
  return {
    keyId: checkout.keyId,
    loads,
    /** The options (without the callbacks) of every checkout opened in `page`. */
    opened: (page) => page.evaluate(() => window.__fakeCheckout?.opened ?? []),
    /** Changes the outcome for scripts loaded later and for the page's next checkout. */
    async setOutcome(next, page) {
      current = next;
      if (page) await page.evaluate((o) => window.__fakeCheckout && (window.__fakeCheckout.outcome = o), next);
    },
  };
}
