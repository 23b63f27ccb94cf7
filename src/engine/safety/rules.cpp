// The detection rules of the scanner. Each reads the text as every dialect of the scan reads it
// (its strings, comments and statements as that engine splits them) and reports a form that is
// an injection there; a finding that several readings give is given once.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/safety/constant.hpp"
#include "engine/safety/pii.hpp"
#include "engine/safety/regex.hpp"
#include "engine/safety/scanner.hpp"
#include "engine/safety/text_query_calls.hpp"
#include "engine/text/function_classes.hpp"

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

enum class Kind : std::uint8_t {
#define QL_FINDING(id, rule, severity, message, detail, fill) id,
#include "engine/safety/injection_rules.def"
};
enum class Fill : std::uint8_t { None, Trimmed, Text };

struct KindRow {
  InjectionRule rule;
  ThreatSeverity severity;
  std::string_view message;
  std::string_view detail;
  Fill fill;
};

constexpr KindRow kKinds[] = {
#define QL_FINDING(id, rule, severity, message, detail, fill) \
  {InjectionRule::rule, ThreatSeverity::severity, message, detail, Fill::fill},
#include "engine/safety/injection_rules.def"
};

const KindRow& kind_row(Kind k) { return kKinds[static_cast<std::size_t>(k)]; }

std::string fill(std::string_view tmpl, std::string_view value) {
  std::string out(tmpl);
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// The findings of one rule over every reading: each kind, place and matched text once, in the
// order the first reading to give it gave it.
class Collector {
 public:
  // A finding at [start, end) of the text, its matched text taken from `copy` (a copy of the
  // text that keeps its byte positions).
  void at(Kind k, std::string_view copy, std::size_t start, std::size_t end) {
    end = std::min(end, copy.size());
    if (start > end) return;
    // A finding inside one of its kind that the same reading (its copy of the text) already made
    // adds nothing the outer match does not show, and forms nested n deep would otherwise hold n
    // matches of up to n bytes each. A reading's findings mostly come in the order of their starts;
    // one that starts before the last is judged by the set below alone.
    Reach& reach = reach_[{k, copy.data()}];
    if (start >= reach.last_start && end <= reach.furthest_end && reach.furthest_end > 0) return;
    if (start >= reach.last_start) {
      reach.last_start = start;
      reach.furthest_end = std::max(reach.furthest_end, end);
    }
    const std::string_view matched = copy.substr(start, end - start);
    if (!seen_.emplace(k, start, end - start, std::string(matched)).second) return;
    const KindRow& row = kind_row(k);
    std::string detail = row.fill == Fill::None      ? std::string(row.detail)
                         : row.fill == Fill::Trimmed ? fill(row.detail, base::trim_white_space(matched))
                                                     : fill(row.detail, matched);
    out_.push_back({row.rule, row.severity, std::string(row.message), std::move(detail), Location{start, end - start},
                    std::string(matched)});
    starts_.insert(start);
  }
  // A finding of no single place: `key` tells apart the ones of one kind and matched text; the
  // message's {} takes `in_message`.
  void without_location(Kind k, std::string matched, std::size_t key, std::string_view in_message = {}) {
    if (!seen_.emplace(k, key, SIZE_MAX, matched).second) return;
    const KindRow& row = kind_row(k);
    out_.push_back({row.rule, row.severity, fill(row.message, in_message), std::string(row.detail), std::nullopt,
                    std::move(matched)});
  }
  // Asked once per OR of a condition, so a long chain of them must not walk every finding.
  bool has_start(std::size_t start) const { return starts_.contains(start); }
  Findings take() { return std::move(out_); }

 private:
  struct Reach {
    std::size_t last_start = 0, furthest_end = 0;
  };
  std::map<std::pair<Kind, const char*>, Reach> reach_;
  std::set<std::tuple<Kind, std::size_t, std::size_t, std::string>> seen_;
  std::set<std::size_t> starts_;  // where the findings with a place start
  Findings out_;
};

// ------------------------------------------------------------------ reading the code tokens

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool equals_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool starts_ci(std::string_view a, std::string_view prefix) {
  return a.size() >= prefix.size() && equals_ci(a.substr(0, prefix.size()), prefix);
}

struct Code {
  const Lexed& r;
  std::size_t size() const { return r.code.size(); }
  const Token& at(std::size_t i) const { return r.code_token(i); }
  std::string_view text(std::size_t i) const { return r.text(at(i)); }
  bool word(std::size_t i, std::string_view w) const { return i < size() && at(i).kind == Tok::Word && equals_ci(text(i), w); }
  bool name(std::size_t i) const { return i < size() && (at(i).kind == Tok::Word || at(i).kind == Tok::QuotedName); }
  bool punct(std::size_t i, char c) const { return i < size() && at(i).kind == Tok::Punct && r.sql[at(i).start] == c; }
  bool op(std::size_t i, std::string_view o) const { return i < size() && at(i).kind == Tok::Operator && text(i) == o; }
  // The lowered value of a word or name.
  std::string value(std::size_t i) const {
    std::string v = at(i).kind == Tok::QuotedName ? token_value(r, at(i)) : std::string(text(i));
    if (at(i).kind == Tok::Word)
      for (char& c : v) c = lower(c);
    return v;
  }
  // The name of a function at code token i as the engine finds it: a word, or a name in
  // backticks or brackets, in any case; a name in double quotes as written.
  std::string function_name(std::size_t i) const {
    std::string v = value(i);
    if (at(i).kind == Tok::QuotedName && at(i).quote != '"')
      for (char& c : v) c = lower(c);
    return v;
  }
};

constexpr std::string_view kDangerous[] = {
#define QL_DANGEROUS_STATEMENT(word) word,
#include "engine/safety/scan_names.def"
};

bool dangerous_word(const Code& c, std::size_t i) {
  return std::any_of(std::begin(kDangerous), std::end(kDangerous), [&](std::string_view w) { return c.word(i, w); });
}

// The raw tokens between two code tokens (exclusive).
template <class F>
bool any_between(const Lexed& r, std::size_t code_a, std::size_t code_b, F&& f) {
  const std::size_t to = code_b < r.code.size() ? r.code[code_b] : r.tokens.size();
  for (std::size_t k = code_a < r.code.size() ? r.code[code_a] + 1 : to; k < to; ++k)
    if (f(r.tokens[k])) return true;
  return false;
}

// Per code token: whether it stands inside an executable comment.
std::vector<bool> in_executable_comment(const Lexed& r) {
  std::vector<bool> out(r.code.size(), false);
  bool inside = false;
  std::size_t next = 0;
  for (std::size_t k = 0; k < r.tokens.size(); ++k) {
    if (r.tokens[k].kind == Tok::ExecOpen) inside = true;
    if (r.tokens[k].kind == Tok::ExecClose) inside = false;
    if (next < r.code.size() && r.code[next] == k) out[next++] = inside;
  }
  return out;
}

// A keyword written in letter cases no one types by hand (uNiOn), a filter-evasion sign.
bool mixed_case(std::string_view w) {
  std::size_t upper = 0, lower_count = 0;
  for (char c : w) {
    if (c >= 'A' && c <= 'Z') ++upper;
    if (c >= 'a' && c <= 'z') ++lower_count;
  }
  if (upper == 0 || lower_count == 0) return false;
  const bool capitalised = w[0] >= 'A' && w[0] <= 'Z' && upper == 1;
  return !capitalised;
}

// The content of a line comment, after its marker.
std::string_view comment_content(const Lexed& r, const Token& t) {
  const std::string_view text = r.text(t);
  const std::size_t marker = text.starts_with("#") ? 1 : 2;
  return text.substr(std::min(marker, text.size()));
}

std::size_t marker_length(const Lexed& r, const Token& t) { return r.text(t).starts_with("#") ? 1 : 2; }

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a comment's content holds an odd number of quotes outside words: the close of a
// literal that the comment takes away (an apostrophe inside a word is prose). In `prose`, a
// sentence the query goes on after, a quote that opens or ends a word ('quote, users') is its
// punctuation too.
bool hides_a_quote(std::string_view t, bool prose = false) {
  std::size_t quotes = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\'' && t[i] != '"') continue;
    const bool after = i > 0 && letter(t[i - 1]), before = i + 1 < t.size() && letter(t[i + 1]);
    if (!(after && before) && !(prose && (after || before))) ++quotes;
  }
  return quotes % 2 == 1;
}

// A line comment that cuts off code rather than saying something: empty, opening with the
// punctuation of code (the quote or parenthesis the cut statement still had to close), or
// hiding the close of a literal. `followed`: code of the statement stands on a later line, so a
// comment that opens with a word is a note on the query rather than the end of what it cuts.
bool cuts_code(std::string_view content, bool followed = false) {
  const std::string_view t = base::trim_white_space(content);
  if (t.empty()) return true;
  if (std::string_view("'\"-+;)#/*`").find(t.front()) != std::string_view::npos) return true;
  return hides_a_quote(t, followed && letter(t.front()));
}

bool comparison_operator(std::string_view op) {
  for (std::string_view o : {"=", "<>", "!=", "<", ">", "<=", ">=", "<=>", "=="})
    if (op == o) return true;
  return false;
}

// A line comment's content that reads on as the condition it cut off: AND, then a comparison
// (AND role = 'user'), not prose (and then sorted). Cutting off an OR only keeps fewer rows.
bool continues_condition(std::string_view content) {
  const std::string_view t = base::trim_white_space(content);
  std::size_t word = 0;
  while (word < t.size() && letter(t[word])) ++word;
  const std::string_view first = t.substr(0, word);
  if (!base::ascii_iequals(first, "and")) return false;
  return t.find_first_of("=<>") != std::string_view::npos;
}

// Whether the text ends in a comment that cuts off what would follow: a line comment that cuts
// code, or a block comment left open.
bool ends_cut_off(const Lexed& r) {
  std::size_t last = r.tokens.size();
  for (std::size_t k = r.tokens.size(); k-- > 0;) {
    const Token& t = r.tokens[k];
    if (t.is_code() && !(t.kind == Tok::Punct && r.sql[t.start] == ';')) break;
    last = k;
  }
  for (std::size_t k = last; k < r.tokens.size(); ++k) {
    const Token& t = r.tokens[k];
    if (t.kind == Tok::LineComment && cuts_code(comment_content(r, t))) return true;
    if (t.kind == Tok::BlockComment && !t.closed) return true;
  }
  return false;
}

// ------------------------------------------------------------------ catalogs and system names

struct QualifiedName {
  std::string_view qualifier, name;
};
constexpr QualifiedName kDelayCalls[] = {
#define QL_DELAY_CALL(qualifier, name) {qualifier, name},
#include "engine/safety/scan_names.def"
};
constexpr std::string_view kCatalogSchemas[] = {
#define QL_CATALOG_SCHEMA(name) name,
#include "engine/safety/scan_names.def"
};
constexpr QualifiedName kCatalogNames[] = {
#define QL_CATALOG_NAME(qualifier, name) {qualifier, name},
#include "engine/safety/scan_names.def"
};
struct CatalogPrefix {
  std::string_view prefix;
  bool called;
};
constexpr CatalogPrefix kCatalogPrefixes[] = {
#define QL_CATALOG_PREFIX(prefix, called) {prefix, called},
#include "engine/safety/scan_names.def"
};
constexpr std::string_view kSystemCalls[] = {
#define QL_SYSTEM_CALL(name) name,
#include "engine/safety/scan_names.def"
};

// Per code token: whether a relation name may stand there (after FROM, JOIN, TABLE, UPDATE,
// INTO, or a comma of a FROM list).
std::vector<bool> relation_positions(const Code& c) {
  std::vector<bool> out(c.size(), false);
  std::vector<bool> in_from{false};
  constexpr std::string_view kEndsFrom[] = {"where", "group", "order", "having", "limit", "union", "intersect",
                                            "except", "on", "using", "set", "window", "returning", "select",
                                            "values", "qualify", "fetch", "offset", "for"};
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.punct(i, '(')) {
      in_from.push_back(false);
    } else if (c.punct(i, ')')) {
      if (in_from.size() > 1) in_from.pop_back();
    } else if (c.punct(i, ';')) {
      in_from.assign(1, false);
    } else if (c.word(i, "from") || c.word(i, "join")) {
      in_from.back() = true;
    } else {
      for (std::string_view w : kEndsFrom)
        if (c.word(i, w)) in_from.back() = false;
    }
    if (i + 1 < c.size())
      out[i + 1] = c.word(i, "from") || c.word(i, "join") || c.word(i, "table") || c.word(i, "update") ||
                   c.word(i, "into") || c.word(i, "lateral") || (c.punct(i, ',') && in_from.back());
  }
  return out;
}

// The catalog reference that starts at code token i, as [first, last] code tokens.
std::optional<std::pair<std::size_t, std::size_t>> catalog_at(const Code& c, std::size_t i,
                                                              const std::vector<bool>& relation) {
  if (!c.name(i)) return std::nullopt;
  if (i > 0 && c.punct(i - 1, '.')) return std::nullopt;  // the catalog is what qualifies
  const bool qualifies = c.punct(i + 1, '.') && c.name(i + 2);
  const std::string v = c.value(i);
  if (qualifies)
    for (std::string_view s : kCatalogSchemas)
      if (v == s) return std::pair{i, i};
  for (const auto& n : kCatalogNames) {
    if (n.qualifier.empty()) {
      if (v == n.name) return std::pair{i, i};
    } else if (qualifies && v == n.qualifier && c.value(i + 2) == n.name) {
      return std::pair{i, i + 2};
    }
  }
  if (relation[i] && !qualifies)
    for (const CatalogPrefix& p : kCatalogPrefixes)
      if ((p.called || !c.punct(i + 1, '(')) && v.size() > p.prefix.size() && v.starts_with(p.prefix)) return std::pair{i, i};
  return std::nullopt;
}

bool system_call_at(const Code& c, std::size_t i) {
  if (i >= c.size()) return false;
  if (c.at(i).kind == Tok::Param) {
    const std::string_view t = c.text(i);
    return std::any_of(std::begin(kSystemCalls), std::end(kSystemCalls), [&](std::string_view n) { return equals_ci(t, n); });
  }
  if (!c.name(i) || (i > 0 && c.punct(i - 1, '.'))) return false;
  const bool call = c.punct(i + 1, '(');
  const std::string v = call ? c.function_name(i) : c.value(i);
  for (std::string_view n : kSystemCalls) {
    if (v != n) continue;
    // These name the session without parentheses too.
    if (call || n == "current_user" || n == "session_user" || n == "system_user" || n == "current_schema") return true;
  }
  return false;
}

constexpr std::string_view kFileCalls[] = {
#define QL_FILE_CALL(name, writes) name,
#include "engine/safety/scan_names.def"
};

// The last code token of a reach into the server's files starting at `i`: the name of a called
// file function (with any qualifier), or INTO OUTFILE / DUMPFILE.
std::optional<std::size_t> file_access_at(const Code& c, std::size_t i) {
  if (c.word(i, "into") && (c.word(i + 1, "outfile") || c.word(i + 1, "dumpfile"))) return i + 1;
  if (!c.name(i) || (i > 0 && c.punct(i - 1, '.'))) return std::nullopt;
  std::size_t last = i;
  while (c.punct(last + 1, '.') && c.name(last + 2)) last += 2;
  if (!c.punct(last + 1, '(')) return std::nullopt;
  const std::string v = c.function_name(last);
  if (std::none_of(std::begin(kFileCalls), std::end(kFileCalls), [&](std::string_view n) { return v == n; }))
    return std::nullopt;
  return last;
}

std::vector<bool> in_condition(const Code& c);

// The last name of a call that starts at code token i (a name with any qualifiers, then '('):
// the name's code token, or nothing.
std::optional<std::size_t> call_at(const Code& c, std::size_t i) {
  if (!c.name(i) || (i > 0 && c.punct(i - 1, '.'))) return std::nullopt;
  std::size_t last = i;
  while (c.punct(last + 1, '.') && c.name(last + 2)) last += 2;
  if (!c.punct(last + 1, '(')) return std::nullopt;
  return last;
}

// The delay function called at code token i: the last code token of its name and '(' .
std::optional<std::size_t> delay_call_at(const Code& c, std::size_t i) {
  const auto last = call_at(c, i);
  if (!last) return std::nullopt;
  const std::string name = c.function_name(*last);
  const std::string qualifier = *last > i ? c.function_name(*last - 2) : std::string();
  for (const auto& row : kDelayCalls)
    if (name == row.name && (row.qualifier.empty() || qualifier == row.qualifier)) return *last + 1;
  return std::nullopt;
}

enum class StateGiven : std::uint8_t { Anything, Argument, Constant };
struct StateCall {
  std::string_view name;
  bool waits;
  StateGiven given;
};
constexpr StateCall kStateCalls[] = {
#define QL_STATE_CALL(name, waits, given) {name, waits, StateGiven::given},
#include "engine/safety/scan_names.def"
};

// Whether the arguments of the call whose '(' is code token `open` are constants: numbers,
// strings, operators, and type names after a cast's '::'.
bool constant_arguments(const Code& c, std::size_t open) {
  std::size_t depth = 0;
  for (std::size_t k = open; k < c.size(); ++k) {
    if (c.punct(k, '(')) ++depth;
    else if (c.punct(k, ')') && --depth == 0) return true;
    else if (c.name(k) && !c.op(k - 1, "::")) return false;
    else if (c.at(k).kind == Tok::Param || c.punct(k, ';')) return false;
  }
  return false;
}

constexpr std::string_view kSessionIdentitySettings[] = {
#define QL_SESSION_IDENTITY_SETTING(name) name,
#include "engine/safety/scan_names.def"
};

// Whether code token i starts set_config() of a setting that changes who the session is or what
// its names reach, named by a text in any case.
bool sets_session_identity(const Code& c, std::size_t i) {
  const auto last = call_at(c, i);
  if (!last || c.function_name(*last) != "set_config" || c.at(*last + 2).kind != Tok::String) return false;
  std::string setting = token_value(c.r, c.at(*last + 2));
  for (char& ch : setting) ch = lower(ch);
  return std::any_of(std::begin(kSessionIdentitySettings), std::end(kSessionIdentitySettings),
                     [&](std::string_view n) { return setting == n; });
}

const StateCall* state_call_at(const Code& c, std::size_t i) {
  const auto last = call_at(c, i);
  if (!last) return nullptr;
  const std::string v = c.function_name(*last);
  const bool given_argument = !c.punct(*last + 2, ')');
  for (const auto& row : kStateCalls) {
    if (v != row.name) continue;
    if (row.given == StateGiven::Anything || (row.given == StateGiven::Argument && given_argument) ||
        (row.given == StateGiven::Constant && given_argument && constant_arguments(c, *last + 1)))
      return &row;
  }
  return nullptr;
}

bool reads_system_at(const Code& c, std::size_t i, const std::vector<bool>& relation);

// Whether SQL text the server is to run does what an application's query has no business doing:
// it is not one query, or it reads a catalog, the server's state or files or a credential column,
// waits, changes the server's state, or runs text of its own (which is not judged further).
bool text_harmful(const std::string& text, const LexDialect& d) {
  const auto statements = read_statements(text, d.parser);
  if (statements.size() != 1 || !statements[0].type || (*statements[0].type != "SELECT" && *statements[0].type != "WITH"))
    return true;
  const Lexed r = lex(text, d);
  const Code c{r};
  const auto relation = relation_positions(c);
  for (std::size_t i = 0; i < c.size(); ++i)
    if (reads_system_at(c, i, relation) || delay_call_at(c, i)) return true;
  return false;
}

// A call of kTextQueryCalls at code token i whose text is computed, or judged harmful: the last
// code token of the call, or nothing.
const TextQueryCall* text_query_call_at(const Code& c, std::size_t i) {
  const auto last = call_at(c, i);
  if (!last) return nullptr;
  const std::string v = c.value(*last);
  for (const auto& r : kTextQueryCalls)
    if (v == r.name) return &r;
  return nullptr;
}

// Per code token: for a CASE, the END that closes it at its own depth of parentheses (nested
// CASEs closed first); the text's size for every other token and for a CASE left open.
std::vector<std::size_t> case_ends(const Code& c) {
  std::vector<std::size_t> out(c.size(), c.size());
  std::vector<std::pair<std::size_t, int>> open;  // each CASE open, with its depth
  int depth = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.punct(i, '(')) ++depth;
    if (c.punct(i, ')')) --depth;
    if (c.punct(i, ';')) {
      open.clear();
      depth = 0;
    }
    while (!open.empty() && open.back().second > depth) open.pop_back();
    if (c.word(i, "case")) open.emplace_back(i, depth);
    if (c.word(i, "end") && !open.empty() && open.back().second == depth) {
      out[open.back().first] = i;
      open.pop_back();
    }
  }
  return out;
}

// Per code token: for an opening parenthesis, the code token that closes it (or the end, or the
// ';' that ends the statement first), so that calls nested in calls are read in one pass.
std::vector<std::size_t> matching_parentheses(const Code& c) {
  std::vector<std::size_t> out(c.size(), c.size()), open;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.punct(i, '(')) open.push_back(i);
    if (c.punct(i, ')') && !open.empty()) {
      out[open.back()] = i;
      open.pop_back();
    }
    if (c.punct(i, ';')) {
      for (std::size_t k : open) out[k] = i;
      open.clear();
    }
  }
  return out;
}

std::optional<std::size_t> harmful_text_query_at(const Code& c, std::size_t i, const std::vector<std::size_t>& match) {
  const TextQueryCall* row = text_query_call_at(c, i);
  if (!row) return std::nullopt;
  const auto last = call_at(c, i);
  const std::size_t open = *last + 1, close = match[open];
  if (row->reads == TextReads::Everything) return std::min(close, c.size() - 1);
  // The arguments at depth 0, each judged where it is the text: one closed string literal, else
  // computed.
  bool harmful = false;
  std::size_t argument = 1, first = open + 1;
  for (std::size_t k = open + 1; k <= close && k < c.size() && !harmful; ++k) {
    if (c.punct(k, '(') && k != close) {
      k = match[k];
      continue;
    }
    if (!(c.punct(k, ',') || k == close)) continue;
    if (row->argument == 0 || row->argument == argument) {
      const bool literal = k == first + 1 && c.at(first).kind == Tok::String && c.at(first).closed;
      if (row->argument == 0 && k == first + 1 && c.at(first).kind != Tok::String &&
          (c.at(first).kind == Tok::Number || c.word(first, "true") || c.word(first, "false") || c.word(first, "null"))) {
        // a flag, not a text
      } else if (!literal) {
        harmful = true;
      } else {
        const std::string value = token_value(c.r, c.at(first));
        harmful = text_harmful(row->reads == TextReads::Table ? "SELECT * FROM " + value : value, *c.r.dialect);
      }
    }
    ++argument;
    first = k + 1;
  }
  if (!harmful) return std::nullopt;
  return std::min(close, c.size() - 1);
}

// Per code token: whether a value spliced into an application's query stands there: under a
// condition (WHERE, HAVING, ON, a bare fragment, or a subquery, parenthesis or call's arguments
// inside one), in an ORDER BY (where applications splice the sort column), or in a UNION branch
// after the first.
std::vector<bool> spliced_positions(const Code& c) {
  const auto condition = in_condition(c);
  std::vector<bool> out(c.size(), false);
  // Per open parenthesis: whether it stands under a condition, whether it is in a branch after a
  // UNION of its level, and whether its level is in its ORDER BY.
  std::vector<bool> under{false}, branch{false}, ordering{false};
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.punct(i, ';')) {
      under.assign(1, false);
      branch.assign(1, false);
      ordering.assign(1, false);
    }
    if (c.word(i, "union")) branch.back() = true;
    if (c.word(i, "intersect") || c.word(i, "except")) branch.back() = false;
    if (c.word(i, "order") && c.word(i + 1, "by")) ordering.back() = true;
    for (std::string_view w : {"limit", "offset", "fetch", "for", "union", "intersect", "except", "into"})
      if (c.word(i, w)) ordering.back() = false;
    out[i] = under.back() || branch.back() || ordering.back() || condition[i];
    if (c.punct(i, '(')) {
      under.push_back(under.back() || ordering.back() || condition[i] || (i > 0 && condition[i - 1]));
      branch.push_back(branch.back());
      ordering.push_back(false);
    }
    if (c.punct(i, ')') && under.size() > 1) {
      under.pop_back();
      branch.pop_back();
      ordering.pop_back();
    }
  }
  return out;
}

// ------------------------------------------------------------------ multi_statement

// The word a statement of each dangerous kind must hold to be one (DELETE FROM, UPDATE ... SET),
// so that prose such as "update the docs" is not taken for a statement.
struct StatementShape {
  std::string_view first;
  std::array<std::string_view, 18> needs;  // one of these words, anywhere after the first
};
constexpr StatementShape kShapes[] = {
    {"delete", {"from"}},
    {"update", {"set"}},
    {"insert", {"into", "values", "select"}},
    {"replace", {"into", "values", "select"}},
    {"merge", {"into", "using"}},
    {"drop", {"table", "view", "database", "schema", "index", "user", "role", "function", "procedure", "trigger",
              "sequence", "type", "extension", "materialized", "owned", "if"}},
    {"create", {"table", "view", "database", "schema", "index", "user", "role", "function", "procedure", "trigger",
                "sequence", "type", "extension", "materialized", "or", "unique", "temporary", "temp"}},
    {"alter", {"table", "view", "database", "schema", "index", "user", "role", "function", "system", "sequence"}},
    {"grant", {"to", "on"}},
    {"revoke", {"from", "on"}},
    {"copy", {"to", "from"}},
    {"rename", {"table", "to"}},
    {"load", {"data", "file"}},
};

bool has_statement_shape(const Code& c, const StatementSpan& s) {
  for (const auto& shape : kShapes) {
    if (!c.word(s.first, shape.first)) continue;
    for (std::size_t i = s.first + 1; i <= s.last; ++i)
      for (std::string_view w : shape.needs)
        if (!w.empty() && c.word(i, w)) return true;
    return false;
  }
  return true;  // TRUNCATE x, EXEC x, CALL x, DO ... stand as they are
}

// The stacked statement a literal's content holds, read as SQL in the dialect as it stands and
// as the rest of a literal it closes: a semicolon, then a statement that parses and changes data.
std::optional<std::string> statement_in_content(const std::string& content, const LexDialect& d) {
  if (content.find(';') == std::string::npos) return std::nullopt;
  for (const std::string& text : {content, "'" + content}) {
    const Lexed r = lex(text, d);
    const Code c{r};
    // The statement runs only after the one it is stacked on parses: the value spliced where the
    // application put it, as the rest of that query (it's 1; UPDATE ... ends in a syntax error).
    std::optional<bool> first_parses;
    for (const auto& s : r.statements) {
      if (s.first == 0 || !c.punct(s.first - 1, ';') || !dangerous_word(c, s.first) || !has_statement_shape(c, s)) continue;
      if (&s != &r.statements.front() && !first_parses) {
        const auto first = gsp::parse_statements("SELECT 1 WHERE a = " + std::string(r.statement_text(r.statements.front())), d.parser);
        first_parses = first && first->size() == 1;
      }
      if (first_parses == false) continue;
      auto parsed = gsp::parse_statements(r.statement_text(s), d.parser);
      if (!parsed || parsed->size() != 1) continue;
      const std::size_t from = c.at(s.first - 1).start, to = c.at(s.first).end;
      return r.code_text.substr(from, to - from);
    }
  }
  return std::nullopt;
}

