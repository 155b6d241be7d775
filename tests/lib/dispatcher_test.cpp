/*
 * Checks how a command call, given as a name and JSON arguments, becomes exactly one answer. Most
 * tests fill a small CommandTable with bodies of their own, hand it to a Dispatcher with a
 * headless app, and send calls through invoke_command, which answers through a callback. Quick
 * bodies answer at once and Task bodies later from elsewhere, so the helper call waits on a future
 * and serves both kinds. Tests of the program's real table check its platform answer, its refusals
 * and the kind of every command.
 */
#include "lib/dispatcher.hpp"

#include <future>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "harness/headless_app.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::TempDir;

// An empty type is enough to stand for injected state: the lookup goes by type, and the tests only
// care whether an instance is managed.
struct Service {};

// A table whose bodies exercise each argument kind; real names, test bodies.
CommandTable argument_table() {
  // Each body reads its arguments one at a time and returns the first error. The order of the
  // reads therefore decides which message a call with several bad arguments gets.
  CommandTable t;
  t.add(CommandId::GetData, CommandKind::Quick, [](const Args& a) -> CommandResult {
    auto key = a.text("key");
    if (!key) return err_text(key.error());
    return ok_json(Json(*key));
  });
  t.add(CommandId::RunCode, CommandKind::Task, [](const Args& a) -> CommandResult {
    auto lang = a.text("language");
    if (!lang) return err_text(lang.error());
    auto code = a.text("code");
    if (!code) return err_text(code.error());
    auto input = a.optional_text("input");
    if (!input) return err_text(input.error());
    // The value is optional twice over. The outer layer fails on a wrong type and was checked
    // above; the inner one is empty when the key is missing or null, and both cases answer null.
    return ok_json(Json{{"input", *input ? Json(**input) : Json(nullptr)}});
  });
  t.add(CommandId::DuzivevLabRemove, CommandKind::Quick, [](const Args& a) -> CommandResult {
    // The state is asked for before labId, so a call with a valid id still reports the missing
    // state. A "labs" member in the JSON does not stand in for it.
    auto svc = a.injected<Service>("labs");
    if (!svc) return err_text(svc.error());
    auto id = a.whole_number("labId");
    if (!id) return err_text(id.error());
    return ok_json(Json(*id));
  });
  t.add(CommandId::RunCodeInteractive, CommandKind::Task, [](const Args& a) -> CommandResult {
    auto maps = a.optional_bool("sourceMaps");
    if (!maps) return err_text(maps.error());
    return ok_json(Json(maps->value_or(false)));
  });
  t.add(CommandId::StoreData, CommandKind::Quick, [](const Args& a) -> CommandResult {
    auto v = a.any("value");
    if (!v) return err_text(v.error());
    return ok_json(*v);
  });
  return t;
}

// Sends one call and waits for its answer. The callback refers to the local promise, which stays
// alive because f.get() does not return before the promise is set. A command that never answers
// would hang the test here, and a second set_value would throw. Passing std::nullopt as args
// stands for a call with a bytes payload.
CommandResult call(Dispatcher& d, const std::string& name, std::optional<Json> args) {
  std::promise<CommandResult> p;
  auto f = p.get_future();
  invoke_command(d, CommandCall{name, std::move(args), [&p](CommandResult r) { p.set_value(std::move(r)); }});
  return f.get();
}

