/*
 * Finds, downloads, verifies and installs an update. Updater asks the endpoints in turn, makes an
 * UpdateInfo of the first usable manifest, fetches the package into memory, checks its signature,
 * and later writes the bytes to a private folder for the installer. UpdaterService runs these
 * steps for updates held in the resource table: a busy flag shared by its calls admits one
 * download or install at a time, and verified bytes wait in the PendingUpdate between a separate
 * download and install. The installer's callbacks are used in the order ready, inspect, install,
 * the first of them before any package is fetched.
 */
#include "modules/updater/updater.hpp"

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <unistd.h>

#include "modules/updater/deb_package.hpp"
#include "modules/updater/minisign.hpp"
#include "modules/updater/version.hpp"
#include "support/fs.hpp"
#include "support/subprocess.hpp"

namespace tamsket::updater {
namespace {

// No package of ours comes near this; a larger body is not an update.
constexpr std::uint64_t kMaxPackageBytes = 1ull << 30;
// 4 MiB, far below the package limit, because a check keeps the whole reply in memory and parses
// it.
constexpr std::uint64_t kMaxManifestBytes = 4ull << 20;

// The search resumes behind the inserted value, so a value that itself contains the mark is not
// expanded again and the loop ends. `mark` must not be empty.
std::string fill(std::string text, std::string_view mark, std::string_view value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

// A null value counts as missing. `where` is either empty or a phrase such as " for linux-x86_64",
// so the message says which part of the manifest is meant.
Result<std::string> text_field(const Json& obj, const char* key, std::string_view where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fail(fmt::format("the update manifest has no `{}`{}", key, where));
  if (!it->is_string()) return fail(fmt::format("the update manifest's `{}`{} is not a string", key, where));
  return it->get<std::string>();
}

// A value of the wrong type is treated as absent: the fields read this way are informative, and a
// bad one does not spoil the update.
std::optional<std::string> optional_text(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A private folder (0700, made by mkdtemp) removed with its content when dropped.
class StagingDir {
 public:
  // mkdtemp does not create missing parents, so a configured staging folder must already exist.
  static Result<StagingDir> make(const std::filesystem::path& parent) {
    std::error_code ec;
    auto base = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
    if (ec) return fail(fmt::format("no temporary folder for the update: {}", ec.message()));
    // mkdtemp writes the chosen name over the X's in place, so `tmpl` is a writable string and
    // afterwards holds the real path.
    std::string tmpl = (base / "tamsket-update-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return fail(fmt::format("cannot stage the update in {}: {}", base.string(), last_os_error().message));
    return StagingDir(tmpl);
  }
  // The source is cleared explicitly because a moved-from path has no promised value; if it kept
  // the name, its destructor would delete the folder still in use.
  StagingDir(StagingDir&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  StagingDir(const StagingDir&) = delete;
  ~StagingDir() {
    // With the error code a file-system failure is ignored instead of thrown out of the
    // destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit StagingDir(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path path_;
};

}  // namespace

// Chosen when the program is built, not from the running machine: a 32-bit x86 build on a 64-bit
// system still says "x86".
std::string_view current_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

// There are three outcomes: an error for an unusable manifest, an empty optional when there is
// nothing newer, and a filled one for an offer.
Result<std::optional<UpdateInfo>> read_manifest(std::string_view text, std::string_view current,
                                                std::string_view platform) {
  auto parsed = parse_json(text);
  if (!parsed) return fail(fmt::format("the update manifest is not valid JSON: {}", parsed.error().message));
  const Json& m = *parsed;
  if (!m.is_object()) return fail("the update manifest is not a JSON object");
  auto version_text = text_field(m, "version", "");
  if (!version_text) return std::unexpected(version_text.error());
  auto version = Version::parse(*version_text);
  if (!version) return fail(fmt::format("the update manifest's version {} is not a semantic version", *version_text));
  auto running = Version::parse(current);
  if (!running) return fail(fmt::format("the running version {} is not a semantic version", current));
  // This comes before the platform lookup, so a program that is up to date accepts a manifest
  // without an entry for it. Running 1.2.0 is offered 1.2.1, but neither 1.2.0 nor 1.2.0-rc.1.
  if (!(*version > *running)) return std::optional<UpdateInfo>();

  // Either one entry per platform, or the package fields at the top.
  const Json* entry = &m;
  std::string where;
  // Once `platforms` is present it decides alone, with no fall-back to a url at the top. Only url
  // and signature come from the entry; version, date and notes are still read from the top level.
  if (auto p = m.find("platforms"); p != m.end()) {
    if (!p->is_object()) return fail("the update manifest's `platforms` is not an object");
    auto e = p->find(std::string(platform));
    if (e == p->end() || !e->is_object()) return fail(fmt::format("the update manifest has no entry for {}", platform));
    entry = &*e;
    where = fmt::format(" for {}", platform);
  }
  auto url = text_field(*entry, "url", where);
  if (!url) return std::unexpected(url.error());
  auto signature = text_field(*entry, "signature", where);
  if (!signature) return std::unexpected(signature.error());
  UpdateInfo info;
  info.current_version = std::string(current);
  info.version = *version_text;
  info.date = optional_text(m, "pub_date");
  info.body = optional_text(m, "notes");
  info.raw_json = m;
  info.url = std::move(*url);
  info.signature = std::move(*signature);
  return std::optional<UpdateInfo>(std::move(info));
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

// The first endpoint with a usable answer ends the search, even if that answer is "nothing newer".
// A failing endpoint only leaves its reason in last_error, so when all fail the user reads about
// the last one.
Result<std::optional<UpdateInfo>> Updater::check() const {
  if (!can_install()) return std::optional<UpdateInfo>();
  if (settings_.endpoints.empty()) return fail("no update endpoint is configured");
  const std::string platform = settings_.target + "-" + settings_.arch;
  // A copy, so that the small body limit holds for manifests only; download() builds its client
  // from the unchanged settings.
  HttpSettings http = settings_.http;
  http.max_body_bytes = kMaxManifestBytes;
  HttpClient client(http);
  std::string last_error;
  for (const auto& tmpl : settings_.endpoints) {
    std::string url = fill(fill(fill(tmpl, "{{target}}", settings_.target), "{{arch}}", settings_.arch),
                           "{{current_version}}", settings_.current_version);
    // The filled address is tested, not the template. A refused endpoint counts as a failed one
    // and the next is tried.
    if (settings_.http.https_only && !is_https_url(url)) {
      last_error = fmt::format("the update endpoint {} does not use https", url);
      continue;
    }
    auto resp = client.get(HttpRequest{url, {{"Accept", "application/json"}}});
    if (!resp) {
      last_error = resp.error().message;
      continue;
    }
    // 204 must be caught before the range test, which it would pass, only for its empty body to
    // fail as JSON.
    if (resp->status == 204) return std::optional<UpdateInfo>();
    if (resp->status < 200 || resp->status > 299) {
      last_error = fmt::format("the update endpoint {} answered status {}", url, resp->status);
      continue;
    }
    auto info = read_manifest(resp->body, settings_.current_version, platform);
    if (!info) {
      last_error = info.error().message;
      continue;
    }
    return info;
  }
  return fail(fmt::format("could not fetch a valid update manifest: {}", last_error));
}

Result<std::string> Updater::download(const UpdateInfo& update, const OnDownloadEvent& on_event) const {
  // The key is checked before anything is fetched: a build without a usable key installs nothing.
  auto key = parse_public_key(settings_.pubkey);
  if (!key) return std::unexpected(key.error());
  if (settings_.http.https_only && !is_https_url(update.url))
    return fail(fmt::format("the update package address {} does not use https", update.url));
  // Nothing is fetched that could not be installed here.
  if (settings_.installer.ready) {
    if (auto ready = settings_.installer.ready(update); !ready) return std::unexpected(ready.error());
  }
  // Returning false from a callback stops the transfer but carries no reason, so the callbacks
  // note it in bad_status or too_large. Both are looked at before `resp`, so that the specific
  // cause is reported rather than a general download failure.
  HttpClient client(settings_.http);
  std::string bytes;
  std::optional<long> bad_status;
  bool too_large = false;
  auto resp = client.get_stream(
      HttpRequest{update.url, {{"Accept", "application/octet-stream"}}},
      [&](const HttpResponse& head) {
        if (head.status < 200 || head.status > 299) {
          bad_status = head.status;
          return false;
        }
        // An announced size over the limit is refused before the body is read. The header may be
        // absent or wrong, so the chunks are counted as well.
        if (head.content_length && *head.content_length > kMaxPackageBytes) {
          too_large = true;
          return false;
        }
        OrderedJson length = head.content_length ? OrderedJson(*head.content_length) : OrderedJson(nullptr);
        on_event(OrderedJson{{"event", "Started"}, {"data", {{"contentLength", length}}}});
        return true;
      },
      [&](std::string_view chunk) {
        // Tested before appending, so `bytes` never grows past the limit: exactly 1073741824 bytes
        // are accepted, one more is not.
        if (bytes.size() + chunk.size() > kMaxPackageBytes) {
          too_large = true;
          return false;
        }
        bytes.append(chunk);
        on_event(OrderedJson{{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
        return true;
      });
  if (bad_status) return fail(fmt::format("the update download answered status {}", *bad_status));
  if (too_large) return fail("the update package is too large");
  if (!resp) return fail(fmt::format("the update download failed: {}", resp.error().message));
  // Catches a body that differs from its announced length, with a clearer message than a failed
  // signature would give. Without that header, the signature check alone has to notice a cut-off
  // package.
  if (resp->content_length && *resp->content_length != bytes.size())
    return fail(fmt::format("the update download ended after {} of {} bytes", bytes.size(), *resp->content_length));
  // "Finished" marks the end of the transfer, not success: the signature is checked after it, so a
  // listener can get this event and the call still fail.
  on_event(OrderedJson{{"event", "Finished"}});
  if (auto ok = verify_signature(bytes, update.signature, *key); !ok)
    return fail(fmt::format("the update was not installed: {}", ok.error().message));
  return bytes;
}

// `dir` lives until this function returns, on success and on each failure, and then takes the
// staged file with it. The installer callback must therefore be done with the file when it
// returns.
Result<void> Updater::install(const UpdateInfo& update, std::string_view verified) const {
  if (!can_install()) return fail("this build cannot install updates");
  auto dir = StagingDir::make(settings_.staging_dir);
  if (!dir) return std::unexpected(dir.error());
  auto file = dir->path() / settings_.package_name;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(verified.data(), static_cast<std::streamsize>(verified.size()));
    // Flushing brings out write errors, such as a full disk, before the stream is tested. The
    // enclosing block then closes the file before the callbacks open it by path.
    out.flush();
    if (!out) return fail(fmt::format("cannot stage the update in {}", dir->path().string()));
  }
  if (settings_.installer.inspect) {
    if (auto ok = settings_.installer.inspect(file, update); !ok) return ok;
  }
  return settings_.installer.install(file);
}

// The bytes are held only for this call, so a failed install means downloading again.
Result<void> Updater::download_and_install(const UpdateInfo& update, const OnDownloadEvent& on_event) const {
  auto bytes = download(update, on_event);
  if (!bytes) return std::unexpected(bytes.error());
  return install(update, *bytes);
}

// Absent date and notes are written as null, so the page finds the same keys for every update. The
// manifest goes through text because raw_json is of another JSON type than the output.
OrderedJson update_json(std::uint32_t rid, const UpdateInfo& info) {
  OrderedJson out;
  out["rid"] = rid;
  out["currentVersion"] = info.current_version;
  out["version"] = info.version;
  out["date"] = info.date ? OrderedJson(*info.date) : OrderedJson(nullptr);
  out["body"] = info.body ? OrderedJson(*info.body) : OrderedJson(nullptr);
  out["rawJson"] = OrderedJson::parse(to_json_text(info.raw_json));
  return out;
}

// `info` has been moved from by the time the answer is built, so the answer is read from the
// stored update.
OrderedJson offer_update(ResourceTable& resources, UpdateInfo info) {
  auto update = std::make_shared<PendingUpdate>(std::move(info));
  auto rid = resources.add(update);
  return update_json(rid, update->info);
}

Result<std::shared_ptr<PendingUpdate>> find_update(const ResourceTable& resources, ResourceTable::Rid rid) {
  auto update = resources.get<PendingUpdate>(rid);
  if (!update) return fail(fmt::format("resource id {} is invalid", rid));
  return update;
}

// Holds the service's one slot for a download or install while it runs.
class UpdaterService::Busy {
 public:
  // The mutex guards only the flag and is released at once, so other callers learn that the slot
  // is in use without waiting for the work. Setting busy_ again when it was already set changes
  // nothing; taken_ remembers whether this object was the one to set it.
  explicit Busy(const UpdaterService& s) : s_(s) {
    std::lock_guard lock(s_.busy_mutex_);
    taken_ = !s_.busy_;
    s_.busy_ = true;
  }
  ~Busy() {
    // A refused holder must leave the flag alone, or it would free the slot of the operation still
    // running.
    if (!taken_) return;
    std::lock_guard lock(s_.busy_mutex_);
    s_.busy_ = false;
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  bool taken() const { return taken_; }

 private:
  const UpdaterService& s_;
  bool taken_ = false;
};

namespace {
constexpr const char* kAlreadyUpdating = "another update is already being downloaded or installed";
}

// The flag is read once and the lock dropped before the network is used, so a download may still
// start while a check is under way.
Result<std::optional<UpdateInfo>> UpdaterService::check() const {
  {
    std::lock_guard lock(busy_mutex_);
    if (busy_) return std::optional<UpdateInfo>();
  }
  return updater_.check();
}

// The slot is taken before the update's own mutex, so a second call is refused straight away
// instead of queueing behind a long download.
Result<void> UpdaterService::download(PendingUpdate& update, const OnDownloadEvent& on_event) const {
  Busy busy(*this);
  if (!busy.taken()) return fail(kAlreadyUpdating);
  std::lock_guard lock(update.mutex);
  // Earlier bytes are dropped first; if this download fails, install() finds nothing and refuses.
  update.verified.reset();
  auto bytes = updater_.download(update.info, on_event);
  if (!bytes) return std::unexpected(bytes.error());
  update.verified = std::move(*bytes);
  return {};
}

Result<void> UpdaterService::install(PendingUpdate& update) const {
  Busy busy(*this);
  if (!busy.taken()) return fail(kAlreadyUpdating);
  std::lock_guard lock(update.mutex);
  if (!update.verified) return fail("the update has not been downloaded");
  auto done = updater_.install(update.info, *update.verified);
  // The bytes are kept when the install fails, for instance because permission was declined, so it
  // can be tried again without another download.
  if (done) update.verified.reset();
  return done;
}

// Works from a fresh download and neither reads nor fills update.verified.
Result<void> UpdaterService::download_and_install(PendingUpdate& update, const OnDownloadEvent& on_event) const {
  Busy busy(*this);
  if (!busy.taken()) return fail(kAlreadyUpdating);
  std::lock_guard lock(update.mutex);
  return updater_.download_and_install(update.info, on_event);
}

namespace {

// The package file's name as the release server has it, for the words on updating by hand.
std::string offered_file_name(const UpdateInfo& update) {
  // Query and fragment go first, then everything up to the last slash: "a/b/x_1.2.deb?k=1" gives
  // "x_1.2.deb".
  std::string_view url = update.url;
  url = url.substr(0, url.find_first_of("?#"));
  auto slash = url.rfind('/');
  std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
  // The name is shown inside a double-quoted shell command, so one with quotes, a dollar sign, a
  // backtick, a backslash or a space is replaced by a name built from the version.
  if (name.ends_with(".deb") && name.find_first_of("'\"$`\\ ") == std::string_view::npos) return std::string(name);
  return fmt::format("tamsket_{}.deb", update.version);
}

}  // namespace

Installer deb_installer(DebInstallerSettings settings) {
  // Settled here, before the callbacks copy the settings, so each of them can read *settings.root
  // without testing it.
  if (!settings.root) settings.root = ::geteuid() == 0;
  Installer i;
  i.ready = [settings](const UpdateInfo& update) -> Result<void> {
    if (*settings.root || ::access(settings.pkexec.c_str(), X_OK) == 0) return {};
    return fail(fmt::format(
        "Tamsket cannot ask for permission to install updates because pkexec is not installed. Install it with "
        "\"sudo apt-get install pkexec\" and try again, or update by hand: download {} and install it with \"sudo "
        "apt-get install ./{}\"",
        update.url, offered_file_name(update)));
  };
  i.inspect = [settings](const std::filesystem::path& file, const UpdateInfo& update) -> Result<void> {
    auto fields = read_deb_fields(file);
    if (!fields) return std::unexpected(fields.error());
    // The architecture is asked of dpkg at install time, not taken from the build, and must fit
    // the package's own field.
    auto arch = deb_architecture();
    if (!arch) return std::unexpected(arch.error());
    return check_offered_package(*fields, settings.package, *arch, update.version, update.current_version);
  };
  i.install = [settings](const std::filesystem::path& package) -> Result<void> {
    // Root runs {helper, package}; other users run {pkexec, helper, package}. LC_ALL=C keeps the
    // tools' messages untranslated for installer_failure.
    std::vector<std::string> argv = {settings.helper.string(), package.string()};
    if (!*settings.root) argv.insert(argv.begin(), settings.pkexec.string());
    // Handed over: closing the window (or the program ending any other way) while the install
    // runs must not cut dpkg short and leave the package system half-configured.
    auto out = subprocess::run(
        {.argv = argv, .env_set = {{"LC_ALL", "C"}}, .stdin_mode = subprocess::Stdio::Null, .users_own = true}, {},
        {.max_output = 1 << 20});
    if (!out) return fail(fmt::format("the package installer could not start: {}", out.error().message));
    if (out->status.success()) return {};
    // pkexec: 126 when the user dismissed the prompt, 127 when not authorised.
    if (argv.front() == settings.pkexec.string() && (out->status.code == 126 || out->status.code == 127) &&
        out->out.empty())
      return fail(fmt::format("permission to install the update was not given{}{}", out->err.empty() ? "" : ": ",
                              installer_failure(out->err, package)));
    // Both streams are searched, and the line break keeps the last line of one from running into
    // the first of the other. Codes 126 and 127 also end up here if something was printed on
    // standard output or pkexec was not used.
    std::string why = installer_failure(out->out + "\n" + out->err, package);
    return fail(fmt::format("the package installer failed ({}){}{}", subprocess::describe(out->status),
                            why.empty() ? "" : ": ", why));
  };
  return i;
}

// The empty Installer has no `install` function, which is what can_install() tests: checks then
// offer nothing and install() refuses.
Installer package_installer(std::string_view bundle_type) {
  if (bundle_type == "deb") return deb_installer();
  return {};
}

}  // namespace tamsket::updater
