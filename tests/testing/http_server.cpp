/*
 * Accepts loopback connections on one thread and gives each to a worker, which reads one request
 * head, asks the handler for an answer and writes it with the delays, cuts or false length the
 * answer asks for. The mutex guards the handler, the request log and the worker list, which the
 * acceptor, the workers and the owner's thread share. The destructor ends the acceptor before it
 * joins the workers, since only the acceptor adds to their list.
 */
#include "testing/http_server.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tamsket::testing {
namespace {

// SIGPIPE blocked on this thread while it lives. OpenSSL writes to the socket with write(),
// which raises SIGPIPE when the client has gone: blocked, the write fails with EPIPE instead,
// and the pending signal is taken away before the mask is restored, so it is never delivered
// whatever the process does with SIGPIPE.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlocked() {
    const timespec now{0, 0};
    // The zero timeout makes each call a poll: it takes a pending SIGPIPE or fails at once, which
    // ends the loop.
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  sigset_t pipe_{}, old_{};
};

// One connection, plain or TLS.
struct Conn {
  int fd;
  SSL* ssl = nullptr;
  // SSL_shutdown may still write to the socket, so the descriptor is closed last. SSL_set_fd
  // leaves it with the caller, so SSL_free does not close it.
  ~Conn() {
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    ::close(fd);
  }
  long read(char* buf, std::size_t n) {
    if (ssl) return SSL_read(ssl, buf, static_cast<int>(n));
    return ::recv(fd, buf, n, 0);
  }
  bool write_all(std::string_view data) {
    // One write may take only part of the data, so the rest is offered again until nothing is
    // left.
    while (!data.empty()) {
      long w = ssl ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                   : ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (w <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
  }
};

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The certificate is its own issuer, so a client that loads ca.pem as its CA can verify the
// server. It is valid from an hour ago to a day ahead. Only the certificate goes to disk; the key
// stays in memory.
void make_certificate(const std::filesystem::path& dir, SSL_CTX* ctx, std::filesystem::path& ca_out) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // Versions count from zero: 2 means X.509 v3, which the extensions below need.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signed after the last extension, because the signature covers everything set above.
  X509_sign(cert, key, EVP_sha256());
  ca_out = dir / "ca.pem";
  FILE* f = std::fopen(ca_out.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
  // The context takes its own references, so both objects can be freed below.
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  X509_free(cert);
  EVP_PKEY_free(key);
}

}  // namespace

ServerResponse serve_bytes(const ServerRequest& req, const std::string& bytes, const std::string& content_type) {
  ServerResponse r;
  r.headers = {{"Content-Type", content_type}, {"Accept-Ranges", "bytes"}};
  auto range = req.header("range");
  if (range.rfind("bytes=", 0) != 0) {
    r.body = bytes;
    return r;
  }
  auto spec = range.substr(6);
  auto dash = spec.find('-');
  std::uint64_t start = std::strtoull(spec.substr(0, dash).c_str(), nullptr, 10);
  // The end is inclusive. For ten bytes it starts at 9: bytes=2-100 keeps 9 as the smaller value
  // and sends 8 bytes as 2-9/10, while bytes=2- has nothing after the dash and gives the same.
  std::uint64_t end = bytes.empty() ? 0 : bytes.size() - 1;
  if (dash != std::string::npos && dash + 1 < spec.size())
    end = std::min<std::uint64_t>(end, std::strtoull(spec.substr(dash + 1).c_str(), nullptr, 10));
  // An empty body always lands here, since even start 0 is not below its size.
  if (start >= bytes.size()) {
    r.status = 416;
    r.headers.push_back({"Content-Range", "bytes */" + std::to_string(bytes.size())});
    return r;
  }
  r.status = 206;
  r.headers.push_back({"Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" +
                                            std::to_string(bytes.size())});
  r.body = bytes.substr(start, end - start + 1);
  return r;
}

HttpServer::HttpServer(Handler handler, bool tls) : tls_(tls), handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays 0, so the kernel picks a free one, which getsockname reads back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0)
    throw std::runtime_error("test server: cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (tls_) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tamsket-cert-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("test server: mkdtemp");
    cert_dir_ = tmpl;
    auto* ctx = SSL_CTX_new(TLS_server_method());
    make_certificate(cert_dir_, ctx, ca_file_);
    ssl_ctx_ = ctx;
  }
  // Started in the body, not the initialiser list: acceptor_ is declared before the mutex and the
  // handler, which must exist once the loop runs.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  // Set before the shutdown, so that the loop finds the flag when the shutdown wakes its poll.
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Joined outside the lock, because a worker needs the mutex to log its request and would
    // otherwise deadlock with this thread.
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
  if (ssl_ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
  if (!cert_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(cert_dir_, ec);
  }
}