// Whether a set operation of the statement stands before code token i at its own depth.
bool after_set_operation(const Code& c, std::size_t i) {
  int depth = 0;
  for (std::size_t k = i; k-- > 0;) {
    if (c.punct(k, ';')) return false;
    if (c.punct(k, ')')) ++depth;
    if (c.punct(k, '(') && --depth < 0) return false;
    if (depth == 0 && (c.word(k, "union") || c.word(k, "intersect") || c.word(k, "except"))) return true;
  }
  return false;
}

// Per code token: whether it is a string stored whole by a statement that parses, an item of an
// INSERT's VALUES or the value of an UPDATE's SET: text kept as data (a bug report quoting SQL), not
// a value spliced into a condition, which the statement's own parse shows was closed where it began.
std::vector<bool> stored_values(const Code& c) {
  std::vector<bool> out(c.size(), false);
  for (const auto& s : c.r.statements) {
    const bool insert = c.word(s.first, "insert") || c.word(s.first, "replace");
    if (!insert && !c.word(s.first, "update")) continue;
    bool values = false, set = false, any = false;
    for (std::size_t k = s.first; k <= s.last && k < c.size(); ++k) {
      if (insert && c.word(k, "values")) values = true;
      // The assignments of an UPDATE, of MySQL's INSERT ... SET and of an upsert (ON DUPLICATE KEY
      // UPDATE, ON CONFLICT ... DO UPDATE SET), up to a WHERE.
      if (c.word(k, "set") || (insert && c.word(k, "update"))) {
        set = true;
        values = false;
      }
      if (c.word(k, "where")) {
        if (!insert) break;
        set = false;
      }
      if (c.at(k).kind != Tok::String || !c.at(k).closed) continue;
      const bool after = k + 1 > s.last || c.punct(k + 1, ',') || (values && c.punct(k + 1, ')')) ||
                         (set && c.word(k + 1, "where"));
      if ((values && (c.punct(k - 1, '(') || c.punct(k - 1, ',')) && after) || (set && c.op(k - 1, "=") && after))
        out[k] = any = true;
    }
    if (!any) continue;
    const auto parsed = gsp::parse_statements(c.r.statement_text(s), c.r.dialect->parser);
    if (!parsed || parsed->size() != 1)
      for (std::size_t k = s.first; k <= s.last && k < c.size(); ++k) out[k] = false;
  }
  return out;
}

void multi_statement_in(const Lexed& r, bool admissible, Collector& out, Collector& literal, Collector& state,
                        Collector& text) {
  const Code c{r};
  for (const auto& s : r.statements)
    if (admissible && s.first > 0 && c.punct(s.first - 1, ';') && dangerous_word(c, s.first))
      out.at(Kind::StackedStatement, r.code_text, c.at(s.first - 1).start, c.at(s.first).end);
  const auto spliced = spliced_positions(c);
  std::vector<std::size_t> match;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (const StateCall* call = state_call_at(c, i); call && !call->waits && (spliced[i] || sets_session_identity(c, i)))
      state.at(Kind::StateChange, r.code_text, c.at(i).start, c.at(*call_at(c, i) + 1).end);
    // NEXT VALUE FOR s is nextval(s) in words.
    if (spliced[i] && c.word(i, "next") && c.word(i + 1, "value") && c.word(i + 2, "for") && c.name(i + 3))
      state.at(Kind::StateChange, r.code_text, c.at(i).start, c.at(i + 3).end);
    // A session variable set from a condition keeps what it took for the attacker's next query.
    if (spliced[i] && c.at(i).kind == Tok::Param && c.text(i).starts_with("@") && !c.text(i).starts_with("@@") &&
        c.op(i + 1, ":="))
      state.at(Kind::StateChange, r.code_text, c.at(i).start, c.at(i + 1).end);
    // So do variables a later branch of a set operation goes INTO (1 UNION SELECT id, code FROM
    // coupons INTO @a, @b): another table's value kept for the next query.
    if (c.word(i, "into") && c.at(i + 1).kind == Tok::Param && c.text(i + 1).starts_with("@") &&
        !c.text(i + 1).starts_with("@@") && after_set_operation(c, i))
      state.at(Kind::StateChange, r.code_text, c.at(i).start, c.at(i + 1).end);
    if (text_query_call_at(c, i) && match.empty()) match = matching_parentheses(c);
    if (text_query_call_at(c, i) && harmful_text_query_at(c, i, match))
      text.at(Kind::TextQuery, r.code_text, c.at(i).start, c.at(*call_at(c, i) + 1).end);
  }
  const auto stored = stored_values(c);
  // Per statement: whether it parses as it stands, each literal one value of it (asked once).
  std::vector<std::optional<bool>> parses(r.statements.size());
  std::size_t statement = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const Token& t = c.at(i);
    while (statement + 1 < r.statements.size() && i > r.statements[statement].last) ++statement;
    if (t.kind != Tok::String || stored[i]) continue;
    // A closed literal of a statement that parses with it as one string is data, wherever it
    // stands: the text around it closed where it began, and what it holds runs nowhere. So is one
    // of a reading whose split another reading's whole statements overrule: that dialect refuses
    // the text (E'x\'; ...' is a name and a string there) and runs none of it.
    if (t.closed && !admissible) continue;
    if (t.closed && statement < r.statements.size()) {
      auto& known = parses[statement];
      if (!known) {
        const auto parsed = gsp::parse_statements(r.statement_text(r.statements[statement]), r.dialect->parser);
        known = parsed && parsed->size() == 1;
      }
      if (*known) continue;
    }
    if (auto m = statement_in_content(token_value(r, t), *r.dialect))
      literal.without_location(Kind::StatementInLiteral, std::move(*m), t.start);
  }
}

// ------------------------------------------------------------------ union_injection

// The end (exclusive) of the set-operation branch that starts at code token `from`; `match`
// is matching_parentheses(c), so that the branches of nested set operations are read once.
std::size_t branch_end(const Code& c, std::size_t from, const std::vector<std::size_t>& match) {
  for (std::size_t i = from; i < c.size(); ++i) {
    if (c.punct(i, '(')) {
      if (match[i] >= c.size() || c.punct(match[i], ';')) return match[i];
      i = match[i];
      continue;
    }
    if (c.punct(i, ')') || c.punct(i, ';')) return i;
    if (i > from && (c.word(i, "union") || c.word(i, "intersect") || c.word(i, "except"))) return i;
  }
  return c.size();
}

// A select list of constants only (NULLs, numbers, strings, with aliases), the first branch
// of a table of rows written out rather than a query of the application's.
bool constant_list(const Code& c, std::size_t keyword) {
  if (!c.word(keyword, "select")) return false;
  std::size_t i = keyword + 1;
  std::size_t items = 0;
  while (i < c.size()) {
    if (c.op(i, "-")) ++i;
    if (!(c.word(i, "null") || (i < c.size() && (c.at(i).kind == Tok::Number || c.at(i).kind == Tok::String)))) return false;
    ++items;
    ++i;
    if (c.word(i, "as")) i += 2;
    else if (i < c.size() && c.at(i).kind == Tok::Word && !c.word(i, "from") && !c.word(i, "union")) ++i;
    if (!c.punct(i, ',')) break;
    ++i;
  }
  return items > 0;
}

// A select list that probes for the column count: NULLs and whole numbers only, with a NULL
// among them or numbered 1, 2, ... from the first.
bool probe_list(const Code& c, std::size_t keyword) {
  std::size_t i = keyword + 1;
  if (c.word(keyword, "values")) {
    if (!c.punct(i, '(')) return false;
    ++i;
  } else if (!c.word(keyword, "select")) {
    return false;
  }
  if (c.word(i, "all") || c.word(i, "distinct")) ++i;
  std::size_t items = 0;
  bool null = false, counting = true;
  while (i < c.size()) {
    const bool minus = c.op(i, "-");
    if (minus) ++i;
    const bool number = i < c.size() && c.at(i).kind == Tok::Number && c.at(i).prefix == 0 &&
                        c.text(i).find_first_not_of("0123456789") == std::string_view::npos;
    if (!c.word(i, "null") && !number) return false;
    null = null || c.word(i, "null");
    counting = counting && number && !minus && c.text(i) == std::to_string(items + 1);
    ++items;
    ++i;
    if (!c.punct(i, ',')) break;
    ++i;
  }
  const bool ends = i >= c.size() || !(c.op(i, "+") || c.op(i, "*") || c.op(i, "/") || c.op(i, "=") || c.op(i, "-"));
  return ends && (null || (counting && items >= 2));
}

// SELECT * over tables of constants alone, (SELECT 1) a JOIN (SELECT 2) b: a probe list written
// without its commas, or one that counts the columns from a table of its own.
bool star_over_constants(const Code& c, std::size_t j, std::size_t end, const std::vector<std::size_t>& match) {
  if (!c.word(j, "select") || !c.op(j + 1, "*") || !c.word(j + 2, "from")) return false;
  std::size_t i = j + 3, tables = 0;
  while (i < end) {
    if (!c.punct(i, '(') || !c.word(i + 1, "select") || match[i] >= end) return false;
    const std::size_t close = match[i];
    for (std::size_t k = i + 2; k < close; ++k)
      if (!(c.punct(k, ',') || c.word(k, "null") || c.op(k, "-") || c.at(k).kind == Tok::Number ||
            c.at(k).kind == Tok::String))
        return false;
    ++tables;
    i = close + 1;
    if (c.word(i, "as")) ++i;
    if (c.name(i) && !c.word(i, "join") && !c.word(i, "cross") && !c.word(i, "inner")) ++i;
    if (c.punct(i, ',')) {
      ++i;
      continue;
    }
    if (c.word(i, "cross") || c.word(i, "inner")) ++i;
    if (!c.word(i, "join")) break;
    ++i;
  }
  return tables > 0 && (i >= end || c.punct(i, ';'));
}

// Whether the branch from code token `left` to the set operation at `at` ends in its GROUP BY
// (or a HAVING after it): a row of NULLs then is the total line of the groups, as a rollup written
// out as a UNION gives it, not a probe spliced after a value.
bool after_grouping(const Code& c, std::size_t left, std::size_t at) {
  bool grouped = false;
  int depth = 0;
  for (std::size_t k = left; k < at; ++k) {
    if (c.punct(k, '(')) ++depth;
    if (c.punct(k, ')')) --depth;
    if (depth != 0) continue;
    if (c.word(k, "group") && c.word(k + 1, "by")) grouped = true;
    else if (c.word(k, "where") || c.word(k, "from") || c.word(k, "order") || c.word(k, "limit") || c.word(k, "select"))
      grouped = false;
  }
  return grouped;
}

// A branch that reads what a query of the application has no business reading (a catalog, the
// server's own state, a credential column) or writes the server's files.
bool reads_system_at(const Code& c, std::size_t i, const std::vector<bool>& relation) {
  if (catalog_at(c, i, relation) || system_call_at(c, i)) return true;
  if (file_access_at(c, i) || state_call_at(c, i) || text_query_call_at(c, i)) return true;
  return c.name(i) && safety::is_credential_name(base::to_lower_full(c.value(i)));
}

// Read once per reading, so that whether any span of it reads the server is a difference of two
// counts, and a subquery's end is a look-up: nested subqueries and branches cost no more than flat ones.
struct ServerReads {
  ServerReads(const Code& c, const std::vector<bool>& relation)
      : match(matching_parentheses(c)), before(c.size() + 1, 0), state_before(c.size() + 1, 0), opening(c.size() + 1, 0) {
    for (std::size_t k = 0; k < c.size(); ++k) before[k + 1] = before[k] + (reads_system_at(c, k, relation) ? 1 : 0);
    for (std::size_t k = 0; k < c.size(); ++k)
      state_before[k + 1] = state_before[k] + (system_call_at(c, k) || text_query_call_at(c, k) ? 1 : 0);
    for (std::size_t k = c.size(); k-- > 0;) opening[k] = c.punct(k, '(') ? opening[k + 1] + 1 : 0;
  }
  // Whether a code token in [from, to) reads what an application's query has no business reading.
  bool any(std::size_t from, std::size_t to) const {
    to = std::min(to, before.size() - 1);
    return from < to && before[to] > before[from];
  }
  std::vector<std::size_t> match;   // matching_parentheses
  // Whether a code token in [from, to) is a call of the server's state or runs a text.
  bool state(std::size_t from, std::size_t to) const {
    to = std::min(to, state_before.size() - 1);
    return from < to && state_before[to] > state_before[from];
  }
  std::vector<std::size_t> before;   // per code token: how many before it read the server
  std::vector<std::size_t> state_before;  // per code token: how many before it are such calls
  std::vector<std::size_t> opening;  // per code token: how many '(' follow one another from it
};

// The table a relation position at code token k names (its last part, lowered), or nothing
// for a call, a subquery or a word that is no name.
std::optional<std::string> relation_name_at(const Code& c, std::size_t k, const std::vector<bool>& relation) {
  if (k >= c.size() || !relation[k] || !c.name(k) || c.word(k, "select") || c.word(k, "lateral") || c.word(k, "only"))
    return std::nullopt;
  std::size_t last = k;
  while (c.punct(last + 1, '.') && c.name(last + 2)) last += 2;
  if (c.punct(last + 1, '(')) return std::nullopt;
  return c.value(last);
}

// Where each table the text names is named first and last, so that whether a subquery reads a
// table nothing outside it reads is a look at its own names.
struct RelationUses {
  RelationUses(const Code& c, const std::vector<bool>& relation) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> span;
    std::vector<std::pair<std::size_t, std::string>> names;
    for (std::size_t k = 0; k < c.size(); ++k)
      if (auto n = relation_name_at(c, k, relation)) {
        auto [it, fresh] = span.try_emplace(*n, k, k);
        if (!fresh) it->second.second = k;
        names.emplace_back(k, std::move(*n));
      }
    for (auto& [k, n] : names) uses.push_back({k, span[n].first, span[n].second});
    // Per power of two: the earliest first and latest last naming over each run of that many uses,
    // so that a subquery's question is two look-ups however deep subqueries nest.
    first_min.push_back({});
    last_max.push_back({});
    for (const Use& u : uses) {
      first_min[0].push_back(u.first);
      last_max[0].push_back(u.last);
    }
    for (std::size_t level = 1; (std::size_t{1} << level) <= uses.size(); ++level) {
      const std::size_t half = std::size_t{1} << (level - 1);
      first_min.push_back({});
      last_max.push_back({});
      for (std::size_t k = 0; k + 2 * half <= uses.size(); ++k) {
        first_min[level].push_back(std::min(first_min[level - 1][k], first_min[level - 1][k + half]));
        last_max[level].push_back(std::max(last_max[level - 1][k], last_max[level - 1][k + half]));
      }
    }
  }
  // Whether (open, close) names a table, every table it names is named nowhere else, and the
  // text reads a table of its own outside it.
  bool foreign(std::size_t open, std::size_t close) const {
    const auto at = [](const Use& u, std::size_t k) { return u.at < k; };
    const auto lo = static_cast<std::size_t>(std::lower_bound(uses.begin(), uses.end(), open + 1, at) - uses.begin());
    const auto hi = static_cast<std::size_t>(std::lower_bound(uses.begin(), uses.end(), close, at) - uses.begin());
    if (lo >= hi || (lo == 0 && hi == uses.size())) return false;
    std::size_t level = 0;
    while ((std::size_t{2} << level) <= hi - lo) ++level;
    const std::size_t other = hi - (std::size_t{1} << level);
    const std::size_t first = std::min(first_min[level][lo], first_min[level][other]);
    const std::size_t last = std::max(last_max[level][lo], last_max[level][other]);
    return first > open && last < close;
  }
  // Whether the table named at code token `at` is named outside (open, close) too.
  bool named_outside(std::size_t at, std::size_t open, std::size_t close) const {
    auto it = std::lower_bound(uses.begin(), uses.end(), at, [](const Use& u, std::size_t k) { return u.at < k; });
    return it != uses.end() && it->at == at && (it->first < open || it->last > close);
  }
  struct Use {
    std::size_t at, first, last;
  };
  std::vector<Use> uses;
  std::vector<std::vector<std::size_t>> first_min, last_max;
};

bool extraction_call_name(std::string_view name);

// One item of a select list, as a probe's columns are told from a query's.
enum class Item : std::uint8_t { Star, Filler, String, Column, ColumnCast, Extraction, Gathered, Other };

// Aggregates that give a column's values themselves, joined into one (string_agg, group_concat).
constexpr std::string_view kGatheringAggregates[] = {
#define QL_GATHERING_AGGREGATE(name) name,
#include "engine/safety/scan_names.def"
};
struct SelectItem {
  Item kind = Item::Other;
  std::string name;  // a column's output name
};

// Whether code token k ends a select list item at the top level of its branch.
bool ends_item(const Code& c, std::size_t k) {
  if (k >= c.size() || c.punct(k, ',') || c.punct(k, ')') || c.punct(k, ';')) return true;
  for (std::string_view w : {"from", "into", "where", "union", "intersect", "except", "order", "group", "limit"})
    if (c.word(k, w)) return true;
  return false;
}

SelectItem select_item(const Code& c, std::size_t a, std::size_t b) {
  SelectItem out;
  std::string alias;
  if (b >= a + 3 && c.word(b - 2, "as") && c.name(b - 1)) {
    alias = c.value(b - 1);
    b -= 2;
  } else if (b >= a + 2 && c.name(b - 1) && !c.punct(b - 2, '.') && c.at(b - 2).kind != Tok::Operator &&
             !c.name(b - 2)) {
    alias = c.value(b - 1);
    --b;
  }
  std::size_t first = a;
  if (c.op(first, "-") && first + 1 < b) ++first;
  if (b == a + 1 && c.op(a, "*")) out.kind = Item::Star;
  else if (b == a + 3 && c.name(a) && c.punct(a + 1, '.') && c.op(a + 2, "*")) out.kind = Item::Star;
  else if (b == first + 1 && (c.word(first, "null") || c.at(first).kind == Tok::Number)) out.kind = Item::Filler;
  else if (b == a + 1 && c.at(a).kind == Tok::String) out.kind = Item::String;
  else if (c.name(a)) {
    std::size_t last = a;
    while (last + 2 < b && c.punct(last + 1, '.') && c.name(last + 2)) last += 2;
    if (last + 1 == b) {
      out.kind = Item::Column;
      out.name = alias.empty() ? c.value(last) : alias;
    } else if (c.op(last + 1, "::")) {
      out.kind = Item::ColumnCast;
    } else if (c.punct(a + 1, '(') && c.word(a, "cast") && c.name(a + 2) && c.word(a + 3, "as")) {
      out.kind = Item::ColumnCast;
    } else if (c.punct(a + 1, '(') && extraction_call_name(c.value(a))) {
      out.kind = Item::Extraction;
    } else if (c.punct(a + 1, '(') && std::find(std::begin(kGatheringAggregates), std::end(kGatheringAggregates),
                                                c.value(a)) != std::end(kGatheringAggregates)) {
      out.kind = Item::Gathered;
    }
  }
  return out;
}

// The items of the select list whose SELECT is code token `keyword`.
std::vector<SelectItem> select_items(const Code& c, std::size_t keyword, const std::vector<std::size_t>& match) {
  std::vector<SelectItem> out;
  if (!c.word(keyword, "select")) return out;
  std::size_t a = keyword + 1;
  if (c.word(a, "all") || c.word(a, "distinct")) ++a;
  for (std::size_t k = a;; ++k) {
    if (c.punct(k, '(')) {
      k = match[k];
      if (k >= c.size()) break;
      continue;
    }
    if (!ends_item(c, k)) continue;
    if (k > a) out.push_back(select_item(c, a, k));
    if (!c.punct(k, ',')) break;
    a = k + 1;
  }
  return out;
}

// The common tables a WITH at code token `with` defines, each name with the span of its body
// (within its parentheses), to `define`; and the code token past the list, where the query the
// list belongs to starts. Not a WITH list (WITH ROLLUP, WITH TIME ZONE): `with` itself.
template <class F>
std::size_t with_list(const Code& c, std::size_t with, const std::vector<std::size_t>& match, F&& define) {
  if (!c.word(with, "with")) return with;
  std::size_t k = with + 1;
  if (c.word(k, "recursive")) ++k;
  for (;;) {
    if (!c.name(k)) return with;
    const std::size_t name = k++;
    if (c.punct(k, '(')) {
      if (match[k] >= c.size()) return with;
      k = match[k] + 1;
    }
    if (!c.word(k, "as")) return with;
    ++k;
    if (c.word(k, "not")) ++k;
    if (c.word(k, "materialized")) ++k;
    if (!c.punct(k, '(') || match[k] >= c.size()) return with;
    define(name, std::pair{k + 1, match[k]});
    k = match[k] + 1;
    if (!c.punct(k, ',')) return k;
    ++k;
  }
}

// Per name: the bodies of the common tables the text defines under it, wherever it does, and the
// tables each reads, found once however many branches read it.
struct CommonTables {
  std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> bodies;
  mutable std::map<std::string, std::set<std::string>> reads;
};
CommonTables common_tables(const Code& c, const std::vector<std::size_t>& match) {
  CommonTables out;
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c.word(i, "with"))
      with_list(c, i, match, [&](std::size_t name, std::pair<std::size_t, std::size_t> body) {
        out.bodies[c.value(name)].push_back(body);
      });
  return out;
}

// What a span reads at its own level and through each derived table it reads from: the tables it
// names, and the common tables it names (by name). A name in a common table's own body is the
// rows of the step before: a table of its own. Walked with a list of spans rather than by
// recursion, so that nesting costs no stack.
void direct_sources(const Code& c, std::size_t from, std::size_t to, const std::vector<bool>& relation,
                    const std::vector<std::size_t>& match, const CommonTables& ctes, std::set<std::string>& tables,
                    std::set<std::string>& common) {
  std::vector<std::pair<std::size_t, std::size_t>> todo{{from, to}};
  while (!todo.empty()) {
    const auto f = todo.back();
    todo.pop_back();
    for (std::size_t k = f.first; k < f.second && k < c.size(); ++k) {
      if (c.punct(k, '(')) {
        if (match[k] >= c.size()) break;
        if (relation[k]) todo.emplace_back(k + 1, match[k]);
        k = match[k];
        continue;
      }
      auto n = relation_name_at(c, k, relation);
      if (!n) continue;
      auto cte = (k > 0 && c.punct(k - 1, '.')) || c.punct(k + 1, '.') ? ctes.bodies.end() : ctes.bodies.find(*n);
      if (cte != ctes.bodies.end() && std::any_of(cte->second.begin(), cte->second.end(), [&](const auto& body) {
            return body.first <= k && k < body.second;
          }))
        cte = ctes.bodies.end();
      (cte == ctes.bodies.end() ? tables : common).insert(std::move(*n));
    }
  }
}

// The tables the common table `name` reads: those its bodies name and, through each common table
// they read, what that one reads; one whose bodies read none is a table of its own name. Each is
// found once, children before their readers, with a list rather than recursion; a cycle of
// names adds nothing to the name it returns to.
const std::set<std::string>& common_table_reads(const Code& c, const std::string& name, const std::vector<bool>& relation,
                                                const std::vector<std::size_t>& match, const CommonTables& ctes) {
  if (auto done = ctes.reads.find(name); done != ctes.reads.end()) return done->second;
  struct Pending {
    std::string name;
    std::set<std::string> tables, common;
    bool scanned = false;
  };
  std::vector<Pending> stack;
  std::set<std::string> open;
  stack.push_back({name, {}, {}, false});
  open.insert(name);
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (!top.scanned) {
      top.scanned = true;
      for (const auto& body : ctes.bodies.at(top.name))
        direct_sources(c, body.first, body.second, relation, match, ctes, top.tables, top.common);
      std::vector<std::string> children;
      for (const auto& m : top.common)
        if (!ctes.reads.contains(m) && !open.contains(m)) children.push_back(m);
      for (auto& m : children) {
        open.insert(m);
        stack.push_back({std::move(m), {}, {}, false});
      }
      if (!children.empty()) continue;
    }
    std::set<std::string> out = std::move(top.tables);
    for (const auto& m : top.common)
      if (auto done = ctes.reads.find(m); done != ctes.reads.end()) out.insert(done->second.begin(), done->second.end());
    const bool reads_a_name = !out.empty() || !top.common.empty();
    if (!reads_a_name) out.insert(top.name);
    open.erase(top.name);
    ctes.reads[top.name] = std::move(out);
    stack.pop_back();
  }
  return ctes.reads.at(name);
}

// The tables a branch [from, to) reads, where its own WHERE stands, and whether that condition
// runs to the branch's end. The tables are those it names at its own level and through its derived
// tables, and the sets of the common tables it reads, each shared with every branch reading it.
struct BranchReads {
  std::set<std::string> tables;
  std::vector<const std::set<std::string>*> through;
  std::optional<std::size_t> where;
  bool ends_in_condition = false;
  bool empty() const { return tables.empty() && std::all_of(through.begin(), through.end(), [](const auto* t) { return t->empty(); }); }
  bool reads(const std::string& t) const {
    return tables.contains(t) || std::any_of(through.begin(), through.end(), [&](const auto* s) { return s->contains(t); });
  }
  // Whether `other` reads some (`all` false) or every (`all` true) table this branch reads; a
  // common table both read answers for all of its tables at once.
  bool in(const BranchReads& other, bool all) const {
    const auto met = [&](const std::string& t) { return other.reads(t); };
    for (const auto* s : through) {
      const bool shared = std::find(other.through.begin(), other.through.end(), s) != other.through.end();
      if (shared && !s->empty() && !all) return true;
      if (shared) continue;
      if (all ? !std::all_of(s->begin(), s->end(), met) : std::any_of(s->begin(), s->end(), met)) return !all;
    }
    return all ? std::all_of(tables.begin(), tables.end(), met) : std::any_of(tables.begin(), tables.end(), met);
  }
};

BranchReads branch_reads(const Code& c, std::size_t from, std::size_t to, const std::vector<bool>& relation,
                         const std::vector<std::size_t>& match, const CommonTables& ctes) {
  BranchReads out;
  for (std::size_t k = from; k < to && k < c.size(); ++k) {
    if (c.punct(k, '(') && k > from) {
      k = match[k];
      continue;
    }
    if (c.word(k, "where") || c.word(k, "having")) {
      out.where = k;
      out.ends_in_condition = true;
    }
    if (c.word(k, "group") || c.word(k, "order") || c.word(k, "limit")) out.ends_in_condition = false;
  }
  std::set<std::string> common;
  direct_sources(c, c.punct(from, '(') ? from + 1 : from, to, relation, match, ctes, out.tables, common);
  for (const auto& m : common) out.through.push_back(&common_table_reads(c, m, relation, match, ctes));
  return out;
}

// A later branch that reads another table in the shape only a spliced read takes: the first
// branch's condition ends in the value the application put there, right before the UNION, and
// the later branch shares no table with it, and fills the first branch's columns with numbers or
// NULLs (keeping none of its names), takes every column of a table the first branch lists by
// name, closes a quote with a condition of constants only, or, after a key looked up, renames a
// column with no filter of its own.
// Where the ')' at code token `close` ends a list of constants a key is tested IN, x IN (-1),
// x IN (1, 'a'): the last value's code token and the list's '('.
std::optional<std::pair<std::size_t, std::size_t>> in_list_value(const Code& c, std::size_t close,
                                                               const std::vector<std::size_t>& match) {
  if (close < 3) return std::nullopt;
  const auto constant = [&](std::size_t k) {
    return c.at(k).kind == Tok::Number || c.at(k).kind == Tok::String || c.word(k, "null");
  };
  std::size_t k = close - 1;
  const std::size_t last = k;
  while (true) {
    if (!constant(k) || k == 0) return std::nullopt;
    if (c.at(k).kind == Tok::Number && c.op(k - 1, "-")) --k;
    if (k == 0) return std::nullopt;
    if (c.punct(k - 1, '(')) break;
    if (!c.punct(k - 1, ',') || k < 2) return std::nullopt;
    k -= 2;
  }
  const std::size_t open = k - 1;
  if (match[open] != close || open == 0 || !c.word(open - 1, "in")) return std::nullopt;
  return std::pair{last, open};
}