TEST(Dispatcher, ArgumentRulesAndTexts) {
  TempDir dir;
  HeadlessApp app(dir.path());
  Dispatcher d(app, argument_table());
  // In expected, a plain string is the JSON text of a successful answer and err_text marks a
  // refusal, so the comparison covers both the outcome and its wording.
  struct Case {
    const char* name;
    std::optional<Json> args;
    CommandResult expected;
  };
  const std::vector<Case> cases = {
      {"get_data", Json{{"key", "k"}}, "\"k\""},
      {"get_data", Json::object(), err_text("invalid args `key` for command `get_data`: command get_data missing required key key")},
      {"get_data", Json{{"key", 5}}, err_text("invalid args `key` for command `get_data`: invalid type: integer `5`, expected a string")},
      {"get_data", Json{{"key", nullptr}}, err_text("invalid args `key` for command `get_data`: invalid type: null, expected a string")},
      {"get_data", Json{{"key", Json::array()}}, err_text("invalid args `key` for command `get_data`: invalid type: sequence, expected a string")},
      {"get_data", std::nullopt, err_text("command get_data expected a value for key key but the IPC call used a bytes payload")},
      {"get_data", Json::array({1}), err_text("invalid args `key` for command `get_data`: command get_data missing required key key")},
      // Extra members, also named like injected keys, are ignored.
      {"get_data", Json{{"key", "k"}, {"app", 1}, {"labs", "x"}, {"extra", true}}, "\"k\""},
      {"run_code", Json{{"language", "c"}, {"code", "x"}}, "{\"input\":null}"},
      {"run_code", Json{{"language", "c"}, {"code", "x"}, {"input", nullptr}}, "{\"input\":null}"},
      {"run_code", Json{{"language", "c"}, {"code", "x"}, {"input", "5"}}, "{\"input\":\"5\"}"},
      {"run_code", Json{{"language", "c"}, {"code", "x"}, {"input", 5}}, err_text("invalid args `input` for command `run_code`: invalid type: integer `5`, expected a string")},
      // Keys are read in order: the first failing one is reported.
      {"run_code", Json::object(), err_text("invalid args `language` for command `run_code`: command run_code missing required key language")},
      {"run_code", Json{{"language", "c"}}, err_text("invalid args `code` for command `run_code`: command run_code missing required key code")},
      {"run_code_interactive", Json::object(), "false"},
      {"run_code_interactive", Json{{"sourceMaps", "yes"}}, err_text("invalid args `sourceMaps` for command `run_code_interactive`: invalid type: string \"yes\", expected a boolean")},
      {"store_data", Json{{"value", Json{{"b", 1}, {"a", 1.0}}}}, "{\"a\":1.0,\"b\":1}"},
      {"store_data", Json{{"value", nullptr}}, "null"},
      // Injected state that is not managed yet.
      {"duzivev_lab_remove", Json{{"labId", 3}, {"labs", 1}}, err_text("state not managed for field `labs` on command `duzivev_lab_remove`. You must call `.manage()` before using this command")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(d, c.name, c.args), c.expected) << c.name << " " << (c.args ? c.args->dump() : "bytes");
  }
}

TEST(Dispatcher, WholeNumbers) {
  TempDir dir;
  HeadlessApp app(dir.path());
  // The body asks for Service before it reads labId. Without this line every call below would
  // report the unmanaged state and no number would be looked at.
  app.state().manage(std::make_shared<Service>());
  Dispatcher d(app, argument_table());
  const std::string lead = "invalid args `labId` for command `duzivev_lab_remove`: ";
  EXPECT_EQ(call(d, "duzivev_lab_remove", Json{{"labId", 12}}), "12");
  EXPECT_EQ(call(d, "duzivev_lab_remove", Json{{"labId", -4}}), "-4");
  EXPECT_EQ(call(d, "duzivev_lab_remove", Json{{"labId", "12"}}),
            err_text(lead + "invalid type: string \"12\", expected i64"));
  EXPECT_EQ(call(d, "duzivev_lab_remove", Json{{"labId", 1.5}}),
            err_text(lead + "invalid type: floating point `1.5`, expected i64"));
  // This is 2^64 - 1, above the signed 64-bit maximum of 2^63 - 1. It is still an integer, so the
  // message speaks of an invalid value where 1.5 and "12" get an invalid type.
  EXPECT_EQ(call(d, "duzivev_lab_remove", Json{{"labId", 18446744073709551615ULL}}),
            err_text(lead + "invalid value: integer `18446744073709551615`, expected i64"));
}

// A name must match byte for byte: another case, a space or newline at either end, or one letter
// more or less makes it unknown.
TEST(Dispatcher, NamesOutsideTheTableAreNotFound) {
  TempDir dir;
  HeadlessApp app(dir.path());
  Dispatcher d(app, argument_table());
  for (std::string name : {"Get_data", "GET_DATA", "get_data ", " get_data", "get_dat", "ai_status",
                           "get_data_with_a_very_long_name", "", "run_code_interactivex", "get_data\n"}) {
    // The message repeats the name exactly as it was sent, so the empty name leaves two spaces in
    // a row: "Command  not found".
    EXPECT_EQ(call(d, name, Json::object()), err_text("Command " + name + " not found")) << name;
  }
  // A program name whose body is not in this table is not handled either.
  EXPECT_EQ(call(d, "get_platform", Json::object()), err_text("Command get_platform not found"));
}

