// Server addresses fixed when the interface is built.
const rawBase = process.env.NEXT_PUBLIC_BASE_URL;

if (!rawBase) {
  throw new Error('❌ NEXT_PUBLIC_BASE_URL must be set in production! Check your .env.production file.');
}

/** {api}: the platform server's origin followed by "/api/v1". */
export const apiBase: string = rawBase.replace(/\/+$/, '');

/** {site}: the API base without its final "/api/v1". */
export const siteOrigin: string = apiBase.replace(/\/api\/v1$/, '');

/** {sapi}: the secondary API base. */
export const sapiBase: string = `${siteOrigin}/sapi/v1`;

/** The product-analytics service: its host and project key; without a key analytics stay off. */
export const analyticsHost: string = process.env.NEXT_PUBLIC_ANALYTICS_HOST ?? '';
export const analyticsKey: string = process.env.NEXT_PUBLIC_ANALYTICS_KEY ?? '';
/** "0" switches analytics off. */
export const analyticsEnabled: string | undefined = process.env.NEXT_PUBLIC_ANALYTICS_ENABLED;

/** The lab access key used when the server gives none or the computer is offline (four digits). */
export const labFallbackKey: string = /^\d{4}$/.test(process.env.NEXT_PUBLIC_LAB_FALLBACK_KEY ?? '') ? String(process.env.NEXT_PUBLIC_LAB_FALLBACK_KEY) : '';

/** The payment provider's checkout script and its publishable key id (never a secret). */
export const checkoutScriptUrl: string = process.env.NEXT_PUBLIC_CHECKOUT_SCRIPT ?? '';
export const checkoutKeyId: string = process.env.NEXT_PUBLIC_CHECKOUT_KEY_ID ?? '';

/** The platform's contact e-mail and telephone printed on invoices. */
export const contactEmail: string = process.env.NEXT_PUBLIC_CONTACT_EMAIL ?? '';
export const contactPhone: string = process.env.NEXT_PUBLIC_CONTACT_PHONE ?? '';
