// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { fallbackPicture, pictureOf, profileNumbers, readProfile } from '@/features/profile/profileRecord';

describe('profile reply', () => {
  it.each([
    ['at the top', { User: { first_name: 'Lena' }, school_name: 'North', Mappings: [{ category_name: 'BSc' }] }, 'North', 1],
    ['under data', { data: { User: { first_name: 'Lena' } } }, '', 0],
  ])('reads the record %s', (_, body, school, mappings) => {
    const p = readProfile(body);
    expect(p?.user.first_name).toBe('Lena');
    expect(p?.schoolName).toBe(school);
    expect(p?.mappings).toHaveLength(mappings);
  });
  it.each([[{}], [{ User: null }], [null], ['<html>']])('has no profile without User: %j', (body) => expect(readProfile(body)).toBeNull());
});

describe('enrollment and roll numbers', () => {
  it.each([
    ['the user fields first', { enrollment_number: 'E1', roll_number: 'R1', other_details: '{"enrollment_number":"E2","roll_number":"R2"}' }, 'E1', 'R1'],
    ['then other_details', { enrollment_number: '', other_details: '{"enrollment_number":"E2","roll_number":7}' }, 'E2', '7'],
    ['unreadable other_details', { other_details: '{oops' }, '—', '—'],
    ['nothing', {}, '—', '—'],
  ])('%s', (_, user, enrollment, roll) => expect(profileNumbers(user)).toEqual({ enrollment, roll }));
});

describe('picture', () => {
  it.each([
    ['a web address', { image: 'https://cdn.example/p.png' }, 'https://cdn.example/p.png'],
    ['another scheme', { image: 'javascript:alert(1)' }, fallbackPicture],
    ['none (initials instead)', { image: '' }, null],
  ])('%s', (_, user, expected) => expect(pictureOf(user)).toBe(expected));
});