TEST(Dispatcher, RecognisesEveryLength) {
  // 7 and 24 bytes are rejected without comparison; the shortest and longest names are found.
  EXPECT_FALSE(recognise_command("get_dat"));
  // With its doubled final "s" this has 24 bytes, one more than the longest names such as
  // create_terminal_session.
  EXPECT_FALSE(recognise_command("get_available_languagess"));
  EXPECT_EQ(recognise_command("get_data"), CommandId::GetData);
  EXPECT_EQ(recognise_command("create_terminal_session"), CommandId::CreateTerminalSession);
  // The cast relies on CommandId running from 0 to kCommandCount - 1 without gaps. Each identifier
  // must survive the trip to its name and back.
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    auto id = static_cast<CommandId>(i);
    auto name = command_name(id);
    EXPECT_EQ(recognise_command(name), id) << name;
    // These bounds pin the lengths that occur: 8 to 23 bytes, with none of 21. A new command
    // outside them fails here, which is the signal to look again at any rejection by length.
    EXPECT_GE(name.size(), 8u);
    EXPECT_LE(name.size(), 23u);
    EXPECT_NE(name.size(), 21u);
  }
}

// One task is held back while another finishes, so the answers must arrive in the order of
// finishing, not of sending. All the slow bodies wait on a single release that the test controls,
// which keeps the outcome independent of how long any work takes.
TEST(Dispatcher, TasksAnswerInFinishingOrderAndNeverBlockQuickCommands) {
  TempDir dir;
  HeadlessApp app(dir.path());
  std::promise<void> release_slow;
  // The future is shared because 51 bodies wait on it, and a plain future can be read only once.
  // The lambda keeps its own copy.
  auto released = release_slow.get_future().share();
  CommandTable t;
  t.add(CommandId::RunCode, CommandKind::Task, [released](const Args&) -> CommandResult {
    released.wait();
    return ok_json(Json("slow"));
  });
  t.add(CommandId::CheckCompiler, CommandKind::Task, [](const Args&) -> CommandResult { return ok_json(Json("fast")); });
  t.add(CommandId::GetPlatform, CommandKind::Quick, [](const Args&) -> CommandResult { return ok_json(Json("quick")); });
  Dispatcher d(app, std::move(t));

  std::mutex m;
  std::vector<std::string> order;
  // Counts only the two calls that answer through record. The fifty blocked ones have their own
  // promises and are collected at the end.
  std::latch both(2);
  auto record = [&](CommandResult r) {
    // Task answers can come from different threads, so order is guarded by the mutex. The count
    // goes down after the push, so a released latch means that both entries are in place.
    std::lock_guard lock(m);
    order.push_back(*r);
    both.count_down();
  };
  // Fifty blocked tasks: long-lived work must not starve the runtime.
  std::vector<std::promise<CommandResult>> blocked(50);
  for (auto& p : blocked)
    invoke_command(d, CommandCall{"run_code", Json::object(), [&p](CommandResult r) { p.set_value(std::move(r)); }});
  // The slow call goes first, so an answer in sending order would put "slow" at the front and fail
  // the check below.
  invoke_command(d, CommandCall{"run_code", Json::object(), record});
  invoke_command(d, CommandCall{"check_compiler", Json::object(), record});
  // All 51 slow bodies are still waiting at this point. If a quick command had to queue behind
  // them, this call would never return.
  EXPECT_EQ(call(d, "get_platform", Json::object()), "\"quick\"");
  // The fast task answers although the slow ones are still running.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(m);
      if (!order.empty()) break;
    }
    // The lock is released before each sleep so that record can get in. Up to 500 rounds of 10 ms
    // give the fast task about five seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard lock(m);
    // Exactly one answer may be in: the slow call cannot have finished, because nothing has been
    // released yet.
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "\"fast\"");
  }
  release_slow.set_value();
  both.wait();
  EXPECT_EQ(order[1], "\"slow\"");
  // Waiting for every promise also keeps the vector alive until the callbacks, which hold
  // references into it, have set their results.
  for (auto& p : blocked) EXPECT_EQ(p.get_future().get(), "\"slow\"");
}

// An exception in a body becomes an error answer with the exception's text and does not reach the
// caller. The count guards against a second answer being sent after the first.
TEST(Dispatcher, ABodyThatThrowsAnswersOnce) {
  TempDir dir;
  HeadlessApp app(dir.path());
  CommandTable t;
  t.add(CommandId::GetTheme, CommandKind::Quick, [](const Args&) -> CommandResult { throw std::runtime_error("boom"); });
  Dispatcher d(app, std::move(t));
  // A plain int is enough because a Quick command answers before invoke_command returns, so the
  // count can be checked straight afterwards.
  int answers = 0;
  invoke_command(d, CommandCall{"get_theme", Json::object(), [&](CommandResult r) {
                                  ++answers;
                                  EXPECT_EQ(r, err_text("boom"));
                                }});
  EXPECT_EQ(answers, 1);
}

