// The command dispatcher fed arbitrary names and arguments: every call gets exactly one
// answer, never a crash; names it does not handle get "Command {} not found"; a success is
// JSON text.
//
// Commands whose effects stay inside the app's own (temporary) folders run their real bodies.
// The others (they reach any path of the machine, the network or child processes) keep their
// name and kind but get a body that reads arguments of every kind, so the routing and the
// argument readers are what is fuzzed there.
//
// Input: the command name, a line break, then the arguments as JSON text; arguments that are
// not JSON stand for a bytes payload.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <set>
#include <string_view>

#include "fuzz_check.hpp"
#include "harness/headless_app.hpp"
#include "lib/dispatcher.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace tamsket;

struct Unmanaged {};

CommandResult read_every_kind(const Args& a) {
  Json seen = Json::array();
  auto note = [&](const auto& r) {
    if (!r) throw std::runtime_error(r.error());
    seen.push_back(true);
  };
  note(a.optional_text("input"));
  note(a.optional_bool("sourceMaps"));
  note(a.text("path"));
  note(a.whole_number("labId"));
  note(a.any("value"));
  note(a.injected<duzivev_labs::DuzivevLabs>("labs"));
  note(a.injected<Unmanaged>("ptyManager"));
  return ok_json(seen);
}

CommandTable fuzz_table() {
  static const std::set<CommandId> kReal = {
      CommandId::GetData,    CommandId::StoreData,      CommandId::DeleteData,  CommandId::GetAllKeys,
      CommandId::GetTestData, CommandId::SaveTestData,  CommandId::GetTheme,    CommandId::SetTheme,
      CommandId::GetAllProjects, CommandId::BootReport, CommandId::GetPlatform, CommandId::DuzivevLabList,
      CommandId::DuzivevLabRemove,
  };
  const CommandTable real = make_command_table();
  CommandTable table;
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    const auto id = static_cast<CommandId>(i);
    const CommandEntry* entry = real.find(command_name(id));
    if (!entry) continue;
    table.add(id, entry->kind, kReal.contains(id) ? entry->body : CommandBody(read_every_kind));
  }
  return table;
}

struct World {
  testing::TempDir data, config;
  HeadlessApp app{data.path(), config.path()};
  CommandTable table = fuzz_table();
  Dispatcher dispatcher{app, table};
  World() { app.state().manage(std::make_shared<duzivev_labs::DuzivevLabs>(data.path())); }
};

std::atomic<std::uint64_t> calls{0}, answers{0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  // Stored values and the boot log only grow; start the folder afresh now and then.
  if (calls.load() % 1000 == 999) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(world.data.path(), ec))
      std::filesystem::remove_all(e.path(), ec);
  }
  // A call answered twice shows up here, whenever its second answer came.
  FUZZ_CHECK(answers.load() == calls.load(), "{} answers for {} calls", answers.load(), calls.load());

  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto line = input.find('\n');
  const std::string name(input.substr(0, line));
  std::optional<Json> args;
  if (line != std::string_view::npos) {
    if (auto parsed = parse_json(input.substr(line + 1))) args = std::move(*parsed);
  } else {
    args = Json::object();
  }

  struct Answer {
    std::promise<CommandResult> promise;
    std::atomic<int> count{0};
  };
  auto answer = std::make_shared<Answer>();
  ++calls;
  invoke_command(world.dispatcher, CommandCall{name, std::move(args), [answer](CommandResult r) {
                                                 ++answers;
                                                 if (answer->count++ == 0) answer->promise.set_value(std::move(r));
                                               }});
  auto future = answer->promise.get_future();
  FUZZ_CHECK(future.wait_for(std::chrono::seconds(60)) == std::future_status::ready, "no answer for {:?}", name);
  const CommandResult result = future.get();

  const bool handled = world.table.find(name) != nullptr;
  const std::string not_found = fmt::format("Command {} not found", name);
  if (!handled) {
    FUZZ_CHECK(!result && result.error() == not_found, "unhandled {:?} answered {:?}", name,
               result ? *result : result.error());
  } else if (result) {
    FUZZ_CHECK(parse_json(*result, 1024).has_value(), "{:?} succeeded with text that is not JSON: {:?}", name,
               *result);
  } else {
    FUZZ_CHECK(result.error() != not_found, "handled {:?} answered not found", name);
  }
  return 0;
}
