/*
 * Builds a new copy of a lab in its own staging folder and hands it to install only once every
 * file is there. After download has checked the package and marked the lab busy, download_with
 * starts up to four workers that share one DownloadState and claim files by index. For each file,
 * fill either copies an unchanged blob of the installed lab or fetches the body, checks its MD5,
 * seals it and writes it. The first failure stops the other workers and becomes the answer, and
 * the staging folder is then removed.
 */
#include "modules/duzivev_labs/download.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "lib/app_handle.hpp"
#include "modules/duzivev_labs/file_io.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"

namespace tamsket::duzivev_labs {
namespace fs = std::filesystem;

namespace {

bool visible_ascii(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative; as unsigned they are above 126
    // and refused.
    auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u <= 126);
  });
}

// A value with control or non-ASCII bytes counts as absent, so an odd header costs the file its
// type or encoding but doesn't fail the download.
std::optional<std::string> header(const HttpResponse& head, const char* name) {
  auto it = head.headers.find(name);
  if (it == head.headers.end() || !visible_ascii(it->second)) return std::nullopt;
  return it->second;
}

std::string lower_ascii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// O_TRUNC matters: a copy that broke off in fill may have left part of a blob under the same name.
// write may take fewer bytes than offered, so the loop goes on with what is left; empty data still
// creates an empty file.
Result<void> write_blob(const fs::path& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(last_os_error());
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is taken before close, which may change errno. A count of zero sets no errno and
      // would otherwise loop forever, so it gets its own text.
      auto err = n < 0 ? last_os_error() : Error{"write accepted no bytes"};
      ::close(fd);
      return std::unexpected(err);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return std::unexpected(last_os_error());
  return {};
}

// The blobs reach the disk before the folder is swapped in; one call for the whole folder.
void sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Syncing is best effort: if the folder can't be opened, the download goes on without it.
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

}  // namespace

OrderedJson Progress::to_json() const {
  OrderedJson j = OrderedJson::object();
  j["lab_id"] = lab_id;
  j["done_files"] = done_files;
  j["total_files"] = total_files;
  j["done_bytes"] = done_bytes;
  j["total_bytes"] = total_bytes;
  return j;
}

HttpClient lab_http_client(const std::string& ca_file) {
  HttpSettings s;
  s.connect_timeout_ms = kConnectTimeoutMs;
  s.timeout_ms = kRequestTimeoutMs;
  s.https_only = true;
  s.ca_file = ca_file;
  return HttpClient(std::move(s));
}

Result<Fetched> fetch(const HttpClient& client, const std::string& url, std::uint64_t listed_size,
                      std::function<bool()> cancelled) {
  Fetched out;
  try {
    // Reserving the listed size up front avoids regrowing the body chunk by chunk, and a size that
    // can't be allocated fails here before any request is made.
    out.body.reserve(listed_size);
  } catch (const std::exception&) {
    return fail("download failed: out of memory");
  }
  // The callbacks can only answer false to stop the transfer; the reason is kept here for after
  // get_stream returns.
  std::optional<std::string> refusal;
  auto on_head = [&](const HttpResponse& head) {
    if (head.status < 200 || head.status > 299) {
      refusal = fmt::format("download failed: HTTP {}", head.status);
      return false;
    }
    // A response that declares no length passes; the chunk check and the final size check still
    // hold it to the listing.
    if (head.content_length && *head.content_length != listed_size) {
      refusal = "size does not match the listing";
      return false;
    }
    out.content_type = header(head, "content-type");
    out.content_encoding = header(head, "content-encoding");
    // "identity" means no encoding at all, so it is stored the same way as a missing header.
    if (out.content_encoding && lower_ascii(*out.content_encoding) == "identity") out.content_encoding.reset();
    return true;
  };
  auto on_data = [&](std::string_view chunk) {
    // The body never grows past listed_size, so the subtraction can't wrap. With 100 bytes listed
    // and 90 received, a chunk of 10 fits and one of 11 is refused before it is appended.
    if (chunk.size() > listed_size - out.body.size()) {
      refusal = "larger than the listing";
      return false;
    }
    out.body.append(chunk);
    return true;
  };
  HttpRequest request{url, {}, false, std::move(cancelled)};
  auto got = client.get_stream(request, on_head, on_data);
  // Tested before the transfer's own result, so the precise reason wins over a general error for a
  // stopped transfer.
  if (refusal) return fail(*refusal);
  if (!got) return fail(fmt::format("download failed: {}", got.error().message));
  if (out.body.size() != listed_size) return fail("smaller than the listing");
  return out;
}

