// The program's own commands that the interface calls, with the argument keys they take.
import { invoke } from './bridge';

export const bootReport = (line: string) => invoke<null>('boot_report', { line });
export const getAvailableLanguages = () => invoke<unknown>('get_available_languages');
export const checkCompiler = (language: string) => invoke<boolean>('check_compiler', { language });
export const getCompilerPath = (language: string) => invoke<string>('get_compiler_path', { language });
export const installCompiler = (language: string) => invoke<unknown>('install_compiler', { language });
export const runCodeInteractive = (a: { language: string; code: string; sourceMaps?: unknown; sessionId: string }) =>
  invoke<unknown>('run_code_interactive', { language: a.language, code: a.code, sourceMaps: a.sourceMaps, sessionId: a.sessionId });
export const sendProcessInput = (sessionId: string, input: string) => invoke<null>('send_process_input', { sessionId, input });
export const getAllProjects = async () => (await invoke<unknown[] | null>('get_all_projects')) ?? [];
// The native side reads "userId" and "testId" as JSON strings and "labId" as a JSON
// integer; any other JSON type is refused before the command runs.
export const fetchTestV2 = (a: { token: string; userId: string | number; serverUrl: string }) =>
  invoke<{ status: unknown; message: unknown; data: unknown }>('fetch_test_v2', {
    token: a.token,
    userId: String(a.userId),
    serverUrl: a.serverUrl,
    domainFlag: 'default',
  });
export const findCachedImage = (s3Url: string, userId: string | number, testId: string | number) =>
  invoke<string | null>('find_cached_image', { s3Url, userId: String(userId), testId: String(testId) });
export const duzivevLabList = () => invoke<unknown[]>('duzivev_lab_list');
export const duzivevLabDownload = (pkg: unknown) => invoke<unknown>('duzivev_lab_download', { package: pkg });
export const duzivevLabRemove = (labId: number) => invoke<null>('duzivev_lab_remove', { labId });
export const saveToDownloads = (fileName: string, base64Data: string) => invoke<string>('save_to_downloads', { fileName, base64Data });
export const showInFolder = (path: string) => invoke<null>('show_in_folder', { path });
export const getPlatform = () => invoke<string>('get_platform');

/** Whether the window is full screen, and setting it; the window plug-in works on a label. */
export const isFullscreen = (label: string) => invoke<boolean>('plugin:window|is_fullscreen', { label });
export const setFullscreen = (label: string, value: boolean) => invoke<null>('plugin:window|set_fullscreen', { label, value });

/** Opens an http or https address in the desktop's browser. */
export function openExternal(address: string): Promise<null> {
  let scheme = '';
  try {
    scheme = new URL(address).protocol;
  } catch {
    // not an address
  }
  if (scheme !== 'http:' && scheme !== 'https:') return Promise.reject(new Error(`Not a web address: ${address}`));
  return invoke<null>('plugin:shell|open', { path: address, with: null });
}
/** Fonts of the system for characters, each a standalone TrueType file in base64. */
export const findSystemFonts = (characters: string) =>
  invoke<{ fonts: { family: string; style: string; characters: string; data: string }[]; missing: string }>('find_system_fonts', { characters });