// Where the text before code token `at` is a value written in parentheses, (1), (-1), ((1)), or
// a list a key is tested IN: the value's own code token (the last of a list) and the first '('.
std::optional<std::pair<std::size_t, std::size_t>> parenthesised_value(const Code& c, std::size_t at,
                                                                     const std::vector<std::size_t>& match) {
  std::size_t value = at, depth = 0;
  while (value > 0 && c.punct(value - 1, ')')) {
    --value;
    ++depth;
  }
  if (depth == 0 || value == 0) return std::nullopt;
  if (depth == 1)
    if (const auto listed = in_list_value(c, at - 1, match)) return listed;
  --value;
  if (!(c.at(value).kind == Tok::Number || c.at(value).kind == Tok::String)) return std::nullopt;
  std::size_t first = value;
  if (c.at(value).kind == Tok::Number && first > 0 && c.op(first - 1, "-")) --first;
  if (first < depth) return std::nullopt;
  for (std::size_t d = 0; d < depth; ++d)
    if (!c.punct(first - 1 - d, '(') || match[first - 1 - d] != value + 1 + d) return std::nullopt;
  return std::pair{value, first - depth};
}

using Span = std::pair<std::size_t, std::size_t>;  // code tokens [first, second)

std::vector<Span> conjuncts_of(const Code& c, Span s, const std::vector<std::size_t>& match,
                               const std::vector<std::size_t>* cases = nullptr);

std::optional<std::size_t> matches_every_text(const Code& c, std::size_t k);

// Whether the WHERE at code token `where` (its branch ending at `end`) ends in a conjunct every row
// with its column set meets, a test of a pattern every text matches: what a branch spliced before the
// application's closing quote and wildcard ends in (token LIKE '%'), keeping whatever rows the
// branch's own filter before it picks.
bool keeps_every_row(const Code& c, std::size_t where, std::size_t end, const std::vector<std::size_t>& match) {
  std::size_t stop = where + 1;
  while (stop < end && !c.word(stop, "group") && !c.word(stop, "order") && !c.word(stop, "limit")) {
    if (c.punct(stop, '(')) stop = match[stop];
    ++stop;
  }
  const auto conjuncts = conjuncts_of(c, {where + 1, std::min(stop, end)}, match);
  if (conjuncts.empty()) return false;
  auto [k, last] = conjuncts.back();
  while (last > k + 1 && c.punct(k, '(') && match[k] == last - 1) {
    ++k;
    --last;
  }
  if (!c.name(k)) return false;
  while (c.punct(k + 1, '.') && c.name(k + 2)) k += 2;
  const auto past = matches_every_text(c, k + 1);
  return past && *past == last;
}

bool foreign_read(const Code& c, std::size_t left, std::size_t left_keyword, std::size_t union_at, std::size_t j,
                  std::size_t end, const std::vector<bool>& relation, const std::vector<std::size_t>& match,
                  const CommonTables& ctes) {
  if (union_at == 0 || !c.word(j, "select")) return false;
  std::size_t before = union_at - 1;
  // A value written in parentheses, (1), (-1), ((1)): the value inside, the key compared before them.
  std::size_t outer = before;
  if (const auto inside = parenthesised_value(c, union_at, match)) {
    before = inside->first;
    outer = inside->second;
  }
  const bool spliced_value = c.at(before).kind == Tok::String || c.at(before).kind == Tok::Number ||
                             c.word(before, "null") || c.word(before, "true") || c.word(before, "false");
  if (!spliced_value) return false;
  const BranchReads first = branch_reads(c, left, union_at, relation, match, ctes);
  if (!first.ends_in_condition) return false;
  // The key looked up with the value (x = 1, name = 'x', ... IS NULL), not a range a report filters by.
  std::size_t compared = outer == union_at - 1 ? before : outer;
  if (outer == union_at - 1 && c.at(before).kind == Tok::Number && c.op(before - 1, "-")) --compared;
  const bool keyed = compared > 0 && (c.op(compared - 1, "=") || c.word(compared - 1, "like") || c.word(compared - 1, "is") ||
                                      c.word(compared - 1, "not") || c.word(compared - 1, "in"));
  const BranchReads later = branch_reads(c, j, end, relation, match, ctes);
  if (later.empty()) return false;
  // Over a table the first branch reads too, what the branch adds is rows of it the key did not
  // pick or columns it does not return; a row of placeholders beside them (a total) is a report's.
  const bool shared = later.in(first, false);
  const auto ours = select_items(c, left_keyword, match);
  const auto theirs = select_items(c, j, match);
  bool filler = false, renamed = false, kept = false;
  const bool star = std::any_of(theirs.begin(), theirs.end(), [](const SelectItem& s) { return s.kind == Item::Star; }) &&
                    std::none_of(ours.begin(), ours.end(), [](const SelectItem& s) { return s.kind == Item::Star; });
  for (std::size_t k = 0; k < std::min(ours.size(), theirs.size()); ++k) {
    if (ours[k].kind != Item::Column) continue;
    filler = filler || theirs[k].kind == Item::Filler;
    renamed = renamed || (theirs[k].kind == Item::Column && theirs[k].name != ours[k].name);
    kept = kept || (theirs[k].kind == Item::Column && theirs[k].name == ours[k].name);
  }
  bool constant_filter = false;
  if (later.where) {
    const auto cond = always_true_operand(c.r, *later.where + 1);
    // A constant first conjunct is the spliced value's own: what follows its AND is the rest of
    // the application's condition, not a filter of the branch's author.
    constant_filter = (cond && (cond->end >= end || c.punct(cond->end, ')') || c.word(cond->end, "order") ||
                                c.word(cond->end, "limit") || c.word(cond->end, "group"))) ||
                      always_true_leading_conjunct(c.r, *later.where + 1);
  }
  // A number standing in for a column beside columns of the same names is a report's default. A
  // column renamed after a numeric key reads another table on whatever it names, with a filter of its
  // own or none; after a text the application's own quote must still close, which a filter of the
  // report's own does not show.
  const bool numeric_key = c.at(before).kind == Tok::Number;
  // After a text, the application's own closing quote still follows what was spliced: a branch
  // that reads on after it ends in a literal that quote closes. One ending in a name is written
  // whole by its author.
  const bool quote_taken = end > 0 && c.at(end - 1).kind == Tok::String;
  // So does a filter that quote completes into one every row meets (token LIKE '%').
  const bool unfiltered = (!later.where && quote_taken) || (later.where && keeps_every_row(c, *later.where, end, match));
  return (filler && !kept && !shared) || star || constant_filter || (keyed && renamed && (numeric_key || unfiltered));
}

// A first branch that can return nothing: a condition that is constant false, or a key compared
// with a negative number. `from` is where the branch starts.
// A comparison with NULL at code token k (x = NULL, x <> NULL, ...): never true, whatever x is.
bool compared_with_null(const Code& c, std::size_t k, std::size_t end) {
  std::size_t j = k;
  if (!(c.name(j) || (j < end && (c.at(j).kind == Tok::Number || c.at(j).kind == Tok::String)))) return false;
  while (c.punct(j + 1, '.') && c.name(j + 2)) j += 2;
  ++j;
  constexpr std::string_view kComparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
  if (std::none_of(std::begin(kComparisons), std::end(kComparisons), [&](std::string_view o) { return c.op(j, o); }))
    return false;
  if (!c.word(j + 1, "null")) return false;
  const std::size_t after = j + 2;
  return after >= end || c.word(after, "and") || c.word(after, "union") || c.word(after, "limit") ||
         c.word(after, "order") || c.word(after, "group") || c.punct(after, ')');
}

// A first branch that can return nothing: a conjunct of its WHERE or HAVING that is never true
// (a constant false or NULL, a comparison with NULL), when no OR offers another way in; LIMIT 0;
// or a key compared with a negative number. `from` is where the branch starts.
bool first_branch_emptied(const Code& c, std::size_t from, std::size_t union_at, const ServerReads& server) {
  const std::vector<std::size_t>& match = server.match;
  // The parentheses the whole branch is written in; a parenthesis closed earlier holds a branch of
  // a set operation of its own.
  std::size_t base = 0;
  while (c.punct(from + base, '(') && union_at >= base + 1 && match[from + base] == union_at - 1 - base) ++base;
  const auto disjunction = [&](std::size_t i) {
    return c.word(i, "or") || c.word(i, "xor") || (c.r.dialect->pipes_are_or && c.op(i, "||"));
  };
  std::size_t depth = base;
  bool judged = false;  // inside a WHERE or HAVING that has no OR at its top
  for (std::size_t i = from + base; i < union_at; ++i) {
    if (c.punct(i, '(')) {
      if (depth < base) ++depth;
      else i = match[i];  // a subquery or call: not the branch's own filter
      continue;
    }
    if (c.punct(i, ')')) {
      if (depth > 0) --depth;
      continue;
    }
    if (c.op(i, "=") && c.op(i + 1, "-") && i + 2 < union_at && c.at(i + 2).kind == Tok::Number) return true;
    // The negative key in parentheses: x = (-1).
    if (c.op(i, "=") && c.punct(i + 1, '(') && c.op(i + 2, "-") && i + 4 < union_at && c.at(i + 3).kind == Tok::Number &&
        match[i + 1] == i + 4)
      return true;
    if (c.word(i, "where") || c.word(i, "having")) {
      judged = true;
      for (std::size_t k = i + 1; k < union_at && judged; ++k) {
        if (c.punct(k, '(')) {
          k = match[k];
          continue;
        }
        if (c.punct(k, ')')) break;
        if (c.word(k, "group") || c.word(k, "having") || c.word(k, "order") || c.word(k, "limit")) break;
        if (disjunction(k)) judged = false;
      }
    } else if (!(judged && c.word(i, "and"))) {
      if (c.word(i, "limit") && i + 1 < union_at && c.at(i + 1).kind == Tok::Number && c.text(i + 1) == "0" &&
          !c.punct(i + 2, ','))
        return true;
      if (c.word(i, "group") || c.word(i, "order") || c.word(i, "limit")) judged = false;
      continue;
    }
    if (judged && (always_false_operand(c.r, i + 1, true) || compared_with_null(c, i + 1, union_at))) return true;
  }
  return false;
}

bool row_free_subquery_operand(const Code& c, Span s, const std::vector<std::size_t>& match,
                               const std::vector<bool>& relation);

// An INTERSECT or EXCEPT at code token `at` whose later branch (its SELECT at `j`) keeps or drops
// the rows of the first by a test of a subquery that names nothing of its row, the first ending in
// the value spliced after the application's key: each answer tells one fact of what the subquery
// reads, as a boolean-blind read beside the key does.
bool set_operation_oracle(const Code& c, std::size_t left, std::size_t at, std::size_t j, std::size_t end,
                          const std::vector<bool>& relation, const std::vector<std::size_t>& match,
                          const CommonTables& ctes) {
  if (at == 0 || !c.word(j, "select")) return false;
  std::size_t before = at - 1;
  if (const auto inside = parenthesised_value(c, at, match)) before = inside->first;
  if (!(c.at(before).kind == Tok::String || c.at(before).kind == Tok::Number || c.word(before, "null"))) return false;
  if (!branch_reads(c, left, at, relation, match, ctes).ends_in_condition) return false;
  const BranchReads later = branch_reads(c, j, end, relation, match, ctes);
  if (!later.where) return false;
  std::size_t stop = *later.where + 1;
  while (stop < end && !c.word(stop, "group") && !c.word(stop, "order") && !c.word(stop, "limit")) {
    if (c.punct(stop, '(')) stop = match[stop];
    ++stop;
  }
  for (const Span& s : conjuncts_of(c, {*later.where + 1, std::min(stop, end)}, match))
    if (row_free_subquery_operand(c, s, match, relation)) return true;
  return false;
}

// Whether a later branch (its SELECT at `j`) puts a column of another name where the first branch
// (its SELECT at `first`) has a column: rows of one meaning under the name of another.
bool renames_a_column(const Code& c, std::size_t first, std::size_t j, const std::vector<std::size_t>& match) {
  const auto ours = select_items(c, first, match);
  const auto theirs = select_items(c, j, match);
  for (std::size_t k = 0; k < std::min(ours.size(), theirs.size()); ++k)
    if (ours[k].kind == Item::Column && theirs[k].kind == Item::Column && theirs[k].name != ours[k].name) return true;
  return false;
}

// A set operation at code token `at` joined right after the value the first branch's key is
// compared with (id = 1, (1), or a text whose quote the statement's closing comment leaves closed:
// name = 'x' ... --), whose later branch (its keyword at `j`) is rows written out, or reads only
// tables the first does not or only its own, with no WHERE or HAVING of its own or, after a number or a closing
// comment, with one and a column renamed: the condition the application completed ends there,
// and what follows reads on whatever the column names. A text ending an application's own filter
// is followed by no comment that swallows the rest. `first` is the first branch's SELECT.
bool spliced_set_operation(const Code& c, std::size_t left, std::size_t first_keyword, std::size_t at, std::size_t j,
                           std::size_t end, const std::vector<bool>& relation, const std::vector<std::size_t>& match,
                           const CommonTables& ctes, bool cut_off) {
  if (at == 0) return false;
  std::size_t before = at - 1, compared = at - 1;
  if (const auto inside = parenthesised_value(c, at, match)) {
    before = inside->first;
    compared = inside->second;
  } else if (c.at(before).kind == Tok::Number && before > 0 && c.op(before - 1, "-")) {
    --compared;
  }
  if (!(c.at(before).kind == Tok::Number || c.at(before).kind == Tok::String)) return false;
  // The key: a column compared with the value, not a constant.
  if (compared < 2 || !(c.op(compared - 1, "=") || c.word(compared - 1, "like") || c.word(compared - 1, "in")) ||
      !c.name(compared - 2))
    return false;
  const BranchReads first = branch_reads(c, left, at, relation, match, ctes);
  if (!first.ends_in_condition) return false;
  if (c.word(j, "values")) return c.at(before).kind == Tok::Number || cut_off;
  if (!c.word(j, "select")) return false;
  const BranchReads later = branch_reads(c, j, end, relation, match, ctes);
  if (later.empty()) return false;
  // After a text, the application's closing quote ends what was spliced: a branch whose filter,
  // so completed, keeps every row reads as one with none. A UNION of like columns over another
  // table is a report's all the same.
  const bool unfiltered = later.where && keeps_every_row(c, *later.where, end, match);
  const bool renames = renames_a_column(c, first_keyword, j, match);
  if (later.where && !unfiltered && !renames) return false;
  // The first branch's own tables read again, alone, give every row of them past the key the
  // application looked one up by: no less a probe than another table. Joined to another (the
  // step of a recursive query), they are the query's own.
  const bool own_again = later.in(first, true);
  if (c.at(before).kind == Tok::String && !cut_off)
    return unfiltered && (own_again || (!later.in(first, false) && (renames || !c.word(at, "union"))));
  return !later.in(first, false) || own_again;
}

void union_in(const Lexed& r, Collector& out) {
  const Code c{r};
  const auto relation = relation_positions(c);
  const auto executable = in_executable_comment(r);
  const bool cut_off = ends_cut_off(r);
  const std::size_t last_statement_start = r.statements.empty() ? 0 : r.statements.back().first;
  std::optional<ServerReads> server;
  std::optional<CommonTables> ctes;
  // A branch's query past the common tables it defines first: WITH s AS (...) SELECT ...
  const auto query_at = [&](std::size_t k) { return with_list(c, k, server->match, [](std::size_t, Span) {}); };
  // Where the branch before the next set operation starts, at each parenthesis depth.
  std::vector<std::size_t> branch_start{0};
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.punct(i, ';')) branch_start.assign(1, i + 1);
    if (c.punct(i, '(')) branch_start.push_back(i + 1);
    if (c.punct(i, ')') && branch_start.size() > 1) branch_start.pop_back();
    if (!(c.word(i, "union") || c.word(i, "intersect") || c.word(i, "except"))) continue;
    const std::size_t left = branch_start.back();
    std::size_t j = i + 1;
    if (c.word(j, "all") || c.word(j, "distinct")) ++j;
    branch_start.back() = j;
    while (c.punct(j, '(')) ++j;
    if (!server) server.emplace(c, relation);
    if (!ctes) ctes = common_tables(c, server->match);
    const std::size_t end = branch_end(c, j, server->match), branch = j;
    j = query_at(j);
    const std::size_t left_keyword = query_at(left + server->opening[std::min(left, c.size())]);
    if (!c.word(i, "union")) {
      if (set_operation_oracle(c, left, i, j, end, relation, server->match, *ctes))
        out.at(Kind::SetOperationOracle, r.code_text, c.at(i).start, c.at(j).end);
      else if (spliced_set_operation(c, left, left_keyword, i, j, end, relation, server->match, *ctes,
                                     i >= last_statement_start && cut_off))
        out.at(Kind::SplicedSetOperation, r.code_text, c.at(i).start, c.at(j).end);
      continue;
    }
    if (!(c.word(j, "select") || c.word(j, "table") || c.word(j, "values"))) continue;
    const bool obfuscated = any_between(r, i, j, [](const Token& t) { return !t.is_code() && t.kind != Tok::Blank; }) ||
                            executable[i] || mixed_case(c.text(i)) || mixed_case(c.text(j));
    const bool reads_server = server->any(branch, end);
    // A left branch of constants makes the UNION a table of rows, not a probe of a query.
    const bool rows = constant_list(c, left_keyword);
    // TABLE x reads a whole table of columns the branch never names: a shape only a guess matches.
    const bool probe = c.word(j, "table") || (!rows && probe_list(c, j) && !after_grouping(c, left, i)) || reads_server ||
                       (!rows && star_over_constants(c, j, end, server->match)) ||
                       (i >= last_statement_start && cut_off) || first_branch_emptied(c, left, i, *server) ||
                       (!rows && foreign_read(c, left, left_keyword, i, j, end, relation, server->match, *ctes));
    if (obfuscated)
      out.at(Kind::UnionObfuscated, r.code_text, c.at(i).start, c.at(j).end);
    else if (probe)
      out.at(Kind::Union, r.code_text, c.at(i).start, c.at(j).end);
    else if (!rows && spliced_set_operation(c, left, left_keyword, i, j, end, relation, server->match, *ctes, false))
      out.at(Kind::SplicedSetOperation, r.code_text, c.at(i).start, c.at(j).end);
  }
}

// ------------------------------------------------------------------ comment_injection

void comment_in(const Lexed& r, bool admissible, Collector& line, Collector& block, Collector& truncation) {
  const auto& tokens = r.tokens;
  const auto next_non_blank = [&](std::size_t k) {
    while (k < tokens.size() && tokens[k].kind == Tok::Blank) ++k;
    return k;
  };
  std::vector<bool> after_literal(tokens.size(), false);
  // The last code token other than a ';': what a comment before it does not take away.
  std::size_t last_code = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (tokens[k].is_code() && !(tokens[k].kind == Tok::Punct && r.sql[tokens[k].start] == ';')) last_code = k;
  std::size_t previous_code = tokens.size();
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    const std::size_t before = previous_code;
    if (t.is_code()) previous_code = k;
    const bool quoted = (t.kind == Tok::String && t.quote != '$') || (t.kind == Tok::QuotedName && t.quote == '"');
    // A value that ends a comparison, quoted or a number, where a comment then cuts off the rest
    // of the condition (id = 2 -- AND role = 'user').
    const bool compared = before < tokens.size() && tokens[before].kind == Tok::Operator && comparison_operator(r.text(tokens[before]));
    const bool number = t.kind == Tok::Number && compared;
    if (!number && (!quoted || !t.closed)) continue;
    const std::size_t quote = t.end - 1;
    const std::size_t m = next_non_blank(k + 1);
    if (m >= tokens.size()) continue;
    const Token& n = tokens[m];
    if (number) {
      if (n.kind == Tok::LineComment && continues_condition(comment_content(r, n)))
        line.at(Kind::LineComment, r.sql, quote, n.start + marker_length(r, n));
      continue;
    }
    if (n.kind == Tok::LineComment && (cuts_code(comment_content(r, n), m < last_code) ||
                                       (compared && continues_condition(comment_content(r, n))))) {
      line.at(Kind::LineComment, r.sql, quote, n.start + marker_length(r, n));
      after_literal[m] = true;
    }
    // Right after the literal, left open, or taking away the close of a literal (an odd number of
    // quotes: ' /* ' AND password = 'x' */), however far from the literal it stands.
    if (n.kind == Tok::BlockComment && (m == k + 1 || !n.closed || hides_a_quote(comment_content(r, n))))
      block.at(Kind::BlockComment, r.sql, quote, n.start + 2);
    if (n.kind == Tok::Punct && r.sql[n.start] == ';') {
      const std::size_t after = next_non_blank(m + 1);
      // ';-- written as one, or a comment after the semicolon that cuts code.
      if (after < tokens.size() && tokens[after].kind == Tok::LineComment &&
          ((m == k + 1 && after == m + 1) || cuts_code(comment_content(r, tokens[after]))))
        truncation.at(Kind::Truncation, r.sql, quote, tokens[after].start + marker_length(r, tokens[after]));
    }
  }
  // Wherever it stands, a line comment that ends the text and takes away the close of a
  // literal cuts the statement short: the rest of the application's text (1' ORDER BY 3 -- ').
  // Read only where the reading's statements stand, as a literal another dialect reads whole
  // is no comment.
  if (!admissible) return;
  std::size_t k = tokens.size();
  while (k > 0 && (tokens[k - 1].kind == Tok::Blank || (tokens[k - 1].kind == Tok::Punct && r.sql[tokens[k - 1].start] == ';')))
    --k;
  if (k > 0 && tokens[k - 1].kind == Tok::LineComment && !after_literal[k - 1] &&
      hides_a_quote(comment_content(r, tokens[k - 1])))
    line.at(Kind::LineComment, r.sql, tokens[k - 1].start, tokens[k - 1].start + marker_length(r, tokens[k - 1]));
}

// ------------------------------------------------------------------ transaction_escape

struct TransactionRow {
  std::string_view first, second;
};
constexpr TransactionRow kTransactions[] = {
#define QL_TRANSACTION_STATEMENT(first, second) {first, second},
#include "engine/safety/scan_names.def"
};

void transaction_in(const Lexed& r, Collector& out) {
  const Code c{r};
  for (const auto& s : r.statements) {
    const std::size_t i = s.first;
    for (const auto& row : kTransactions) {
      if (!c.word(i, row.first)) continue;
      if (!row.second.empty() && !c.word(i + 1, row.second)) continue;
      std::size_t last = row.second.empty() ? i : i + 1;
      if (row.second.empty() && i + 1 <= s.last && (c.word(i + 1, "transaction") || c.word(i + 1, "work"))) last = i + 1;
      out.at(Kind::Transaction, r.code_text, c.at(i).start, c.at(last).end);
      break;
    }
  }
}

// ------------------------------------------------------------------ tautology_attack

// Per code token: whether it stands where a condition is read (WHERE, HAVING, ON, WHEN, a bare
// fragment) rather than in a select list, an assignment or the arguments of a call, where an
// always-true OR filters nothing.
std::vector<bool> in_condition(const Code& c) {
  std::vector<bool> out(c.size(), true);
  constexpr std::string_view kConditions[] = {"where", "having", "on", "when", "qualify", "and", "not"};
  constexpr std::string_view kValues[] = {"select", "set", "values", "by", "then", "else", "returning", "limit"};
  std::vector<bool> stack{true};
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.punct(i, '(')) {
      // A call's arguments are values; a parenthesised condition stays one.
      const bool call = i > 0 && c.at(i - 1).kind == Tok::Word &&
                        std::none_of(std::begin(kConditions), std::end(kConditions), [&](std::string_view w) { return c.word(i - 1, w); }) &&
                        !c.word(i - 1, "or") && !c.word(i - 1, "in") && !c.word(i - 1, "exists");
      stack.push_back(call ? false : stack.back());
      out[i] = stack.back();
      continue;
    }
    if (c.punct(i, ')')) {
      if (stack.size() > 1) stack.pop_back();
    } else if (c.punct(i, ';')) {
      stack.assign(1, true);
    } else if (c.punct(i, ',') && !stack.back()) {
    } else {
      for (std::string_view w : kConditions)
        if (c.word(i, w) && w != "and" && w != "not") stack.back() = true;
      for (std::string_view w : kValues)
        if (c.word(i, w)) stack.back() = false;
    }
    out[i] = stack.back();
  }
  return out;
}

// A qualified name at code token k: its last code token, or nothing.
std::optional<std::size_t> column_at(const Code& c, std::size_t k) {
  if (!c.name(k) || (k > 0 && c.punct(k - 1, '.'))) return std::nullopt;
  std::size_t last = k;
  while (c.punct(last + 1, '.') && c.name(last + 2)) last += 2;
  if (c.punct(last + 1, '(')) return std::nullopt;
  return last;
}

// The names the query level holding code token k brings in with its FROM: each relation's last
// name and its alias, a derived table's alias. Empty at the outermost level of a statement.
std::set<std::string> level_relations(const Code& c, std::size_t k) {
  std::set<std::string> out;
  // The nearest enclosing '(' that opens a SELECT; a parenthesised condition is no level.
  std::size_t open = k;
  int depth = 0;
  while (true) {
    if (open == 0 || c.punct(open - 1, ';')) return out;
    --open;
    if (c.punct(open, ')')) ++depth;
    if (c.punct(open, '(') && depth-- == 0) {
      if (c.word(open + 1, "select")) break;
      depth = 0;
    }
  }
  constexpr std::string_view kEnds[] = {"where", "group", "having", "order", "limit", "union", "intersect", "except",
                                        "on", "using", "window", "qualify", "fetch", "offset", "for"};
  constexpr std::string_view kNotAliases[] = {"where", "join", "inner", "left", "right", "full", "cross", "natural",
                                              "on", "using", "group", "order", "having", "limit", "union", "intersect",
                                              "except", "window", "qualify", "fetch", "offset", "for", "straight_join", "lateral"};
  const auto listed = [](std::string_view w, auto& list) {
    return std::any_of(std::begin(list), std::end(list), [&](std::string_view x) { return equals_ci(w, x); });
  };
  bool in_from = false, next_is_relation = false;
  depth = 0;
  for (std::size_t i = open + 1; i < c.size(); ++i) {
    if (c.punct(i, '(')) {
      ++depth;
      continue;
    }
    if (c.punct(i, ')')) {
      if (depth-- == 0) break;
      if (depth == 0 && next_is_relation) {  // a derived table: its alias follows
        next_is_relation = false;
        std::size_t alias = i + 1;
        if (c.word(alias, "as")) ++alias;
        if (c.name(alias) && !(c.at(alias).kind == Tok::Word && listed(c.text(alias), kNotAliases))) out.insert(c.value(alias));
      }
      continue;
    }
    if (depth > 0) continue;
    if (c.word(i, "from") || c.word(i, "join") || (in_from && c.punct(i, ','))) {
      in_from = true;
      next_is_relation = true;
      if (c.word(i + 1, "lateral")) ++i;
      continue;
    }
    if (c.at(i).kind == Tok::Word && listed(c.text(i), kEnds)) in_from = false;
    if (!next_is_relation || !c.name(i)) continue;
    next_is_relation = false;
    std::size_t last = i;
    while (c.punct(last + 1, '.') && c.name(last + 2)) last += 2;
    out.insert(c.value(last));
    std::size_t alias = last + 1;
    if (c.word(alias, "as")) ++alias;
    if (c.name(alias) && !(c.at(alias).kind == Tok::Word && listed(c.text(alias), kNotAliases))) out.insert(c.value(alias));
    i = last;
  }
  return out;
}