// Shared by the workers of one download. The totals, client, folders and previous index are set
// before the first worker starts and only read afterwards, so they need no lock. download_with
// fills the members by position, so their order must match its initializer.
struct DuzivevLabs::DownloadState {
  AppHandle& app;
  std::int64_t lab_id;
  std::uint64_t total_files = 0;
  std::uint64_t total_bytes = 0;
  std::atomic<std::uint64_t> done_files{0};
  std::atomic<std::uint64_t> done_bytes{0};
  HttpClient client;
  fs::path staging;
  fs::path installed;
  std::shared_ptr<const LabIndex> previous;

  std::mutex mutex;  // guards next, failure; also orders progress events
  std::size_t next = 0;
  std::optional<std::string> failure;
  // Set together with failure, but readable without the mutex: report and the cancel callbacks of
  // running transfers poll it.
  std::atomic<bool> failed{false};
  std::mutex report_mutex;

  void report(std::uint64_t size) {
    // Both additions and the emit in one step, so events carry rising values.
    std::lock_guard lock(report_mutex);
    // Once a file has failed, transfers that still finish are neither counted nor reported.
    if (failed) return;
    // fetch_add gives the value before the addition, so the size is added again: 300 bytes done
    // plus a file of 50 reports 350.
    Progress p{lab_id, done_files.fetch_add(1) + 1, total_files, done_bytes.fetch_add(size) + size, total_bytes};
    app.emit(kProgressEvent, p.to_json());
  }
};

// Puts one file into staging and answers its index entry. Reuse needs a listed MD5 and a previous
// entry with the same path, MD5 and size; without a listed MD5 the file is fetched every time and
// its digest isn't compared.
Result<std::pair<std::string, StoredFile>> DuzivevLabs::fill(DownloadState& state, const PackageFile& file) {
  const auto stored = blob_name(file.path);
  const auto expected = lower_ascii(file.md5.value_or(""));
  if (state.previous && !expected.empty()) {
    auto it = state.previous->files.find(file.path);
    if (it != state.previous->files.end() && it->second.md5 == expected && it->second.size == file.size) {
      std::error_code ec;
      // Sealed bytes stay valid: their associated data names only the lab and the path.
      if (fs::copy_file(state.installed / it->second.blob, state.staging / stored,
                        fs::copy_options::overwrite_existing, ec)) {
        state.report(file.size);
        // No response is there to read headers from, so the content type and encoding come from
        // the previous entry.
        StoredFile f = it->second;
        f.blob = stored;
        return std::pair{file.path, std::move(f)};
      }
    }
  }
  auto fetched = fetch(state.client, file.url, file.size, [&state] { return state.failed.load(); });
  if (!fetched) return fail(fmt::format("{}: {}", file.path, fetched.error().message));
  // Computed even when the package lists no MD5, because it goes into the index, where a later
  // download can match against it.
  auto digest = md5_hex(fetched->body);
  if (!expected.empty() && expected != digest) return fail(fmt::format("{} failed its integrity check", file.path));
  auto sealed = seal(file_aad(state.lab_id, file.path), fetched->body);
  if (!sealed) return std::unexpected(sealed.error());
  fetched->body = {};
  if (auto w = write_blob(state.staging / stored, *sealed); !w)
    return fail(fmt::format("Could not save {}: {}", file.path, w.error().message));
  state.report(file.size);
  // The recorded size is that of the body before sealing; fetch has already made sure it equals
  // file.size.
  return std::pair{file.path, StoredFile{stored, file.size, std::move(digest), std::move(fetched->content_type),
                                         std::move(fetched->content_encoding)}};
}

