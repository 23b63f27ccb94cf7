// Whole-file reading with the operating system's error texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace quorlane::schema {

// "No such file or directory (os error 2)" style texts on failure; content that is not
// UTF-8 fails with "stream did not contain valid UTF-8".
base::Expected<std::string, std::string> read_text_file(const std::string& path);
// The same for a regular file only: anything else (a FIFO, a device) fails with
// "not a regular file" at once instead of waiting for data that may never come.
base::Expected<std::string, std::string> read_regular_file(const std::string& path);

// The most a schema file may hold: 64 MiB, far beyond any catalogue's text, and a bound on what
// one load holds in memory.
inline constexpr std::size_t kMaxSchemaFileBytes = std::size_t{64} << 20;
// A schema file: a regular file of at most kMaxSchemaFileBytes. Anything else is refused at once,
// by its path: "'p' is not a regular file", "'p' is larger than 67108864 bytes".
base::Expected<std::string, std::string> read_schema_file(const std::string& path);
std::string os_error_text(int err);

}  // namespace quorlane::schema