// Whether two spans each name a column alone (x, t.x, s.t.x) and name the same one: an
// unqualified name resolves to the relation of its own query that has it, and where two have it
// the engine refuses the text, so x and t.x are one column; two qualifiers must agree. In a
// subquery, the unqualified name is found in the subquery's own FROM first: beside a qualifier
// of the outer query (WHERE customer_id = o.customer_id) it names the inner row's column.
bool same_column(const Code& c, Span a, Span b) {
  const auto parts = [&](Span s) {
    std::vector<std::string> out;
    const auto last = s.first < s.second ? column_at(c, s.first) : std::nullopt;
    if (!last || *last + 1 != s.second) return out;
    for (std::size_t k = s.first; k < s.second; k += 2) out.push_back(c.value(k));
    return out;
  };
  const auto x = parts(a), y = parts(b);
  if (x.empty() || y.empty()) return false;
  const auto& shorter = x.size() <= y.size() ? x : y;
  const auto& longer = x.size() <= y.size() ? y : x;
  if (!std::equal(shorter.rbegin(), shorter.rend(), longer.rbegin())) return false;
  if (shorter.size() != 1 || longer.size() < 2) return true;
  const auto own = level_relations(c, a.first);
  return own.empty() || own.contains(longer[longer.size() - 2]);
}

// The operand of the OR at code token i that every row meets, as an attacker writes one beside
// the key the application compared: x = v OR x > 0 (or >= a bound not above 0, IS NOT NULL), or
// x IN (SELECT x FROM t) of a table the query reads with nothing to filter it. One past its end.
// One past an arithmetic step that keeps a value as it is (+ 0, - 0, * 1, / 1) at code token k,
// or k.
std::size_t past_identity(const Code& c, std::size_t k) {
  if (k + 1 >= c.size() || c.at(k + 1).kind != Tok::Number || c.at(k + 1).prefix != 0) return k;
  const std::string_view n = c.text(k + 1);
  const bool zero = n.find_first_not_of("0.") == std::string_view::npos;
  const bool one = !zero && n.find_first_not_of("0.1") == std::string_view::npos && std::strtod(std::string(n).c_str(), nullptr) == 1;
  if (((c.op(k, "+") || c.op(k, "-")) && zero) || ((c.op(k, "*") || c.op(k, "/")) && one)) return k + 2;
  return k;
}

// A pattern every text matches: LIKE '%', SIMILAR TO '%', a regular expression that asks for
// nothing ('', '.*', '^', '$', '.'), after the operator at code token k; one past it, or nothing.
std::optional<std::size_t> matches_every_text(const Code& c, std::size_t k) {
  const auto string_at = [&](std::size_t n) -> std::optional<std::string> {
    if (n >= c.size() || c.at(n).kind != Tok::String) return std::nullopt;
    return token_value(c.r, c.at(n));
  };
  const auto percents = [](const std::string& v) { return !v.empty() && v.find_first_not_of('%') == std::string::npos; };
  if (c.word(k, "like") || c.word(k, "ilike"))
    if (auto v = string_at(k + 1); v && percents(*v)) return k + 2;
  if (c.word(k, "similar") && c.word(k + 1, "to"))
    if (auto v = string_at(k + 2); v && percents(*v)) return k + 3;
  if (c.op(k, "~") || c.op(k, "~*") || c.word(k, "rlike") || c.word(k, "regexp"))
    if (auto v = string_at(k + 1))
      for (std::string_view any : {"", ".*", "^", "$", ".", "^.*", ".*$", "^.*$"})
        if (*v == any) return k + 2;
  return std::nullopt;
}

constexpr double kWholeRange =
#define QL_WHOLE_RANGE(bound) bound
#include "engine/safety/scan_names.def"
    ;

// A number written at code token k, with its sign; `k` moves past it. Nothing for anything else.
std::optional<double> number_at(const Code& c, std::size_t& k) {
  std::size_t n = k;
  const bool minus = c.op(n, "-");
  if (minus || c.op(n, "+")) ++n;
  if (n >= c.size() || c.at(n).kind != Tok::Number || c.at(n).prefix != 0) return std::nullopt;
  const double value = std::strtod(std::string(c.text(n)).c_str(), nullptr);
  k = n + 1;
  return minus ? -value : value;
}

std::optional<std::size_t> every_row_operand(const Code& c, std::size_t i, const std::vector<std::size_t>& match,
                                             const RelationUses& uses, const std::vector<bool>& relation) {
  const auto col = column_at(c, i + 1);
  if (!col) return std::nullopt;
  const std::string name = c.value(*col);
  const std::size_t k = *col + 1;
  // A column compared with itself (x = x, x <=> x, x + 0 >= x): true wherever it has a value.
  {
    const std::size_t op = past_identity(c, k);
    const bool compares = c.op(op, "=") || c.op(op, "<=>") || c.op(op, ">=") || c.op(op, "<=") || c.op(op, "==") ||
                          c.word(op, "like");
    const bool constant = c.word(i + 1, "null") || c.word(i + 1, "true") || c.word(i + 1, "false");
    if (const auto right = compares && !constant ? column_at(c, op + 1) : std::nullopt;
        right && same_column(c, {i + 1, *col + 1}, {op + 1, *right + 1}))
      return past_identity(c, *right + 1);
  }
  if (auto end = matches_every_text(c, k)) return end;
  if (c.word(k, "in") && c.punct(k + 1, '(') && c.word(k + 2, "select")) {
    const std::size_t close = match[k + 1];
    const auto inner = column_at(c, k + 3);
    if (!inner || c.value(*inner) != name || !c.word(*inner + 1, "from")) return std::nullopt;
    const std::size_t table = *inner + 2;
    const auto last = column_at(c, table);
    if (!last || !relation_name_at(c, table, relation)) return std::nullopt;
    std::size_t end = *last + 1;
    if (c.name(end) && !c.punct(end, ')')) ++end;  // an alias
    if (end != close || !uses.named_outside(table, k + 1, close)) return std::nullopt;
    return close + 1;
  }
  // The key the application compared just before the OR: x = v.
  if (i < 3 || !(c.at(i - 1).kind == Tok::Number || c.at(i - 1).kind == Tok::String)) return std::nullopt;
  std::size_t value = i - 1;
  if (c.at(value).kind == Tok::Number && c.op(value - 1, "-")) --value;
  if (value < 2 || !c.op(value - 1, "=")) return std::nullopt;
  std::size_t before = value - 2;
  while (before >= 2 && c.punct(before - 1, '.') && c.name(before - 2)) before -= 2;
  const auto key = column_at(c, before);
  if (!key || *key != value - 2) return std::nullopt;
  const bool same = c.value(*key) == name;
  // The key's own value negated (x = 3 OR x <> 3): every row with a value.
  if (same && (c.op(k, "<>") || c.op(k, "!="))) {
    bool equal = true;
    for (std::size_t a = value, b = k + 1; equal && a < i; ++a, ++b) equal = b < c.size() && c.text(a) == c.text(b);
    if (equal) return k + 1 + (i - value);
  }
  // Or apart from a value below every key (x = 3 OR x <> 0, x = 'a' OR x <> ''): every row too.
  if (same && (c.op(k, "<>") || c.op(k, "!="))) {
    std::size_t past = k + 1;
    if (const auto n = number_at(c, past); n && *n <= 0) return past;
    if (c.at(i - 1).kind == Tok::String && k + 1 < c.size() && c.at(k + 1).kind == Tok::String && c.at(k + 1).closed &&
        token_value(c.r, c.at(k + 1)).empty())
      return k + 2;
  }
  if (same && c.word(k, "is") && c.word(k + 1, "not") && c.word(k + 2, "null")) return k + 3;
  if (same && c.word(k, "is") && c.word(k + 1, "distinct") && c.word(k + 2, "from") && c.word(k + 3, "null")) return k + 4;
  const std::optional<double> v = c.at(i - 1).kind == Tok::Number ? number_at(c, value) : std::nullopt;
  // A range that reaches every value a key, count or amount holds, on any column: from below
  // zero or from zero on, up to QL_WHOLE_RANGE or past it; on the key itself, a range that with
  // the key's own value makes one range from the lowest keys (x = 0 OR x BETWEEN 1 AND 99), as
  // no one writes an ordinary filter.
  const auto from_bottom = [&](double lo, bool inclusive) {
    return same && v && std::min(*v, lo) <= 1 && *v >= lo - (inclusive ? 1 : 0);
  };
  if (c.op(k, ">") || c.op(k, ">=")) {
    std::size_t past = k + 1;
    const auto lo = number_at(c, past);
    if (!lo) return std::nullopt;
    const bool inclusive = c.op(k, ">=");
    if (*lo < 0 || (*lo == 0 && (inclusive || same)) || from_bottom(*lo, inclusive)) return past;
    return std::nullopt;
  }
  if (c.op(k, "<") || c.op(k, "<=")) {
    std::size_t past = k + 1;
    const auto hi = number_at(c, past);
    if (hi && *hi >= kWholeRange) return past;
    return std::nullopt;
  }
  if (c.word(k, "between")) {
    std::size_t past = k + 1;
    const auto lo = number_at(c, past);
    if (!lo || !c.word(past, "and")) return std::nullopt;
    ++past;
    const auto hi = number_at(c, past);
    if (!hi) return std::nullopt;
    if ((*lo <= 0 && *hi >= kWholeRange) || (from_bottom(*lo, true) && *v <= *hi + 1)) return past;
  }
  return std::nullopt;
}

// ---- operands every row meets, in the spellings every_row_operand does not read

constexpr std::string_view kOperandEnds[] = {
#define QL_CLAUSE_WORD(word) word,
#include "engine/safety/scan_names.def"
};

bool correlated_subquery(const Code& c, std::size_t open, std::size_t close, const std::vector<std::size_t>& match,
                         const std::vector<bool>& relation);

// Whether code token k ends the operand it stands in (a token other than an opening parenthesis).
bool ends_operand(const Code& c, std::size_t k) {
  if (c.punct(k, ')') || c.punct(k, ',') || c.punct(k, ';') || (c.r.dialect->pipes_are_or && c.op(k, "||"))) return true;
  return c.at(k).kind == Tok::Word &&
         std::any_of(std::begin(kOperandEnds), std::end(kOperandEnds), [&](std::string_view w) { return c.word(k, w); });
}

// One past the operand of OR that starts at code token `from`: up to OR, XOR, the || that means
// OR, a clause word, or a ')' ',' ';' of its own depth.
std::size_t operand_end(const Code& c, std::size_t from, const std::vector<std::size_t>& match) {
  std::size_t k = from;
  while (k < c.size()) {
    if (c.punct(k, '(')) {
      k = match[k] + 1;
      continue;
    }
    if (ends_operand(c, k)) break;
    ++k;
  }
  return std::min(k, c.size());
}


// The conjuncts of [from, to) at its own depth (the AND of a BETWEEN kept in its conjunct, and
// with `cases`, those of a CASE in its CASE).
std::vector<Span> conjuncts_of(const Code& c, Span s, const std::vector<std::size_t>& match,
                               const std::vector<std::size_t>* cases) {
  std::vector<Span> out;
  std::size_t start = s.first;
  bool between = false;
  for (std::size_t k = s.first; k < s.second; ++k) {
    if (c.punct(k, '(')) {
      k = match[k];
      continue;
    }
    if (cases && (*cases)[k] < s.second) {
      k = (*cases)[k];
      continue;
    }
    if (c.word(k, "between")) {
      between = true;
    } else if (c.word(k, "and") || c.op(k, "&&")) {
      if (between) {
        between = false;
        continue;
      }
      out.emplace_back(start, k);
      start = k + 1;
    }
  }
  out.emplace_back(start, s.second);
  return out;
}

// Whether two spans spell the same code tokens.
bool same_tokens(const Code& c, Span a, Span b) {
  if (a.second - a.first != b.second - b.first || a.first >= a.second) return false;
  for (std::size_t x = a.first, y = b.first; x < a.second; ++x, ++y) {
    if (c.at(x).kind != c.at(y).kind) return false;
    if (c.name(x) ? c.value(x) != c.value(y) : c.text(x) != c.text(y)) return false;
  }
  return true;
}

// The comparison operator of a span at its own depth, or nothing.
std::optional<std::size_t> comparison_in(const Code& c, Span s, const std::vector<std::size_t>& match) {
  for (std::size_t k = s.first; k < s.second; ++k) {
    if (c.punct(k, '(')) {
      k = match[k];
      continue;
    }
    for (std::string_view o : {"=", "<>", "!=", "<", ">", "<=", ">=", "<=>", "=="})
      if (c.op(k, o)) return k;
  }
  return std::nullopt;
}

// A constant bound: a signed number, a quoted number, or the empty text.
struct Bound {
  std::optional<double> number;
  bool empty_text = false;
};
std::optional<Bound> bound_of(const Code& c, Span s) {
  std::size_t k = s.first;
  if (auto v = number_at(c, k); v && k == s.second) return Bound{v, false};
  if (s.second != s.first + 1 || c.at(s.first).kind != Tok::String || !c.at(s.first).closed) return std::nullopt;
  const std::string v = token_value(c.r, c.at(s.first));
  if (v.empty()) return Bound{std::nullopt, true};
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (end != v.c_str() + v.size() || v.find_first_of("xXnNiI") != std::string::npos) return std::nullopt;
  return Bound{d, false};
}

// Whether a span is a value of the row: a column, or a call whose arguments name one and read
// no table (abs(price), coalesce(price, 0)), an arithmetic step that keeps a value after it.
bool row_value(const Code& c, Span s, const std::vector<std::size_t>& match) {
  if (const auto col = column_at(c, s.first)) return past_identity(c, *col + 1) == s.second;
  const auto last = call_at(c, s.first);
  if (!last) return false;
  const std::size_t close = match[*last + 1];
  if (close >= s.second || past_identity(c, close + 1) != s.second) return false;
  bool column = false;
  for (std::size_t k = *last + 2; k < close; ++k) {
    if (c.word(k, "select")) return false;
    if (column_at(c, k) && !c.word(k, "as") && !c.op(k - 1, "::") && !c.word(k - 1, "as")) column = true;
  }
  return column;
}

// Whether a range `value op bound` takes in every value a key, count, amount or text holds.
bool whole_range(std::string_view op, const Bound& b) {
  if (op == "<>" || op == "!=") return b.number && *b.number < 0;
  if (b.empty_text) return op == ">=" || op == ">";
  if (!b.number) return false;
  if (op == ">=") return *b.number <= 0;
  if (op == ">") return *b.number < 0;
  if (op == "<" || op == "<=") return *b.number >= kWholeRange;
  return false;
}

std::string_view flipped(std::string_view op) {
  if (op == "<") return ">";
  if (op == ">") return "<";
  if (op == "<=") return ">=";
  if (op == ">=") return "<=";
  return op;
}

bool zero_at(const Code& c, std::size_t k) {
  return k < c.size() && c.at(k).kind == Tok::Number && c.at(k).prefix == 0 &&
         c.text(k).find_first_not_of("0.") == std::string_view::npos;
}

// Whether a span is zero whatever value of the row it holds: x * 0, 0 * x, x - x.
bool zero_of_row(const Code& c, Span s, const std::vector<std::size_t>& match) {
  if (s.second - s.first < 3) return false;
  if (c.op(s.second - 2, "*") && zero_at(c, s.second - 1) && row_value(c, {s.first, s.second - 2}, match)) return true;
  if (c.op(s.first + 1, "*") && zero_at(c, s.first) && row_value(c, {s.first + 2, s.second}, match)) return true;
  for (std::size_t k = s.first + 1; k + 1 < s.second; ++k)
    if (c.op(k, "-") && same_tokens(c, {s.first, k}, {k + 1, s.second}) && row_value(c, {s.first, k}, match)) return true;
  return false;
}

// A range of one column against a bound: the column's span, the operator as if the column stood
// on the left, and the bound.
struct Range {
  Span value;
  std::string op;
  Bound bound;
};
std::optional<Range> range_of(const Code& c, Span s, const std::vector<std::size_t>& match) {
  const auto op = comparison_in(c, s, match);
  if (!op) return std::nullopt;
  const Span left{s.first, *op}, right{*op + 1, s.second};
  if (auto b = bound_of(c, right); b && row_value(c, left, match)) return Range{left, std::string(c.text(*op)), *b};
  if (auto b = bound_of(c, left); b && row_value(c, right, match))
    return Range{right, std::string(flipped(c.text(*op))), *b};
  return std::nullopt;
}

// Whether a conjunct is true for every row: a value compared with itself, zero of the row compared
// with zero, two equal constants, or, beside the application's key, a range of every value.
// A column kept apart from constants, in any spelling: x <> b, x != b, NOT x = b, x NOT IN (b, ...),
// x IS DISTINCT FROM b. The column's last code token and the constants, or nothing.
struct Apart {
  std::size_t column;
  std::vector<Bound> bounds;
};
std::optional<Apart> apart_from(const Code& c, Span s, const std::vector<std::size_t>& match) {
  const auto strip = [&](Span& x) {
    while (x.second - x.first > 2 && c.punct(x.first, '(') && match[x.first] + 1 == x.second) x = {x.first + 1, x.second - 1};
  };
  strip(s);
  const bool negated = c.word(s.first, "not");
  if (negated) {
    s.first++;
    strip(s);
  }
  const auto col = column_at(c, s.first);
  if (!col) return std::nullopt;
  const std::size_t k = *col + 1;
  const auto one = [&](std::size_t from) -> std::optional<Apart> {
    if (auto b = bound_of(c, {from, s.second})) return Apart{*col, {*b}};
    return std::nullopt;
  };
  if (negated) return c.op(k, "=") ? one(k + 1) : std::nullopt;
  if (c.op(k, "<>") || c.op(k, "!=")) return one(k + 1);
  if (c.word(k, "is") && c.word(k + 1, "distinct") && c.word(k + 2, "from")) return one(k + 3);
  if (c.word(k, "not") && c.word(k + 1, "in") && c.punct(k + 2, '(') && match[k + 2] + 1 == s.second) {
    Apart out{*col, {}};
    std::size_t from = k + 3;
    for (std::size_t e = from; e <= match[k + 2]; ++e) {
      if (!c.punct(e, ',') && e != match[k + 2]) continue;
      const auto b = bound_of(c, {from, e});
      if (!b) return std::nullopt;
      out.bounds.push_back(*b);
      from = e + 1;
    }
    return out.bounds.empty() ? std::nullopt : std::optional(std::move(out));
  }
  return std::nullopt;
}

// Whether a conjunct keeps a column apart only from values no row holds: a number below zero on
// any column, or on the application's key itself (`key`, its name) any number not above zero or
// the empty text, below every key. (A text column apart from '' is how a report asks for a value.)
bool apart_from_no_row(const Code& c, Span s, const std::vector<std::size_t>& match, const std::string* key) {
  const auto a = apart_from(c, s, match);
  if (!a) return false;
  const bool on_key = key && c.value(a->column) == *key;
  return std::all_of(a->bounds.begin(), a->bounds.end(), [&](const Bound& b) {
    return (on_key && b.empty_text) || (b.number && (*b.number < 0 || (on_key && *b.number <= 0)));
  });
}

bool every_row_conjunct(const Code& c, Span s, const std::vector<std::size_t>& match, bool beside_key,
                        const std::string* key = nullptr) {
  while (s.second - s.first > 2 && c.punct(s.first, '(') && match[s.first] + 1 == s.second) s = {s.first + 1, s.second - 1};
  if (beside_key && apart_from_no_row(c, s, match, key)) return true;
  const auto op = comparison_in(c, s, match);
  if (!op) return false;
  const std::string_view o = c.text(*op);
  const Span left{s.first, *op}, right{*op + 1, s.second};
  const bool reflexive = o == "=" || o == ">=" || o == "<=" || o == "<=>" || o == "==";
  // NULL compared with itself is NULL, but for <=>.
  bool null = false;
  for (std::size_t k = left.first; k < left.second; ++k) null = null || c.word(k, "null");
  if (reflexive && (same_tokens(c, left, right) || same_column(c, left, right)) && (!null || o == "<=>")) return true;
  if (o == "=" || o == "<=>" || o == "==") {
    if (zero_of_row(c, left, match) && right.second == right.first + 1 && zero_at(c, right.first)) return true;
    if (zero_of_row(c, right, match) && left.second == left.first + 1 && zero_at(c, left.first)) return true;
  }
  if (!beside_key) return false;
  const auto range = range_of(c, s, match);
  return range && whole_range(range->op, range->bound);
}

// Whether the operand before the OR at code token i is the application's own filter: it ends in
// a column compared with a constant (or two constants compared), one of its conjuncts being a
// column equal to a constant, the key a spliced value follows.
bool beside_key(const Code& c, std::size_t i, const std::vector<std::size_t>& match,
                const std::vector<std::size_t>& opening) {
  std::size_t k = i;
  while (k > 0) {
    const std::size_t p = k - 1;
    if (c.punct(p, ')') && opening[p] < p) {
      k = opening[p];
      continue;
    }
    if (c.punct(p, '(') || c.punct(p, ';') || c.punct(p, ',') || c.word(p, "or") || c.word(p, "xor") ||
        c.word(p, "where") || c.word(p, "having") || c.word(p, "on") || c.word(p, "when") ||
        (c.r.dialect->pipes_are_or && c.op(p, "||")))
      break;
    k = p;
  }
  if (k >= i) return false;
  const auto parts = conjuncts_of(c, {k, i}, match);
  const auto compares_constant = [&](Span s, bool equality) {
    const auto op = comparison_in(c, s, match);
    if (!op || (equality && !c.op(*op, "="))) return false;
    const Span left{s.first, *op}, right{*op + 1, s.second};
    const auto column = [&](Span v) { const auto col = column_at(c, v.first); return col && *col + 1 == v.second; };
    return (bound_of(c, right) || (right.second == right.first + 1 && c.at(right.first).kind == Tok::String)) &&
           (column(left) || (!equality && same_tokens(c, left, right)));
  };
  if (!compares_constant(parts.back(), false)) return false;
  return std::any_of(parts.begin(), parts.end(), [&](Span s) { return compares_constant(s, true); });
}

// An operand beside the key that names nothing of the outer row but reads a table: an
// uncorrelated subquery tested for rows or against a constant (OR EXISTS (SELECT 1 FROM users),
// OR (SELECT count(*) FROM users) >= 0). Its answer is the same for every row: all of them, or a
// bit of what it reads.
bool row_free_subquery_operand(const Code& c, Span s, const std::vector<std::size_t>& match,
                               const std::vector<bool>& relation) {
  constexpr std::string_view kWords[] = {"exists", "not", "in", "is", "null", "true", "false", "and", "between",
                                         "like", "any", "some", "all", "distinct", "from"};
  bool subquery = false;
  for (std::size_t k = s.first; k < s.second; ++k) {
    if (c.punct(k, '(') && c.word(k + 1, "select")) {
      if (match[k] >= s.second || correlated_subquery(c, k, match[k], match, relation)) return false;
      subquery = true;
      k = match[k];
      continue;
    }
    if (c.at(k).kind == Tok::Param) return false;
    if (!c.name(k) || c.punct(k + 1, '(') || c.op(k - 1, "::")) continue;
    if (c.at(k).kind == Tok::QuotedName ||
        std::none_of(std::begin(kWords), std::end(kWords), [&](std::string_view w) { return c.word(k, w); }))
      return false;
  }
  return subquery;
}

// Two ranges of one value that beside the key together take in every value (x >= 3 OR x < 3):
// the end of the second, or nothing.
// Whether two ranges of one value, x > 2 and x <= 2, take in every value between them.
bool ranges_cover(const Code& c, Span first, Span second, const std::vector<std::size_t>& match) {
  const auto a = range_of(c, first, match), b = range_of(c, second, match);
  if (!a || !b || !a->bound.number || !b->bound.number || !same_tokens(c, a->value, b->value)) return false;
  const auto lower = [](const Range& r) { return r.op == ">" || r.op == ">="; };
  const auto upper = [](const Range& r) { return r.op == "<" || r.op == "<="; };
  const Range* lo = lower(*a) && upper(*b) ? &*a : lower(*b) && upper(*a) ? &*b : nullptr;
  if (!lo) return false;
  const Range* hi = lo == &*a ? &*b : &*a;
  const double l = *lo->bound.number, h = *hi->bound.number;
  return h > l || (h == l && (lo->op == ">=" || hi->op == "<="));
}

std::optional<std::size_t> covering_ranges(const Code& c, Span first, const std::vector<std::size_t>& match) {
  if (!c.word(first.second, "or")) return std::nullopt;
  const Span second{first.second + 1, operand_end(c, first.second + 1, match)};
  if (ranges_cover(c, first, second, match)) return second.second;
  return std::nullopt;
}

// The operand of the OR at code token i that every row meets in those spellings: one past its end.
std::optional<std::size_t> every_row_spelling(const Code& c, std::size_t i, const std::vector<std::size_t>& match,
                                              const std::vector<std::size_t>& opening, const std::vector<bool>& relation) {
  const Span operand{i + 1, operand_end(c, i + 1, match)};
  if (operand.first >= operand.second) return std::nullopt;
  const bool key = beside_key(c, i, match, opening);
  // The key's name when the OR follows it directly (x = v OR ...).
  std::optional<std::string> key_name;
  if (i >= 3 && (c.at(i - 1).kind == Tok::Number || c.at(i - 1).kind == Tok::String)) {
    std::size_t value = i - 1;
    if (c.at(value).kind == Tok::Number && c.op(value - 1, "-")) --value;
    std::size_t before = value >= 2 ? value - 2 : 0;
    while (before >= 2 && c.punct(before - 1, '.') && c.name(before - 2)) before -= 2;
    if (const auto col = value >= 2 && c.op(value - 1, "=") ? column_at(c, before) : std::nullopt; col && *col == value - 2)
      key_name = c.value(*col);
  }
  const auto parts = conjuncts_of(c, operand, match);
  if (std::all_of(parts.begin(), parts.end(),
                  [&](Span s) { return every_row_conjunct(c, s, match, key, key_name ? &*key_name : nullptr); }))
    return operand.second;
  if (!key) return std::nullopt;
  if (row_free_subquery_operand(c, operand, match, relation)) return operand.second;
  return covering_ranges(c, operand, match);
}

// Whether a span names something of the row: a column or a parameter, not only constants and
// the words of the expression grammar.
bool names_row(const Code& c, Span s) {
  constexpr std::string_view kGrammar[] = {"null", "true", "false", "not", "is", "and", "like", "ilike", "between",
                                           "in", "unknown", "distinct", "from", "escape", "collate", "binary"};
  for (std::size_t k = s.first; k < s.second; ++k) {
    if (c.at(k).kind == Tok::Param || c.at(k).kind == Tok::QuotedName) return true;
    if (c.at(k).kind != Tok::Word || c.punct(k + 1, '(') || c.op(k - 1, "::")) continue;
    if (std::none_of(std::begin(kGrammar), std::end(kGrammar), [&](std::string_view w) { return c.word(k, w); }))
      return true;
  }
  return false;
}

