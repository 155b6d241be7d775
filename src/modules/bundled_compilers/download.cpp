// Archive download: resume, progress, digest verification.
#include <algorithm>
#include <cerrno>
#include <charconv>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "support/http.hpp"
#include "support/http_status.hpp"
#include "support/log.hpp"

namespace tamsket {

namespace fs = std::filesystem;

namespace {

// The part of a Content-Range header that the resume logic needs. The total stays unset when the
// server does not state it.
struct Range {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> total;
};

// "bytes START-END/TOTAL" (TOTAL may be "*").
std::optional<Range> parse_content_range(std::string_view v) {
  if (!v.starts_with("bytes ")) return std::nullopt;
  v.remove_prefix(6);
  Range r;
  auto dash = v.find('-');
  auto slash = v.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  // Accepts a number only when the whole piece is digits that fit in 64 bits; "12x" fails because
  // parsing stops before the end.
  auto num = [](std::string_view s, std::uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
  };
  if (!num(v.substr(0, dash), r.start)) return std::nullopt;
  std::uint64_t t = 0;
  // A total that does not parse, such as "*", is left unset instead of rejecting the range, since
  // only the start is needed to append correctly.
  if (num(v.substr(slash + 1), t)) r.total = t;
  return r;
}

// Done means the body has been written, synced and closed. Restart means the file on disk cannot
// be continued with this request, so the caller has to drop it and ask again without a range.
// Other failures travel as the error of the Result.
enum class Outcome { Done, Restart };

}  // namespace

// Partial and complete downloads share this one path for a given key and format, which is how a
// later call finds bytes to resume from.
fs::path BundledCompilers::archive_path(std::string_view key, ArchiveFormat format) const {
  return downloads_dir_ / fmt::format("{}.{}", key, archive_extension(format));
}

// One request: the body goes to the archive (appended for a matching 206, else from byte 0).
static Result<Outcome> transfer(const BundledCompilers& bc, const HttpClient& client, const HttpRequest& req,
                                const fs::path& archive, const CompilerInfo& info, std::uint64_t offset,
                                long& status) {
  // The callbacks below share these variables: the head callback opens the file and sets the
  // totals, the data callback writes and counts. Stays -1 until a 2xx head has been accepted.
  int fd = -1;
  status = 0;
  bool restart = false;
  std::optional<Error> failure;
  std::uint64_t done = 0, total = 0;
  std::uint64_t last = 0;

  auto on_head = [&](const HttpResponse& head) {
    status = head.status;
    if (status == 416) {
      log::warn("⚠ 416 Range Not Satisfiable - deleting corrupted file and retrying fresh download");
      restart = true;
      return false;
    }
    if (status < 200 || status > 299) return false;
    bool append = false;
    std::uint64_t start = 0;
    if (status == 206) {
      auto it = head.headers.find("content-range");
      auto range = it == head.headers.end() ? std::nullopt : parse_content_range(it->second);
      if (!range || range->start != offset) {
        // Not the tail we asked for: start over without a range rather than splice wrong bytes.
        log::warn("⚠ 206 with an unexpected range for {} - restarting the download", info.toolchain_name);
        restart = true;
        return false;
      }
      // A 206 answering a request from byte 0 is the whole file, so it truncates like a 200
      // instead of appending to what is there.
      append = offset > 0;
      start = offset;
      // Content-Length of a 206 covers only the remaining part, hence the added offset: 60 bytes
      // on disk and 40 announced make a total of 100.
      total = range->total ? *range->total
                           : (head.content_length ? offset + *head.content_length : info.expected_size);
    } else {
      total = head.content_length.value_or(info.expected_size);
    }
    // A server may ignore the range and answer 200 with the full body. Truncating in that case
    // keeps the old partial bytes from ending up in front of it.
    fd = append ? ::open(archive.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)
                : ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      failure = last_os_error();
      return false;
    }
    // Counting begins at the resumed position, so progress continues from there instead of from
    // zero.
    done = start;
    return true;
  };
  auto on_data = [&](std::string_view chunk) {
    if (auto w = write_all(fd, chunk); !w) {
      failure = w.error();
      return false;
    }
    done += chunk.size();
    // With no known total there is no percentage to compute, and the division below would be by
    // zero.
    if (total == 0) return true;
    // Capped because the total may be the catalogue's approximation, which the real file can
    // exceed. The download occupies 10 to 55 of the overall progress: at 50% the value is 10 + 22
    // = 32.
    const std::uint64_t pct = std::min<std::uint64_t>(done * 100 / total, 100);
    if (pct > last || pct == 100) {
      bc.emit_progress_detailed(
          "downloading",
          fmt::format("Downloading {}: {}% ({:.1f}/{:.1f} MB)", info.toolchain_name, pct,
                      static_cast<double>(done) / 1048576.0, static_cast<double>(total) / 1048576.0),
          10 + pct * 45 / 100, info.toolchain_name);
      last = pct;
    }
    return true;
  };

