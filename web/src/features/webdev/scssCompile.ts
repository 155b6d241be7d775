// What the SCSS worker does with one request (apart so it can be tried without a worker).
export interface CompileRequest {
  id: number;
  source: string;
}
export type CompileReply = { id: number; css: string } | { id: number; error: string };

type Sass = { compileString(source: string, options?: { style?: 'expanded' | 'compressed' }): { css: string } };

export function compileRequest(sass: Sass, { id, source }: CompileRequest): CompileReply {
  try {
    return { id, css: sass.compileString(source, { style: 'compressed' }).css };
  } catch (e) {
    return { id, error: e instanceof Error ? e.message : String(e) };
  }
}