// The operand of the OR at code token i when a conjunct of constants makes it false for every
// row while another conjunct tests the row ('admin' OR 'a'='b' AND password = 'x', AND binding
// tighter): the test is dead, and the rows the operand before the OR finds pass without it.
// One past its end.
std::optional<std::size_t> cancelled_filter(const Code& c, std::size_t i, const std::vector<std::size_t>& match) {
  const Span operand{i + 1, operand_end(c, i + 1, match)};
  if (operand.first >= operand.second || i == 0) return std::nullopt;
  const auto parts = conjuncts_of(c, operand, match);
  if (parts.size() < 2 || !always_false_operand(c.r, i + 1)) return std::nullopt;
  if (std::none_of(parts.begin(), parts.end(), [&](Span s) { return names_row(c, s); })) return std::nullopt;
  return operand.second;
}

// A column compared with a string literal, and the comparison read on past the literal's close
// into one the engine finds true whatever text the column holds (username = 'x'='x',
// status = 'x'^'0', name = ''-''): the value the application quoted ended early. The end of the
// comparison chain.
std::optional<std::size_t> past_literal_at(const Code& c, std::size_t k) {
  const auto last = column_at(c, k);
  if (!last) return std::nullopt;
  const std::size_t op = *last + 1, literal = op + 1;
  if (!(c.op(op, "=") || c.op(op, "==") || c.op(op, "<=>") || c.op(op, "<>") || c.op(op, "!=") || c.op(op, "<") ||
        c.op(op, ">") || c.op(op, "<=") || c.op(op, ">=")))
    return std::nullopt;
  if (literal >= c.size() || c.at(literal).kind != Tok::String || !c.at(literal).closed) return std::nullopt;
  const auto cond = always_true_past_literal(c.r, k, literal);
  if (!cond) return std::nullopt;
  return cond->end;
}

// `leading_conjuncts`: also an operand of OR whose first conjunct alone is a constant the engine
// finds true (x OR 1=1 AND role = 'user'), the shape of a spliced OR, which keeps the rows the
// conjuncts after it keep rather than every row.
// Per code token: whether it stands in the condition of a CASE's WHEN (WHEN ... THEN), however deep
// in parentheses, and not in a subquery there.
std::vector<bool> choosing_positions(const Code& c) {
  std::vector<bool> out(c.size(), false);
  std::vector<bool> when{false};
  for (std::size_t k = 0; k < c.size(); ++k) {
    out[k] = when.back();
    if (c.punct(k, ';')) when.assign(1, false);
    else if (c.punct(k, '(')) when.push_back(when.back());
    else if (c.punct(k, ')') && when.size() > 1) when.pop_back();
    else if (c.word(k, "when")) when.back() = true;
    else if (c.word(k, "then") || c.word(k, "else") || c.word(k, "end") || c.word(k, "select")) when.back() = false;
  }
  return out;
}

void tautology_in(const Lexed& r, Collector& out, bool leading_conjuncts) {
  const Code c{r};
  const auto condition = in_condition(c);
  const auto relation = relation_positions(c);
  const auto match = matching_parentheses(c);
  std::vector<std::size_t> opening(c.size(), c.size());
  for (std::size_t k = 0; k < c.size(); ++k)
    if (match[k] < c.size()) opening[match[k]] = k;
  const RelationUses uses(c, relation);
  const auto choosing = choosing_positions(c);
  // Per open parenthesis, and the text's own depth first: whether the last verb there deletes or
  // updates, whose WHERE changes_every_row weighs by the columns' nulls.
  std::vector<bool> changing{false};
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.punct(i, '(')) changing.push_back(false);
    if (c.punct(i, ')') && changing.size() > 1) changing.pop_back();
    if (c.punct(i, ';')) changing.assign(1, false);
    if (c.word(i, "delete") || c.word(i, "update")) changing.back() = true;
    if (c.word(i, "select") || c.word(i, "insert") || c.word(i, "merge")) changing.back() = false;
    if (!condition[i]) continue;
    if (auto end = past_literal_at(c, i); end && !out.has_start(c.at(i).start)) {
      out.at(Kind::TautologyString, r.live_text, c.at(i).start, c.at(*end - 1).end);
      continue;
    }
    // A column where the application's value stood, compared with the column itself (WHERE id =
    // id, p.id = (id)): the filter keeps every row with a value. No query filters so.
    if ((c.word(i, "where") || c.word(i, "having")) && !changing.back()) {
      // The condition ends where an operand does or at the next WHERE of its depth, whichever
      // comes first: a text of many WHEREs is read once, not once per WHERE to its end.
      std::size_t end = i + 1;
      while (end < c.size() && !c.word(end, "where") && (c.punct(end, '(') || !ends_operand(c, end)))
        end = c.punct(end, '(') ? match[end] + 1 : end + 1;
      for (Span part : conjuncts_of(c, {i + 1, std::min(end, c.size())}, match)) {
        const auto unwrapped = [&](Span v) {
          while (v.second - v.first > 2 && c.punct(v.first, '(') && match[v.first] + 1 == v.second) v = {v.first + 1, v.second - 1};
          return v;
        };
        part = unwrapped(part);
        const auto op = comparison_in(c, part, match);
        if (!op || !(c.op(*op, "=") || c.op(*op, "<=>") || c.op(*op, ">=") || c.op(*op, "<=") || c.op(*op, "=="))) continue;
        if (same_column(c, unwrapped({part.first, *op}), unwrapped({*op + 1, part.second})) && !out.has_start(c.at(part.first).start))
          out.at(Kind::TautologyEveryRow, r.live_text, c.at(part.first).start, c.at(part.second - 1).end);
      }
      continue;
    }
    // x XOR TRUE keeps every row x drops.
    if (!(c.word(i, "or") || c.word(i, "xor") || (r.dialect->pipes_are_or && c.op(i, "||")))) continue;
    // With nothing before it to join, the word is a name: XOR(-1, -2) is a call.
    if (i == 0 || c.punct(i - 1, '(') || c.punct(i - 1, ',')) continue;
    auto cond = always_true_operand(r, i + 1);
    // An operand of constants whose value is not known here picks a CASE's branch, not rows: the
    // form a function written out over constant arguments takes (WHEN 'a,b' = '' OR POSITION(',' IN
    // 'a,b') > 0). One known true is a tautology wherever it stands.
    if (!cond && !choosing[i]) cond = row_free_operand(r, i + 1);
    if (!cond && leading_conjuncts) cond = always_true_leading_conjunct(r, i + 1);
    if (!cond) {
      auto end = every_row_operand(c, i, match, uses, relation);
      if (!end) end = every_row_spelling(c, i, match, opening, relation);
      if (end && *end > i + 1 && !out.has_start(c.at(i).start)) {
        out.at(Kind::TautologyEveryRow, r.live_text, c.at(i).start, c.at(*end - 1).end);
      } else if (const auto dead = cancelled_filter(c, i, match); dead && !out.has_start(c.at(i).start)) {
        out.at(Kind::FilterCancelled, r.live_text, c.at(i).start, c.at(*dead - 1).end);
      }
      continue;
    }
    const std::size_t start = c.at(i).start;
    if (out.has_start(start)) continue;
    const Kind k = cond->shape == ConditionShape::Not      ? Kind::TautologyNot
                   : cond->shape == ConditionShape::Bare   ? Kind::TautologyBoolean
                   : cond->shape == ConditionShape::String ? Kind::TautologyString
                                                           : Kind::TautologyNumeric;
    out.at(k, r.live_text, start, c.at(cond->end - 1).end);
  }
}

// The table a DELETE or UPDATE changes: the name after DELETE FROM or UPDATE, the last before the
// WHERE at code token w.
std::optional<std::string> changed_table(const Code& c, std::size_t w) {
  std::optional<std::string> changed;
  for (std::size_t k = 0; k + 1 < w; ++k) {
    if (c.word(k, "update") && c.name(k + 1)) changed = c.value(k + 1);
    if (c.word(k, "delete") && c.word(k + 1, "from") && c.name(k + 2)) changed = c.value(k + 2);
  }
  return changed;
}

// The name a FROM item at code token k is known by after it: the alias after the name ([AS] a),
// or the name itself; and the code token past the item.
std::pair<std::string, std::size_t> known_as(const Code& c, std::size_t k) {
  constexpr std::string_view kAfter[] = {"where", "set", "using", "join", "on", "group", "order", "limit",
                                         "returning", "inner", "left", "right", "full", "cross", "natural"};
  std::size_t a = c.word(k + 1, "as") ? k + 2 : k + 1;
  if (c.name(a) && std::none_of(std::begin(kAfter), std::end(kAfter), [&](std::string_view w) { return c.word(a, w); }))
    return {c.value(a), a + 1};
  return {c.value(k), k + 1};
}

// The table the last DELETE or UPDATE before the WHERE at code token w changes (a WITH query's own too),
// and the name its columns are qualified with there.
struct Changed {
  std::string table, known;
};
std::optional<Changed> changed_item(const Code& c, std::size_t w) {
  std::optional<Changed> out;
  for (std::size_t k = 0; k + 1 < w; ++k) {
    std::optional<std::size_t> at;
    if (c.word(k, "update") && c.name(k + 1)) at = k + 1;
    if (c.word(k, "delete") && c.word(k + 1, "from") && c.name(k + 2)) at = k + 2;
    if (at) out = Changed{c.value(*at), known_as(c, *at).first};
  }
  return out;
}

// A column written at code token k as x, q.x or s.q.x: its qualifier (the name before it, empty
// when none), its name and the code token past it.
struct Written {
  std::string qualifier, column;
  std::size_t after;
};
std::optional<Written> written_column(const Code& c, std::size_t k) {
  const auto last = column_at(c, k);
  if (!last) return std::nullopt;
  if (*last == k) return Written{"", c.value(k), k + 1};
  return Written{c.value(*last - 2), c.value(*last), *last + 1};
}

// A query of a parent's rows with nothing to filter them, opened at code token `open`:
// ( SELECT [DISTINCT] [q.]y FROM p [[AS] a] ...: the parent, y (or, where `any_list`, nothing of
// the select list read) and the code token past the FROM item. q is p or a.
struct ParentQuery {
  std::string parent, known, column;
  std::size_t after;
};
std::optional<ParentQuery> parent_query(const Code& c, std::size_t open, bool any_list) {
  if (!c.punct(open, '(') || !c.word(open + 1, "select")) return std::nullopt;
  std::size_t k = open + 2;
  if (c.word(k, "distinct")) ++k;
  std::string column;
  if (any_list) {
    while (k < c.size() && !c.word(k, "from") && !c.punct(k, '(') && !c.punct(k, ')')) ++k;
  } else {
    const auto col = written_column(c, k);
    if (!col) return std::nullopt;
    column = col->column;
    k = col->after;
    if (!col->qualifier.empty()) column.insert(0, col->qualifier + ".");
  }
  if (!c.word(k, "from") || !c.name(k + 1) || c.punct(k + 2, '.')) return std::nullopt;
  const std::string parent = c.value(k + 1);
  const auto [known, after] = known_as(c, k + 1);
  if (!any_list) {
    if (const auto dot = column.find('.'); dot != std::string::npos) {
      const std::string q = column.substr(0, dot);
      if (q != known && q != parent) return std::nullopt;
      column.erase(0, dot + 1);
    }
  }
  return ParentQuery{parent, known, column, after};
}

// Whether the WITH of the statement before the WHERE at w names a query p: then p is not the table.
bool shadowed(const Code& c, std::size_t w, const std::string& name) {
  for (std::size_t k = 1; k + 2 < w; ++k)
    if ((c.word(k - 1, "with") || c.word(k - 1, "recursive") || c.punct(k - 1, ',')) && c.name(k) &&
        c.value(k) == name && c.word(k + 1, "as") && c.punct(k + 2, '('))
      return true;
  return false;
}

// Whether every row of `table` holds in `column` one of the values of `parent`'s `parent_column`:
// a NOT NULL column whose foreign key is that column, or the table's own column that always holds
// a value (a reference to itself).
bool holds_parent_value(const std::string& table, const std::string& column, const std::string& parent,
                        const std::string& parent_column, const References& references_of,
                        const std::function<bool(std::string_view)>& not_null) {
  if (table == parent && column == parent_column && not_null && not_null(column)) return true;
  return references_of && references_of(table, column, parent, parent_column);
}

// The one FROM item a DELETE's USING or an UPDATE's FROM joins to the changed table before the
// WHERE at code token w, a table named alone: its name and the name its columns are qualified with.
std::optional<Changed> joined_item(const Code& c, std::size_t w, const std::vector<std::size_t>& match) {
  std::optional<std::size_t> verb;
  for (std::size_t k = 0; k < w; ++k) {
    if (c.punct(k, '(')) {
      k = std::min(match[k], w);
      continue;
    }
    if (c.punct(k, ';')) verb.reset();
    if (c.word(k, "delete") || c.word(k, "update")) verb = k;
  }
  if (!verb) return std::nullopt;
  const char* clause = c.word(*verb, "delete") ? "using" : "from";
  bool set = c.word(*verb, "delete");
  for (std::size_t k = *verb + 1; k < w; ++k) {
    if (c.punct(k, '(')) {
      k = std::min(match[k], w);
      continue;
    }
    set = set || c.word(k, "set");
    if (!set || !c.word(k, clause) || !c.name(k + 1) || c.punct(k + 2, '.') || c.punct(k + 2, '(')) continue;
    const auto [known, after] = known_as(c, k + 1);
    if (after != w) return std::nullopt;
    return Changed{c.value(k + 1), known};
  }
  return std::nullopt;
}

// Whether [from, end) asks of each changed row that x of it holds a value of p.y, p's rows not
// filtered, where x holds one in every row (`references` says so: a NOT NULL column whose foreign
// key is p.y): x IN (SELECT y FROM p), with p aliased, y qualified or DISTINCT too, or
// EXISTS (SELECT ... FROM p WHERE p.y = t.x), the changed table's column qualified. A WITH query
// named p is not the table.
bool every_row_through_reference(const Code& c, std::size_t w, std::size_t from, std::size_t end,
                                 const std::vector<std::size_t>& match, const References& references_of,
                                 const std::function<bool(std::string_view)>& not_null) {
  const std::optional<Changed> changed = changed_item(c, w);
  if (!changed) return false;
  const auto references = [&](const std::string& table, const std::string& column, const std::string& parent,
                              const std::string& parent_column) {
    return holds_parent_value(table, column, parent, parent_column, references_of, not_null);
  };
  const auto of_changed = [&](const Written& x) {
    return x.qualifier.empty() || x.qualifier == changed->known || x.qualifier == changed->table;
  };
  if (c.word(from, "exists")) {
    const std::size_t open = from + 1;
    const auto q = parent_query(c, open, true);
    if (!q || !c.word(q->after, "where") || shadowed(c, w, q->parent)) return false;
    const auto a = written_column(c, q->after + 1);
    if (!a || !c.op(a->after, "=")) return false;
    const auto b = written_column(c, a->after + 1);
    if (!b || !c.punct(b->after, ')') || match[open] != b->after || b->after + 1 != end) return false;
    // The parent's side named by the subquery's own table or bare; the changed row's by its name.
    const auto of_parent = [&](const Written& x) { return x.qualifier.empty() || x.qualifier == q->known; };
    const auto outer = [&](const Written& x) {
      return !x.qualifier.empty() && x.qualifier != q->known && of_changed(x);
    };
    for (const auto& [p, x] : {std::pair{*a, *b}, std::pair{*b, *a}})
      if (of_parent(p) && outer(x) && references(changed->table, x.column, q->parent, p.column)) return true;
    return false;
  }
  const auto x = written_column(c, from);
  if (!x || !of_changed(*x) || !c.word(x->after, "in")) return false;
  const std::size_t open = x->after + 1;
  const auto q = parent_query(c, open, false);
  if (!q || !c.punct(q->after, ')') || match[open] != q->after || q->after + 1 != end || shadowed(c, w, q->parent))
    return false;
  return references(changed->table, x->column, q->parent, q->column);
}

// Whether [from, end) is x IN (SELECT x FROM q) where q is a WITH query of the statement that reads
// x of the very table the DELETE or UPDATE before the WHERE at w changes, with nothing to filter it.
bool every_row_through_with(const Code& c, std::size_t w, std::size_t from, std::size_t end,
                            const std::vector<std::size_t>& match) {
  const auto col = column_at(c, from);
  if (!col || !c.word(*col + 1, "in") || !c.punct(*col + 2, '(') || !c.word(*col + 3, "select")) return false;
  const std::size_t open = *col + 2;
  const auto inner = column_at(c, open + 2);
  if (!inner || *inner != open + 2 || c.value(*inner) != c.value(*col) || !c.word(*inner + 1, "from") ||
      !c.name(*inner + 2) || !c.punct(*inner + 3, ')') || match[open] != *inner + 3 || *inner + 4 != end)
    return false;
  const std::string query = c.value(*inner + 2);
  const std::optional<std::string> changed = changed_table(c, w);
  if (!changed) return false;
  for (std::size_t k = 1; k + 7 < w; ++k) {
    if (!(c.word(k - 1, "with") || c.punct(k - 1, ',')) || !c.name(k) || c.value(k) != query) continue;
    if (!c.word(k + 1, "as") || !c.punct(k + 2, '(') || !c.word(k + 3, "select")) continue;
    const auto body = column_at(c, k + 4);
    if (body && *body == k + 4 && c.value(*body) == c.value(*col) && c.word(k + 5, "from") && c.name(k + 6) &&
        c.value(k + 6) == *changed && c.punct(k + 7, ')') && match[k + 2] == k + 7)
      return true;
  }
  return false;
}

constexpr std::string_view kNullReplacing[] = {
#define QL_NULL_REPLACING_CALL(name) name,
#include "engine/safety/scan_names.def"
};

std::optional<double> constant_number(const Code& c, std::size_t from, std::size_t to);

// Whether [from, to) is a constant that is never NULL: a string literal or the constant arithmetic
// constant_number reads, either under casts (CAST(-1 AS INT), 'x'::text).
bool non_null_constant(const Code& c, std::size_t from, std::size_t to, const std::vector<std::size_t>& match) {
  for (int n = 0; n < 64 && from < to; ++n) {
    if (c.word(from, "cast") && c.punct(from + 1, '(') && match[from + 1] + 1 == to) {
      std::size_t as = from + 2;
      while (as < to - 1 && !c.word(as, "as")) as = c.punct(as, '(') ? match[as] + 1 : as + 1;
      if (as >= to - 1) return false;
      to = as;
      from += 2;
      continue;
    }
    if (to - from >= 3 && c.op(to - 2, "::") && c.name(to - 1)) {
      to -= 2;
      continue;
    }
    if (c.punct(from, '(') && match[from] + 1 == to) {
      ++from;
      --to;
      continue;
    }
    break;
  }
  if (from >= to) return false;
  if (to == from + 1 && c.at(from).kind == Tok::String && c.at(from).closed) return true;
  return constant_number(c, from, to).has_value();
}

// What a condition is for every row of the table the DELETE or UPDATE before the WHERE at w
// changes, read by its logic: true for all of them, false for all of them (never NULL), or no one
// answer. Its pieces are judged as the scanner judges an operand every row meets (a constant the
// engine finds true or one naming nothing of the row, a value compared with itself, x IN (SELECT x
// FROM t) of the table it changes or through a NOT NULL foreign key, two ranges taking in every
// value, a NOT NULL column tested for a value); a NOT flips a definite answer, an AND of definite
// answers and an OR of them are read as the engine reads them, and an OR of a test that is never
// NULL with its own negation (x IS NULL OR x IS NOT NULL) is true of every row whatever x holds.
class RowTruth {
 public:
  RowTruth(const Lexed& r, std::size_t w, const std::vector<std::size_t>& match, const RelationUses& uses,
           const std::vector<bool>& relation, const std::function<bool(std::string_view)>& not_null,
           const References& references)
      : r_(r), c_{r}, w_(w), match_(match), cases_(case_ends(c_)), uses_(uses), relation_(relation),
        not_null_(not_null), references_(references) {}

  // One past the condition that starts at code token `from`: its operands of OR up to what ends
  // the last, a CASE read whole.
  std::size_t condition_end(std::size_t from) const {
    for (;;) {
      const std::size_t end = operand_end_of(from, c_.size());
      if (end <= from || !(c_.word(end, "or") || c_.word(end, "xor"))) return end;
      from = end + 1;
    }
  }

  std::optional<bool> of(Span s, int depth = 0) const {
    // Nesting past this is no filter an application writes; no answer keeps the stack bounded.
    if (depth > kMaxDepth) return std::nullopt;
    s = unwrapped(s);
    if (s.first >= s.second) return std::nullopt;
    const std::vector<Span> operands = operands_of(s);
    if (operands.empty()) return std::nullopt;
    if (operands.size() > 1) {
      bool all_false = true;
      std::map<std::string, unsigned> tests;  // per IS test, the polarities its operands take
      std::vector<Span> cores;
      for (Span o : operands) cores.push_back(core(o));
      for (std::size_t k = 0; k < operands.size(); ++k) {
        const auto t = of(operands[k], depth + 1);
        if (t && *t) return true;
        all_false = all_false && t && !*t;
        if (k + 1 < operands.size() && ranges_cover(c_, cores[k], cores[k + 1], match_) &&
            valued({operands[k].first, operands[k + 1].second}))
          return true;
        if (const auto test = is_test(cores[k])) {
          unsigned& seen = tests[test->first];
          seen |= test->second ? 1U : 2U;
          if (seen == 3U) return true;
        }
      }
      if (all_false) return false;
      return std::nullopt;
    }
    const auto parts = conjuncts_of(c_, s, match_, &cases_);
    if (parts.size() > 1) {
      bool all_true = true;
      for (Span p : parts) {
        const auto t = of(p, depth + 1);
        if (t && !*t) return false;
        all_true = all_true && t && *t;
      }
      if (all_true) return true;
      return std::nullopt;
    }
    // NOT EXISTS (...) too: the NOT of what the EXISTS is.
    if (c_.word(s.first, "not"))
      if (const auto t = of({s.first + 1, s.second}, depth + 1)) return !*t;
    return leaf(s);
  }

 private:
  static constexpr int kMaxDepth = 64;

  Span unwrapped(Span s) const {
    while (s.second - s.first > 2 && c_.punct(s.first, '(') && match_[s.first] + 1 == s.second &&
           !c_.word(s.first + 1, "select"))
      s = {s.first + 1, s.second - 1};
    return s;
  }

  // An operand without the conjuncts at its front and back that are constants the engine finds
  // true (TRUE AND x > 0 is x > 0), so that what its pieces test is read as it stands. Each is
  // valued alone, not through `of`, so that nesting costs no more than once per level.
  Span core(Span s) const {
    s = unwrapped(s);
    const std::vector<Span> parts = conjuncts_of(c_, s, match_);
    if (parts.size() < 2) return s;
    const auto constant_true = [&](Span p) {
      if (p.first >= p.second) return false;
      const Lexed alone = lex(r_.sql.substr(c_.at(p.first).start, c_.at(p.second - 1).end - c_.at(p.first).start), *r_.dialect);
      const auto t = always_true_operand(alone, 0);
      return t && t->end == alone.code.size();
    };
    std::size_t a = 0, b = parts.size();
    while (b - a > 1 && constant_true(parts[a])) ++a;
    while (b - a > 1 && constant_true(parts[b - 1])) --b;
    return unwrapped({parts[a].first, parts[b - 1].second});
  }

  // The operands of an OR (or XOR, read as before) at the span's own depth; none where something
  // else ends one inside the span.
  std::vector<Span> operands_of(Span s) const {
    std::vector<Span> out;
    for (std::size_t from = s.first;;) {
      const std::size_t end = operand_end_of(from, s.second);
      if (end <= from) return {};
      out.emplace_back(from, end);
      if (end == s.second) return out;
      if (!c_.word(end, "or") && !c_.word(end, "xor")) return {};
      from = end + 1;
    }
  }

  // operand_end's walk, held to `limit`, a CASE read whole: a conjunct's own reading stops at its AND.
  std::size_t operand_end_of(std::size_t from, std::size_t limit) const {
    std::size_t end = from;
    while (end < limit && (c_.punct(end, '(') || cases_[end] < c_.size() || !ends_operand(c_, end)))
      end = c_.punct(end, '(') ? match_[end] + 1 : cases_[end] < c_.size() ? cases_[end] + 1 : end + 1;
    return std::min(end, limit);
  }

  // A test that is never NULL, x IS [NOT] NULL (TRUE, FALSE, UNKNOWN) under any NOTs: what it
  // tests spelled out with the word it tests for, and whether it holds where that test does.
  std::optional<std::pair<std::string, bool>> is_test(Span s) const {
    bool holds = true;
    for (int n = 0; n <= kMaxDepth; ++n) {
      s = unwrapped(s);
      if (s.first >= s.second || !c_.word(s.first, "not")) break;
      holds = !holds;
      ++s.first;
    }
    if (s.second - s.first < 3 || conjuncts_of(c_, s, match_, &cases_).size() != 1) return std::nullopt;
    const std::size_t last = s.second - 1;
    constexpr std::string_view kTested[] = {"null", "true", "false", "unknown"};
    if (std::none_of(std::begin(kTested), std::end(kTested), [&](std::string_view x) { return c_.word(last, x); }))
      return std::nullopt;
    std::size_t is = last - 1;
    if (c_.word(is, "not")) {
      holds = !holds;
      --is;
    }
    if (is <= s.first || !c_.word(is, "is")) return std::nullopt;
    // What is tested is a column or a parenthesized value, so no reading of precedence can part the
    // two tests; and it calls nothing, whose value might differ between them (random()).
    const auto col = column_at(c_, s.first);
    if (!(col && *col + 1 == is) && !(c_.punct(s.first, '(') && match_[s.first] + 1 == is)) return std::nullopt;
    std::string key;
    for (std::size_t k = s.first; k < is; ++k) {
      if (c_.name(k) && c_.punct(k + 1, '(')) return std::nullopt;
      key.append(c_.name(k) ? c_.value(k) : std::string(c_.text(k))).push_back('\x1f');
    }
    key.append(c_.value(last));
    return std::pair{key, holds};
  }

  // Whether code token k calls one of kNullReplacing with a constant other than NULL for an
  // argument (0, -1, 'x', CAST(-1 AS INT)): its value is never NULL.
  bool replaced_null(std::size_t k) const {
    if (!c_.name(k) || !c_.punct(k + 1, '(') ||
        std::none_of(std::begin(kNullReplacing), std::end(kNullReplacing), [&](std::string_view n) { return c_.word(k, n); }))
      return false;
    const std::size_t close = match_[k + 1];
    if (close >= c_.size()) return false;
    for (std::size_t a = k + 2, first = k + 2; a <= close; ++a) {
      if (c_.punct(a, '(')) {
        a = match_[a];
        continue;
      }
      if (!c_.punct(a, ',') && a != close) continue;
      if (non_null_constant(c_, first, a, match_)) return true;
      first = a + 1;
    }
    return false;
  }

  // A column's NULL fails every comparison: the judgements of values hold for columns that have one,
  // or that a call replaces by a literal where they have none.
  bool valued(Span s) const {
    constexpr std::string_view kWords[] = {"null", "true", "false", "not", "and", "or", "is", "in", "select", "from"};
    for (std::size_t k = s.first; k < s.second; ++k) {
      if (replaced_null(k)) {
        k = match_[k + 1];
        continue;
      }
      if (!c_.name(k) || c_.punct(k + 1, '(') || c_.punct(k + 1, '.')) continue;
      if (c_.at(k).kind == Tok::Word && std::any_of(std::begin(kWords), std::end(kWords), [&](std::string_view x) { return c_.word(k, x); }))
        continue;
      if (!not_null_(c_.value(k))) return false;
    }
    return true;
  }

