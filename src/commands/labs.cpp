/*
 * Connects three commands to one DuzivevLabs object, injected under the name "labs". Each handler
 * fetches that object first, then reads its own arguments, calls it and turns the result into JSON
 * or an error text. The handlers hold no state, so they affect one another only through that
 * object.
 */
#include "commands/labs.hpp"

#include <new>

#include "modules/duzivev_labs/store.hpp"

namespace tamsket::commands {

using duzivev_labs::DuzivevLabs;

void register_labs_commands(CommandTable& table) {
  table.add(CommandId::DuzivevLabList, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto labs = args.injected<DuzivevLabs>("labs");
    if (!labs) return err_text(labs.error());
    auto listed = (*labs)->list();
    if (!listed) return err_text(listed.error().message);
    // Starting from an explicit array makes the reply an empty array, not null, when there are no
    // labs.
    OrderedJson out = OrderedJson::array();
    for (const auto& info : *listed) out.push_back(info.to_json());
    return ok_json(out);
  });
  table.add(CommandId::DuzivevLabDownload, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto labs = args.injected<DuzivevLabs>("labs");
    if (!labs) return err_text(labs.error());
    auto raw = args.required("package");
    if (!raw) return err_text(raw.error());
    auto package = duzivev_labs::read_package(*raw);
    // The reader's complaint goes through args.invalid together with the argument's name, unlike
    // the later download errors, which are passed on as they are.
    if (!package) return err_text(args.invalid("package", package.error().message));
    try {
      auto info = (*labs)->download(args.app(), *package);
      if (!info) return err_text(info.error().message);
      return ok_json(info->to_json());
    } catch (const std::bad_alloc&) {
      return err_text("out of memory");
    }
  });
  table.add(CommandId::DuzivevLabRemove, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto labs = args.injected<DuzivevLabs>("labs");
    if (!labs) return err_text(labs.error());
    auto id = args.whole_number("labId");
    if (!id) return err_text(id.error());
    if (auto removed = (*labs)->remove(*id); !removed) return err_text(removed.error().message);
    return ok_null();
  });
}

}  // namespace tamsket::commands
