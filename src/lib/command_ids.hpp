/*
 * Maps between command identifiers and their text names in both directions, without allocating or
 * keeping state. recognise_command() picks a candidate group by the length of the text, and
 * command_name() goes back from identifier to text. The two hold separate copies of the spellings,
 * so a new command needs an enumerator, a line under the case of its exact length, a case in
 * command_name() and a higher kCommandCount. "run_code", for example, becomes RunCode and then
 * "run_code" again.
 */
#pragma once
// The program's command names. Recognition is one length test, one branch on the length
// and a few byte comparisons; no table of names is built at run time.
#include <cstddef>
#include <optional>
#include <string_view>

namespace tamsket {

// Enumerators are numbered from 0 in the order written, so GetData is 0 and FindSystemFonts is 49.
// Inserting one in the middle shifts those after it, which matters wherever the number itself is
// stored or used as an index.
enum class CommandId {
  GetData,
  StoreData,
  DeleteData,
  GetAllKeys,
  GetTestData,
  SaveTestData,
  GetTheme,
  SetTheme,
  GetAllProjects,
  ShowInFolder,
  SaveToDownloads,
  ReadFileAsBase64,
  GetPdfBase64,
  BootReport,
  GetPlatform,
  ListDirectory,
  CreateDirectory,
  FileExists,
  DeleteFile,
  WriteTextFile,
  ReadTextFile,
  GeneratePdfDuzivev,
  GeneratePdf,
  DecryptPdf,
  SelectDirectory,
  CreateTerminalSession,
  WriteToTerminal,
  TerminateTerminal,
  ListTerminalSessions,
  RunCode,
  RunCodeInteractive,
  SendProcessInput,
  TerminateProcess,
  GetAvailableLanguages,
  InstallCompiler,
  GetCompilerPath,
  CheckCompiler,
  FetchTestV2,
  GetAllCacheKeys,
  LoadCacheFromFile,
  SaveCacheToFile,
  DeleteCacheFile,
  CacheSchoolLogo,
  DeleteSchoolLogo,
  FindCachedImage,
  CheckImageCache,
  DuzivevLabDownload,
  DuzivevLabList,
  DuzivevLabRemove,
  FindSystemFonts,
};

// Kept by hand: the last enumerator has the value 49, so the count is 49 + 1 = 50. It must change
// together with CommandId, because neither is derived from the other.
inline constexpr std::size_t kCommandCount = 50;

// The whole name must match byte for byte. "Get_Data" has a known length but gives nullopt, and so
// does "get_data" with a trailing space, whose 9 bytes lead to the theme names. An unknown name is
// an ordinary result here, not an exception.
constexpr std::optional<CommandId> recognise_command(std::string_view name) {
  using enum CommandId;
  // size() counts bytes without a terminator, and each label must equal the length of the names
  // below it. "get_theme" placed under case 10 would compile but could never match, because
  // string_view equality needs equal sizes.
  switch (name.size()) {
    case 8:
      if (name == "get_data") return GetData;
      if (name == "run_code") return RunCode;
      return std::nullopt;
    case 9:
      if (name == "get_theme") return GetTheme;
      if (name == "set_theme") return SetTheme;
      return std::nullopt;
    case 10:
      if (name == "store_data") return StoreData;
      return std::nullopt;
    case 11:
      if (name == "delete_data") return DeleteData;
      if (name == "boot_report") return BootReport;
      if (name == "file_exists") return FileExists;
      if (name == "delete_file") return DeleteFile;
      if (name == "decrypt_pdf") return DecryptPdf;
      return std::nullopt;
    case 12:
      if (name == "get_all_keys") return GetAllKeys;
      if (name == "get_platform") return GetPlatform;
      if (name == "generate_pdf") return GeneratePdf;
      return std::nullopt;
    case 13:
      if (name == "get_test_data") return GetTestData;
      if (name == "fetch_test_v2") return FetchTestV2;
      return std::nullopt;
    case 14:
      if (name == "save_test_data") return SaveTestData;
      if (name == "show_in_folder") return ShowInFolder;
      if (name == "get_pdf_base64") return GetPdfBase64;
      if (name == "list_directory") return ListDirectory;
      if (name == "read_text_file") return ReadTextFile;
      if (name == "check_compiler") return CheckCompiler;
      return std::nullopt;
    case 15:
      if (name == "write_text_file") return WriteTextFile;
      return std::nullopt;
    case 16:
      if (name == "get_all_projects") return GetAllProjects;
      if (name == "create_directory") return CreateDirectory;
      if (name == "select_directory") return SelectDirectory;
      if (name == "install_compiler") return InstallCompiler;
      if (name == "duzivev_lab_list") return DuzivevLabList;
      return std::nullopt;
    // The largest group: "find_system_fonts" is compared with eight other names before it matches,
    // and an unknown 17-byte name fails all nine tests. The names are distinct, so their order
    // affects speed but not the result.
    case 17:
      if (name == "save_to_downloads") return SaveToDownloads;
      if (name == "write_to_terminal") return WriteToTerminal;
      if (name == "terminate_process") return TerminateProcess;
      if (name == "get_compiler_path") return GetCompilerPath;
      if (name == "delete_cache_file") return DeleteCacheFile;
      if (name == "cache_school_logo") return CacheSchoolLogo;
      if (name == "find_cached_image") return FindCachedImage;
      if (name == "check_image_cache") return CheckImageCache;
      if (name == "find_system_fonts") return FindSystemFonts;
      return std::nullopt;
    case 18:
      if (name == "terminate_terminal") return TerminateTerminal;
      if (name == "send_process_input") return SendProcessInput;
      if (name == "get_all_cache_keys") return GetAllCacheKeys;
      if (name == "save_cache_to_file") return SaveCacheToFile;
      if (name == "delete_school_logo") return DeleteSchoolLogo;
      if (name == "duzivev_lab_remove") return DuzivevLabRemove;
      return std::nullopt;
    case 19:
      if (name == "read_file_as_base64") return ReadFileAsBase64;
      return std::nullopt;
    case 20:
      if (name == "generate_pdf_duzivev") return GeneratePdfDuzivev;
      if (name == "run_code_interactive") return RunCodeInteractive;
      if (name == "load_cache_from_file") return LoadCacheFromFile;
      if (name == "duzivev_lab_download") return DuzivevLabDownload;
      return std::nullopt;
    case 22:
      if (name == "list_terminal_sessions") return ListTerminalSessions;
      return std::nullopt;
    case 23:
      if (name == "create_terminal_session") return CreateTerminalSession;
      if (name == "get_available_languages") return GetAvailableLanguages;
      return std::nullopt;
    // Takes the empty name, 1 to 7 bytes, 21 bytes and anything over 23; such a name is turned
    // down without comparing a byte.
    default:
      return std::nullopt;
  }
}

// The inverse of recognise_command() for the listed identifiers. The returned view points at a
// string literal, so it stays valid for the whole run and the caller has nothing to free.
constexpr std::string_view command_name(CommandId id) {
  using enum CommandId;
  // With no default branch, a compiler that warns about unhandled enumerators can point out a
  // command added to the enum but not here.
  switch (id) {
    case GetData:
      return "get_data";
    case StoreData:
      return "store_data";
    case DeleteData:
      return "delete_data";
    case GetAllKeys:
      return "get_all_keys";
    case GetTestData:
      return "get_test_data";
    case SaveTestData:
      return "save_test_data";
    case GetTheme:
      return "get_theme";
    case SetTheme:
      return "set_theme";
    case GetAllProjects:
      return "get_all_projects";
    case ShowInFolder:
      return "show_in_folder";
    case SaveToDownloads:
      return "save_to_downloads";
    case ReadFileAsBase64:
      return "read_file_as_base64";
    case GetPdfBase64:
      return "get_pdf_base64";
    case BootReport:
      return "boot_report";
    case GetPlatform:
      return "get_platform";
    case ListDirectory:
      return "list_directory";
    case CreateDirectory:
      return "create_directory";
    case FileExists:
      return "file_exists";
    case DeleteFile:
      return "delete_file";
    case WriteTextFile:
      return "write_text_file";
    case ReadTextFile:
      return "read_text_file";
    case GeneratePdfDuzivev:
      return "generate_pdf_duzivev";
    case GeneratePdf:
      return "generate_pdf";
    case DecryptPdf:
      return "decrypt_pdf";
    case SelectDirectory:
      return "select_directory";
    case CreateTerminalSession:
      return "create_terminal_session";
    case WriteToTerminal:
      return "write_to_terminal";
    case TerminateTerminal:
      return "terminate_terminal";
    case ListTerminalSessions:
      return "list_terminal_sessions";
    case RunCode:
      return "run_code";
    case RunCodeInteractive:
      return "run_code_interactive";
    case SendProcessInput:
      return "send_process_input";
    case TerminateProcess:
      return "terminate_process";
    case GetAvailableLanguages:
      return "get_available_languages";
    case InstallCompiler:
      return "install_compiler";
    case GetCompilerPath:
      return "get_compiler_path";
    case CheckCompiler:
      return "check_compiler";
    case FetchTestV2:
      return "fetch_test_v2";
    case GetAllCacheKeys:
      return "get_all_cache_keys";
    case LoadCacheFromFile:
      return "load_cache_from_file";
    case SaveCacheToFile:
      return "save_cache_to_file";
    case DeleteCacheFile:
      return "delete_cache_file";
    case CacheSchoolLogo:
      return "cache_school_logo";
    case DeleteSchoolLogo:
      return "delete_school_logo";
    case FindCachedImage:
      return "find_cached_image";
    case CheckImageCache:
      return "check_image_cache";
    case DuzivevLabDownload:
      return "duzivev_lab_download";
    case DuzivevLabList:
      return "duzivev_lab_list";
    case DuzivevLabRemove:
      return "duzivev_lab_remove";
    case FindSystemFonts:
      return "find_system_fonts";
  }
  // Reached only by a value outside the enumerators, such as 50 cast to CommandId. The empty view
  // is no command's name, and recognise_command() gives nullopt for it. Without this return such a
  // value would run off the end of the function, which is undefined behaviour.
  return {};
}

}  // namespace tamsket