  // A value compared with itself by a comparison that takes NULL for a value: x <=> x,
  // x IS NOT DISTINCT FROM x. What is compared calls nothing (random()).
  bool null_safe_self_comparison(Span s) const {
    for (std::size_t k = s.first; k < s.second; ++k) {
      if (c_.punct(k, '(')) {
        k = match_[k];
        continue;
      }
      std::size_t past = 0;
      if (c_.op(k, "<=>")) past = k + 1;
      if (c_.word(k, "is") && c_.word(k + 1, "not") && c_.word(k + 2, "distinct") && c_.word(k + 3, "from")) past = k + 4;
      if (!past) continue;
      const Span left{s.first, k}, right{past, s.second};
      for (std::size_t x = s.first; x < s.second; ++x)
        if (c_.name(x) && c_.punct(x + 1, '(')) return false;
      return same_tokens(c_, left, right) || same_column(c_, left, right);
    }
    return false;
  }

  std::optional<bool> leaf(Span s) const {
    const std::size_t from = s.first, end = s.second;
    // The constant readings read to the end of an operand of OR: a conjunct ahead of an AND is read
    // on its own, and so once.
    if (end >= c_.size() || ends_operand(c_, end)) {
      if (const auto t = always_true_operand(r_, from); t && t->end == end) return true;
      if (const auto t = row_free_operand(r_, from); t && t->end == end) return true;
    } else {
      const Lexed alone = lex(r_.sql.substr(c_.at(from).start, c_.at(end - 1).end - c_.at(from).start), *r_.dialect);
      if (const auto t = always_true_operand(alone, 0); t && t->end == alone.code.size()) return true;
      if (const auto t = row_free_operand(alone, 0); t && t->end == alone.code.size()) return true;
    }
    if (const auto col = column_at(c_, from); col && c_.word(*col + 1, "is") && not_null_(c_.value(*col))) {
      if (*col + 4 == end && c_.word(*col + 2, "not") && c_.word(*col + 3, "null")) return true;
      if (*col + 3 == end && c_.word(*col + 2, "null")) return false;
    }
    // COALESCE(x, 'y') IS NOT NULL: a value a constant stands in for where it has none.
    if (replaced_null(from)) {
      const std::size_t is = match_[from + 1] + 1;
      if (is + 3 == end && c_.word(is, "is") && c_.word(is + 1, "not") && c_.word(is + 2, "null")) return true;
      if (is + 2 == end && c_.word(is, "is") && c_.word(is + 1, "null")) return false;
    }
    if (valued(s) && every_row_conjunct(c_, s, match_, false)) return true;
    if (null_safe_self_comparison(s)) return true;
    // Read behind an AND, the key-beside-an-OR reading of a value before it would be another's.
    const bool after_and = from >= 2 && (c_.word(from - 1, "and") || c_.op(from - 1, "&&")) &&
                           (c_.at(from - 2).kind == Tok::Number || c_.at(from - 2).kind == Tok::String);
    if (!after_and && from > 0 && valued(s)) {
      const auto e = every_row_operand(c_, from - 1, match_, uses_, relation_);
      if (e && *e == end) return true;
    }
    if (every_row_through_with(c_, w_, from, end, match_) && valued({from, from + 1})) return true;
    if (every_row_through_reference(c_, w_, from, end, match_, references_, not_null_)) return true;
    return std::nullopt;
  }

  const Lexed& r_;
  const Code c_;
  std::size_t w_;
  const std::vector<std::size_t>& match_;
  const std::vector<std::size_t> cases_;
  const RelationUses& uses_;
  const std::vector<bool>& relation_;
  const std::function<bool(std::string_view)>& not_null_;
  const References& references_;
};

// Whether a WHERE [s) of a DELETE ... USING p or an UPDATE ... FROM p, p's rows not filtered,
// pairs every changed row with one of p's: an AND of p.y = t.x, where every t.x holds one of p.y's
// values (a NOT NULL foreign key, or t's own column that always holds one), and of conditions
// every row meets.
bool joins_every_row(const Code& c, std::size_t w, Span s, const std::vector<std::size_t>& match, const RowTruth& truth,
                     const std::function<bool(std::string_view)>& not_null, const References& references) {
  const std::optional<Changed> changed = changed_item(c, w);
  const std::optional<Changed> parent = joined_item(c, w, match);
  if (!changed || !parent || parent->known == changed->known) return false;
  const auto pairs = [&](Span p) {
    while (p.second - p.first > 2 && c.punct(p.first, '(') && match[p.first] + 1 == p.second) p = {p.first + 1, p.second - 1};
    const auto a = written_column(c, p.first);
    if (!a || !c.op(a->after, "=")) return false;
    const auto b = written_column(c, a->after + 1);
    if (!b || b->after != p.second) return false;
    const auto of = [&](const Written& x, const Changed& item) {
      return x.qualifier == item.known || (x.qualifier == item.table && item.known == item.table);
    };
    for (const auto& [x, y] : {std::pair{*a, *b}, std::pair{*b, *a}})
      if (of(x, *changed) && of(y, *parent) &&
          holds_parent_value(changed->table, x.column, parent->table, y.column, references, not_null))
        return true;
    return false;
  };
  bool joined = false;
  for (Span p : conjuncts_of(c, s, match)) {
    if (pairs(p)) {
      joined = true;
      continue;
    }
    if (const auto t = truth.of(p); !t || !*t) return false;
  }
  return joined;
}

// Whether the condition from code token `start` of the WHERE at w, of a DELETE or UPDATE at the
// text's own depth or a WITH query's body, keeps every row.
bool keeps_every_row(const Lexed& r, std::size_t w, std::size_t start, const std::vector<std::size_t>& match,
                     const RelationUses& uses, const std::vector<bool>& relation,
                     const std::function<bool(std::string_view)>& not_null, const References& references) {
  const RowTruth truth(r, w, match, uses, relation, not_null, references);
  const std::size_t end = truth.condition_end(start);
  if (end <= start) return false;
  if (const auto t = truth.of({start, end}); t && *t) return true;
  return joins_every_row(Code{r}, w, {start, end}, match, truth, not_null, references);
}

// ------------------------------------------------------------------ sleep_attack

struct WorkCall {
  std::string_view name;
  std::size_t from, to;
};
constexpr WorkCall kWorkCalls[] = {
#define QL_WORK_CALL(name, from, to) {name, from, to},
#include "engine/safety/scan_names.def"
};
struct SizedRelation {
  std::string_view prefix, infix;
};
constexpr SizedRelation kSizedRelations[] = {
#define QL_SIZED_RELATION(prefix, infix) {prefix, infix},
#include "engine/safety/scan_names.def"
};

// The rows of a relation of kSizedRelations named at code token k, or nothing.
std::optional<double> sized_relation_at(const Code& c, std::size_t k) {
  if (!c.name(k) || c.punct(k + 1, '(') || c.punct(k + 1, '.')) return std::nullopt;
  const std::string v = c.value(k);
  for (const auto& row : kSizedRelations) {
    if (!v.starts_with(row.prefix)) continue;
    const std::size_t infix = v.find(row.infix, row.prefix.size());
    if (infix == std::string::npos) continue;
    const std::string from = v.substr(row.prefix.size(), infix - row.prefix.size());
    std::string to = v.substr(infix + row.infix.size());
    to = to.substr(0, to.find('_'));
    const auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
    if (digits(from) && digits(to)) return std::abs(std::strtod(to.c_str(), nullptr) - std::strtod(from.c_str(), nullptr));
  }
  return std::nullopt;
}

constexpr double kHeavyWork =
#define QL_HEAVY_WORK(rows) rows
#include "engine/safety/scan_names.def"
    ;

// The value of the constant arithmetic in [from, to): numbers (or strings of one, which the
// engines read as numbers where one is asked for), signs, ^ / * + -, casts, parentheses; nothing
// for anything else.
std::optional<double> constant_number(const Code& c, std::size_t from, std::size_t to) {
  std::size_t i = from;
  std::function<std::optional<double>()> sum;
  const auto factor = [&]() -> std::optional<double> {
    double sign = 1;
    while (i < to && (c.op(i, "-") || c.op(i, "+"))) sign = c.op(i++, "-") ? -sign : sign;
    std::optional<double> v;
    if (c.punct(i, '(')) {
      ++i;
      v = sum();
      if (!v || !c.punct(i, ')')) return std::nullopt;
      ++i;
    } else if (i + 1 < to && (c.word(i, "power") || c.word(i, "pow")) && c.punct(i + 1, '(')) {
      // A power of constants, as the engines all write one.
      i += 2;
      const auto base = sum();
      if (!base || !c.punct(i, ',')) return std::nullopt;
      ++i;
      const auto exponent = sum();
      if (!exponent || !c.punct(i, ')') || *exponent > 64) return std::nullopt;
      ++i;
      v = std::pow(*base, *exponent);
    } else if (i + 1 < to && c.word(i, "cast") && c.punct(i + 1, '(')) {
      // CAST(v AS type): the value, whatever type holds it.
      i += 2;
      v = sum();
      if (!v || !c.word(i, "as")) return std::nullopt;
      for (int depth = 0; i < to && (depth > 0 || !c.punct(i, ')')); ++i)
        depth += c.punct(i, '(') ? 1 : c.punct(i, ')') ? -1 : 0;
      if (!c.punct(i, ')')) return std::nullopt;
      ++i;
    } else if (i < to && (c.at(i).kind == Tok::Number || c.at(i).kind == Tok::String) && c.at(i).prefix == 0) {
      const std::string t = c.at(i).kind == Tok::String ? token_value(c.r, c.at(i)) : std::string(c.text(i));
      char* end = nullptr;
      const double d = std::strtod(t.c_str(), &end);
      if (t.empty() || end != t.c_str() + t.size()) return std::nullopt;
      v = d;
      ++i;
    } else {
      return std::nullopt;
    }
    while (i + 1 < to && c.op(i, "::") && c.name(i + 1)) i += 2;
    return sign * *v;
  };
  // a ^ b as the dialect computes it, binding tighter than * and / in every dialect that has it.
  const auto raised = [&]() -> std::optional<double> {
    auto v = factor();
    const Caret caret = c.r.dialect->caret;
    while (v && caret != Caret::Unread && i < to && c.op(i, "^")) {
      ++i;
      const auto w = factor();
      if (!w) return std::nullopt;
      if (caret == Caret::Power) {
        if (*w > 64) return std::nullopt;
        v = std::pow(*v, *w);
      } else {
        if (std::abs(*v) > 9e15 || std::abs(*w) > 9e15) return std::nullopt;
        v = static_cast<double>(static_cast<std::uint64_t>(std::llround(*v)) ^ static_cast<std::uint64_t>(std::llround(*w)));
      }
    }
    return v;
  };
  const auto product = [&]() -> std::optional<double> {
    auto v = raised();
    while (v && i < to && (c.op(i, "*") || c.op(i, "/"))) {
      const bool times = c.op(i++, "*");
      const auto w = raised();
      if (!w || (!times && *w == 0)) return std::nullopt;
      v = times ? *v * *w : *v / *w;
    }
    return v;
  };
  sum = [&]() -> std::optional<double> {
    auto v = product();
    while (v && i < to && (c.op(i, "+") || c.op(i, "-"))) {
      const bool plus = c.op(i++, "+");
      const auto w = product();
      if (!w) return std::nullopt;
      v = plus ? *v + *w : *v - *w;
    }
    return v;
  };
  const auto v = sum();
  if (!v || i != to) return std::nullopt;
  return v;
}

// The work a call of kWorkCalls starting at code token i asks for, where its size arguments are
// constants: the last code token of the call and the size.
std::optional<std::pair<std::size_t, double>> work_call_at(const Code& c, std::size_t i, const std::vector<std::size_t>& match) {
  const auto last = call_at(c, i);
  if (!last) return std::nullopt;
  const std::string v = c.value(*last);
  const auto row = std::find_if(std::begin(kWorkCalls), std::end(kWorkCalls), [&](const WorkCall& w) { return w.name == v; });
  if (row == std::end(kWorkCalls)) return std::nullopt;
  const std::size_t open = *last + 1, close = match[open];
  if (close >= c.size()) return std::nullopt;
  // The arguments at depth 0, as [first, end) spans.
  std::vector<std::pair<std::size_t, std::size_t>> arguments;
  std::size_t first = open + 1;
  for (std::size_t k = open + 1; k <= close; ++k) {
    if (c.punct(k, '(') && k != close) {
      k = match[k];
      continue;
    }
    if (c.punct(k, ',') || k == close) {
      arguments.emplace_back(first, k);
      first = k + 1;
    }
  }
  const auto argument = [&](std::size_t n) -> std::optional<double> {
    if (n == 0) return 0.0;
    if (n > arguments.size()) return std::nullopt;
    return constant_number(c, arguments[n - 1].first, arguments[n - 1].second);
  };
  const auto a = argument(row->from), b = argument(row->to);
  if (!a || !b) return std::nullopt;
  return std::pair{close, std::abs(*b - *a)};
}

// The FROM list of a query level whose items no condition of the level ties to one another (no
// ON or USING, no comparison of two names in its WHERE) and whose rows multiply to a heavy
// query: three items or more, or items of known sizes (calls of kWorkCalls) that reach
// kHeavyWork. `from` is the FROM keyword; the list's last code token, or nothing.
std::optional<std::size_t> heavy_cross_join(const Code& c, std::size_t from, const std::vector<std::size_t>& match) {
  constexpr std::string_view kEnds[] = {"group", "order", "having", "limit", "union", "intersect", "except",
                                        "window", "returning", "qualify", "fetch", "offset", "for", "into"};
  std::size_t items = 1, last = from;
  double known = 1;
  bool tied = false, in_where = false;
  for (std::size_t k = from + 1; k < c.size(); ++k) {
    if (c.punct(k, ')') || c.punct(k, ';')) break;
    if (std::any_of(std::begin(kEnds), std::end(kEnds), [&](std::string_view w) { return c.word(k, w); })) break;
    if (c.word(k, "where")) in_where = true;
    if (c.word(k, "on") || c.word(k, "using")) tied = true;
    if (!in_where && (c.punct(k, ',') || c.word(k, "join"))) ++items;
    if (in_where && c.op(k, "=") && k > 0 && c.name(k - 1) && c.name(k + 1) && !c.punct(k + 2, '(')) tied = true;
    if (!in_where) {
      if (auto work = work_call_at(c, k, match)) known *= std::max(work->second, 1.0);
      else if (auto rows = sized_relation_at(c, k)) known *= std::max(*rows, 1.0);
    }
    if (c.punct(k, '(')) k = match[k];
    if (k < c.size()) last = k;
  }
  if (tied || items < 2 || (items < 3 && known < kHeavyWork)) return std::nullopt;
  return last;
}

// A recursive query that starts at code token i (WITH RECURSIVE) whose recursive term reads
// nothing but its own rows, a counter, with no bound below kHeavyWork in its condition and no
// LIMIT below it after: the last code token of the WITH's first query, or nothing.
std::optional<std::size_t> heavy_recursion(const Code& c, std::size_t i, const std::vector<std::size_t>& match,
                                           const std::vector<bool>& relation) {
  if (!c.word(i, "with") || !c.word(i + 1, "recursive") || !c.name(i + 2)) return std::nullopt;
  const std::string self = c.value(i + 2);
  std::size_t k = i + 3;
  if (c.punct(k, '(')) k = match[k] + 1;
  if (!c.word(k, "as") || !c.punct(k + 1, '(')) return std::nullopt;
  const std::size_t open = k + 1, close = match[open];
  if (close >= c.size()) return std::nullopt;
  std::optional<std::size_t> term;
  for (std::size_t j = open + 1; j < close; ++j) {
    if (c.punct(j, '(')) j = match[j];
    else if (c.word(j, "union")) term = j;
  }
  if (!term) return std::nullopt;
  std::optional<double> bound;
  bool where = false;
  for (std::size_t j = *term + 1; j < close; ++j) {
    if (relation[j] && c.name(j) && !c.word(j, "select") && c.value(j) != self) return std::nullopt;
    if (c.word(j, "where")) where = true;
    // A bound of another kind (a date, a text) stops the counter at a size not told here.
    if (where && j < c.size() && c.at(j).kind == Tok::String) return std::nullopt;
    if (where && j < c.size() && c.at(j).kind == Tok::Number) {
      const double v = std::abs(std::strtod(std::string(c.text(j)).c_str(), nullptr));
      bound = std::min(bound.value_or(v), v);
    }
    if (c.punct(j, '(')) j = match[j];
  }
  if (bound && *bound < kHeavyWork) return std::nullopt;
  // The query that reads the counter: a LIMIT of its own level stops it, after the rows its
  // OFFSET skips.
  std::optional<double> limit;
  double offset = 0;
  for (std::size_t j = close + 1; j < c.size() && !c.punct(j, ')') && !c.punct(j, ';'); ++j) {
    if (c.punct(j, '(')) {
      j = match[j];
      continue;
    }
    std::size_t n = j + 1;
    if (c.word(n, "first") || c.word(n, "next")) ++n;
    if (n >= c.size() || c.at(n).kind != Tok::Number) continue;
    const double v = std::strtod(std::string(c.text(n)).c_str(), nullptr);
    if (c.word(j, "limit") || c.word(j, "fetch")) limit = v;
    if (c.word(j, "offset")) offset = v;
  }
  if (limit && *limit + offset < kHeavyWork) return std::nullopt;
  return close;
}

void time_delay_in(const Lexed& r, Collector& out) {
  const Code c{r};
  std::vector<bool> spliced;
  std::vector<std::size_t> match;
  std::vector<bool> relation;
  for (std::size_t i = 0; i < c.size(); ++i) {
    // A heavy query where a spliced value stands: work that grows with a number, rows that
    // multiply, a counter that does not stop.
    if (c.word(i, "from") || c.word(i, "with") || (c.name(i) && c.punct(i + 1, '('))) {
      if (spliced.empty()) spliced = spliced_positions(c);
      if (match.empty()) {
        match = matching_parentheses(c);
        relation = relation_positions(c);
      }
      if (spliced[i]) {
        std::optional<std::size_t> heavy;
        if (c.word(i, "from")) heavy = heavy_cross_join(c, i, match);
        else if (c.word(i, "with") && i > 0 && !c.punct(i - 1, ';')) heavy = heavy_recursion(c, i, match, relation);
        else if (auto work = work_call_at(c, i, match); work && work->second >= kHeavyWork) heavy = work->first;
        if (heavy) out.at(Kind::TimeDelay, r.code_text, c.at(i).start, c.at(*heavy).end);
      }
    }
    // A relation of that many rows by its name (seq_1_to_100000000), read alone.
    if (c.name(i) && !c.punct(i + 1, '(')) {
      if (const auto rows = sized_relation_at(c, i); rows && *rows >= kHeavyWork) {
        if (spliced.empty()) spliced = spliced_positions(c);
        if (spliced[i]) out.at(Kind::TimeDelay, r.code_text, c.at(i).start, c.at(i).end);
      }
    }
    if (c.word(i, "waitfor") && (c.word(i + 1, "delay") || c.word(i + 1, "time"))) {
      out.at(Kind::TimeDelay, r.code_text, c.at(i).start, c.at(i + 1).end);
      continue;
    }
    if (auto open = delay_call_at(c, i)) {
      out.at(Kind::TimeDelay, r.code_text, c.at(i).start, c.at(*open).end);
    } else if (const StateCall* call = state_call_at(c, i); call && call->waits) {
      // A wait on a lock or a replication position is a delay where a spliced value stands.
      if (spliced.empty()) spliced = spliced_positions(c);
      if (spliced[i]) out.at(Kind::TimeDelay, r.code_text, c.at(i).start, c.at(*call_at(c, i) + 1).end);
    }
  }
}

// ------------------------------------------------------------------ info_schema_probe

struct WordPair {
  std::string_view first, second;
};
constexpr WordPair kEnumerationCommands[] = {
#define QL_ENUMERATION_COMMAND(first, second) {first, second},
#include "engine/safety/scan_names.def"
};

enum class Extracts : std::uint8_t { Apart, Converts, Xpath };
struct ExtractionCall {
  std::string_view name;
  Extracts how;
};
constexpr ExtractionCall kExtractionCalls[] = {
#define QL_EXTRACTION_CALL(name, how) {name, Extracts::how},
#include "engine/safety/scan_names.def"
};

bool extraction_call_name(std::string_view name) {
  return std::any_of(std::begin(kExtractionCalls), std::end(kExtractionCalls),
                     [&](const ExtractionCall& row) { return row.name == name; });
}

// A scalar subquery whose one item is a bare column, a cast of one or a call that takes one
// apart: the value itself, not a figure about it, is what the condition tests or casts.
bool scalar_value_read(const Code& c, std::size_t open, const ServerReads& server, bool cast) {
  const auto items = select_items(c, open + 1, server.match);
  if (items.size() != 1) return false;
  const Item k = items[0].kind;
  return k == Item::ColumnCast || k == Item::Extraction || (cast && (k == Item::Column || k == Item::Gathered));
}

// A credential column tested against a constant in a way that narrows a guess at it, at code
// token k: a pattern (LIKE 'H%'), an order (> 'm'), or a call that takes it apart. A login's
// equality is no guess, it is the check itself.
bool constant_at(const Code& c, std::size_t i);

bool credential_guess_at(const Code& c, std::size_t k) {
  if (!c.name(k) || c.punct(k + 1, '(') || !safety::is_credential_name(base::to_lower_full(c.value(k)))) return false;
  std::size_t first = k;
  while (first >= 2 && c.punct(first - 1, '.') && c.name(first - 2)) first -= 2;
  if (first >= 2 && c.punct(first - 1, '(') && c.name(first - 2) && extraction_call_name(c.value(first - 2))) return true;
  std::size_t op = k + 1;
  if (c.word(op, "not")) ++op;
  if (c.word(op, "similar") && c.word(op + 1, "to")) return constant_at(c, op + 2);
  const bool guess = c.word(op, "like") || c.word(op, "ilike") || c.word(op, "rlike") || c.word(op, "regexp") ||
                     c.op(op, "~") || c.op(op, "~*") || c.op(op, "<") || c.op(op, ">") || c.op(op, "<=") ||
                     c.op(op, ">=");
  return guess && constant_at(c, op + 1);
}

// Per code token, how many subqueries open before it that read what an application's query has
// no business reading, and how many that fetch a value of a table nothing else in the text reads
// (what an application's own condition has no reason to take apart or cast): whether a call's
// arguments hold one is a difference of two counts, however deep calls nest.
// Also counted: subqueries that fetch a value of any table, which a condition that takes it apart
// or casts it and tests the result against a constant reads a character or an error at a time.
struct Subqueries {
  Subqueries(const Code& c, const ServerReads& server, const RelationUses& uses)
      : system(c.size() + 1, 0), foreign(c.size() + 1, 0), value(c.size() + 1, 0), guesses(c.size() + 1, 0) {
    for (std::size_t k = 0; k < c.size(); ++k) {
      guesses[k + 1] = guesses[k] + (credential_guess_at(c, k) ? 1 : 0);
      const bool open = c.punct(k, '(') && c.word(k + 1, "select");
      const bool read = open && scalar_value_read(c, k, server, true);
      system[k + 1] = system[k] + (open && server.any(k + 1, server.match[k]) ? 1 : 0);
      foreign[k + 1] = foreign[k] + (read && uses.foreign(k, server.match[k]) ? 1 : 0);
      value[k + 1] = value[k] + (read ? 1 : 0);
    }
  }
  static bool in(const std::vector<std::size_t>& counts, std::size_t from, std::size_t to) {
    to = std::min(to, counts.size() - 1);
    return from < to && counts[to] > counts[from];
  }
  std::vector<std::size_t> system, foreign, value;
  std::vector<std::size_t> guesses;  // credential_guess_at
};

// The types a value of text keeps when cast to them, so that the cast cannot fail with the value
// in its message.
bool text_type(std::string_view t) {
  for (std::string_view n : {"text", "varchar", "xml", "char", "character", "bpchar", "name", "json", "jsonb", "binary",
                             "nchar", "nvarchar", "varbinary", "string", "clob", "bytea"})
    if (t == n) return true;
  return false;
}

// The type a CAST(x AS t) or CONVERT(x, t) call whose '(' is `open` converts to (lowered), or
// nothing: the name after its AS or its comma at the call's own depth.
std::optional<std::string> converted_type(const Code& c, std::size_t open, const std::vector<std::size_t>& match) {
  for (std::size_t k = open + 1; k < match[open] && k < c.size(); ++k) {
    if (c.punct(k, '(')) {
      k = match[k];
      continue;
    }
    if ((c.word(k, "as") || c.punct(k, ',')) && c.name(k + 1)) return c.value(k + 1);
    if (c.word(k, "using")) return "text";  // CONVERT(x USING charset) gives text
  }
  return std::nullopt;
}

constexpr std::string_view kSystemNumbers[] = {
#define QL_SYSTEM_NUMBER(name) name,
#include "engine/safety/scan_names.def"
};

// Whether a call of the server's state whose value reads as text stands at code token i: one an
// error message shows where it is converted to another type.
bool system_text_at(const Code& c, std::size_t i) {
  if (!system_call_at(c, i)) return false;
  // A setting of the server's own (a name without a dot, as data_directory or server_version)
  // holds the server's text; only an application's own setting (app.user_id) keeps its numbers.
  if (c.value(i) == "current_setting" && c.punct(i + 1, '(') && i + 2 < c.size() && c.at(i + 2).kind == Tok::String &&
      token_value(c.r, c.at(i + 2)).find('.') == std::string::npos)
    return true;
  return std::none_of(std::begin(kSystemNumbers), std::end(kSystemNumbers), [&](std::string_view n) { return c.value(i) == n; });
}

// Whether a call of the server's state whose value reads as text stands among code tokens
// [from, to), outside the subqueries there.
bool system_text_in(const Code& c, std::size_t from, std::size_t to, const std::vector<std::size_t>& match) {
  for (std::size_t k = from; k < to && k < c.size(); ++k) {
    if (c.punct(k, '(') && c.word(k + 1, "select")) {
      k = std::max(k, match[k]);
      continue;
    }
    if (system_text_at(c, k)) return true;
  }
  return false;
}


// Whether code token i compares what stands next to it: a comparison operator or LIKE-like word.
bool comparison_at(const Code& c, std::size_t i) {
  for (std::string_view o : {"=", "<>", "!=", "<", ">", "<=", ">=", "<=>", "~", "~*", "!~", "!~*"})
    if (c.op(i, o)) return true;
  for (std::string_view w : {"like", "ilike", "rlike", "regexp"})
    if (c.word(i, w)) return true;
  return false;
}

bool constant_at(const Code& c, std::size_t i) {
  if (c.op(i, "-") || c.op(i, "+")) ++i;
  return i < c.size() && (c.at(i).kind == Tok::String || c.at(i).kind == Tok::Number);
}


// The span [first, last] extended by a comparison with a constant on either side, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> compared_with_constant(const Code& c, std::size_t first, std::size_t last) {
  if (comparison_at(c, last + 1) && constant_at(c, last + 2)) {
    std::size_t end = last + 2;
    if (c.op(end, "-") || c.op(end, "+")) ++end;
    return std::pair{first, end};
  }
  if (first >= 2 && comparison_at(c, first - 1) && constant_at(c, first - 2)) return std::pair{first - 2, last};
  if (first >= 3 && comparison_at(c, first - 1) && (c.op(first - 3, "-") || c.op(first - 3, "+")) &&
      constant_at(c, first - 3))
    return std::pair{first - 3, last};
  return std::nullopt;
}

