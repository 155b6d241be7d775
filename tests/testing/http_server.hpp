#pragma once
// A loopback HTTP/1.1 server for tests, plain or TLS with a certificate made on the spot.
// Each connection gets its own thread; one request per connection (Connection: close).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tamsket::testing {

struct ServerRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::string path;    // target without the query
  std::map<std::string, std::string> headers;  // lower-case names
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct ServerResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Announce this Content-Length instead of the body's (to simulate lies).
  std::optional<std::uint64_t> content_length;
  // Close the connection after this many body bytes (a dropped download).
  std::optional<std::size_t> cut_after;
  // Wait before answering (milliseconds).
  int delay_ms = 0;
  // Pause between body chunks of 16 KiB (milliseconds), for slow transfers.
  int chunk_pause_ms = 0;
  // Send the body with Transfer-Encoding: chunked and no Content-Length.
  bool chunked = false;
};

// Serves `bytes` honouring a "Range: bytes=N-" / "bytes=N-M" request (206 or 416).
ServerResponse serve_bytes(const ServerRequest& req, const std::string& bytes,
                           const std::string& content_type = "application/octet-stream");

class HttpServer {
 public:
  using Handler = std::function<ServerResponse(const ServerRequest&)>;

  explicit HttpServer(Handler handler, bool tls = false);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // "http://127.0.0.1:PORT" or "https://localhost:PORT" (the certificate names localhost).
  std::string base_url() const;
  std::uint16_t port() const { return port_; }
  // PEM file of the certificate, to pass as the client's CA file (TLS only).
  const std::filesystem::path& ca_file() const { return ca_file_; }

  std::vector<ServerRequest> requests() const;
  void set_handler(Handler handler);

 private:
  void accept_loop();
  void serve(int fd);

  bool tls_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::filesystem::path ca_file_;
  std::filesystem::path cert_dir_;
  void* ssl_ctx_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<ServerRequest> log_;
  std::vector<std::thread> workers_;
};

}  // namespace tamsket::testing
