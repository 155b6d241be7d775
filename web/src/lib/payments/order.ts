// The order a payment reply carries ({data: {id, amount, currency}} or {data: {order: …}}), whose
// amount and currency go to the checkout unchanged.
export interface Order {
  id: string;
  amount: number;
  currency: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

export function readOrder(body: unknown): Order {
  const r = isObject(body) && isObject(body.data) ? body.data : isObject(body) ? body : {};
  const o = isObject(r.order) ? r.order : r;
  const id = o.id ?? o.order_id;
  const amount = Number(o.amount);
  if (id === undefined || id === null || id === '' || o.amount === undefined || o.amount === null || o.amount === '' || !Number.isFinite(amount)) {
    throw new Error('The order reply has no order');
  }
  return { id: String(id), amount, currency: typeof o.currency === 'string' && o.currency ? o.currency : 'INR' };
}