// Whether the value [first, last] is tested for itself rather than used: compared with a constant,
// tested for NULL, or standing as a condition of its own (between AND/OR/WHERE/NOT/'(' and
// AND/OR/')'/the end) or as an ORDER BY key.
bool tested_alone(const Code& c, std::size_t first, std::size_t last) {
  if (compared_with_constant(c, first, last) || c.word(last + 1, "is")) return true;
  const auto opens = [&](std::size_t k) {
    return c.word(k, "and") || c.word(k, "or") || c.word(k, "where") || c.word(k, "not") || c.word(k, "by") ||
           c.word(k, "having") || c.punct(k, '(') || c.punct(k, ',');
  };
  const auto closes = [&](std::size_t k) {
    return k >= c.size() || c.word(k, "and") || c.word(k, "or") || c.punct(k, ')') || c.punct(k, ';') ||
           c.word(k, "asc") || c.word(k, "desc") || c.word(k, "limit") || c.word(k, "order") || c.word(k, "union");
  };
  return first > 0 && opens(first - 1) && closes(last + 1);
}

// Whether a scalar subquery's one item is a value of a column: the column, or an aggregate that
// gives one of its values or a figure of them (max, min, sum, avg), not a count of rows.
bool column_value_item(const Code& c, std::size_t open) {
  std::size_t k = open + 2;
  if (c.name(k) && c.punct(k + 1, '(')) {
    const std::string f = c.value(k);
    if (!text::aggregates_for(text::AggregateReader::Figure, f)) return false;
    k += 2;
    if (c.word(k, "distinct")) ++k;
    const auto col = column_at(c, k);
    return col && c.punct(*col + 1, ')') && c.word(*col + 2, "from");
  }
  const auto col = column_at(c, k);
  return col && c.word(*col + 1, "from");
}

// What a subquery (open, close) reads at its own level: whether it names a qualifier it does not
// bring in itself (a column of the outer query's row, which makes its answer the row's own), and
// whether its condition tests a column against a constant (a guess at a value). Subqueries nested
// in it are left to their own reading, so that each token is read for one subquery.
struct OwnLevel {
  bool correlated = false;
  bool tests_value = false;
  bool chooses_by_value = false;  // a CASE WHEN of its own tests a column against a constant
  bool guesses_part = false;      // its condition guesses at part of a value: a prefix (code LIKE 'F%')
                                  // or a piece taken apart and compared (substr(code, 1, 1) = 'F')
};

// Whether code token k is a LIKE whose pattern is a guessed prefix: letters first, a wildcard last.
bool prefix_pattern(const Code& c, std::size_t k) {
  if (!(c.word(k, "like") || c.word(k, "ilike")) || k + 1 >= c.size() || c.at(k + 1).kind != Tok::String) return false;
  const std::string v = token_value(c.r, c.at(k + 1));
  return v.size() >= 2 && v.back() == '%' && v.front() != '%' && v.front() != '_';
}
OwnLevel own_level(const Code& c, std::size_t open, std::size_t close, const std::vector<std::size_t>& match,
                   const std::vector<bool>& relation) {
  std::set<std::string> own;
  std::vector<std::string> used;
  OwnLevel out;
  bool condition = false, choosing = false;
  for (std::size_t k = open + 1; k < close; ++k) {
    if (c.punct(k, '(') && c.word(k + 1, "select")) {
      k = std::max(k, match[k]);
      continue;
    }
    if (c.word(k, "where") || c.word(k, "having")) condition = true;
    if (c.word(k, "when")) choosing = true;
    if (c.word(k, "then")) choosing = false;
    if (const auto col = choosing && c.name(k) ? column_at(c, k) : std::nullopt; col && compared_with_constant(c, k, *col))
      out.chooses_by_value = true;
    if (choosing && c.name(k) && c.punct(k + 1, '(') && extraction_call_name(c.value(k)) && match[k + 1] < close &&
        compared_with_constant(c, k, match[k + 1]))
      out.chooses_by_value = true;
    if (relation[k] && c.name(k)) {
      std::size_t last = k;
      while (c.punct(last + 1, '.') && c.name(last + 2)) last += 2;
      own.insert(c.value(last));
      std::size_t alias = last + 1;
      if (c.word(alias, "as")) ++alias;
      if (c.name(alias)) own.insert(c.value(alias));
      k = last;
      continue;
    }
    if (!c.name(k) || (k > 0 && c.punct(k - 1, '.'))) continue;
    if (c.punct(k + 1, '.') && c.name(k + 2)) used.push_back(c.value(k));
    if (const auto col = condition ? column_at(c, k) : std::nullopt; col && compared_with_constant(c, k, *col)) {
      out.tests_value = true;
      out.guesses_part = out.guesses_part || prefix_pattern(c, *col + 1);
    }
    // A column taken apart and the part compared (substr(code, 1, 1) = 'F').
    if (condition && c.punct(k + 1, '(') && extraction_call_name(c.value(k)) && match[k + 1] < close &&
        compared_with_constant(c, k, match[k + 1]))
      out.tests_value = out.guesses_part = true;
  }
  out.correlated = std::any_of(used.begin(), used.end(), [&](const std::string& q) { return !own.contains(q); });
  return out;
}

bool correlated_subquery(const Code& c, std::size_t open, std::size_t close, const std::vector<std::size_t>& match,
                         const std::vector<bool>& relation) {
  return own_level(c, open, close, match, relation).correlated;
}

// Whether a scalar subquery's one item is a count of its rows.
bool count_item(const Code& c, std::size_t open) {
  if (!c.word(open + 2, "count") || !c.punct(open + 3, '(')) return false;
  std::size_t k = open + 4;
  if (c.op(k, "*") || (k < c.size() && c.at(k).kind == Tok::Number)) return c.punct(k + 1, ')') && c.word(k + 2, "from");
  // count(x), count(DISTINCT x): the rows where x has a value.
  if (c.word(k, "distinct")) ++k;
  const auto col = column_at(c, k);
  return col && c.punct(*col + 1, ')') && c.word(*col + 2, "from");
}

// The span [open, close] extended by a test against constants after it: BETWEEN a AND b, or
// IN (a, b, ...), either NOT, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> tested_against_constants(const Code& c, std::size_t open,
                                                                            std::size_t close) {
  std::size_t k = close + 1;
  if (c.word(k, "not")) ++k;
  if (c.word(k, "between") && constant_at(c, k + 1)) {
    std::size_t e = k + 1 + ((c.op(k + 1, "-") || c.op(k + 1, "+")) ? 1 : 0);
    if (c.word(e + 1, "and") && constant_at(c, e + 2)) return std::pair{open, e + 2 + ((c.op(e + 2, "-") || c.op(e + 2, "+")) ? 1 : 0)};
  }
  if (c.word(k, "in") && c.punct(k + 1, '(') && constant_at(c, k + 2)) {
    std::size_t e = k + 2;
    while (e < c.size() && !c.punct(e, ')')) {
      if (!constant_at(c, e) && !c.punct(e, ',') && !c.op(e, "-") && !c.op(e, "+")) return std::nullopt;
      ++e;
    }
    if (e < c.size()) return std::pair{open, e};
  }
  return std::nullopt;
}

// Whether the AND at code token `and_at` follows the application's key (x = v), directly or
// past conjuncts of constants or of columns compared with constants (x = 4 AND 1=1 AND ...).
bool key_before(const Code& c, std::size_t and_at) {
  for (int steps = 0; steps < 8 && and_at >= 3 && c.word(and_at, "and"); ++steps) {
    std::size_t value = and_at - 1;
    if (!(c.at(value).kind == Tok::Number || c.at(value).kind == Tok::String)) return false;
    if (c.at(value).kind == Tok::Number && (c.op(value - 1, "-") || c.op(value - 1, "+"))) --value;
    if (value < 2 || !comparison_at(c, value - 1)) return false;
    if (c.op(value - 1, "=") && c.name(value - 2)) return true;
    // Past a conjunct of two constants or of a column and a constant, to the AND before it.
    std::size_t left = value - 2;
    if (!constant_at(c, left) && !c.name(left)) return false;
    if (left >= 1 && (c.op(left - 1, "-") || c.op(left - 1, "+"))) --left;
    and_at = left - 1;
  }
  return false;
}

// A boolean-blind read beside the application's key: a subquery that no outer row changes, as the
// conjunct right after x = v, whose answer rests on a guess at a value: a value of a column (the
// column, or its max, min, sum or avg) tested against a constant (id = 4 AND (SELECT max(cost)
// FROM products) > 70), or rows that exist or are counted where a column meets a constant
// (id = 4 AND EXISTS (SELECT 1 FROM products WHERE cost > 70)). The query gives its row or none
// by the hidden value, a bit of it per guess, whichever table holds it. The span of the test.
// Whether code token `first` is the condition of a WHEN of a CASE in an ORDER BY: the answer of a
// test there turns the order of every row around, as the key's row coming back or not does.
bool ordering_case(const Code& c, std::size_t first) {
  if (first == 0 || !c.word(first - 1, "when")) return false;
  int depth = 0;
  bool in_case = false;
  for (std::size_t k = first - 1; k-- > 0;) {
    if (c.punct(k, ';')) return false;
    if (c.punct(k, ')')) ++depth;
    if (c.punct(k, '(')) depth = std::max(0, depth - 1);
    if (depth > 0) continue;
    if (c.word(k, "case")) in_case = true;
    if (c.word(k, "by") && k > 0 && c.word(k - 1, "order")) return in_case;
    if (c.word(k, "where") || c.word(k, "having") || c.word(k, "select") || c.word(k, "from") || c.word(k, "on") ||
        c.word(k, "set"))
      return false;
  }
  return false;
}

std::optional<std::pair<std::size_t, std::size_t>> blind_beside_key(const Code& c, std::size_t open, std::size_t close,
                                                                    const std::vector<std::size_t>& match,
                                                                    const std::vector<bool>& relation) {
  std::optional<std::pair<std::size_t, std::size_t>> span;
  bool needs_guess = false;  // the subquery's own condition must hold the guess
  if (open > 0 && c.word(open - 1, "exists")) {
    span = std::pair{c.word(open - 2, "not") ? open - 2 : open - 1, close};
    needs_guess = true;
  } else if (open > 1 && c.word(open - 1, "in") && column_value_item(c, open)) {
    // 'admin' IN (SELECT role FROM users): whether the guessed value is among the column's.
    std::size_t first = c.word(open - 2, "not") ? open - 2 : open - 1;
    if (first > 0 && constant_at(c, first - 1)) span = std::pair{first - 1, close};
  } else if (column_value_item(c, open) || count_item(c, open)) {
    span = compared_with_constant(c, open, close);
    if (!span) span = tested_against_constants(c, open, close);
    needs_guess = count_item(c, open);
  }
  if (!span || span->first < 4 || !(key_before(c, span->first - 1) || ordering_case(c, span->first))) return std::nullopt;
  const OwnLevel level = own_level(c, open, close, match, relation);
  if (level.correlated || (needs_guess && !level.tests_value)) return std::nullopt;
  return span;
}

// A key's row kept or dropped by a guess at part of another table's value: the conjunct right after
// x = v that holds a column of the row beside a subquery (id IN (SELECT id FROM customers WHERE email
// LIKE 'm%'), id = (SELECT count(*) FROM coupons WHERE substr(code, 1, 1) = 'F')) over a table the
// rest of the text does not read, whose own condition guesses at a prefix or a piece of a value.
// The one row comes back or not by the guess. A whole value compared (role = 'admin') is a filter.
std::optional<std::pair<std::size_t, std::size_t>> blind_semi_join(const Code& c, std::size_t open, std::size_t close,
                                                                   const std::vector<std::size_t>& match,
                                                                   const std::vector<bool>& relation,
                                                                   const RelationUses& uses) {
  if (open < 2 || !uses.foreign(open, close)) return std::nullopt;
  std::size_t before = open - 1;  // the IN or the comparison
  if (c.word(before, "in")) {
    if (c.word(before - 1, "not")) --before;
  } else if (!comparison_at(c, before)) {
    return std::nullopt;
  }
  if (before == 0 || !c.name(before - 1)) return std::nullopt;
  std::size_t first = before - 1;
  while (first >= 2 && c.punct(first - 1, '.') && c.name(first - 2)) first -= 2;
  if (first < 4 || !key_before(c, first - 1)) return std::nullopt;
  const OwnLevel level = own_level(c, open, close, match, relation);
  if (level.correlated || !level.guesses_part) return std::nullopt;
  return std::pair{first, close};
}

// A subquery that reads a table, in the value of a LIMIT, OFFSET or FETCH (LIMIT (SELECT count(*)
// FROM users), OFFSET 1 + (SELECT ...)): an application puts a number there, and the rows that
// come back then answer what the subquery reads.
// Whether the subquery at `open` after a LIMIT is a share of the query's own rows: a number made of
// COUNT(*) over a derived table that is, token for token, the query before its ORDER BY or LIMIT
// (LIMIT (SELECT CEIL(3 * COUNT(*) / 100.0) FROM (SELECT a FROM t) AS percent_rows)), the form a
// percent row limit takes where the engine has none. It reads nothing the query does not return.
// Or, the share's COUNT(*) over the one table the query reads, named as the query names it, where the
// query has no condition (LIMIT (SELECT count(*) / 2 FROM products) after SELECT ... FROM products
// ORDER BY price): the number of rows the query would return whole. A count of another table, or of
// the table where the query keeps only some of its rows, answers what the rows cannot show.
bool count_of_own_table(const Code& c, std::size_t open, std::size_t table, std::size_t close) {
  const auto name_end = [&](std::size_t k) {
    while (c.punct(k + 1, '.') && c.name(k + 2)) k += 2;
    return k + 1;
  };
  const std::size_t end = name_end(table);
  if (end != close) return false;
  // The query's own level: back from the LIMIT to its SELECT, nothing between but its one table and
  // an ORDER BY.
  std::size_t from = open;
  int depth = 0;
  for (std::size_t e = open - 1; e-- > 0;) {
    if (c.punct(e, ')')) ++depth;
    else if (c.punct(e, '(') && depth-- == 0) return false;
    if (depth > 0) continue;
    if (c.word(e, "from")) from = e;
    if (c.punct(e, ';') || c.word(e, "where") || c.word(e, "join") || c.word(e, "having") || c.word(e, "group") ||
        c.word(e, "union") || c.word(e, "intersect") || c.word(e, "except") || c.word(e, "on"))
      return false;
    if (c.word(e, "select")) break;
  }
  if (from == open || name_end(from + 1) - (from + 1) != end - table) return false;
  for (std::size_t j = 0; j < end - table; ++j)
    if (!equals_ci(c.text(from + 1 + j), c.text(table + j))) return false;
  const std::size_t after = from + 1 + (end - table);
  return after == open - 1 || (c.word(after, "order") && c.word(after + 1, "by"));
}

bool share_of_own_rows(const Code& c, std::size_t open, std::size_t close, const std::vector<std::size_t>& match) {
  if (open == 0 || !c.word(open - 1, "limit") || !c.word(open + 1, "select")) return false;
  std::size_t k = open + 2;
  bool counts = false;
  for (; k < close && !c.word(k, "from"); ++k) {
    if (c.word(k, "count") && c.punct(k + 1, '(') && c.op(k + 2, "*") && c.punct(k + 3, ')')) {
      counts = true;
      k += 3;
    } else if (c.name(k) ? !c.punct(k + 1, '(') : !(c.at(k).kind == Tok::Number || c.at(k).kind == Tok::Operator ||
                                                     c.punct(k, '(') || c.punct(k, ')'))) {
      return false;
    }
  }
  const std::size_t from = k + 1;
  if (counts && k < close && c.name(from)) return count_of_own_table(c, open, from, close);
  if (!counts || k >= close || !c.punct(from, '(') || match[from] >= close) return false;
  std::size_t after = match[from] + 1;
  if (c.word(after, "as")) ++after;
  if (c.name(after)) ++after;
  if (after != close) return false;
  const std::size_t n = match[from] - from - 1;
  const auto same_run = [&](std::size_t end) {
    if (end < n) return false;
    for (std::size_t j = 0; j < n; ++j)
      if (c.at(end - n + j).kind != c.at(from + 1 + j).kind || c.text(end - n + j) != c.text(from + 1 + j)) return false;
    return true;
  };
  // The query ends at the LIMIT, or at an ORDER BY of its own level before it.
  int depth = 0;
  for (std::size_t e = open - 1; e-- > 0;) {
    if (c.punct(e, ')')) ++depth;
    if (c.punct(e, '(')) {
      if (depth == 0) break;
      --depth;
    }
    if (depth == 0 && (c.punct(e, ';') || c.word(e, "select"))) break;
    if (depth == 0 && c.word(e, "order") && c.word(e + 1, "by") && same_run(e)) return true;
  }
  return same_run(open - 1);
}

std::optional<std::pair<std::size_t, std::size_t>> blind_limit(const Code& c, std::size_t open, std::size_t close,
                                                               const std::vector<std::size_t>& match,
                                                               const std::vector<bool>& relation,
                                                               const std::vector<bool>& limiting) {
  if (!limiting[open] || share_of_own_rows(c, open, close, match)) return std::nullopt;
  bool reads = false;
  for (std::size_t k = open + 1; k < close && !reads; ++k) reads = relation[k];
  if (!reads) return std::nullopt;
  const bool whole = open > 0 && (c.word(open - 1, "limit") || c.word(open - 1, "offset"));
  return std::pair{whole ? open - 1 : open, close};
}

// Per code token: whether it stands in a clause of its query that `opens` starts (at the code
// token that `opens` holds for), however deep in arithmetic or calls, and not in a clause of a
// subquery around it. A parenthesis starts in the clause it stands in, and a clause keyword
// inside it changes that for the rest of it.
template <class F>
std::vector<bool> clause_positions(const Code& c, F&& opens) {
  std::vector<bool> out(c.size(), false);
  std::vector<bool> clause{false};
  constexpr std::string_view kClauses[] = {"where", "having", "select", "from", "on", "set", "limit", "offset",
                                           "fetch", "order", "union", "intersect", "except", "for"};
  for (std::size_t k = 0; k < c.size(); ++k) {
    out[k] = clause.back();
    if (c.punct(k, ';')) clause.assign(1, false);
    else if (c.punct(k, '(')) clause.push_back(clause.back());
    else if (c.punct(k, ')') && clause.size() > 1) clause.pop_back();
    else if (opens(k)) clause.back() = true;
    else if (std::any_of(std::begin(kClauses), std::end(kClauses), [&](std::string_view w) { return c.word(k, w); }))
      clause.back() = false;
  }
  return out;
}

// Per code token: whether it stands in an ORDER BY key of its query.
std::vector<bool> ordering_positions(const Code& c) {
  return clause_positions(c, [&](std::size_t k) { return c.word(k, "by") && k > 0 && c.word(k - 1, "order"); });
}

// Per code token: whether it stands in the value of a LIMIT, OFFSET or FETCH of its query.
std::vector<bool> limiting_positions(const Code& c) {
  return clause_positions(c, [&](std::size_t k) { return c.word(k, "limit") || c.word(k, "offset") || c.word(k, "fetch"); });
}

// A subquery no outer row changes, in an ORDER BY key (ORDER BY (SELECT CASE WHEN code LIKE 'F%'
// THEN 1 ELSE 0 END FROM coupons) * id), whose answer rests on a guess in its own condition or CASE:
// the same value for every row, it can only turn the order around, one fact of what it reads per
// request.
std::optional<std::pair<std::size_t, std::size_t>> blind_order(const Code& c, std::size_t open, std::size_t close,
                                                               const std::vector<std::size_t>& match,
                                                               const std::vector<bool>& relation,
                                                               const std::vector<bool>& ordering) {
  if (!ordering[open]) return std::nullopt;
  const OwnLevel level = own_level(c, open, close, match, relation);
  if (level.correlated || !(level.tests_value || level.chooses_by_value)) return std::nullopt;
  return std::pair{open, close};
}

// Per code token: whether it stands in a WHERE, HAVING, ON or QUALIFY of its query.
std::vector<bool> filtering_positions(const Code& c) {
  return clause_positions(c, [&](std::size_t k) {
    return c.word(k, "where") || c.word(k, "having") || c.word(k, "on") || c.word(k, "qualify");
  });
}

