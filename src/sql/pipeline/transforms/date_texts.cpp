// Literal date texts read by their format, for the transforms that turn a call on a literal
// into a date literal.
#include <string>
#include <string_view>
#include <vector>

#include "sql/pipeline/transforms/builders.hpp"

namespace vernatic::xform {

DateText read_date_text(std::string_view text, std::string_view format, bool percent_codes) {
  enum Field { Year, Month, Day, Hour, Minute, Second, None };
  struct Step {
    Field field;
    int width;
    char literal;
  };
  std::vector<Step> steps;
  auto starts = [&](std::size_t i, std::string_view word) {
    if (format.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      char c = format[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != word[k]) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (percent_codes && c == '%') {
      if (i + 1 >= format.size()) return {};
      const char code = format[i + 1];
      i += 2;
      switch (code) {
        case 'Y': steps.push_back({Year, 4, 0}); break;
        case 'm': case 'c': steps.push_back({Month, 2, 0}); break;
        case 'd': case 'e': steps.push_back({Day, 2, 0}); break;
        case 'H': case 'k': steps.push_back({Hour, 2, 0}); break;
        case 'i': steps.push_back({Minute, 2, 0}); break;
        case 's': case 'S': steps.push_back({Second, 2, 0}); break;
        case '%': steps.push_back({None, 0, '%'}); break;
        default: return {};
      }
      continue;
    }
    if (!percent_codes && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      if (starts(i, "YYYY")) steps.push_back({Year, 4, 0}), i += 4;
      else if (starts(i, "HH24")) steps.push_back({Hour, 2, 0}), i += 4;
      else if (starts(i, "MM")) steps.push_back({Month, 2, 0}), i += 2;
      else if (starts(i, "DD")) steps.push_back({Day, 2, 0}), i += 2;
      else if (starts(i, "MI")) steps.push_back({Minute, 2, 0}), i += 2;
      else if (starts(i, "SS")) steps.push_back({Second, 2, 0}), i += 2;
      else return {};
      continue;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '"' || c == '\'' ||
        static_cast<unsigned char>(c) >= 0x80)
      return {};
    steps.push_back({None, 0, c});
    ++i;
  }
  int value[6] = {-1, -1, -1, 0, 0, 0};
  bool seen[6] = {false, false, false, false, false, false};
  bool has_time = false;
  std::size_t at = 0;
  DateText invalid;
  invalid.status = DateText::Status::Invalid;
  for (const Step& s : steps) {
    if (s.field == None) {
      if (at >= text.size() || text[at] != s.literal) return invalid;
      ++at;
      continue;
    }
    int n = 0, digits = 0;
    while (at < text.size() && digits < s.width && text[at] >= '0' && text[at] <= '9') {
      n = n * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || seen[s.field]) return digits == 0 ? invalid : DateText{};
    value[s.field] = n;
    seen[s.field] = true;
    if (s.field >= Hour) has_time = true;
  }
  if (at != text.size()) return invalid;
  if (!seen[Year] || !seen[Month] || !seen[Day]) return {};
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = value[Year], m = value[Month], d = value[Day];
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap ? 1 : 0) || value[Hour] > 23 || value[Minute] > 59 ||
      value[Second] > 59)
    return invalid;
  auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  DateText out;
  out.status = DateText::Status::Valid;
  out.date = std::string(y < 1000 ? (y < 100 ? (y < 10 ? "000" : "00") : "0") : "") + std::to_string(y) + "-" + two(m) +
             "-" + two(d);
  if (has_time) out.time = two(value[Hour]) + ":" + two(value[Minute]) + ":" + two(value[Second]);
  return out;
}

}  // namespace vernatic::xform