std::string HttpServer::base_url() const {
  return (tls_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_);
}

std::vector<ServerRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void HttpServer::set_handler(Handler handler) {
  // A request that has already copied the handler in serve still gets the old one.
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void HttpServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The timeout bounds how long the loop goes without checking stopping_.
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpServer::serve(int fd) {
  // Before the connection, whose close writes too.
  SigpipeBlocked no_sigpipe;
  Conn conn{fd};
  // A client that stays silent for ten seconds makes the read fail, so it cannot hold up the
  // destructor's join for good.
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (tls_) {
    conn.ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
    SSL_set_fd(conn.ssl, fd);
    if (SSL_accept(conn.ssl) <= 0) return;
  }
  std::string data;
  char buf[8192];
  while (data.find("\r\n\r\n") == std::string::npos) {
    long n = conn.read(buf, sizeof buf);
    // The size is checked before the append, so a head can pass 1 MiB by at most one buffer.
    if (n <= 0 || data.size() > (1 << 20)) return;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ServerRequest req;
  auto head = data.substr(0, data.find("\r\n\r\n"));
  auto line_end = head.find("\r\n");
  auto first = head.substr(0, line_end);
  // In "GET /a?b HTTP/1.1" the spaces are at 3 and 8, which gives the target /a?b and the path /a.
  // A line with fewer than two spaces is dropped without an answer.
  auto sp1 = first.find(' '), sp2 = first.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return;
  req.method = first.substr(0, sp1);
  req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  req.path = req.target.substr(0, req.target.find('?'));
  std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    auto e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    auto h = head.substr(pos, e - pos);
    auto colon = h.find(':');
    if (colon != std::string::npos) {
      std::string name = h.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      auto value = h.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // A repeated header keeps only its last value.
      req.headers[name] = value;
    }
    pos = e + 2;
  }
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    log_.push_back(req);
    // Copied so that the handler runs unlocked and may itself call requests(), which already
    // includes this request. Handlers for several connections can run at once.
    handler = handler_;
  }
  ServerResponse r = handler(req);
  if (r.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
  if (r.chunked)
    out += "Transfer-Encoding: chunked\r\n";
  else
    out += "Content-Length: " + std::to_string(r.content_length.value_or(r.body.size())) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!conn.write_all(out)) return;
  if (req.method == "HEAD") return;
  std::string_view body = r.body;
  // The headers have already announced the full length, so the client sees the body end short.
  if (r.cut_after && *r.cut_after < body.size()) body = body.substr(0, *r.cut_after);
  constexpr std::size_t kChunk = 16 * 1024;
  while (!body.empty()) {
    auto part = body.substr(0, std::min(kChunk, body.size()));
    if (r.chunked) {
      char size_line[32];
      // Chunk sizes are in hex: a full part of 16384 bytes is announced as 4000.
      std::snprintf(size_line, sizeof size_line, "%zx\r\n", part.size());
      if (!conn.write_all(size_line) || !conn.write_all(part) || !conn.write_all("\r\n")) return;
    } else if (!conn.write_all(part)) {
      return;
    }
    body.remove_prefix(part.size());
    if (r.chunk_pause_ms && !body.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(r.chunk_pause_ms));
  }
  // The zero-size chunk marks a complete body. It is left out whenever cut_after is set, even if
  // that is not below the body size, so the client sees an unfinished transfer.
  if (r.chunked && !r.cut_after) (void)conn.write_all("0\r\n\r\n");
}

}  // namespace tamsket::testing
