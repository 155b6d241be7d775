import { describe, expect, it } from 'vitest';
import { isPlatformAddress } from '@/lib/api/origin';

// The test build's API base is https://api.example.test/api/v1.
describe('isPlatformAddress', () => {
  it.each([
    ['the API base', 'https://api.example.test/api/v1/auth/login', undefined, true],
    ['the site origin', 'https://api.example.test/sapi/v1/checkIfEnrolled', undefined, true],
    ['explicit default port', 'https://api.example.test:443/api/v1/x', undefined, true],
    ['upper-case host', 'https://API.EXAMPLE.TEST/api/v1/x', undefined, true],
    ['base URL plus relative URL', '/auth/sync', 'https://api.example.test/api/v1', true],
    ['look-alike suffix host', 'https://api.example.test.evil.example/api/v1/x', undefined, false],
    ['look-alike with credentials', 'https://api.example.test@evil.example/api/v1/x', undefined, false],
    ['sibling host', 'https://evil-api.example.test/api/v1/x', undefined, false],
    ['plain http', 'http://api.example.test/api/v1/x', undefined, false],
    ['other port', 'https://api.example.test:8443/api/v1/x', undefined, false],
    ['another host', 'https://cdn.other.example/file.js', undefined, false],
    ['scheme-relative to another host', '//evil.example/api/v1/x', undefined, false],
    ['relative to the page (not the platform)', '/locales/en.json', undefined, false],
    ['absolute URL overrides the base URL', 'https://evil.example/x', 'https://api.example.test/api/v1', false],
    ['unparsable', 'http://[bad', undefined, false],
    ['data URL', 'data:text/plain,hi', undefined, false],
  ])('%s', (_name, url, base, expected) => {
    expect(isPlatformAddress(url, base)).toBe(expected);
  });
});
