// The injection scanner on arbitrary bytes: every location points into the text and spans the
// matched bytes, and the verdict, score and counts agree with the findings. The scanner's reading
// of the text in every dialect tiles the text with its tokens, keeps the text's length in its
// copies, and reads statements of code tokens only.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/safety/lexer.hpp"
#include "engine/safety/scanner.hpp"
#include "harness.hpp"

namespace {

void check_reading(std::string_view sql, quorlane::gsp::Dialect d) {
  namespace s = quorlane::safety;
  using quorlane::fuzz::property_failed;
  const s::Lexed r = s::lex(sql, s::lex_dialect(d));
  std::size_t at = 0;
  for (const auto& t : r.tokens) {
    if (t.start != at || t.end <= t.start || t.end > sql.size()) property_failed("tokens do not tile the text");
    if ((t.kind == s::Tok::String || t.kind == s::Tok::QuotedName) && (t.body <= t.start || t.body > t.end))
      property_failed("a literal's content outside it");
    at = t.end;
    (void)s::token_value(r, t);
  }
  if (at != sql.size()) property_failed("tokens do not reach the end");
  if (r.code_text.size() != sql.size() || r.live_text.size() != sql.size()) property_failed("a copy changed the length");
  for (const auto& st : r.statements) {
    if (st.first > st.last || st.last >= r.code.size()) property_failed("a statement outside the code");
    (void)r.statement_text(st);
  }
}

}  // namespace

int quorlane::fuzz::run_scan_sql(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  namespace s = quorlane::safety;
  const auto result = s::scan_sql(sql, s::default_scan_config());
  if (result.safe != result.threats.empty()) property_failed("safe disagrees with the threats");
  if (result.risk_score < 0.0 || result.risk_score > 1.0) property_failed("risk score out of range");
  if (result.statement_count != s::split_statements(sql).size()) property_failed("statement count differs");
  if (result.statement_types.size() > result.statement_count) property_failed("more types than statements");
  for (const auto& f : result.threats) {
    if (!f.location) continue;
    if (f.location->offset > size || f.location->length > size - f.location->offset)
      property_failed("a location past the text");
    if (f.matched_pattern.size() != f.location->length) property_failed("a match of another length");
  }
  if (s::is_safe(sql) != result.safe) property_failed("is_safe disagrees with scan_sql");
  for (std::size_t d = 0; d < quorlane::gsp::kDialectCount; ++d) check_reading(sql, static_cast<quorlane::gsp::Dialect>(d));
  return 0;
}
