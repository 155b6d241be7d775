/*
 * Registers the PDF, font and folder commands. The two that call a module, GeneratePdfDuzivev and
 * FindSystemFonts, check their arguments first, then answer with JSON or the module's error, and
 * turn an allocation failure into an error text.
 */
#include "commands/pdf.hpp"

#include <new>

#include "lib/window_host.hpp"
#include "modules/pdf_render.hpp"
#include "modules/system_fonts.hpp"
#include "support/crypto.hpp"

namespace tamsket::commands {

void register_pdf_commands(CommandTable& table) {
  table.add(CommandId::GeneratePdfDuzivev, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto html = args.text("html");
    if (!html) return err_text(html.error());
    auto file_path = args.optional_text("filePath");
    if (!file_path) return err_text(file_path.error());
    // host stays in scope until generate_pdf has returned, which matters because only the bare
    // pointer is passed on.
    auto host = args.app().state().get<WindowHost>();
    try {
      // Both arguments are moved into the request, so neither may be read after this line.
      auto out = generate_pdf(host.get(), PdfRequest{std::move(*html), std::move(*file_path)});
      if (!out) return err_text(out.error());
      return ok_json(*out);
    } catch (const std::bad_alloc&) {
      return err_text("out of memory");
    }
  });
  table.add(CommandId::GeneratePdf, CommandKind::Task, [](const Args& args) -> CommandResult {
    if (auto v = args.text("htmlContent"); !v) return err_text(v.error());
    if (auto v = args.text("outputPath"); !v) return err_text(v.error());
    return err_text("PDF generation not yet implemented");
  });
  table.add(CommandId::DecryptPdf, CommandKind::Task, [](const Args& args) -> CommandResult {
    if (auto v = args.text("inputPath"); !v) return err_text(v.error());
    if (auto v = args.text("outputPath"); !v) return err_text(v.error());
    if (auto v = args.text("password"); !v) return err_text(v.error());
    return err_text("PDF decryption not yet implemented");
  });
  table.add(CommandId::FindSystemFonts, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto characters = args.text("characters");
    if (!characters) return err_text(characters.error());
    try {
      auto found = find_system_fonts(*characters);
      if (!found) return err_text("Failed to find system fonts: " + found.error().message);
      OrderedJson fonts = OrderedJson::array();
      // Font data is raw bytes, which a JSON string cannot carry, so it is sent as base64. Three
      // bytes become four characters: a 300,000-byte font adds 400,000 characters to the reply,
      // and the fonts are all held in memory together.
      for (const auto& f : found->fonts)
        fonts.push_back({{"family", f.family}, {"style", f.style}, {"characters", f.characters}, {"data", base64_encode(f.data)}});
      // Characters reported as missing do not make the command fail; they travel beside the fonts
      // in a successful reply.
      return ok_json(OrderedJson{{"fonts", std::move(fonts)}, {"missing", found->missing}});
    } catch (const std::bad_alloc&) {
      return err_text("out of memory");
    }
  });
  table.add(CommandId::SelectDirectory, CommandKind::Task,
            [](const Args&) -> CommandResult { return err_text("Not implemented - needs app context"); });
}

}  // namespace tamsket::commands