  auto result = client.get_stream(req, on_head, on_data);
  // Marks the descriptor as closed, so a second call does nothing. The success path checks the
  // result, because a close can still report a failed write; the failure paths ignore it to keep
  // their first error.
  auto close_fd = [&]() -> Result<void> {
    if (fd < 0) return {};
    int r = ::close(fd);
    fd = -1;
    if (r < 0) return std::unexpected(last_os_error());
    return {};
  };
  // Local file errors are examined before the client's own result, so a full disk is reported as
  // that and is not marked as a network fault.
  if (failure) {
    close_fd();
    return std::unexpected(*failure);
  }
  if (restart) {
    close_fd();
    return Outcome::Restart;
  }
  // No file is open here, since the head callback refuses such a status before opening. Status 0
  // means that no head arrived, which is left to the network case below.
  if (status != 0 && (status < 200 || status > 299))
    return fail(fmt::format("Download failed with status: {}", status_text(status)));
  if (!result) {
    close_fd();
    // What is left is the transfer itself breaking off: the network.
    Error e = result.error();
    e.network = true;
    return std::unexpected(e);
  }
  if (info.expected_sha256.empty()) {
    // Without a digest the transfer must at least be whole: as long as it said it would be.
    struct stat got;
    // After a 206 the file also holds the bytes from before the request, so the offset is added to
    // the announced length. When no length was announced, or fstat fails, the comparison is
    // skipped.
    if (result->content_length && ::fstat(fd, &got) == 0 &&
        static_cast<std::uint64_t>(got.st_size) != (status == 206 ? offset : 0) + *result->content_length) {
      close_fd();
      Error e{fmt::format("The {} download ended early; please retry installation", info.toolchain_name)};
      e.network = true;
      return std::unexpected(e);
    }
  }
  // Flushes the data to disk before success is reported, so that Done does not rest on bytes still
  // held in the page cache.
  if (fd >= 0 && ::fsync(fd) < 0) {
    Error e = last_os_error();
    close_fd();
    return std::unexpected(e);
  }
  if (auto c = close_fd(); !c) return std::unexpected(c.error());
  return Outcome::Done;
}

// An archive whose release tag moves has no digest that could stay right. It is taken on
// its HTTPS transfer alone: https only (also across redirects), always downloaded afresh,
// the whole announced length received, and a size near the catalogue's.
static Result<void> download_unpinned(const BundledCompilers& bc, const CompilerInfo& info, const fs::path& archive) {
  log::warn("No pinned SHA-256 digest for the {} archive; it is accepted on its HTTPS transfer alone",
            info.toolchain_name);
  if (!is_https_url(info.download_url))
    return fail(fmt::format("The {} archive has no pinned digest and is not offered over HTTPS: {}",
                            info.toolchain_name, info.download_url));
  // A copy, so that requiring HTTPS here leaves the shared settings as they were.
  HttpSettings hs = bc.settings().download_http;
  hs.https_only = true;
  HttpClient client(hs);
  std::error_code ec;
  // Old bytes cannot be checked without a digest, so nothing is resumed. A file that does not
  // exist is not an error for this call.
  fs::remove(archive, ec);
  if (ec) return fail(os_error_text(ec.value()));
  long status = 0;
  auto outcome = transfer(bc, client, HttpRequest{info.download_url, {}, false}, archive, info, 0, status);
  if (!outcome) return std::unexpected(outcome.error());
  if (*outcome == Outcome::Restart) return fail(fmt::format("Download failed with status: {}", status_text(status)));
  // Half to double the catalogue size is accepted, both ends included. For a 35 MiB row that is
  // 18350080 to 73400320 bytes.
  const auto size = fs::file_size(archive, ec);
  if (ec) return fail(os_error_text(ec.value()));
  // The catalogue's size is approximate (whole MiB); a file far from it is not that archive.
  if (size < info.expected_size / 2 || size > info.expected_size * 2) {
    fs::remove(archive, ec);
    return fail(fmt::format(
        "The {} archive has an unexpected size ({} bytes, about {} expected). The file was deleted - please retry "
        "installation.",
        info.toolchain_name, size, info.expected_size));
  }
  return {};
}