TEST(CommandTable, ProgramCommandsThroughTheRealTable) {
  TempDir dir;
  CommandRunner runner(dir.path());
  // The expected platform is fixed, so this test passes only on Linux. The next call shows that a
  // command without parameters ignores extra members.
  EXPECT_EQ(runner.call("get_platform"), "\"linux\"");
  EXPECT_EQ(runner.call("get_platform", Json{{"anything", 1}}), "\"linux\"");
  EXPECT_EQ(runner.call("get_data2"), err_text("Command get_data2 not found"));
  EXPECT_EQ(runner.call_bytes("boot_report"),
            err_text("command boot_report expected a value for key line but the IPC call used a bytes payload"));
}

// Quick commands run on the window's thread, so a command of the wrong kind either holds
// the window or answers out of order.
TEST(CommandTable, EachCommandHasItsKind) {
  constexpr auto Q = CommandKind::Quick;
  constexpr auto T = CommandKind::Task;
  const std::vector<std::pair<std::string, CommandKind>> kinds = {
      {"get_data", Q}, {"store_data", Q}, {"delete_data", Q}, {"get_all_keys", Q},
      {"get_test_data", Q}, {"save_test_data", Q}, {"get_theme", Q}, {"set_theme", Q},
      {"get_all_projects", Q}, {"show_in_folder", Q}, {"save_to_downloads", T}, {"read_file_as_base64", Q},
      {"get_pdf_base64", Q}, {"boot_report", Q}, {"get_platform", Q}, {"list_directory", T},
      {"create_directory", T}, {"file_exists", T}, {"delete_file", T}, {"write_text_file", T},
      {"read_text_file", T}, {"generate_pdf_duzivev", T}, {"generate_pdf", T}, {"decrypt_pdf", T},
      {"select_directory", T}, {"create_terminal_session", T}, {"write_to_terminal", T}, {"terminate_terminal", T},
      {"list_terminal_sessions", T}, {"run_code", T}, {"run_code_interactive", T}, {"send_process_input", T},
      {"terminate_process", T}, {"get_available_languages", T}, {"install_compiler", T}, {"get_compiler_path", T},
      {"check_compiler", T}, {"fetch_test_v2", T}, {"get_all_cache_keys", T}, {"load_cache_from_file", T},
      {"save_cache_to_file", T}, {"delete_cache_file", T}, {"cache_school_logo", T}, {"delete_school_logo", T},
      {"find_cached_image", Q}, {"check_image_cache", Q}, {"duzivev_lab_download", T}, {"duzivev_lab_list", Q},
      {"duzivev_lab_remove", Q}, {"find_system_fonts", T},
  };
  // A command added to the program but not to this list fails here, so its kind has to be chosen
  // on purpose.
  ASSERT_EQ(kinds.size(), kCommandCount);
  const CommandTable table = make_command_table();
  std::size_t quick = 0;
  for (const auto& [name, kind] : kinds) {
    // The null check is fatal because the next line reads through the pointer.
    const CommandEntry* entry = table.find(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->kind, kind) << name;
    quick += kind == Q;
  }
  // The comparison adds 1 for each Quick row. The 50 rows split into 18 quick commands and 32
  // tasks, so moving a command to the other kind means changing this total as well as its row.
  EXPECT_EQ(quick, 18u);
}

// Arguments the shell could not take: a program command answers the shell's text without
// running its body; a name that is not one still gets "not found".
TEST(Dispatcher, ARefusedCallIsAnsweredWithoutItsBody) {
  TempDir dir;
  HeadlessApp app(dir.path());
  // One flag serves both bodies, and it is read only after every call has been answered.
  bool ran = false;
  CommandTable t;
  for (auto [id, kind] : {std::pair{CommandId::StoreData, CommandKind::Quick}, {CommandId::RunCode, CommandKind::Task}})
    t.add(id, kind, [&ran](const Args&) -> CommandResult {
      ran = true;
      return ok_null();
    });
  Dispatcher d(app, std::move(t));
  for (const char* name : {"store_data", "run_code", "nope_command"}) {
    std::promise<CommandResult> p;
    auto f = p.get_future();
    // The last member carries the shell's refusal text, and args stays empty. The answer must be
    // that text and not the bytes-payload message that a body would give when it asked for a key.
    invoke_command(d, CommandCall{name, std::nullopt, [&p](CommandResult r) { p.set_value(std::move(r)); },
                                  std::string("too deep")});
    // For nope_command the name is checked before the refusal is passed on, so "too deep" never
    // appears for a command that does not exist.
    EXPECT_EQ(f.get(), err_text(std::string(name) == "nope_command" ? "Command nope_command not found" : "too deep"))
        << name;
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tamsket
