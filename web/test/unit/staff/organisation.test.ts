// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contactNumberText, instituteChecks, mappingDiff, newsletterLinkError, newsletterTitleError, teamOrderError } from '@/features/staff/organisation/logic';

describe('the franchise mapping difference', () => {
  it.each([
    ['one added, one removed, one kept', [1, 2, 3], ['2', '3', '4'], { added: ['4'], removed: ['1'] }],
    ['nothing changed, in another order', ['5', '6'], ['6', '5'], { added: [], removed: [] }],
    ['an empty start maps every pick', [], ['7', '8'], { added: ['7', '8'], removed: [] }],
    ['clearing all unmaps every one', ['7', '8'], [], { added: [], removed: ['7', '8'] }],
    ['numbers and texts are the same institute', [9], ['9'], { added: [], removed: [] }],
  ])('%s', (_name, before, after, expected) => {
    expect(mappingDiff(before, after)).toEqual(expected);
  });
});

describe('the newsletter checks', () => {
  it.each([
    ['javascript:alert(1)', 'Please enter a valid URL'],
    ['data:text/html,<b>x</b>', 'Please enter a valid URL'],
    ['ftp://files.example.com/a', 'Please enter a valid URL'],
    ['example.com', 'Please enter a valid URL'],
    ['https://', 'Please enter a valid URL'],
    ['   ', 'Link is required'],
    ['https://news.example.com/story?id=1', true],
    ['http://news.example.com', true],
  ])('link %j gives %j', (link, expected) => {
    expect(newsletterLinkError(link)).toBe(expected);
  });

  it.each([
    ['', 'Title is required'],
    ['ab', 'Title must be at least 3 characters'],
    [' ab ', 'Title must be at least 3 characters'],
    ['abc', true],
  ])('title %j gives %j', (title, expected) => {
    expect(newsletterTitleError(title)).toBe(expected);
  });
});

describe('the team order check', () => {
  it.each([
    ['3', true],
    ['0', true],
    [' 12 ', true],
    ['-1', 'Enter the order for sorting'],
    ['1.5', 'Enter the order for sorting'],
    ['two', 'Enter the order for sorting'],
    ['', 'Enter the order for sorting'],
  ])('%j gives %j', (value, expected) => {
    expect(teamOrderError(value)).toBe(expected);
  });
});

describe('the institute\'s contact number', () => {
  it.each([
    ['+91 98765 43210', true],
    ['+91-98765-43210', true],
    ['022-2345-6789', true],
    ['9876543210', true],
    ['+919876543210', true],
    ['  98765 43210  ', true],
    ['', true],
    ['98765 4321', contactNumberText],
    ['+91 98765 43210 123456', contactNumberText],
    ['98765-abcde', contactNumberText],
    ['-9876543210', contactNumberText],
    ['9876543210-', contactNumberText],
    ['98765 43210 +1', contactNumberText],
  ])('%j → %s', (value, result) => expect(instituteChecks.contact_no(value)).toBe(result));
});
