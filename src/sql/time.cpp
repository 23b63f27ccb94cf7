#include "sql/time.hpp"

namespace vernatic::time {

namespace {

struct FormatToken {
  std::string_view token;
  std::string_view code;
  bool skip_digits;  // the precision digits after "ff" are dropped
};

// Tried in this order at every position; the first match wins.
constexpr FormatToken kTokens[] = {
    {"yyyy", "%Y", false}, {"yy", "%y", false},   {"mmmm", "%B", false}, {"mon", "%b", false},
    {"mm", "%m", false},   {"DD", "%d", false},   {"dy", "%a", false},   {"hh24", "%H", false},
    {"hh12", "%I", false}, {"hh", "%H", false},   {"mi", "%M", false},   {"ss", "%S", false},
    {"ff", "%f", true},    {"am", "%p", false},   {"pm", "%p", false},   {"tz", "%Z", false},
};

}  // namespace

std::string format_to_strftime(std::string_view format) {
  std::string out;
  out.reserve(format.size() + 8);
  std::size_t i = 0;
  while (i < format.size()) {
    bool matched = false;
    for (const auto& t : kTokens) {
      if (format.compare(i, t.token.size(), t.token) != 0 || format.size() - i < t.token.size()) continue;
      out += t.code;
      i += t.token.size();
      if (t.skip_digits)
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
      matched = true;
      break;
    }
    if (matched) continue;
    // Tokens are ASCII, so a multi-byte character never starts one: copy all of its bytes.
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(format[i]);
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    std::size_t end = i + 1;
    while (end < format.size() && end < i + len && (static_cast<unsigned char>(format[end]) & 0xC0) == 0x80) ++end;
    out.append(format.substr(i, end - i));
    i = end;
  }
  return out;
}

std::size_t fraction_digits(std::string_view timestamp, std::size_t limit) {
  // The fraction follows the seconds: the first point after the first colon.
  const std::size_t colon = timestamp.find(':');
  if (colon == std::string_view::npos) return 0;
  const std::size_t point = timestamp.find('.', colon);
  if (point == std::string_view::npos) return 0;
  std::size_t n = 0;
  for (std::size_t i = point + 1; i < timestamp.size() && timestamp[i] >= '0' && timestamp[i] <= '9'; ++i) ++n;
  return n < limit ? n : limit;
}

}  // namespace vernatic::time
