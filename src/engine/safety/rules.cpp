// The detection rules of the scanner: the rows of injection_rules.def run by one loop, and the
// rules whose findings need more than a match.
#include <array>
#include <charconv>
#include <memory>
#include <mutex>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/safety/masks.hpp"
#include "engine/safety/regex.hpp"
#include "engine/safety/scanner.hpp"

namespace quorlane::safety {
namespace {

enum class Pattern : std::uint8_t {
#define QL_PATTERN(id, text) id,
#include "engine/safety/patterns.def"
  Count
};

const UnicodeRegex& pattern(Pattern p) {
  static constexpr std::array<std::string_view, static_cast<std::size_t>(Pattern::Count)> texts = {
#define QL_PATTERN(id, text) text,
#include "engine/safety/patterns.def"
  };
  static std::array<std::once_flag, texts.size()> once;
  static std::array<std::unique_ptr<UnicodeRegex>, texts.size()> compiled;
  const auto i = static_cast<std::size_t>(p);
  std::call_once(once[i], [i] { compiled[i] = std::make_unique<UnicodeRegex>(texts[i]); });
  return *compiled[i];
}

std::vector<RegexMatch> matches(Pattern p, std::string_view text) { return pattern(p).find_all(text); }
// Matches view the searched text, so it must outlive them.
std::vector<RegexMatch> matches(Pattern p, std::string&& text) = delete;

std::string fill(std::string_view tmpl, std::string_view value) {
  std::string out(tmpl);
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

InjectionFinding finding(InjectionRule rule, ThreatSeverity severity, std::string_view message, std::string detail,
                         std::optional<Location> location, std::string_view matched) {
  return {rule, severity, std::string(message), std::move(detail), location, std::string(matched)};
}

InjectionFinding at_match(InjectionRule rule, ThreatSeverity severity, std::string_view message, std::string detail,
                          const RegexMatch& m) {
  return finding(rule, severity, message, std::move(detail), Location{m.start, m.length}, m.text);
}

bool has_start(const Findings& list, std::size_t start) {
  for (const auto& f : list)
    if (f.location && f.location->offset == start) return true;
  return false;
}

bool all_ascii_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// -1, 0 or 1; nothing when either number cannot be read.
std::optional<int> compare_numbers(std::string_view a, std::string_view b) {
  if (all_ascii_digits(a) && all_ascii_digits(b)) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const auto read = [](std::string_view s) -> std::optional<double> {
    for (char c : s)
      if (!((c >= '0' && c <= '9') || c == '.')) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
  };
  const auto x = read(a), y = read(b);
  if (!x || !y) return std::nullopt;
  return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

bool operator_holds(std::string_view op, int cmp) {
  if (op == "=") return cmp == 0;
  if (op == "<") return cmp < 0;
  if (op == ">") return cmp > 0;
  if (op == "<>" || op == "!=") return cmp != 0;
  if (op == "<=") return cmp <= 0;
  if (op == ">=") return cmp >= 0;
  return false;
}

std::string undouble_quotes(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
  }
  return out;
}

std::string_view group(const RegexMatch& m, std::size_t i) { return m.groups.size() > i && m.groups[i] ? *m.groups[i] : ""; }

// The start of the character that ends at pos (pos > 0).
std::size_t char_start_before(std::string_view s, std::size_t pos) {
  std::size_t start = pos - 1;
  for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80; ++k) --start;
  char32_t cp;
  return base::decode_utf8_at(s, start, cp) == pos - start ? start : pos - 1;
}

bool white_space_at(std::string_view s, std::size_t pos) {
  char32_t cp;
  return base::decode_utf8_at(s, pos, cp) != 0 && base::is_white_space(cp);
}

// Both trims walk only the white space they remove, so repeated calls stay linear.
std::string_view trim_end_ws(std::string_view s) {
  while (!s.empty()) {
    const std::size_t start = char_start_before(s, s.size());
    if (!white_space_at(s, start)) break;
    s = s.substr(0, start);
  }
  return s;
}

std::string_view trim_start_ws(std::string_view s) {
  while (!s.empty() && white_space_at(s, 0)) {
    char32_t cp;
    s.remove_prefix(base::decode_utf8_at(s, 0, cp));
  }
  return s;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The last maximal run of non-white-space characters of s (no trailing white space) is word.
bool last_word_is(std::string_view s, std::string_view word) {
  if (s.size() < word.size() || !equals_ascii_ci(s.substr(s.size() - word.size()), word)) return false;
  const std::size_t start = s.size() - word.size();
  return start == 0 || white_space_at(s, char_start_before(s, start));
}

// A CHAR(n) that is the type of a cast rather than a call.
bool is_char_type(std::string_view masked, const RegexMatch& m) {
  if (m.text.size() < 4 || !equals_ascii_ci(m.text.substr(0, 4), "char")) return false;
  const std::string_view prefix = trim_end_ws(masked.substr(0, m.start));
  if (prefix.ends_with("::")) return true;
  if (last_word_is(prefix, "AS")) return true;
  return prefix.ends_with("(") && last_word_is(trim_end_ws(prefix.substr(0, prefix.size() - 1)), "CONVERT");
}

}  // namespace

std::string blank_block_comments(std::string_view text) {
  std::string out(text);
  for (const auto& m : matches(Pattern::BlockComment, text)) out.replace(m.start, m.length, m.length, ' ');
  return out;
}

namespace {

enum class Copy : std::uint8_t { Raw, Literals, LiteralsAndComments, Comments, Quotes };
enum class Fill : std::uint8_t { None, Trimmed, Text };

struct MatchRow {
  Findings (*op)(const ScanText&);
  InjectionRule rule;
  Pattern pattern;
  Copy copy;
  ThreatSeverity severity;
  std::string_view message;
  std::string_view detail;
  Fill fill;
  bool once_per_start;
};

constexpr MatchRow kMatchRows[] = {
#define QL_INJECTION_MATCH(op, rule, pattern, copy, severity, message, detail, fill, once_per_start)              \
  MatchRow{&op,          InjectionRule::rule, Pattern::pattern, Copy::copy, ThreatSeverity::severity, message, \
           detail,       Fill::fill,          once_per_start},
#include "engine/safety/injection_rules.def"
};

std::string_view copy_of(const ScanText& t, Copy c) {
  switch (c) {
    case Copy::Raw: return t.sql;
    case Copy::Literals: return t.literals;
    case Copy::LiteralsAndComments: return t.literals_and_comments;
    case Copy::Comments: return t.comments;
    case Copy::Quotes: return t.quotes;
  }
  return t.sql;
}

// The findings of the operation's rows, after those already in `out`.
void append_rows(Findings (*op)(const ScanText&), const ScanText& t, Findings& out) {
  for (const MatchRow& row : kMatchRows) {
    if (row.op != op) continue;
    for (const auto& m : matches(row.pattern, copy_of(t, row.copy))) {
      if (row.once_per_start && has_start(out, m.start)) continue;
      std::string detail = row.fill == Fill::None      ? std::string(row.detail)
                           : row.fill == Fill::Trimmed ? fill(row.detail, base::trim_white_space(m.text))
                                                       : fill(row.detail, m.text);
      out.push_back(at_match(row.rule, row.severity, row.message, std::move(detail), m));
    }
  }
}

Findings rows_of(Findings (*op)(const ScanText&), const ScanText& t) {
  Findings out;
  append_rows(op, t, out);
  return out;
}

}  // namespace

ScanText::ScanText(std::string_view text)
    : sql(text),
      literals(mask_string_literals(text)),
      literals_and_comments(blank_block_comments(literals)),
      comments(blank_block_comments(text)),
      quotes(detail::quote_keeping_mask(text)) {}

// The operations made of rows alone.
#define QL_ROWS_ONLY(op) \
  Findings op(const ScanText& t) { return rows_of(&op, t); }
QL_ROWS_ONLY(rule_comment_injection)
QL_ROWS_ONLY(rule_transaction_control)
QL_ROWS_ONLY(rule_time_delay)
QL_ROWS_ONLY(rule_system_probe)
QL_ROWS_ONLY(rule_string_concatenation)
QL_ROWS_ONLY(rule_template_injection)
#undef QL_ROWS_ONLY

Findings rule_multi_statement(const ScanText& t) {
  Findings out = rows_of(&rule_multi_statement, t);
  for (const auto& content : detail::literal_contents(t.sql))
    if (auto m = pattern(Pattern::MultiStatement).find_first(content))
      out.push_back(finding(InjectionRule::MultiStatement, ThreatSeverity::Critical,
                            "Stacked-query DDL pattern inside a string literal",
                            "A string literal contains a semicolon followed by a dangerous statement (DROP, DELETE, "
                            "etc.) \xE2\x80\x94 a common SQL injection probe / second-order injection payload.",
                            std::nullopt, m->text));
  return out;
}

Findings rule_union_select(const ScanText& t) {
  Findings out;
  for (const auto& m : matches(Pattern::Union, t.literals_and_comments)) {
    if (t.sql.substr(m.start, m.length).find("/*") != std::string_view::npos)
      out.push_back(at_match(InjectionRule::UnionInjection, ThreatSeverity::Critical,
                             "Obfuscated UNION injection detected",
                             "A UNION SELECT with comment obfuscation was detected, indicating an active attempt to "
                             "bypass filters.",
                             m));
    else
      out.push_back(at_match(InjectionRule::UnionInjection, ThreatSeverity::High, "UNION SELECT injection detected",
                             "A UNION SELECT pattern was detected, which is commonly used to extract data from other "
                             "tables in SQL injection attacks.",
                             m));
  }
  return out;
}

Findings rule_stacked_queries(const ScanText& t) {
  const std::size_t count = split_statements(t.sql).size();
  if (count <= 1) return {};
  const std::string n = std::to_string(count);
  return {finding(InjectionRule::StackedQueries, ThreatSeverity::High, fill("Stacked queries detected: {} statements found", n),
                  "Multiple SQL statements were detected in a single input. Stacked queries are a common SQL "
                  "injection technique to execute arbitrary commands.",
                  std::nullopt, n + " statements")};
}

Findings rule_tautology(const ScanText& t) {
  Findings out;
  const auto add = [&out](const RegexMatch& m, std::string_view message, std::string_view detail) {
    if (!has_start(out, m.start))
      out.push_back(at_match(InjectionRule::TautologyAttack, ThreatSeverity::High, message, std::string(detail), m));
  };
  const std::string_view lcm = t.literals_and_comments;
  for (const auto& m : matches(Pattern::NumericTautology, lcm)) {
    const auto cmp = compare_numbers(group(m, 0), group(m, 2));
    if (cmp && operator_holds(group(m, 1), *cmp))
      add(m, "Tautology attack detected (numeric constant comparison)",
          "An always-true literal comparison like OR 1=1 was detected, which bypasses authentication and WHERE "
          "clause filters.");
  }
  for (const auto& m : matches(Pattern::StringTautology, std::string_view(t.comments))) {
    const std::string left = undouble_quotes(group(m, 0)), right = undouble_quotes(group(m, 2));
    std::string op(group(m, 1));
    for (char& c : op)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const bool holds = (op == "=" && left == right) || ((op == "<>" || op == "!=") && left != right) ||
                       (op == "LIKE" && like_matches(left, right));
    if (holds)
      add(m, "Tautology attack detected (string constant comparison)",
          "An always-true literal comparison like OR 'a'='a' was detected, which bypasses WHERE clause filters.");
  }
  for (const auto& m : matches(Pattern::BooleanTautology, lcm)) {
    const std::string_view rest = trim_start_ws(lcm.substr(m.start + m.length));
    // A TRUE or 1 that an operator continues is part of a larger expression.
    if (!rest.empty() && std::string_view("!%*+-/<=>").find(rest.front()) != std::string_view::npos) continue;
    add(m, "Tautology attack detected (boolean literal)", "An always-true condition 'OR TRUE' or 'OR 1' was detected.");
  }
  for (const auto& m : matches(Pattern::NotFalseTautology, lcm))
    add(m, "Tautology attack detected (NOT FALSE)", "An always-true condition 'OR NOT FALSE' was detected.");
  return out;
}

Findings rule_encoded_payload(const ScanText& t) {
  Findings out;
  for (const auto& m : matches(Pattern::CharCall, std::string_view(t.literals))) {
    if (is_char_type(t.literals, m)) continue;
    out.push_back(at_match(InjectionRule::EncodingBypass, ThreatSeverity::High, "Character encoding bypass detected",
                           fill("CHAR/CHR function '{}' detected. This is used to build malicious strings "
                                "character-by-character to bypass input filters.",
                                m.text),
                           m));
  }
  append_rows(&rule_encoded_payload, t, out);
  return out;
}

Findings rule_unbalanced_quote(const ScanText& t) {
  const std::string_view sql = t.sql;
  bool inside = false;
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '\'') {
      const bool escaped = backslashes % 2 == 1;
      if (inside && !escaped) {
        if (i + 1 < sql.size() && sql[i + 1] == '\'')
          ++i;  // a doubled quote keeps the literal open
        else
          inside = false;
      } else {
        inside = true;
      }
    }
    backslashes = 0;
  }
  if (!inside) return {};
  return {finding(InjectionRule::UnbalancedQuote, ThreatSeverity::High,
                  "Unbalanced string quote (possible injection breakout)",
                  "An unclosed single-quote string literal was detected. A dangling quote is the classic signature of "
                  "a SQL injection payload breaking out of a string value to inject additional clauses (e.g. UNION "
                  "SELECT, OR 1=1, -- comment).",
                  std::nullopt, "'")};
}

bool like_matches(std::string_view text, std::string_view pattern) {
  const std::u32string t = base::decode_utf8_all(text), p = base::decode_utf8_all(pattern);
  // Greedy wildcard matching with one resume point: the last % seen.
  std::size_t ti = 0, pi = 0, star = std::u32string::npos, resume = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == U'_' || p[pi] == t[ti]) && p[pi] != U'%') {
      ++ti, ++pi;
    } else if (pi < p.size() && p[pi] == U'%') {
      star = pi++;
      resume = ti;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ti = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'%') ++pi;
  return pi == p.size();
}

}  // namespace quorlane::safety