// Reuses a file whose digest already matches, resumes one that does not, and fetches from the
// start when there is none. In the pinned case the digest is checked over the complete file at the
// end, including bytes left by earlier calls. A broken transfer leaves its partial file for the
// next call to continue.
Result<void> BundledCompilers::download_file(const CompilerInfo& info, const fs::path& archive) const {
  if (info.expected_sha256.empty()) return download_unpinned(*this, info, archive);
  HttpClient client(settings_->download_http);

  std::uint64_t existing = 0;
  struct stat st;
  if (::stat(archive.c_str(), &st) == 0) {
    existing = static_cast<std::uint64_t>(st.st_size);
  } else if (errno != ENOENT) {
    return std::unexpected(last_os_error());
  }

  bool verified = false;
  if (existing > 0) {
    // The digest, not the approximate catalogue size, says whether the file is complete.
    auto digest = sha256_file_hex(archive.string());
    if (!digest) return std::unexpected(digest.error());
    verified = *digest == info.expected_sha256;
  }
  if (verified) {
    emit_progress("✓ File already downloaded");
    return {};
  }

  HttpRequest req{info.download_url, {}, false};
  std::uint64_t offset = existing;
  if (offset > 0) {
    req.headers.emplace_back("Range", fmt::format("bytes={}-", offset));
    // Held at 99 because a file being resumed is not yet complete. With 90 MiB of an expected 180
    // the message says 50%.
    const std::uint64_t pct = info.expected_size ? std::min<std::uint64_t>(offset * 100 / info.expected_size, 99) : 0;
    emit_progress(fmt::format("Resuming from {}%", pct));
  }

  // Suppose the file has its full length but wrong content: the range then starts at its end, a
  // server typically answers 416, and the second round fetches everything afresh.
  for (bool restarted = false;;) {
    long status = 0;
    auto outcome = transfer(*this, client, req, archive, info, offset, status);
    if (!outcome) return std::unexpected(outcome.error());
    if (*outcome == Outcome::Done) break;
    // One restart per call; a second 416 (or bad range) is a failing status like any other.
    if (restarted) return fail(fmt::format("Download failed with status: {}", status_text(status)));
    restarted = true;
    std::error_code ec;
    if (fs::remove(archive, ec); ec) return fail(os_error_text(ec.value()));
    log::info("✓ Deleted corrupted file: {}", archive.string());
    // Both must be reset together: a leftover Range header would ask for a tail, while offset 0
    // tells transfer() to expect the beginning.
    req.headers.clear();
    offset = 0;
  }

  auto digest = sha256_file_hex(archive.string());
  if (!digest) return std::unexpected(digest.error());
  if (*digest != info.expected_sha256) {
    std::error_code ec;
    // A bad file left in place would be taken as a partial download by the next call and resumed
    // from its end.
    fs::remove(archive, ec);
    return fail(fmt::format(
        "Checksum mismatch for the {} archive (expected {}, got {}). The file was deleted - please retry installation.",
        info.toolchain_name, info.expected_sha256, *digest));
  }
  return {};
}

}  // namespace tamsket
