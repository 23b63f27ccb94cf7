/*
 * Turns a parser position or a keyword into a byte offset and a line number, and looks up schema
 * tables by name. The line index, the literal and comment map, the keyword bounds, the case-folded
 * schema keys and the scope lists are built on first use and kept in mutable members, so const
 * lookups do write to the object. A keyword search indexes the text, takes the first and last
 * occurrence from the cache, then scans between them from the nearby token. Findings get their
 * line from that offset and go to the sink with the rule's code, name and severity.
 */
#include "engine/rules/lint/input.hpp"

#include <algorithm>
#include <iterator>

#include "base/ascii.hpp"
#include "engine/rules/lint/toolkit.hpp"

namespace quorlane::rules::lint {

namespace {

// Bytes from 0x80 up count as word bytes, so a keyword touching a non-ASCII letter is no whole
// word.
bool word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool ascii_ieq(char a, char b) { return base::ascii_lower(a) == base::ascii_lower(b); }

}  // namespace

void LintInput::index_text() const {
  // The list holds at least the 0 entry once built, even for empty text, so being non-empty marks
  // the index as done.
  if (!line_starts_.empty()) return;
  line_starts_.push_back(0);
  for (std::size_t i = sql_.find('\n'); i != std::string_view::npos; i = sql_.find('\n', i + 1))
    line_starts_.push_back(i + 1);
  code_.emplace(sql_);
}

// Dereferences code_, so index_text() must have run first.
bool LintInput::in_code(std::size_t at) const { return !code_->is_opaque(at); }

std::size_t LintInput::offset_of(gsp::Span at) const {
  index_text();
  if (at.line == 0 || at.line > line_starts_.size()) return 0;
  std::size_t i = line_starts_[at.line - 1];
  // Columns count characters: step over one lead byte per column.
  for (std::uint32_t col = 1; col < at.column && i < sql_.size(); ++col) {
    // In "é=x" column 3 steps over the two bytes of é and then "=", giving offset 3.
    ++i;
    while (i < sql_.size() && (static_cast<unsigned char>(sql_[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::optional<std::size_t> LintInput::keyword_offset(std::string_view keyword, Near near) const {
  index_text();
  const std::string_view t = sql_;
  if (keyword.empty()) return std::nullopt;
  // The length of the match at `i`, or 0.
  auto match = [&](std::size_t i) -> std::size_t {
    // The boundary test applies only where the keyword itself starts with a word byte; a symbol
    // may directly follow a letter.
    if (i > 0 && word_byte(static_cast<unsigned char>(keyword.front())) && word_byte(static_cast<unsigned char>(t[i - 1])))
      return 0;
    std::size_t j = i;
    for (std::size_t k = 0; k < keyword.size(); ++k) {
      if (keyword[k] == ' ') {
        if (j >= t.size() || !is_space(t[j])) return 0;
        while (j < t.size() && is_space(t[j])) ++j;
      } else {
        if (j >= t.size() || !ascii_ieq(t[j], keyword[k])) return 0;
        ++j;
      }
    }
    if (j < t.size() && word_byte(static_cast<unsigned char>(keyword.back())) && word_byte(static_cast<unsigned char>(t[j])))
      return 0;
    return j - i;
  };
  auto forward = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
    for (std::size_t i = from; i < to; ++i)
      if (ascii_ieq(t[i], keyword.front()) && in_code(i) && match(i)) return i;
    return std::nullopt;
  };
  auto backward = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
    // The test precedes the decrement, so `to` is excluded, `from` is included and the unsigned
    // index cannot wrap below zero.
    for (std::size_t i = to; i-- > from;)
      if (ascii_ieq(t[i], keyword.front()) && in_code(i) && match(i)) return i;
    return std::nullopt;
  };
  // The first and last occurrences bound every search, so that a keyword written rarely or
  // never is not looked for across the whole text for each finding.
  auto it = std::find_if(bounds_.begin(), bounds_.end(), [&](const auto& b) { return b.first == keyword; });
  if (it == bounds_.end()) {
    const auto first = forward(0, t.size());
    // Scanning back to *first finds at least that match, so last is set whenever first is.
    const auto last = first ? backward(*first, t.size()) : std::nullopt;
    bounds_.emplace_back(std::string(keyword), std::make_pair(first, last));
    it = std::prev(bounds_.end());
  }
  const auto [first, last] = it->second;
  if (!first || !near.at.line) return first;
  const std::size_t at = offset_of(near.at);
  // With occurrences at 10, 50 and 90 and a token at 60, before gives 50 and after gives 90. The +
  // 1 lets a keyword starting exactly at the token count.
  if (near.before) return at < *first ? std::nullopt : at >= *last ? last : backward(*first, at + 1);
  return at > *last ? std::nullopt : at <= *first ? first : forward(at, *last + 1);
}

std::optional<std::uint64_t> LintInput::line_of_offset(std::optional<std::size_t> offset) const {
  if (!offset) return std::nullopt;
  index_text();
  return static_cast<std::uint64_t>(std::upper_bound(line_starts_.begin(), line_starts_.end(), *offset) -
                                    line_starts_.begin());
}

const schema::TableDef* LintInput::schema_table_exact(std::string_view name) const {
  if (schema_.tables.empty()) return nullptr;
  const std::string key = lower(name);
  if (auto it = schema_.tables.find(key); it != schema_.tables.end()) return &it->second;
  if (!folded_keys_) {
    folded_keys_.emplace();
    // In key order, so that of two keys differing only in case the first is the one found.
    for (const auto& [k, table] : schema_.tables) folded_keys_->emplace(lower(k), &table);
  }
  auto it = folded_keys_->find(key);
  return it == folded_keys_->end() ? nullptr : it->second;
}

const schema::TableDef* LintInput::schema_table(std::string_view name) const {
  if (const schema::TableDef* t = schema_table_exact(name)) return t;
  const std::string key = lower(name);
  const std::string tail = last_part(key);
  return tail == key ? nullptr : schema_table_exact(tail);
}

const std::vector<const gsp::Select*>& LintInput::scopes() const {
  if (!scopes_) scopes_ = all_scopes(*this);
  return *scopes_;
}

const std::vector<const gsp::Expr*>& LintInput::scope_expressions(const gsp::Select& scope) const {
  auto it = scope_expressions_.find(&scope);
  // Map nodes stay put, so references returned earlier survive later insertions. The qualified
  // name is needed because the member hides the free function.
  if (it == scope_expressions_.end()) it = scope_expressions_.emplace(&scope, rules::lint::scope_expressions(scope)).first;
  return it->second;
}

void Report::add_at(std::string message, std::string_view suggestion, std::optional<std::uint64_t> line) {
  sink_.report(LintFinding{.code = rule_.code,
                           .rule = rule_.name,
                           .severity = rule_.severity,
                           .message = std::move(message),
                           .suggestion = std::string(suggestion),
                           .line = line,
                           .column = std::nullopt});
}

}  // namespace quorlane::rules::lint
