#include "engine/rules/lint/input.hpp"

#include <algorithm>

#include "engine/rules/lint/toolkit.hpp"

namespace quorlane::linter {

const std::string& LintInput::upper_text() const {
  if (!upper_) upper_ = upper(sql_);
  return *upper_;
}

std::optional<std::size_t> LintInput::keyword_offset(std::string_view keyword) const {
  for (const auto& [k, off] : offsets_)
    if (k == keyword) return off;
  const std::string& text = upper_text();
  const std::size_t at = text.find(upper(keyword));
  std::optional<std::size_t> off = at == std::string::npos ? std::nullopt : std::optional<std::size_t>(at);
  offsets_.emplace_back(std::string(keyword), off);
  return off;
}

std::optional<std::uint64_t> LintInput::line_of_offset(std::optional<std::size_t> upper_offset) const {
  if (!upper_offset) return std::nullopt;
  const std::string& text = upper_text();
  const std::size_t end = std::min(*upper_offset, text.size());
  return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

std::optional<std::uint64_t> LintInput::keyword_line(std::string_view keyword) const {
  return line_of_offset(keyword_offset(keyword));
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
  if (it == scope_expressions_.end()) it = scope_expressions_.emplace(&scope, linter::scope_expressions(scope)).first;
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

}  // namespace quorlane::linter
