#include "engine/front/front.hpp"

#include <algorithm>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/textnorm/interval.hpp"
#include "engine/textnorm/normalize.hpp"

namespace quorlane::front {

namespace {

const schema::SchemaDefinition& no_schema() {
  static const schema::SchemaDefinition empty;
  return empty;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The index of the ')' that closes the '(' at `open`, past quoted strings and names; npos when
// the text does not close it.
std::size_t closing(std::string_view s, std::size_t open) {
  int depth = 0;
  char quote = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

bool starts_with_word(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((s[i] | 0x20) != word[i]) return false;
  return s.size() == word.size() || blank(s[word.size()]);
}

// The query a COPY runs when it copies rows out (TO a file or program or STDOUT), from the text
// after its keyword: the parenthesised query, or a read of the table's columns.
std::optional<std::string> copied_query(std::string_view rest) {
  rest = trimmed(rest);
  if (rest.starts_with("(")) {
    const std::size_t close = closing(rest, 0);
    if (close == std::string_view::npos || !starts_with_word(trimmed(rest.substr(close + 1)), "to")) return std::nullopt;
    return std::string(rest.substr(1, close - 1));
  }
  std::size_t end = 0;
  char quote = 0;
  for (; end < rest.size(); ++end) {
    const char c = rest[end];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '`') {
      quote = c;
    } else if (blank(c) || c == '(') {
      break;
    }
  }
  const std::string_view table = rest.substr(0, end);
  std::string_view after = trimmed(rest.substr(end));
  std::string_view columns = "*";
  if (after.starts_with("(")) {
    const std::size_t close = closing(after, 0);
    if (close == std::string_view::npos) return std::nullopt;
    columns = after.substr(1, close - 1);
    after = trimmed(after.substr(close + 1));
  }
  if (table.empty() || !starts_with_word(after, "to")) return std::nullopt;
  return "SELECT " + std::string(columns) + " FROM " + std::string(table);
}

}  // namespace

Front::Front(std::string_view sql, const schema::SchemaDefinition* schema, Shared shared)
    : sql_(sql), schema_(schema), shared_(shared), store_(&own_) {}

Front::Front(std::string_view sql, Front& sibling)
    : sql_(sql), schema_(sibling.schema_), shared_(Shared::Yes), store_(sibling.store_) {}

const schema::SchemaDefinition& Front::schema() const { return schema_ ? *schema_ : no_schema(); }

Front::Store::Entry* Front::find(std::string_view text, gsp::Dialect d) {
  for (auto& e : store_->readings)
    if (e.dialect == d && e.text == text) return &e;
  return nullptr;
}

const Reading& Front::read(std::string_view text, gsp::Dialect d) {
  if (Store::Entry* e = find(text, d)) return e->reading;
  Reading r = gsp::parse_statements(text, d);
  return store_->readings.emplace_front(Store::Entry{std::string(text), d, std::move(r)}).reading;
}

Reading Front::read_to_change(std::string_view text, gsp::Dialect d) {
  if (shared_ == Shared::Yes) return read(text, d);
  if (Store::Entry* e = find(text, d)) {
    Reading out = std::move(e->reading);
    store_->readings.remove_if([&](const Store::Entry& x) { return &x == e; });
    return out;
  }
  return gsp::parse_statements(text, d);
}

const Reading& Front::read_first_of(std::string_view text, std::span<const gsp::Dialect> chain) {
  const Reading* last = nullptr;
  for (gsp::Dialect d : chain) {
    last = &read(text, d);
    if (*last) return *last;
  }
  if (last) return *last;
  static const Reading none = vernatic::unexpected(
      gsp::ParseError{gsp::ParseError::Kind::Syntax, "no dialect to parse with at line 1, column 1", 1, 1});
  return none;
}

std::string_view Front::interval_text() {
  if (!interval_) interval_ = textnorm::normalize_interval_text(sql_);
  return *interval_ ? std::string_view(**interval_) : sql_;
}

const std::optional<std::string>& Front::without_filters(std::optional<gsp::Dialect> also) {
  for (const auto& [key, text] : without_filters_)
    if (key == also) return text;
  const std::string_view text = interval_text();
  std::optional<std::string> out;
  if (textnorm::may_hold_filter(text)) {
    const Reading* r = &read_first_of(text, gsp::kAnyDialectChain);
    if (!*r && also && std::find(gsp::kAnyDialectChain.begin(), gsp::kAnyDialectChain.end(), *also) ==
                           gsp::kAnyDialectChain.end())
      r = &read(text, *also);
    if (*r) out = textnorm::print_without_filters(**r);
  }
  return without_filters_.emplace_front(also, std::move(out)).second;
}

std::string_view Front::copy_reads_text(gsp::Dialect d) {
  const std::string_view text = interval_text();
  for (const auto& [key, copy] : copies_)
    if (key == d) return copy ? std::string_view(*copy) : text;
  std::optional<std::string> out;
  if (const Reading& r = read(text, d)) {
    bool copies = false;
    std::string joined;
    for (const auto& s : *r) {
      std::optional<std::string> query;
      if (const auto* o = s.as<gsp::OtherStatement>(); o && o->keyword == "COPY") query = copied_query(o->rest);
      copies = copies || query.has_value();
      joined += (joined.empty() ? "" : ";\n") + (query ? *query : gsp::to_sql(s));
    }
    if (copies) out = std::move(joined);
  }
  const auto& kept = copies_.emplace_front(d, std::move(out)).second;
  return kept ? std::string_view(*kept) : text;
}

std::string_view Front::validation_text(SqlDialect dialect) {
  for (const auto& [key, text] : validation_)
    if (key == dialect) return text;
  std::string_view text = interval_text();
  if (const auto& t = without_filters(gsp::dialect_for_queries(dialect))) text = *t;
  return validation_.emplace_front(dialect, textnorm::normalize_for_validation(text, dialect, schema().tables)).second;
}

const Scopes* Front::scopes_of(std::string_view text, gsp::Dialect d, ScopeStyle style) {
  const Reading& r = read(text, d);
  if (!r) return nullptr;
  for (const auto& e : store_->scopes)
    if (e.reading == &r && e.style == style) return e.scopes.get();
  return store_->scopes.emplace_front(Store::ScopeEntry{&r, style, std::make_unique<Scopes>(*r, schema(), style)})
      .scopes.get();
}

}  // namespace quorlane::front
