// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ApexOptions } from 'apexcharts';
import { textOnlyChart } from './textOnly';

const markup = 'Cat <img src=x onerror=alert(1)> & "co"';
const escapedMarkup = 'Cat &#60;img src=x onerror=alert(1)&#62; &#38; &#34;co&#34;';
type Fn = (v: unknown, o?: unknown) => string;

describe('textOnlyChart', () => {
  it('escapes what the library writes as markup, keeping its defaults and the page formatters', () => {
    const plain = textOnlyChart({});
    expect((plain.legend!.formatter as Fn)(markup)).toBe(escapedMarkup);
    expect((plain.tooltip!.x!.formatter as Fn)(markup)).toBe(escapedMarkup);
    expect(((plain.tooltip!.y as { title: { formatter: Fn } }).title.formatter)(markup)).toBe(`${escapedMarkup}: `);
    expect(((plain.tooltip!.y as { title: { formatter: Fn } }).title.formatter)('')).toBe('');
    expect((plain.xaxis!.tooltip!.formatter as Fn)(markup)).toBe(escapedMarkup);

    const own = textOnlyChart({ legend: { formatter: (name: string) => `<b>${name}</b>` }, xaxis: { labels: { formatter: (v: string) => `x${v}` } } } as ApexOptions);
    expect((own.legend!.formatter as Fn)('a')).toBe('&#60;b&#62;a&#60;/b&#62;');
    expect((own.tooltip!.x!.formatter as Fn)('<a>')).toBe('x&#60;a&#62;');
  });

  it('leaves the time axis tooltips to the library, which formats their numbers as dates', () => {
    const timed = textOnlyChart({ xaxis: { type: 'datetime' } });
    expect(timed.tooltip!.x).toBeUndefined();
    expect(timed.xaxis!.tooltip).toBeUndefined();
  });
});
