// The date and time pattern reader of the notation the first byte selects, on the rest of the input;
// a pattern read and written back in its own notation reads as the same elements.
#include <cstddef>
#include <cstdint>

#include "harness.hpp"
#include "sql/time_formats.hpp"

namespace {

bool same(const ::vernatic::time::ReadPattern& a, const ::vernatic::time::ReadPattern& b) {
  if (a.pieces.size() != b.pieces.size()) return false;
  for (std::size_t i = 0; i < a.pieces.size(); ++i) {
    const auto& x = a.pieces[i];
    const auto& y = b.pieces[i];
    if (x.token != y.token || x.name_case != y.name_case) return false;
    if (x.token == ::vernatic::time::TimeToken::Literal && x.text != y.text) return false;
  }
  return true;
}

}  // namespace

int quorlane::fuzz::run_time_pattern(const std::uint8_t* data, std::size_t size) {
  namespace t = ::vernatic::time;
  quorlane::fuzz::Split in;
  if (!quorlane::fuzz::split_head(data, size, 1, in)) return 0;
  const auto notation = static_cast<t::Notation>(in.head[0] % t::kNotationCount);
  const t::ReadPattern read = t::read_pattern(notation, in.text);
  if (!read.unknown.empty()) return 0;
  for (std::size_t n = 0; n < t::kNotationCount; ++n) {
    const t::WrittenPattern w = t::write_pattern(static_cast<t::Notation>(n), read.pieces);
    if (w.refused || static_cast<t::Notation>(n) != notation) continue;
    if (!same(read, t::read_pattern(notation, w.text))) quorlane::fuzz::property_failed("a written pattern reads back otherwise");
  }
  return 0;
}