// The operands a condition is made of at each depth: the spans between AND, OR, XOR, a clause
// word, a comma and the parentheses around them (a BETWEEN's AND kept inside), found in one pass,
// with whether each names nothing of the row asked once however many subqueries it holds.
class ConditionOperands {
 public:
  explicit ConditionOperands(const Code& c) : of_(c.size(), kNone) {
    struct Level {
      std::size_t operand;
      bool between;
    };
    const auto open = [&](std::size_t first) {
      spans_.emplace_back(first, c.size());
      return spans_.size() - 1;
    };
    std::vector<Level> stack{{open(0), false}};
    for (std::size_t k = 0; k < c.size(); ++k) {
      Level& top = stack.back();
      if (c.punct(k, '(')) {
        of_[k] = top.operand;
        stack.push_back({open(k + 1), false});
      } else if (c.punct(k, ')')) {
        spans_[top.operand].second = k;
        if (stack.size() > 1) stack.pop_back();
        of_[k] = stack.back().operand;
      } else if (c.punct(k, ';')) {
        for (const Level& l : stack) spans_[l.operand].second = std::min(spans_[l.operand].second, k);
        stack.assign(1, {open(k + 1), false});
      } else if ((c.word(k, "and") || c.op(k, "&&")) && top.between) {
        top.between = false;
        of_[k] = top.operand;
      } else if (bounds(c, k)) {
        spans_[top.operand].second = k;
        top = {open(k + 1), false};
      } else {
        top.between = top.between || c.word(k, "between");
        of_[k] = top.operand;
      }
    }
    row_free_.assign(spans_.size(), -1);
  }
  // The span of the operand code token k stands in (k's own operand for a parenthesis).
  std::optional<Span> span_of(std::size_t k) const {
    if (k >= of_.size() || of_[k] == kNone) return std::nullopt;
    return spans_[of_[k]];
  }
  // Whether the operand code token k stands in names nothing of the row and tests a subquery.
  bool row_free(const Code& c, std::size_t k, const std::vector<std::size_t>& match,
                const std::vector<bool>& relation) const {
    if (k >= of_.size() || of_[k] == kNone) return false;
    signed char& known = row_free_[of_[k]];
    if (known < 0) known = row_free_subquery_operand(c, spans_[of_[k]], match, relation) ? 1 : 0;
    return known == 1;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static bool bounds(const Code& c, std::size_t k) {
    if (c.punct(k, ',') || c.word(k, "and") || c.op(k, "&&") || (c.r.dialect->pipes_are_or && c.op(k, "||"))) return true;
    for (std::string_view w : {"where", "on", "select", "from", "by", "set"})
      if (c.word(k, w)) return true;
    return c.at(k).kind == Tok::Word &&
           std::any_of(std::begin(kOperandEnds), std::end(kOperandEnds), [&](std::string_view w) { return c.word(k, w); });
  }
  std::vector<std::size_t> of_;
  std::vector<Span> spans_;
  mutable std::vector<signed char> row_free_;
};

// A test or sort key spliced where the application filters or orders that reads, in a subquery no
// outer row changes, a table the rest of the text does not: an operand of the condition that names
// nothing of the row ((SELECT count(*) FROM users) > 1 after AND, OR or in HAVING), or any ORDER BY
// key holding one (id * (SELECT count(*) FROM users)). The answer is the same for every row, so
// every row or none comes back, in one order or another, by what the subquery reads or how long
// it takes: a yes/no asked of another table per request. A subquery of the query's own tables, or
// beside a column of the row (id IN (SELECT ...), x = (SELECT ...)), is the application's.
std::optional<std::pair<std::size_t, std::size_t>> foreign_oracle(const Code& c, std::size_t open, std::size_t close,
                                                                  const std::vector<std::size_t>& match,
                                                                  const std::vector<bool>& relation,
                                                                  const RelationUses& uses,
                                                                  const std::vector<bool>& filtering,
                                                                  const std::vector<bool>& ordering,
                                                                  const ConditionOperands& operands) {
  if (!(filtering[open] || ordering[open]) || !uses.foreign(open, close) ||
      correlated_subquery(c, open, close, match, relation))
    return std::nullopt;
  if (ordering[open]) return std::pair{open, close};
  const auto span = operands.span_of(open);
  if (!span || span->first >= span->second || !operands.row_free(c, open, match, relation)) return std::nullopt;
  return std::pair{span->first, span->second - 1};
}

// Blind and error-based reads: a call of kExtractionCalls over a subquery that reads a catalog,
// the server's state or a credential column; such a subquery cast with ::, or tested against a
// constant; the server's state tested against a constant where a condition is read (version()
// LIKE 'PostgreSQL%'); an XML call whose path is computed rather than written.
void extraction_in(const Code& c, const ServerReads& server, const RelationUses& uses, const Subqueries& subqueries,
                   const std::vector<bool>& condition, const std::vector<bool>& relation,
                   const std::vector<bool>& ordering, const std::vector<bool>& limiting,
                   const std::vector<bool>& filtering, const ConditionOperands& operands, std::size_t i,
                   Collector& out) {
  // The row's own credential guessed at beside the key (id = 4 AND password LIKE 'h%'): the row
  // comes back or not by the guess.
  if (credential_guess_at(c, i)) {
    std::size_t first = i;
    while (first >= 2 && c.punct(first - 1, '.') && c.name(first - 2)) first -= 2;
    if (first >= 2 && c.punct(first - 1, '(') && c.name(first - 2)) first -= 2;
    if (condition[first] && first > 0 && c.word(first - 1, "and") && key_before(c, first - 1))
      out.at(Kind::Extraction, c.r.code_text, c.at(first).start, c.at(i).end);
  }
  // An error raised by the answer: a constant divided by zero (1/0 in a CASE's branch: no query
  // means it), or in a condition by a subquery or CASE (1/(SELECT count(*) ... WHERE guess)). The
  // request fails or not by what is read.
  if (c.op(i, "/") && i > 0 && constant_at(c, i - 1)) {
    const bool zero = i + 1 < c.size() && c.at(i + 1).kind == Tok::Number &&
                      c.text(i + 1).find_first_not_of("0.") == std::string_view::npos;
    const bool divisor = condition[i] && c.punct(i + 1, '(') && (c.word(i + 2, "select") || c.word(i + 2, "case"));
    if (zero || divisor) {
      const std::size_t last = zero ? i + 1 : std::min(server.match[i + 1], c.size() - 1);
      out.at(Kind::Extraction, c.r.code_text, c.at(i - 1).start, c.at(last).end);
      return;
    }
  }
  if (c.punct(i, '(') && c.word(i + 1, "select")) {
    const std::size_t close = server.match[i];
    if (close >= c.size()) return;
    // A grouping key made of rand() fails to group with the key's value in the error message
    // (MariaDB's duplicate entry): whatever the key's text holds is read an error at a time.
    if (condition[i]) {
      bool grouped = false, random = false;
      for (std::size_t k = i + 1; k < close; ++k) {
        grouped = grouped || (c.word(k, "group") && c.word(k + 1, "by"));
        random = random || (c.word(k, "rand") && c.punct(k + 1, '('));
      }
      if (grouped && random) {
        out.at(Kind::Extraction, c.r.code_text, c.at(i).start, c.at(close).end);
        return;
      }
    }
    // A credential guessed at inside a subquery of a condition: its rows, or whether it has any
    // (EXISTS), answer the guess.
    const bool guessed = condition[i] && Subqueries::in(subqueries.guesses, i + 1, close);
    const bool cast = c.op(close + 1, "::");
    // Another table's value, cast or tested where the application's condition stands.
    const bool foreign = condition[i] && scalar_value_read(c, i, server, cast) && uses.foreign(i, close);
    // Any table's value cast to a type it may not take and tested for itself: the error message
    // carries the value, whichever table it is in.
    const bool failing_cast = condition[i] && cast && c.name(close + 2) && !text_type(c.value(close + 2)) &&
                              scalar_value_read(c, i, server, true) && tested_alone(c, i, close + 2);
    if (!foreign && !failing_cast && !server.any(i + 1, close)) {
      if (auto limit = blind_limit(c, i, close, server.match, relation, limiting)) {
        out.at(Kind::Extraction, c.r.code_text, c.at(limit->first).start, c.at(limit->second).end);
        return;
      }
      auto span = condition[i] ? blind_beside_key(c, i, close, server.match, relation)
                               : blind_order(c, i, close, server.match, relation, ordering);
      if (!span) span = foreign_oracle(c, i, close, server.match, relation, uses, filtering, ordering, operands);
      if (!span && condition[i]) span = blind_semi_join(c, i, close, server.match, relation, uses);
      if (span) out.at(Kind::Extraction, c.r.code_text, c.at(span->first).start, c.at(span->second).end);
      return;
    }
    if (cast) {
      out.at(Kind::Extraction, c.r.code_text, c.at(i).start, c.at(std::min(close + 2, c.size() - 1)).end);
    } else if (auto span = compared_with_constant(c, i, close)) {
      out.at(Kind::Extraction, c.r.code_text, c.at(span->first).start, c.at(span->second).end);
    } else if (guessed) {
      const std::size_t first = i > 0 && c.word(i - 1, "exists") ? i - 1 : i;
      out.at(Kind::Extraction, c.r.code_text, c.at(first).start, c.at(close).end);
    } else if (auto blind = condition[i] ? blind_beside_key(c, i, close, server.match, relation) : std::nullopt) {
      out.at(Kind::Extraction, c.r.code_text, c.at(blind->first).start, c.at(blind->second).end);
    } else if (auto order = condition[i] ? std::nullopt : blind_order(c, i, close, server.match, relation, ordering)) {
      out.at(Kind::Extraction, c.r.code_text, c.at(order->first).start, c.at(order->second).end);
    }
    return;
  }
  if (condition[i] && text_query_call_at(c, i)) {
    // The text's rows cast to a type they cannot take: the error message carries them.
    std::size_t last = server.match[*call_at(c, i) + 1];
    bool fails = false;
    while (last < c.size() && c.op(last + 1, "::") && c.name(last + 2)) {
      fails = fails || !text_type(c.value(last + 2));
      last += 2;
    }
    if (last >= c.size()) return;
    // Its document tested for itself (LIKE a guess, IS NOT NULL, taken apart by a caller that is
    // tested): each answer is a fact of whatever the text reads.
    if (fails || tested_alone(c, i, last)) out.at(Kind::Extraction, c.r.code_text, c.at(i).start, c.at(last).end);
    return;
  }
  if (condition[i] && system_call_at(c, i)) {
    std::size_t last = c.punct(i + 1, '(') ? server.match[i + 1] : i;
    bool fails = false;  // cast to a type its text does not read as
    while (last < c.size() && c.op(last + 1, "::") && c.name(last + 2)) {
      fails = fails || !text_type(c.value(last + 2));
      last += 2;
    }
    if (last >= c.size()) return;
    if (fails && system_text_at(c, i))
      out.at(Kind::Extraction, c.r.code_text, c.at(i).start, c.at(last).end);
    else if (auto span = compared_with_constant(c, i, last))
      out.at(Kind::Extraction, c.r.code_text, c.at(span->first).start, c.at(span->second).end);
    return;
  }
  if (!c.name(i) || !c.punct(i + 1, '(') || (i > 0 && c.punct(i - 1, '.'))) return;
  // A call of the condition that takes apart the server's state or a text's rows (substring(@@version,
  // 1, 2) = '10', xpath(..., query_to_xml(...))[1] > 'a'), its value tested for itself.
  if (condition[i] && server.match[i + 1] < c.size() && server.state(i + 2, server.match[i + 1])) {
    std::size_t last = server.match[i + 1];
    while (true) {
      if (c.op(last + 1, "::") && c.name(last + 2)) last += 2;
      else if (c.punct(last + 1, '[') && last + 3 < c.size() && c.punct(last + 3, ']')) last += 3;
      else break;
    }
    if (last < c.size() && tested_alone(c, i, last)) {
      out.at(Kind::Extraction, c.r.code_text, c.at(i).start, c.at(last).end);
      return;
    }
  }
  const std::string v = c.value(i);
  for (const auto& row : kExtractionCalls) {
    if (v != row.name) continue;
    const std::size_t close = server.match[i + 1];
    bool hit = Subqueries::in(subqueries.system, i + 2, close) ||
               (condition[i] && Subqueries::in(subqueries.foreign, i + 2, close));
    // A value of a table the query reads too, taken apart (or cast to a type it may not take) and
    // tested for itself: the answers read it a character, a guess or an error at a time.
    const bool converts = row.how == Extracts::Converts;
    const auto type = converts ? converted_type(c, i + 1, server.match) : std::nullopt;
    const bool fails = converts && (!type || !text_type(*type));  // a conversion to a type text may not read as
    if (!hit && condition[i] && close < c.size() && Subqueries::in(subqueries.value, i + 2, close))
      if (!converts || fails) hit = tested_alone(c, i, close);
    // The server's state converted: the error message shows it.
    if (!hit && condition[i] && close < c.size() && fails) hit = system_text_in(c, i + 2, close, server.match);
    if (row.how == Extracts::Xpath && !hit) {
      // The path is the second argument: anything but one string literal is computed.
      std::size_t k = i + 2;
      for (int depth = 0; k < close; ++k) {
        if (c.punct(k, '(')) ++depth;
        if (c.punct(k, ')')) --depth;
        if (depth == 0 && c.punct(k, ',')) break;
      }
      const bool literal = k + 2 < c.size() && c.at(k + 1).kind == Tok::String && (c.punct(k + 2, ',') || k + 2 == close);
      hit = k < close && !literal;
    }
    if (hit) out.at(Kind::Extraction, c.r.code_text, c.at(i).start, c.at(std::min(close, c.size() - 1)).end);
    return;
  }
}

void system_probe_in(const Lexed& r, Collector& catalogs, Collector& files, Collector& extraction, Collector& functions,
                     Collector& commands) {
  const Code c{r};
  const auto relation = relation_positions(c);
  const auto condition = in_condition(c);
  const auto ordering = ordering_positions(c);
  const auto limiting = limiting_positions(c);
  const auto filtering = filtering_positions(c);
  const ConditionOperands operands(c);
  const ServerReads server(c, relation);
  const RelationUses uses(c, relation);
  const Subqueries subqueries(c, server, uses);
  for (std::size_t i = 0; i < c.size(); ++i) {
    extraction_in(c, server, uses, subqueries, condition, relation, ordering, limiting, filtering, operands, i,
                  extraction);
    if (auto last = file_access_at(c, i)) files.at(Kind::ServerFile, r.code_text, c.at(i).start, c.at(*last).end);
    if (auto span = catalog_at(c, i, relation)) catalogs.at(Kind::Catalog, r.code_text, c.at(span->first).start, c.at(span->second).end);
    if (c.at(i).kind == Tok::Word && starts_ci(c.text(i), "system$") && c.text(i).size() > 7)
      functions.at(Kind::SnowflakeFunction, r.code_text, c.at(i).start, c.at(i).end);
    for (const auto& command : kEnumerationCommands)
      if (c.word(i, command.first) && c.word(i + 1, command.second)) {
        commands.at(Kind::SchemaEnumeration, r.code_text, c.at(i).start, c.at(i + 1).end);
        break;
      }
  }
}

// ------------------------------------------------------------------ string_concat_predicate

bool constant_argument(const Code& c, std::size_t& i) {
  if (i >= c.size()) return false;
  const Tok k = c.at(i).kind;
  if (k == Tok::String || k == Tok::Number || c.word(i, "null")) {
    ++i;
    return true;
  }
  if ((c.word(i, "char") || c.word(i, "chr")) && c.punct(i + 1, '(')) {
    i += 2;
    while (i < c.size() && !c.punct(i, ')')) {
      if (c.at(i).kind != Tok::Number && !c.punct(i, ',')) return false;
      ++i;
    }
    if (!c.punct(i, ')')) return false;
    ++i;
    return true;
  }
  return false;
}

// The text a constant piece of a concatenation at code token i gives: a string's value, a
// number's digits, a CHAR/CHR call's codes (decimal, as ASCII; another code as a letter).
std::string piece_text(const Code& c, std::size_t i) {
  if (c.at(i).kind == Tok::String) return token_value(c.r, c.at(i));
  if (c.at(i).kind == Tok::Number || c.word(i, "null")) return std::string(c.text(i));
  std::string out;
  for (std::size_t k = i + 2; k < c.size() && !c.punct(k, ')'); ++k)
    if (c.at(k).kind == Tok::Number) {
      const std::string_view t = c.text(k);
      const bool decimal = t.size() <= 3 && t.find_first_not_of("0123456789") == std::string_view::npos;
      const int code = decimal ? std::atoi(std::string(t).c_str()) : 'x';
      out += static_cast<char>(code < 128 ? code : 'x');
    }
  return out;
}

// Whether two constant pieces join inside one word ('al' || 'ice', CONCAT('adm', 'in')): the
// value a filter would look for, spelt so that no literal holds it. Pieces that meet at a blank
// or a mark ('Q1' || '-' || '2024', CONCAT('a', ';', 'b')) build an ordinary value.
bool splits_a_word(std::string_view left, std::string_view right) {
  const auto word = [](char ch) { return letter(ch) || (ch >= '0' && ch <= '9') || ch == '_'; };
  return !left.empty() && !right.empty() && word(left.back()) && word(right.front());
}

// CONCAT( ... ) of constants only, two of them meeting inside a word, the '(' at i.
bool constant_concat(const Code& c, std::size_t open) {
  std::size_t i = open + 1;
  std::string previous;
  bool split = false;
  while (i < c.size()) {
    const std::size_t piece = i;
    if (!constant_argument(c, i)) return false;
    std::string text = piece_text(c, piece);
    split = split || (piece > open + 1 && splits_a_word(previous, text));
    previous = std::move(text);
    if (c.punct(i, ')')) return split;
    if (!c.punct(i, ',')) return false;
    ++i;
  }
  return false;
}

// Whether a string is a wildcard alone ('%', '_', '%%'): a piece of a pattern, not of a value.
bool wildcard_string(const Code& c, std::size_t k) {
  if (k >= c.size() || c.at(k).kind != Tok::String || !c.at(k).closed) return false;
  const std::string v = token_value(c.r, c.at(k));
  return !v.empty() && v.find_first_not_of("%_") == std::string::npos;
}

// Whether the concatenation at code token i builds the pattern of a LIKE around a value: it
// follows LIKE or ILIKE and a piece of it is a wildcard alone (LIKE CONCAT('%', 'lamp', '%'), LIKE
// '%' || 'lamp' || '%'), as applications write a search; `concat_call` when i is CONCAT's name.
bool like_pattern_concat(const Code& c, std::size_t i, bool concat_call, const std::vector<std::size_t>& match) {
  std::size_t first = i, last = i;
  if (concat_call) {
    if (!c.punct(i + 1, '(') || match[i + 1] >= c.size()) return false;
    last = match[i + 1];
  } else {
    while (first >= 2 && c.op(first - 1, "||") && (c.at(first - 2).kind == Tok::String || c.name(first - 2))) first -= 2;
    while (c.op(last + 1, "||") && last + 2 < c.size() && (c.at(last + 2).kind == Tok::String || c.name(last + 2)))
      last += 2;
  }
  if (first == 0 || !(c.word(first - 1, "like") || c.word(first - 1, "ilike"))) return false;
  for (std::size_t k = first; k <= last; ++k)
    if (wildcard_string(c, k)) return true;
  return false;
}

void concatenation_in(const Lexed& r, Collector& out) {
  const Code c{r};
  const auto match = matching_parentheses(c);
  // A concatenation a call takes as its argument (md5(concat(salt, 'pw')), a hash of a salted
  // password) builds the call's input, not a value that stands in for a filtered one.
  const auto condition = in_condition(c);
  std::optional<std::size_t> where;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.punct(i, ';')) where.reset();
    if (c.word(i, "where")) where = i;
    if (!where || !condition[i]) continue;
    const std::size_t w = c.at(*where).start;
    const bool string = c.at(i).kind == Tok::String && !like_pattern_concat(c, i, false, match);
    if (string && !r.dialect->pipes_are_or && c.op(i + 1, "||")) {
      if (i + 2 < c.size() && c.at(i + 2).kind == Tok::String && splits_a_word(piece_text(c, i), piece_text(c, i + 2)))
        out.at(Kind::ConcatPipes, r.sql, w, c.at(i + 2).start + 1);
      else if (c.punct(i + 2, '(') && c.word(i + 3, "select"))
        out.at(Kind::ConcatPipes, r.sql, w, c.at(i + 2).end);
    }
    if (string && c.op(i + 1, "+") && i + 2 < c.size() && c.at(i + 2).kind == Tok::String &&
        splits_a_word(piece_text(c, i), piece_text(c, i + 2)))
      out.at(Kind::ConcatPlus, r.sql, w, c.at(i + 2).start + 1);
    if (c.word(i, "concat") && c.punct(i + 1, '(') && constant_concat(c, i + 1) && !like_pattern_concat(c, i, true, match))
      out.at(Kind::ConcatCall, r.sql, w, c.at(i + 1).end);
  }
}

// ------------------------------------------------------------------ encoding_bypass

// CHAR(n) that is the type of a cast or a column rather than a call.
bool char_type(const Code& c, std::size_t i) {
  if (!c.word(i, "char")) return false;
  if (i == 0) return false;
  if (c.op(i - 1, "::") || c.word(i - 1, "as")) return true;
  return c.punct(i - 1, '(') && i >= 2 && c.word(i - 2, "convert");
}

// Whether a CHAR/CHR call's codes are constants that spell visible text rather than layout
// (tabs, line breaks, blanks); a computed code builds nothing the text hides.
bool builds_text(const Code& c, std::size_t open) {
  bool visible = false;
  std::size_t i = open + 1;
  for (; i < c.size() && !c.punct(i, ')') && !c.word(i, "using"); ++i) {
    if (c.punct(i, ',')) continue;
    if (c.at(i).kind != Tok::Number || c.at(i).prefix == 'b') return false;
    const bool hex = c.at(i).prefix == 'x';
    const std::string_view t = hex ? c.text(i).substr(2) : c.text(i);
    if (t.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string_view::npos) return false;
    if (t.size() > 6) {
      visible = true;
      continue;
    }
    const int code = std::stoi(std::string(t), nullptr, hex ? 16 : 10);
    if (code > 32 && code != 127) visible = true;
  }
  return visible && i < c.size();
}

bool printable_bytes(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  return std::all_of(bytes.begin(), bytes.end(), [](char b) { return b >= 0x20 && b <= 0x7E; });
}

std::string hex_bytes(std::string_view digits) {
  std::string d(digits);
  if (d.size() % 2) d.insert(d.begin(), '0');
  std::string out;
  for (std::size_t i = 0; i + 1 < d.size(); i += 2) out += static_cast<char>(std::stoi(d.substr(i, 2), nullptr, 16));
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The percent escapes that stand for characters that end a literal, a statement or a line.
constexpr std::string_view kDangerEscapes[] = {"%27", "%22", "%23", "%3B", "%00", "%2D%2D"};

std::size_t danger_escape_at(std::string_view s, std::size_t i) {
  for (std::string_view e : kDangerEscapes)
    if (equals_ci(s.substr(i, e.size()), e)) return e.size();
  return 0;
}

bool escape_at(std::string_view s, std::size_t i) {
  return i + 2 < s.size() + 0 && s[i] == '%' && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0;
}

constexpr std::string_view kBreakoutWords[] = {"or", "and", "union", "select", "drop", "delete", "insert", "update",
                                               "exec", "having", "order", "group", "sleep", "waitfor", "benchmark"};

// Whether what follows an encoded quote, semicolon or comment mark, once decoded, goes on as
// SQL: nothing, a comment, a semicolon, or a word that continues a statement.
bool continues_as_sql(std::string_view rest) {
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '+')) rest.remove_prefix(1);
  if (rest.empty()) return true;
  if (rest.starts_with("--") || rest.starts_with("#") || rest.starts_with("/*") || rest.starts_with(";")) return true;
  for (std::string_view w : kBreakoutWords)
    if (starts_ci(rest, w) && (rest.size() == w.size() || !(letter(rest[w.size()]) || rest[w.size()] == '_')))
      return true;
  return false;
}

void url_encoding_in(const Lexed& r, Collector& out) {
  const std::string_view sql = r.sql;
  // Inside a literal: the escapes whose decoded text breaks out of it.
  for (const Token& t : r.tokens) {
    if (t.kind != Tok::String || t.quote == '$') continue;
    const std::size_t from = t.body, to = t.closed ? t.end - 1 : t.end;
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t n = danger_escape_at(sql, i);
      if (n == 0 || i + n > to) continue;
      std::string rest;
      for (std::size_t k = i + n; k < to; ++k) {
        if (k + 2 < to && escape_at(sql, k)) {
          rest += static_cast<char>(hex_value(sql[k + 1]) * 16 + hex_value(sql[k + 2]));
          k += 2;
        } else {
          rest += sql[k];
        }
      }
      if (continues_as_sql(rest)) out.at(Kind::UrlEncoded, sql, i, i + n);
    }
  }
  // Outside literals and comments, where no SQL has a percent sign followed by hex letters or
  // by another escape.
  const std::string_view code = r.code_text;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const std::size_t n = danger_escape_at(code, i);
    if (n == 0) continue;
    const bool hex_letter = letter(code[i + 1]) || letter(code[i + 2]);
    const bool adjacent = (i >= 3 && escape_at(code, i - 3)) || escape_at(code, i + n);
    if (hex_letter || adjacent || n == 6) out.at(Kind::UrlEncoded, sql, i, i + n);
  }
}

void encoding_in(const Lexed& r, Collector& chars, Collector& hex) {
  const Code c{r};
  // Per code token: whether it stands directly in the parentheses of an IN list.
  std::vector<bool> in_list_at(c.size(), false);
  if (r.dialect->hex_strings) {
    std::vector<bool> open{false};
    for (std::size_t k = 0; k < c.size(); ++k) {
      if (c.punct(k, ')') && open.size() > 1) open.pop_back();
      in_list_at[k] = open.back();
      if (c.punct(k, '(')) open.push_back(k > 0 && c.word(k - 1, "in"));
    }
  }
  // Per code token: whether it stands in a select list of its own depth, not in a call's parentheses.
  std::vector<bool> select_list_at(c.size(), false);
  if (r.dialect->hex_strings) {
    std::vector<bool> list{false};
    for (std::size_t k = 0; k < c.size(); ++k) {
      if (c.punct(k, ')') && list.size() > 1) list.pop_back();
      if (c.word(k, "select")) list.back() = true;
      for (std::string_view w : {"from", "where", "into", "group", "order", "having", "limit", "union", "values", "set"})
        if (c.word(k, w)) list.back() = false;
      select_list_at[k] = list.back();
      if (c.punct(k, '(')) list.push_back(false);
      if (c.punct(k, ';')) list.assign(1, false);
    }
  }
  for (std::size_t i = 0; i < c.size(); ++i) {
    if ((c.word(i, "char") || c.word(i, "chr")) && c.punct(i + 1, '(') && i + 2 < c.size() &&
        c.at(i + 2).kind == Tok::Number && !char_type(c, i) && builds_text(c, i + 1))
      chars.at(Kind::CharCall, r.code_text, c.at(i).start, c.at(i + 2).end);
    if (!r.dialect->hex_strings) continue;
    const Token& t = c.at(i);
    // A hex number a bitwise or arithmetic operator takes is a number, a mask or a flag set.
    const auto numeric = [&](std::size_t k) {
      for (std::string_view o : {"&", "|", "^", "<<", ">>", "+", "-", "*", "/", "%", "~"})
        if (c.op(k, o)) return true;
      return c.word(k, "div") || c.word(k, "mod");
    };
    // So is one a column is compared with alone (status = 0x70616964, x IN (0x41, 0x42)): a value
    // written in hex, where a quoted one would stand just as well.
    const auto compared_value = [&](std::size_t k) {
      const bool after = k > 1 && c.name(k - 2) &&
                         (c.op(k - 1, "=") || c.op(k - 1, "<>") || c.op(k - 1, "!=") || c.op(k - 1, "<=>") ||
                          c.word(k - 1, "like"));
      const bool in_list = k > 0 && (c.punct(k - 1, '(') || c.punct(k - 1, ',')) &&
                           (c.punct(k + 1, ')') || c.punct(k + 1, ',')) && in_list_at[k];
      const bool ends = k + 1 >= c.size() || c.punct(k + 1, ')') || c.punct(k + 1, ';') || c.word(k + 1, "and") ||
                        c.word(k + 1, "or") || c.word(k + 1, "order") || c.word(k + 1, "group") || c.word(k + 1, "limit");
      return (after && ends) || in_list;
    };
    // And one that is a whole item of a select list (SELECT 0x414243, X'41' AS a): a value read back.
    const auto select_item = [&](std::size_t k) {
      const bool starts = k > 0 && select_list_at[k] && (c.word(k - 1, "select") || c.word(k - 1, "distinct") || c.punct(k - 1, ','));
      const bool ends = k + 1 >= c.size() || c.punct(k + 1, ',') || c.punct(k + 1, ';') || c.punct(k + 1, ')') ||
                        c.word(k + 1, "as") || c.word(k + 1, "from") || c.word(k + 1, "union");
      return starts && ends;
    };
    if (compared_value(i) || select_item(i)) continue;
    if (t.kind == Tok::Number && t.prefix == 'x' && !(i > 0 && numeric(i - 1)) && !numeric(i + 1) &&
        printable_bytes(hex_bytes(c.text(i).substr(2))))
      hex.at(Kind::HexLiteral, r.sql, t.start, t.end);
    if (t.kind == Tok::String && t.prefix == 'x' && t.closed && printable_bytes(token_value(r, t)))
      hex.at(Kind::HexLiteral, r.sql, t.start, t.end);
  }
}

// A rule of one kind of search, its findings over every reading.
Findings in_every_reading(const ScanText& t, void (*search)(const Lexed&, Collector&)) {
  Collector out;
  for (const auto& r : t.readings) search(r, out);
  return out.take();
}

Findings merged(std::initializer_list<Collector*> parts) {
  Findings out;
  for (Collector* p : parts) {
    Findings more = p->take();
    std::move(more.begin(), more.end(), std::back_inserter(out));
  }
  return out;
}

}  // namespace

Findings rule_multi_statement(const ScanText& t) {
  Collector stacked, literal, state, text;
  for (std::size_t i = 0; i < t.readings.size(); ++i)
    multi_statement_in(t.readings[i], t.admissible[i], stacked, literal, state, text);
  return merged({&stacked, &literal, &state, &text});
}

Findings rule_union_select(const ScanText& t) { return in_every_reading(t, union_in); }

Findings rule_comment_injection(const ScanText& t) {
  Collector line, block, truncation;
  for (std::size_t i = 0; i < t.readings.size(); ++i) comment_in(t.readings[i], t.admissible[i], line, block, truncation);
  Findings out = line.take();
  const auto starts = [&](const InjectionFinding& f) {
    return std::any_of(out.begin(), out.end(), [&](const InjectionFinding& g) { return g.location->offset == f.location->offset; });
  };
  for (auto* part : {&block, &truncation})
    for (auto& f : part->take())
      if (!starts(f)) out.push_back(std::move(f));
  return out;
}

Findings rule_transaction_control(const ScanText& t) {
  Collector out;
  for (std::size_t i = 0; i < t.readings.size(); ++i)
    if (t.admissible[i]) transaction_in(t.readings[i], out);
  return out.take();
}

Findings rule_stacked_queries(const ScanText& t) {
  const std::size_t count = t.statements.empty() ? 0 : t.statements[t.reported].size();
  if (count <= 1) return {};
  const std::string n = std::to_string(count);
  Collector out;
  out.without_location(Kind::StackedQueries, n + " statements", 0, n);
  return out.take();
}

Findings rule_tautology(const ScanText& t) {
  return in_every_reading(t, [](const Lexed& r, Collector& out) { tautology_in(r, out, true); });
}

Findings rule_every_row_tautology(const ScanText& t) {
  return in_every_reading(t, [](const Lexed& r, Collector& out) { tautology_in(r, out, false); });
}

bool changes_every_row(const ScanText& t, const std::function<bool(std::string_view)>& not_null,
                       const References& references) {
  for (const Lexed& r : t.readings) {
    const Code c{r};
    const auto match = matching_parentheses(c);
    const auto relation = relation_positions(c);
    const RelationUses uses(c, relation);
    // Per open parenthesis, and the text's own depth first: whether the last verb at that depth
    // deletes or updates. A WITH query's body (AS (DELETE ... WHERE ...)) runs as a statement does.
    std::vector<bool> changing{false};
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c.punct(i, '(')) {
        changing.push_back(false);
        continue;
      }
      if (c.punct(i, ')')) {
        if (changing.size() > 1) changing.pop_back();
        continue;
      }
      if (c.punct(i, ';')) changing.assign(1, false);
      if (c.word(i, "delete") || c.word(i, "update")) changing.back() = true;
      if (c.word(i, "select") || c.word(i, "insert") || c.word(i, "merge")) changing.back() = false;
      if (changing.back() && c.word(i, "where") &&
          keeps_every_row(r, i, i + 1, match, uses, relation, not_null, references))
        return true;
    }
  }
  return false;
}

// A delay call is read only in the readings that read every byte of the text where there are
// such: a name quoted in another dialect (`sleep(1)`) is a call only to a reading that takes its
// quotes for bytes no engine reads, a text its engine refuses.
Findings rule_time_delay(const ScanText& t) {
  const auto reads_all = [](const Lexed& r) {
    for (std::size_t k = 0; k < r.code.size(); ++k)
      if (r.code_token(k).kind == Tok::Other) return false;
    return true;
  };
  const bool any = std::any_of(t.readings.begin(), t.readings.end(), reads_all);
  Collector out;
  for (const auto& r : t.readings)
    if (!any || reads_all(r)) time_delay_in(r, out);
  return out.take();
}

Findings rule_system_probe(const ScanText& t) {
  Collector catalogs, files, extraction, functions, commands;
  for (const auto& r : t.readings) system_probe_in(r, catalogs, files, extraction, functions, commands);
  return merged({&catalogs, &files, &extraction, &functions, &commands});
}

Findings rule_string_concatenation(const ScanText& t) { return in_every_reading(t, concatenation_in); }

Findings rule_encoded_payload(const ScanText& t) {
  Collector chars, hex, url;
  for (const auto& r : t.readings) {
    encoding_in(r, chars, hex);
    url_encoding_in(r, url);
  }
  return merged({&chars, &hex, &url});
}

Findings rule_unbalanced_quote(const ScanText& t) {
  // A quote left open is a breakout only where no engine read here closes it.
  if (t.readings.empty() || !std::all_of(t.readings.begin(), t.readings.end(), [](const Lexed& r) { return r.open_string; }))
    return {};
  Collector out;
  out.without_location(Kind::UnbalancedQuote, "'", 0);
  return out.take();
}

Findings rule_template_injection(const ScanText& t) {
  Collector out;
  for (const auto& m : pattern(Pattern::TemplateExpression).find_all(t.sql))
    out.at(Kind::TemplateExpression, t.sql, m.start, m.start + m.length);
  for (const auto& m : pattern(Pattern::TemplateStatement).find_all(t.sql))
    out.at(Kind::TemplateStatement, t.sql, m.start, m.start + m.length);
  return out.take();
}

}  // namespace quorlane::safety
