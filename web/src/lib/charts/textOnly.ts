// The chart library writes legends, tooltip titles, series names and the x-axis tooltip as markup.
// Labels come from the server, so every one of those places gets a formatter whose output is
// escaped: a name reads as written and never becomes an element.
import type { ApexOptions } from 'apexcharts';

export const escapeChartText = (value: unknown): string =>
  String(value ?? '').replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

type Formatter = (value: never, ...rest: never[]) => unknown;

/** `format` when given, else the library's own default, then escaped. */
const escaped =
  <F extends Formatter>(format: F | undefined, fallback: (value: unknown) => unknown) =>
  (value: unknown, ...rest: unknown[]) =>
    escapeChartText(format ? (format as unknown as (v: unknown, ...r: unknown[]) => unknown)(value, ...rest) : fallback(value));

/** `options` with the markup places of the chart library escaped. */
export function textOnlyChart(options: ApexOptions): ApexOptions {
  const tooltip = options.tooltip ?? {};
  const y = Array.isArray(tooltip.y) ? tooltip.y : tooltip.y ?? {};
  const yTitle = (one: NonNullable<ApexTooltip['y']> extends infer T ? (T extends unknown[] ? T[number] : T) : never) => ({
    ...one,
    title: { ...(one.title ?? {}), formatter: escaped(one.title?.formatter, (label) => (label ? `${String(label)}: ` : '')) },
  });
  // time axes hand the tooltip a number, which the library formats as a date itself
  const timeAxis = options.xaxis?.type === 'datetime';
  const xLabel = options.xaxis?.labels?.formatter as ((v: unknown) => unknown) | undefined;
  const xText = (v: unknown) => (xLabel ? xLabel(v) : v);
  return {
    ...options,
    legend: { ...(options.legend ?? {}), formatter: escaped(options.legend?.formatter, (name) => name) },
    tooltip: {
      ...tooltip,
      ...(timeAxis ? {} : { x: { ...(tooltip.x ?? {}), formatter: escaped(tooltip.x?.formatter, xText) } }),
      y: Array.isArray(y) ? y.map(yTitle) : yTitle(y),
    },
    ...(timeAxis
      ? {}
      : { xaxis: { ...(options.xaxis ?? {}), tooltip: { ...(options.xaxis?.tooltip ?? {}), formatter: escaped(options.xaxis?.tooltip?.formatter, xText) } } }),
  };
}