Result<std::map<std::string, StoredFile>> DuzivevLabs::download_with(AppHandle& app, const LabPackage& package,
                                                                     const fs::path& staging,
                                                                     std::shared_ptr<const LabIndex> previous) {
  DownloadState state{app, package.lab_id, package.files.size(), 0, {}, {}, lab_http_client(ca_file_), staging,
                      lab_dir(package.lab_id), std::move(previous)};
  for (const auto& f : package.files) state.total_bytes += f.size;  // bounded by validation

  // One slot per file. Each index is claimed by a single worker, so no slot is filled twice.
  std::vector<std::optional<std::pair<std::string, StoredFile>>> results(package.files.size());
  auto worker = [&] {
    for (;;) {
      std::size_t i;
      {
        std::lock_guard lock(state.mutex);
        // After the first failure no new transfer starts.
        if (state.failure || state.next >= package.files.size()) return;
        i = state.next++;
      }
      Result<std::pair<std::string, StoredFile>> r = fail("");
      // An exception that left a thread's function would end the whole process, so it becomes an
      // ordinary failure of this file.
      try {
        r = fill(state, package.files[i]);
      } catch (const std::bad_alloc&) {
        r = fail(fmt::format("{}: download failed: out of memory", package.files[i].path));
      } catch (const std::exception& e) {
        r = fail(fmt::format("{}: download failed: {}", package.files[i].path, e.what()));
      }
      std::lock_guard lock(state.mutex);
      if (r) {
        results[i] = std::move(*r);
      } else if (!state.failure) {
        // Only the first failure is kept; later ones may merely be transfers cancelled because of
        // it.
        state.failure = r.error().message;
        state.failed = true;
      }
    }
  };
  {
    std::vector<std::jthread> workers;
    // A package of two files starts two workers, not four.
    const auto n = std::min(kParallelFiles, package.files.size());
    for (std::size_t k = 0; k < n; ++k) workers.emplace_back(worker);
  }  // joined: every transfer has ended or been stopped
  if (state.failure) return fail(*state.failure);
  std::map<std::string, StoredFile> files;
  // Without a failure every index was claimed and its slot filled, so each optional holds a value
  // here.
  for (auto& r : results) files.insert(std::move(*r));
  return files;
}

Result<DuzivevLabInfo> DuzivevLabs::download(AppHandle& app, const LabPackage& package) {
  if (auto valid = validate(package); !valid) return std::unexpected(valid.error());
  // Held until return, so the lab stays marked busy through transfer, install and cleanup.
  auto guard = mark_busy(package.lab_id);
  if (!guard) return std::unexpected(guard.error());
  // Asked before any folder is made or byte fetched, so a cipher that isn't available fails at
  // once instead of at the first seal.
  if (auto c = cipher(); !c) return std::unexpected(c.error());
  auto previous = index(package.lab_id);
  if (auto made = create_dirs(labs_root_); !made)
    return fail(fmt::format("Could not create the labs folder: {}", made.error().message));
  auto uuid = fresh_uuid();
  if (!uuid) return fail(fmt::format("Could not create a download folder: {}", uuid.error().message));
  // The UUID gives each attempt a folder of its own, so leftovers of an earlier one are never
  // mixed in.
  const auto staging = labs_root_ / fmt::format("{}.staging-{}", package.lab_id, *uuid);
  if (auto made = create_dirs(staging); !made)
    return fail(fmt::format("Could not create a download folder: {}", made.error().message));

  Result<DuzivevLabInfo> result = fail("");
  auto files = download_with(app, package, staging, std::move(previous));
  if (!files) {
    result = std::unexpected(files.error());
  } else {
    sync_folder(staging);
    result = install(staging, LabIndex{package.lab_id, package.name, package.entry, package.updated_at,
                                       package.issued_at, std::move(*files)});
  }
  // Covers a failed transfer and a failed install alike. An error while removing is ignored, so
  // the caller gets the original failure.
  if (!result) {
    std::error_code ec;
    fs::remove_all(staging, ec);
  }
  return result;  // the guard goes after the staging folder
}

}  // namespace tamsket::duzivev_labs
