// A tiny HTTP/1.1 server on 127.0.0.1 for the delivery tests. It runs on one thread,
// handles one connection at a time and stops by itself after its lifetime.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorlane::telemetry::test {

struct HttpRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lowercased
  std::string body;

  // The name must be given in lower case. An absent header and an empty one both give an empty
  // string, which the tests use to check that a header was not sent.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class TinyHttpServer {
 public:
  // Silent: accepts connections and never answers, as a hung endpoint would.
  enum class Mode { Answer, Silent };

  explicit TinyHttpServer(Mode mode = Mode::Answer, std::chrono::seconds lifetime = std::chrono::seconds(60))
      : mode_(mode), deadline_(std::chrono::steady_clock::now() + lifetime) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so parallel test runs do not collide. getsockname
    // below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 128) != 0) {
      ::close(listen_fd_);
      // Makes ok() return false. The thread was not started, so stop() has nothing to join.
      listen_fd_ = -1;
      return;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
    // Returns once the thread idles in its accept loop, so a fork right after finds it
    // outside any allocation.
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return running_; });
  }

  ~TinyHttpServer() { stop(); }
  TinyHttpServer(const TinyHttpServer&) = delete;
  TinyHttpServer& operator=(const TinyHttpServer&) = delete;

  // Tells whether the constructor managed to listen. It stays true after the thread has ended and
  // closed the socket.
  bool ok() const { return listen_fd_ >= 0; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Can be called more than once, and the destructor calls it again. It blocks until the thread
  // notices the flag, which takes up to one poll interval or the rest of the request being served.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  // Returns a copy made under the lock, so the caller can walk it while the thread adds more.
  std::vector<HttpRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const { return connections_.load(); }

  // Waits until `pred(requests)` holds or the timeout passes; returns the final verdict.
  bool wait_until(const std::function<bool(const std::vector<HttpRequest>&)>& pred,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return pred(requests_); });
  }
  bool wait_for_connections(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return connections_.load() >= n; });
  }

 private:
  void run() {
    std::vector<int> held;
    // Reserved before running_ is set, so holding up to 64 silent connections needs no further
    // allocation.
    held.reserve(64);
    {
      std::lock_guard lock(mutex_);
      running_ = true;
    }
    cv_.notify_all();
    while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
      pollfd p{listen_fd_, POLLIN, 0};
      // The short timeout lets the loop look at stop_ and the deadline about every 50 ms. Timeouts
      // and errors both just go round again.
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      {
        // The counter is atomic, but it is raised under the mutex so that a waiter cannot miss the
        // change between testing its condition and going to sleep.
        std::lock_guard lock(mutex_);
        ++connections_;
      }
      cv_.notify_all();
      if (mode_ == Mode::Silent) {
        // Kept open until the thread ends. Closing it now would show the client a finished
        // connection, not a hanging one.
        held.push_back(fd);
        continue;
      }
      serve(fd);
      ::close(fd);
    }
    for (int fd : held) ::close(fd);
    ::close(listen_fd_);
  }

  // Reads for at most two seconds; a connection that sends nothing useful is dropped.
  bool read_more(int fd, std::string& buf) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return false;
    char chunk[8192];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    // Zero means the peer has closed, a negative value is an error.
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  // Any early return leaves the request unrecorded and unanswered, and run() then closes the
  // connection.
  void serve(int fd) {
    std::string buf;
    std::size_t head_end;
    while ((head_end = buf.find("\r\n\r\n")) == std::string::npos) {
      // Gives up once more than 1 MiB has arrived without the blank line that ends the headers.
      if (buf.size() > (1u << 20) || !read_more(fd, buf)) return;
    }
    HttpRequest req;
    std::string head = buf.substr(0, head_end);
    std::size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    std::size_t sp1 = request_line.find(' '), sp2 = request_line.rfind(' ');
    // Needs two separate spaces. In "POST /v2/track HTTP/1.1" they are at 4 and 14, so the target
    // is the 9 characters from position 5.
    if (sp1 == std::string::npos || sp2 == sp1) return;
    req.method = request_line.substr(0, sp1);
    req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      std::size_t e = head.find("\r\n", pos);
      // The last header has no line break of its own, because head was cut just before the blank
      // line.
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      if (std::size_t c = line.find(':'); c != std::string::npos) {
        std::string name = line.substr(0, c);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        std::string value = line.substr(c + 1);
        // When the value is nothing but blanks, the search gives npos and the erase empties it.
        value.erase(0, value.find_first_not_of(' '));
        req.headers[name] = value;
      }
      pos = e + 2;
    }
    std::size_t length = 0;
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) length = std::stoul(it->second);
    // The reads above may have taken in part of the body along with the headers, so the loop below
    // fetches only what is still missing.
    req.body = buf.substr(head_end + 4);
    while (req.body.size() < length) {
      if (!read_more(fd, req.body)) return;
    }
    req.body.resize(length);
    // Recorded before answering, so a flush that returns has seen it recorded.
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(req));
    }
    cv_.notify_all();
    // The connection is closed after one request, and the header says so, which keeps the client
    // from trying to reuse it.
    static constexpr char kResponse[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!::write(fd, kResponse, sizeof kResponse - 1);
  }

  Mode mode_;
  std::chrono::steady_clock::time_point deadline_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<HttpRequest> requests_;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace quorlane::telemetry::test
