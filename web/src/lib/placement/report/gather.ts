// Everything the report workbook holds, read through the query cache so sections already on screen
// are not asked for again while they are fresh.

export const pageLimit = 100;
export const rowLimit = 1000;

export interface Paged<T> {
  rows: T[];
  /** The server's count when it gave one, else the rows read. */
  total: number;
}

/** Pages of 100 until a short page, the server's total or 1,000 rows. */
export async function readPages<T>(fetchPage: (page: number, limit: number) => Promise<{ rows: T[]; total: number | null }>): Promise<Paged<T>> {
  const rows: T[] = [];
  let total: number | null = null;
  for (let page = 1; rows.length < rowLimit; page++) {
    const got = await fetchPage(page, pageLimit);
    rows.push(...got.rows);
    total = got.total ?? total;
    if (got.rows.length < pageLimit || (total !== null && rows.length >= total)) break;
  }
  const kept = rows.slice(0, rowLimit);
  return { rows: kept, total: Math.max(total ?? 0, rows.length) };
}
