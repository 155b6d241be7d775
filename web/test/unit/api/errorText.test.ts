// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { errorText } from '@/lib/api/errorText';

describe('errorText', () => {
  it.each([
    ['server message wins', { response: { status: 400, data: { message: 'Email taken' } } }, 'Email taken'],
    ['400', { response: { status: 400, data: {} } }, 'Invalid request. Please check your input.'],
    ['401', { response: { status: 401 } }, 'You are not authorized to view this data. Please log in.'],
    ['404', { response: { status: 404, data: 'Not Found' } }, 'The requested data could not be found.'],
    ['500', { response: { status: 500, data: { message: '' } } }, "We're experiencing server issues. Please try again later."],
    ['other status', { response: { status: 418, data: { message: 42 } } }, 'An unexpected error occurred. Please try again.'],
    ['no response', { message: 'Network Error' }, 'Unable to connect to the server. Please check your internet connection.'],
    ['not an error at all', null, 'Unable to connect to the server. Please check your internet connection.'],
  ])('%s', (_name, error, expected) => {
    expect(errorText(error)).toBe(expected);
  });
});
