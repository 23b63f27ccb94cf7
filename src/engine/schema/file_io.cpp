/*
 * Reads a whole file into a string and returns either its UTF-8 text or a message saying why it
 * could not. The public readers differ just in the ReadRules they hand to read_file, which opens
 * the path, checks kind and size, then reads to end of file. The checks use the open descriptor
 * rather than the path, so they describe the same file that is read.
 */
#include "engine/schema/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/utf8.hpp"

namespace quorlane::schema {

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

namespace {

struct ReadRules {
  bool regular_only = false;
  std::size_t max_bytes = SIZE_MAX;
  bool name_path = false;  // a refusal names the path it refuses
};

base::Expected<std::string, std::string> read_file(const std::string& path, ReadRules rules) {
  const bool regular_only = rules.regular_only;
  // Empty unless the path is to be named, so a refusal reads "not a regular file" or "'a.sql' is
  // not a regular file".
  const std::string who = rules.name_path ? "'" + path + "' is " : "";
  auto too_large = [&] {
    return base::unexpected(who + "larger than " + std::to_string(rules.max_bytes) + " bytes");
  };
  // open stops at the first NUL, so "a\0b" would otherwise open "a".
  if (path.find('\0') != std::string::npos)
    return base::unexpected(std::string("file name contained an unexpected NUL byte"));
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd < 0) return base::unexpected(os_error_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // close may overwrite errno, so it is saved first.
    int err = errno;
    ::close(fd);
    return base::unexpected(os_error_text(err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return base::unexpected(os_error_text(EISDIR));
  }
  if (regular_only && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return base::unexpected(who + "not a regular file");
  }
  // A file of exactly max_bytes passes; a larger one is refused before its content is read.
  if (static_cast<std::uint64_t>(st.st_size) > rules.max_bytes) {
    ::close(fd);
    return too_large();
  }
  std::string data;
  if (S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return base::unexpected(os_error_text(err));
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (data.size() + static_cast<std::size_t>(n) > rules.max_bytes) {
      ::close(fd);
      return too_large();
    }
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Checked on the whole text, as one character's bytes can straddle two reads.
  if (!base::is_valid_utf8(data)) return base::unexpected(std::string("stream did not contain valid UTF-8"));
  return data;
}

}  // namespace

base::Expected<std::string, std::string> read_text_file(const std::string& path) { return read_file(path, {}); }

base::Expected<std::string, std::string> read_regular_file(const std::string& path) {
  return read_file(path, {.regular_only = true});
}

base::Expected<std::string, std::string> read_schema_file(const std::string& path) {
  return read_file(path, {.regular_only = true, .max_bytes = kMaxSchemaFileBytes, .name_path = true});
}

}  // namespace quorlane::schema
