/*
 * Registers the handlers through which the command table reaches the online-test fetch, the text
 * cache files, the cached images and the school logo. A handler reads its arguments first, then
 * the data folder where it needs one, then calls the online_tests code and turns the outcome into
 * a CommandResult, so a bad argument is reported before a folder failure. The two image commands
 * share find_image and differ in what they answer. The handlers capture nothing; the OnlineTests
 * instance comes from the application state or a shared fallback.
 */
#include "commands/tests.hpp"

#include "modules/online_tests/cache_files.hpp"
#include "modules/online_tests/image_cache.hpp"
#include "modules/online_tests/school_logo.hpp"
#include "modules/online_tests/test_fetch.hpp"

namespace tamsket::commands {
namespace {

using namespace online_tests;

// The managed instance when there is one (the harness and tests hand in their own
// probe and CA), else the program's settings.
std::shared_ptr<const OnlineTests> service(const Args& args) {
  // A null pointer from the state selects the fallback below, which is built on first use and
  // shared by later calls. The shared_ptr is returned by value, so the instance lives at least
  // until the expression that uses it ends.
  if (auto s = args.app().state().get<OnlineTests>()) return s;
  static const auto standard = std::make_shared<const OnlineTests>();
  return standard;
}

// Reads the named text arguments in order; the first failure is the call's error.
template <std::size_t N>
std::expected<std::array<std::string, N>, std::string> texts(const Args& args,
                                                             const std::array<std::string_view, N>& keys) {
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) {
    auto v = args.text(keys[i]);
    if (!v) return std::unexpected(v.error());
    out[i] = std::move(*v);
  }
  return out;
}

// `lead_in` chooses the wording of a failure: for the error text "denied" the caller gets "Failed
// to get app data dir: denied" when it is true and plain "denied" when it is false. The image
// lookup uses the plain form.
std::expected<std::filesystem::path, std::string> data_dir(const Args& args, bool lead_in = true) {
  auto dir = args.app().app_data_dir();
  if (!dir) return std::unexpected(lead_in ? "Failed to get app data dir: " + dir.error().message : dir.error().message);
  return *dir;
}

CommandResult from(Result<void> r) {
  if (!r) return err_text(r.error().message);
  return ok_null();
}

// There are three outcomes: an error text, a value, or an empty optional when no cached image was
// found. Callers must test the outer result before the inner one.
std::expected<std::optional<std::string>, std::string> find_image(const Args& args) {
  auto a = texts<3>(args, {"s3Url", "userId", "testId"});
  if (!a) return std::unexpected(a.error());
  auto dir = data_dir(args, false);
  if (!dir) return std::unexpected(dir.error());
  return find_cached_image(*dir, (*a)[0], (*a)[1], (*a)[2]);
}

}  // namespace

void register_tests_commands(CommandTable& table) {
  table.add(CommandId::FetchTestV2, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto a = texts<4>(args, {"token", "userId", "serverUrl", "domainFlag"});
    if (!a) return err_text(a.error());
    auto r = service(args)->fetch_test_v2(args.app(), (*a)[0], (*a)[1], (*a)[2], (*a)[3]);
    if (!r) return err_text(r.error().message);
    return r->to_text();
  });

  table.add(CommandId::GetAllCacheKeys, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto dir = data_dir(args);
    if (!dir) return err_text(dir.error());
    auto keys = get_all_cache_keys(*dir);
    if (!keys) return err_text(keys.error().message);
    return ok_json(Json(*keys));
  });
  table.add(CommandId::LoadCacheFromFile, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto key = args.text("key");
    if (!key) return err_text(key.error());
    auto dir = data_dir(args);
    if (!dir) return err_text(dir.error());
    auto text = load_cache_from_file(*dir, *key);
    if (!text) return err_text(text.error().message);
    // The first dereference opens the expected, the second the optional: an absent entry answers
    // null, while an empty stored text still answers as a string.
    return *text ? ok_json(Json(**text)) : ok_null();
  });
  table.add(CommandId::SaveCacheToFile, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto a = texts<2>(args, {"key", "value"});
    if (!a) return err_text(a.error());
    auto dir = data_dir(args);
    if (!dir) return err_text(dir.error());
    return from(save_cache_to_file(*dir, (*a)[0], (*a)[1]));
  });
  table.add(CommandId::DeleteCacheFile, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto key = args.text("key");
    if (!key) return err_text(key.error());
    auto dir = data_dir(args);
    if (!dir) return err_text(dir.error());
    return from(delete_cache_file(*dir, *key));
  });

  table.add(CommandId::FindCachedImage, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto found = find_image(args);
    if (!found) return err_text(found.error());
    return *found ? ok_json(Json(**found)) : ok_null();
  });
  table.add(CommandId::CheckImageCache, CommandKind::Quick, [](const Args& args) -> CommandResult {
    auto found = find_image(args);
    if (!found) return err_text(found.error());
    // A lookup that failed has already returned as an error, so false means nothing was found, not
    // that the search broke.
    return ok_json(Json(found->has_value()));
  });

  table.add(CommandId::CacheSchoolLogo, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto a = texts<2>(args, {"logoUrl", "userId"});
    if (!a) return err_text(a.error());
    auto dir = data_dir(args);
    if (!dir) return err_text(dir.error());
    auto path = cache_school_logo(*dir, (*a)[0], (*a)[1], service(args)->http_settings());
    if (!path) return err_text(path.error().message);
    return ok_json(Json(*path));
  });
  table.add(CommandId::DeleteSchoolLogo, CommandKind::Task, [](const Args& args) -> CommandResult {
    auto user = args.text("userId");
    if (!user) return err_text(user.error());
    auto dir = data_dir(args);
    if (!dir) return err_text(dir.error());
    return from(delete_school_logo(*dir, *user));
  });
}

}  // namespace tamsket::commands
