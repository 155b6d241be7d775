#include "commands/labs.hpp"

#include "modules/duzivev_labs/store.hpp"

namespace tamsket::commands {

using duzivev_labs::DuzivevLabs;

void register_labs_commands(CommandTable& table) {
  table.add(CommandId::DuzivevLabList, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto labs = args.injected<DuzivevLabs>("labs");
    if (!labs) return err_text(labs.error());
    auto listed = (*labs)->list();
    if (!listed) return err_text(listed.error().message);
    OrderedJson out = OrderedJson::array();
    for (const auto& info : *listed) out.push_back(info.to_json());
    return ok_json(out);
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
