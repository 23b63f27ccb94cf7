// The per-user machine identifier kept in $HOME/.quorlane/machine-id.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>
#include <openssl/rand.h>

#include "telemetry/internal.hpp"

namespace quorlane::telemetry::detail {
namespace {

// Used only when no random source answers; never written to disk, so a later process
// with a working source still gets a proper identifier.
constexpr std::string_view kFallbackId = "00000000-0000-4000-8000-000000000000";

bool read_random(unsigned char* out, std::size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) == 1) return true;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  return got == n;
}

std::optional<std::string> read_file(const std::string& path) {
  // Non-blocking open and a regular-file check: a FIFO in its place must not hang the worker.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string content;
  std::array<char, 4096> buf;
  for (;;) {
    ssize_t r = ::read(fd, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (r == 0) break;
    content.append(buf.data(), static_cast<std::size_t>(r));
  }
  ::close(fd);
  return content;
}

// Creates `dir` and its missing parents, each private to the owner.
bool make_dirs(const std::string& dir) {
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string prefix = dir.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Temp file beside the target, then rename: readers see the old file or the whole new one.
void write_atomically(const std::string& dir, const std::string& path, std::string_view content) {
  std::string tmp = dir + "/.machine-id.XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return;
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t written = 0;
  while (ok && written < content.size()) {
    ssize_t w = ::write(fd, content.data() + written, content.size() - written);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else written += static_cast<std::size_t>(w);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) ::unlink(tmp.c_str());
}

}  // namespace

std::optional<std::string> generate_uuid_v4() {
  std::array<unsigned char, 16> b{};
  if (!read_random(b.data(), b.size())) return std::nullopt;
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out += fmt::format("{:02x}", b[i]);
  }
  return out;
}

std::string compute_machine_id(const std::optional<std::string>& home) {
  // An empty HOME would put the directory under the working directory; treat it as unset.
  if (!home || home->empty()) return generate_uuid_v4().value_or(std::string(kFallbackId));
  std::string dir = *home + "/.quorlane";
  std::string path = dir + "/machine-id";
  if (auto content = read_file(path); content && is_valid_utf8(*content)) {
    std::string_view trimmed = trim_unicode_space(*content);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  auto fresh = generate_uuid_v4();
  if (!fresh) return std::string(kFallbackId);
  if (make_dirs(dir)) write_atomically(dir, path, *fresh);
  return *fresh;
}

std::string machine_id(const std::optional<std::string>& home) {
  Service& s = service();
  std::lock_guard lock(*s.ident_mutex);
  if (!s.machine_id) s.machine_id = compute_machine_id(home);
  return *s.machine_id;
}

}  // namespace quorlane::telemetry::detail
