#include "engine/assist/fixer_edits.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "engine/text/source.hpp"

namespace quorlane::assist::fixer {
namespace {

bool is_ident(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Where characters start, by the same reading every other layer uses: a malformed byte is a
// character of its own. One flag per byte plus one for the end.
std::vector<bool> char_starts(std::string_view text) {
  std::vector<bool> starts(text.size() + 1, false);
  std::size_t i = 0;
  while (i < text.size()) {
    starts[i] = true;
    base::decode_utf8(text, i);
  }
  starts[text.size()] = true;
  return starts;
}

// The position after blanks and non-code bytes from `i` on.
std::size_t skip_filler(std::string_view text, const std::vector<bool>& code, std::size_t i) {
  while (i < text.size() && (!code[i] || is_blank(text[i]))) ++i;
  return i;
}

// The code word starting at `i` (possibly empty).
std::string_view code_word_at(std::string_view text, const std::vector<bool>& code, std::size_t i) {
  std::size_t j = i;
  while (j < text.size() && code[j] && is_ident(text[j])) ++j;
  return text.substr(i, j - i);
}

bool word_is(std::string_view word, std::string_view want) {
  if (word.size() != want.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (lower(word[k]) != want[k]) return false;
  return true;
}

}  // namespace

std::vector<bool> code_mask(std::string_view text) {
  std::vector<bool> code(text.size(), true);
  // A quoted name is code a fix may edit; a string, a comment or a dollar-quoted body is not.
  const text::Source source(text);
  for (const text::Region& r : source.regions())
    if (r.kind != text::RegionKind::DoubleQuoted && r.kind != text::RegionKind::Backticked)
      for (std::size_t k = r.start; k < r.end; ++k) code[k] = false;
  return code;
}

std::vector<bool> scope_mask(std::string_view text, const std::vector<bool>& code) {
  const std::size_t n = text.size();
  // Matching parentheses over code bytes, for the column list of a named WITH query.
  std::vector<std::size_t> close_of(n, n);
  {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < n; ++i) {
      if (!code[i]) continue;
      if (text[i] == '(') {
        open.push_back(i);
      } else if (text[i] == ')' && !open.empty()) {
        close_of[open.back()] = i;
        open.pop_back();
      }
    }
  }
  auto opens_query = [&](std::size_t p) {
    const std::string_view w = code_word_at(text, code, skip_filler(text, code, p + 1));
    return word_is(w, "with") || word_is(w, "select");
  };
  auto opens_with_columns = [&](std::size_t p) {
    if (p == 0) return false;
    std::size_t b = p;
    while (b > 0 && code[b - 1] && is_blank(text[b - 1])) --b;
    if (b == 0 || !is_ident(text[b - 1])) return false;
    if (close_of[p] == n) return false;
    std::size_t a = skip_filler(text, code, close_of[p] + 1);
    if (!word_is(code_word_at(text, code, a), "as")) return false;
    a = skip_filler(text, code, a + 2);
    return a < n && code[a] && text[a] == '(';
  };
  std::vector<bool> eligible(n, true);
  std::vector<bool> flags;
  std::size_t set = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (set > 0) eligible[i] = false;
    if (!code[i]) continue;
    if (text[i] == ')') {
      if (!flags.empty()) {
        if (flags.back()) --set;
        flags.pop_back();
      }
    } else if (text[i] == '(') {
      const bool f = opens_query(i) || opens_with_columns(i);
      flags.push_back(f);
      if (f) ++set;
    }
  }
  return eligible;
}

FixRewriter::FixRewriter(std::string text, NameWriter write_name)
    : text_(std::move(text)), write_name_(std::move(write_name)) {}

std::optional<std::size_t> FixRewriter::place_by_location(const Fix& fix) const {
  if (!fix.location || fix.location->line < 1 || fix.location->column < 1) return std::nullopt;
  std::uint64_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; line < fix.location->line; ++i) {
    if (i >= text_.size()) return std::nullopt;
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const std::uint64_t offset = fix.location->column - 1;
  if (offset > text_.size() - line_start) return std::nullopt;
  return line_start + static_cast<std::size_t>(offset);
}

std::optional<std::size_t> FixRewriter::place_by_search(const Fix& fix) {
  const std::string_view want = fix.original;
  if (want.empty() || want.size() > text_.size()) return std::nullopt;
  if (!code_) code_ = code_mask(text_);
  const bool qualify = fix.action == FixAction::QualifyColumn;
  if (qualify && !scope_) scope_ = scope_mask(text_, *code_);
  const std::vector<bool>& code = *code_;
  const std::string_view text = text_;
  std::size_t i = 0;
  while (i + want.size() <= text.size()) {
    const std::size_t at = i;
    base::decode_utf8(text, i);
    bool same = true;
    for (std::size_t k = 0; k < want.size() && same; ++k) same = lower(text[at + k]) == lower(want[k]);
    if (!same) continue;
    const std::size_t end = at + want.size();
    if (at > 0 && is_ident(text[at - 1])) continue;
    if (end < text.size() && is_ident(text[end])) continue;
    if (!std::all_of(code.begin() + static_cast<std::ptrdiff_t>(at), code.begin() + static_cast<std::ptrdiff_t>(end),
                     [](bool b) { return b; }))
      continue;
    if (qualify) {
      if (at > 0 && text[at - 1] == '.') continue;
      if (end < text.size() && text[end] == '.') continue;
      const std::vector<bool>& scope = *scope_;
      if (!std::all_of(scope.begin() + static_cast<std::ptrdiff_t>(at),
                       scope.begin() + static_cast<std::ptrdiff_t>(end), [](bool b) { return b; }))
        continue;
    }
    return at;
  }
  return std::nullopt;
}

void FixRewriter::add_fix(const Fix& fix) {
  std::optional<std::size_t> start = place_by_location(fix);
  if (!start) start = place_by_search(fix);
  if (!start) return;
  // A replaced name is written as the engine reads it (a schema's `Full Name` quoted), unless it
  // stands inside the quotes the text gave the name it replaces. A qualifier stays as written.
  std::string replacement = fix.replacement;
  const bool quoted = *start > 0 && (text_[*start - 1] == '"' || text_[*start - 1] == '`' || text_[*start - 1] == '[');
  if (write_name_ && !quoted && (fix.action == FixAction::ReplaceColumn || fix.action == FixAction::ReplaceTable)) {
    const std::size_t dot = fix.action == FixAction::ReplaceColumn ? replacement.rfind('.') : std::string::npos;
    const std::size_t from = dot == std::string::npos ? 0 : dot + 1;
    std::string written = replacement.substr(0, from);
    // A table's name is written part by part (schema.table).
    for (std::size_t at = from;;) {
      const std::size_t next = fix.action == FixAction::ReplaceTable ? replacement.find('.', at) : std::string::npos;
      written += write_name_(std::string_view(replacement).substr(at, next == std::string::npos ? std::string::npos : next - at));
      if (next == std::string::npos) break;
      written += '.';
      at = next + 1;
    }
    replacement = std::move(written);
  }
  // An edit that writes what stands there already changes nothing, and is no fix.
  if (text_.compare(*start, fix.original.size(), replacement) != 0)
    edits_.push_back({std::move(replacement), *start, fix.original.size()});
}

std::string FixRewriter::finish() && {
  if (edits_.empty()) return std::move(text_);
  std::stable_sort(edits_.begin(), edits_.end(), [](const TextEdit& a, const TextEdit& b) { return a.start > b.start; });
  // Offsets stay those of the unedited text: every edit lies left of the ones applied before it.
  const std::vector<bool> starts = char_starts(text_);
  std::optional<std::size_t> last_start;
  for (const TextEdit& e : edits_) {
    if (e.start > text_.size() || e.len > text_.size() - e.start) continue;
    const std::size_t end = e.start + e.len;
    if (last_start && end > *last_start) continue;
    // A cut inside a character would leave text that is not UTF-8.
    if (!starts[e.start] || !starts[end]) continue;
    text_.replace(e.start, e.len, e.replacement);
    last_start = e.start;
  }
  return std::move(text_);
}

}  // namespace quorlane::assist::fixer
