#include "sql/generator/call_check.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/ast/kind_info.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/generator/generator.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace generator {

namespace {

namespace fv = function_vocabulary;

// The name a call by name goes by, when the node is one: a quoted name is an object of the
// user's, never a builtin. A method call on a plain name is the qualified call "name.method".
std::optional<std::string> call_name(const Expression& e) {
  const Expression* callee = nullptr;
  switch (e.kind()) {
    case Kind::MethodCall: {
      const MethodCall& m = e.get<Kind::MethodCall>();
      const Column* c = m.this_.get_if<Kind::Column>();
      if (!c || c->table() || c->name.quoted || m.method.quoted) return std::nullopt;
      return std::string(c->name.name) + "." + std::string(m.method.name);
    }
    case Kind::Function: {
      const Function& f = e.get<Kind::Function>();
      if (f.quoted) return std::nullopt;
      return std::string(f.name);
    }
    case Kind::AggregateFunction: return std::string(e.get<Kind::AggregateFunction>().name);
    case Kind::Anonymous: callee = &e.get<Kind::Anonymous>().this_; break;
    case Kind::AnonymousAggFunc: callee = &e.get<Kind::AnonymousAggFunc>().this_; break;
    case Kind::CombinedAggFunc: callee = &e.get<Kind::CombinedAggFunc>().this_; break;
    default: return std::nullopt;
  }
  if (const Column* c = callee->get_if<Kind::Column>(); c && !c->table() && !c->name.quoted)
    return std::string(c->name.name);
  if (const Identifier* id = callee->get_if<Kind::Identifier>(); id && !id->quoted) return std::string(id->name);
  return std::nullopt;
}

// The kinds whose writers may spell a call by a name: the calls by name and the function kinds,
// and the predicates, casts and operators some targets write as calls.
constexpr std::array<bool, std::size_t{kKindCount} + 1> kCallKinds = [] {
  std::array<bool, std::size_t{kKindCount} + 1> out{};
  for (std::size_t i = 1; i < out.size(); ++i) {
    const Kind k = static_cast<Kind>(i);
    switch (kind_range(k).group) {
      case KindGroup::FunctionCalls: case KindGroup::Functions: case KindGroup::MoreFunctions:
      case KindGroup::Predicates: case KindGroup::AliasCastCase: case KindGroup::BinaryOperators:
      case KindGroup::UnaryOperators: case KindGroup::LiteralForms:
        out[i] = true;
        break;
      default:
        out[i] = k == Kind::MethodCall || k == Kind::BitwiseAndAgg || k == Kind::BitwiseOrAgg ||
                 k == Kind::BitwiseXorAgg;
    }
  }
  return out;
}();

// Words a writer may lead with that are every dialect's syntax, not calls.
constexpr std::string_view kSyntaxWords[] = {"CASE", "CAST", "EXISTS", "LATERAL", "NOT", "TABLE", "VALUES"};

bool is_syntax_word(std::string_view w) {
  for (std::string_view s : kSyntaxWords)
    if (quorlane::base::ascii_iequals(s, w)) return true;
  return false;
}

bool is_name_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return first ? alpha : alpha || (c >= '0' && c <= '9') || c == '$' || c == '.';
}

// The name written at the start of `text` when a call follows it at once ("NAME("), or after a
// blank where `spaced` (a call by name written as a keyword: "INTERVAL (").
std::optional<std::string_view> written_call_name(std::string_view text, bool bare, bool spaced) {
  if (text.empty() || !is_name_char(text[0], true)) return std::nullopt;
  std::size_t n = 1;
  while (n < text.size() && is_name_char(text[n], false)) ++n;
  if (n < text.size() && text[n] == '(') return text.substr(0, n);
  if (spaced && n + 1 < text.size() && text[n] == ' ' && text[n + 1] == '(') return text.substr(0, n);
  // A call by name the reader takes without parentheses (CURRENT_DATE, SYSDATE) is all the text.
  if (bare && n == text.size()) return text.substr(0, n);
  return std::nullopt;
}

// Where the qualifier of a call written at `at` starts ("net." before "host("), or `at` itself.
std::size_t qualifier_start(std::string_view out, std::size_t at) {
  std::size_t from = at;
  while (from >= 2 && out[from - 1] == '.' && is_name_char(out[from - 2], false)) {
    std::size_t i = from - 1;
    while (i > 0 && is_name_char(out[i - 1], false)) --i;
    if (!is_name_char(out[i], true)) break;
    from = i;
  }
  return from;
}

// How a call's argument list reads: where its ")" stands, and the number of arguments where
// they are a plain list (none where a keyword of the call's own syntax stands between them, as in
// EXTRACT(YEAR FROM d)).
struct ArgumentScan {
  std::size_t close = 0;
  std::optional<std::size_t> count;
};

// The argument list whose "(" stands at `open` of `out`. `closes` holds where each call read
// before starts and closes: a nested call is stepped over rather than read again, so a deep
// nesting of calls costs its length, not its square.
std::optional<ArgumentScan> scan_arguments(std::string_view out, std::size_t open,
                                           const std::unordered_map<std::size_t, std::size_t>& closes) {
  static constexpr std::string_view kWords[] = {
      "ALL",   "AS",      "BOTH",    "COLUMNS", "DISTINCT", "EMPTY",     "ERROR",     "FOR",      "FORMAT",
      "FROM",  "HAVING",  "IGNORE",  "IN",      "KEY",      "LEADING",   "LIMIT",     "NAME",     "ON",
      "ORDER", "PASSING", "PLACING", "RESPECT", "RETURNING", "SEPARATOR", "TRAILING", "USING",    "VALUE",
      "WITH",  "WITHOUT"};
  if (open >= out.size() || out[open] != '(') return std::nullopt;
  std::size_t depth = 0, commas = 0;
  bool any = false, plain = true;
  for (std::size_t i = open; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\'' || c == '"' || c == '`') {
      const std::size_t close = out.find(c, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      i = close;
      any = true;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
      if (depth > 1) any = true;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return ArgumentScan{i, plain ? std::optional<std::size_t>(any ? commas + 1 : 0) : std::nullopt};
    } else if (depth == 1 && c == ',') {
      ++commas;
    } else if (is_name_char(c, true) && !is_name_char(out[i - 1], false)) {
      std::size_t n = i + 1;
      while (n < out.size() && is_name_char(out[n], false)) ++n;
      if (depth == 1) {
        const std::string_view word = out.substr(i, n - i);
        for (std::string_view k : kWords)
          if (quorlane::base::ascii_iequals(k, word)) plain = false;
        any = true;
      }
      if (const auto seen = closes.find(i); seen != closes.end() && seen->second >= n && seen->second < out.size() &&
                                            out[seen->second] == ')')
        i = seen->second;
      else
        i = n - 1;
    } else if (depth == 1 && c != ' ') {
      any = true;
    }
  }
  return std::nullopt;
}

bool has_both_cases(std::string_view s) {
  bool lower = false, upper = false;
  for (char c : s) {
    lower |= c >= 'a' && c <= 'z';
    upper |= c >= 'A' && c <= 'Z';
  }
  return lower && upper;
}

}  // namespace

bool writes_call_by_name(Kind k) { return kCallKinds[static_cast<std::size_t>(k)]; }

const Expression* table_call_in(const Expression& item) {
  const Expression* e = &item;
  if (const Alias* a = e->get_if<Kind::Alias>()) e = &a->this_;
  return e->is(Kind::Function) || e->is(Kind::Anonymous) ? e : nullptr;
}

bool CallCheck::is_user_name(std::string_view name) const {
  const std::string key = quorlane::base::ascii_upper(name);
  return std::binary_search(user_names.begin(), user_names.end(), key);
}

// Whether `text` holds `word` with no name character on either side, in any ASCII case.
bool spells_word(std::string_view text, std::string_view word) {
  if (word.empty() || word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (!quorlane::base::ascii_iequals(text.substr(i, word.size()), word)) continue;
    const bool open = i == 0 || !is_name_char(text[i - 1], false);
    const std::size_t end = i + word.size();
    if (open && (end == text.size() || !is_name_char(text[end], false))) return true;
  }
  return false;
}

CallCheck call_check_of(const Expression& statement, DialectType source, std::string_view text) {
  CallCheck out;
  out.source = source;
  // Each name is looked for in the text once: a statement calling one function many times would
  // otherwise read the text once per call.
  std::unordered_set<std::string> looked;
  std::vector<const Expression*> todo{&statement};
  while (!todo.empty()) {
    const Expression* e = todo.back();
    todo.pop_back();
    if (const auto name = call_name(*e); name && !name->empty() && looked.insert(*name).second &&
                                         !fv::has(source, *name) && (text.empty() || spells_word(text, *name)))
      out.user_names.push_back(quorlane::base::ascii_upper(*name));
    gather_children(*e, todo);
  }
  std::sort(out.user_names.begin(), out.user_names.end());
  out.user_names.erase(std::unique(out.user_names.begin(), out.user_names.end()), out.user_names.end());
  return out;
}

}  // namespace generator

GenStatus Generator::generate_checked_call(const Expression& e) {
  namespace fv = function_vocabulary;
  const std::size_t at = output.size();
  QL_GEN_TRY(dispatch_subexpression(e));
  // A node whose text starts with a call of its child's (a window, IGNORE NULLS, an operand) leaves
  // that name to the child's own check.
  if (!call_starts_.insert(at).second) return {};
  const DialectType target = config_->dialect ? *config_->dialect : DialectType::Generic;
  if (fv::is_open(target)) return {};
  const DialectType source = call_check_->source;
  const std::optional<std::string> own = generator::call_name(e);
  if (e.is(Kind::MethodCall)) {
    // A qualified call is a builtin only where the dialect lists it with its qualifier (NET.HOST);
    // a method of anything else is the value's own or the user's.
    if (!own || fv::has(target, *own) || !fv::has(source, *own)) return {};
    return refuse(quorlane::base::ascii_upper(*own));
  }
  // A call of no arguments may be written bare though read with parentheses (CURRENT_ROLE()).
  const bool bare = own && e.is(Kind::Function) &&
                    (e.get<Kind::Function>().no_parens || e.get<Kind::Function>().args.empty());
  const std::string_view text = std::string_view(output).substr(at);
  const std::optional<std::string_view> written = generator::written_call_name(text, bare, own.has_value());
  if (!written) return {};
  const std::size_t open = written->size() + (text.size() > written->size() && text[written->size()] == ' ');
  const std::optional<generator::ArgumentScan> arguments = generator::scan_arguments(output, at + open, call_closes_);
  if (arguments) call_closes_[at] = arguments->close;
  const bool as_read = own && quorlane::base::ascii_iequals(*own, *written);
  // A keyword of every dialect's syntax a writer leads with is no call; a call the text makes
  // by that name is (ClickHouse's values()).
  if (!as_read && generator::is_syntax_word(*written)) return {};
  if (const std::size_t from = generator::qualifier_start(output, at); from < at) {
    const std::string_view qualified = std::string_view(output).substr(from, at - from + written->size());
    if (fv::has(target, qualified) || !fv::has(source, qualified)) return {};
    return refuse(quorlane::base::ascii_upper(qualified));
  }
  const fv::Entry* has = fv::find(target, *written);
  if (has) {
    // The target has the name; where its list is its engine's, it must take this many arguments,
    // and a call in FROM must be one of its table functions.
    if (!fv::counts_are_exact(target) || source == target) return {};
    const std::string shown = quorlane::base::ascii_upper(*written);
    if (&e == table_call_ && !has->is(fv::Table) && !fv::scalar_calls_in_from(target))
      return refuse(shown + " as a table");
    if (!arguments || !arguments->count || has->takes(*arguments->count)) return {};
    const std::size_t n = *arguments->count;
    return refuse(fmt::format("{} with {} argument{}", shown, n, n == 1 ? "" : "s"));
  }
  if (as_read) {
    // A call by name as the source text has it: the user's own function passes; a builtin of the
    // source, or one a rewrite wrote in its place, the target lacks.
    if (!fv::has(source, *written) &&
        (call_check_->is_user_name(*written) || !fv::has(DialectType::Generic, *written)))
      return {};
  } else if (source == target) {
    // A dialect's own text written back: a function kind's name is what its reader took it from.
    return {};
  }
  const fv::Entry* spelt = fv::find(source, *written);
  return refuse(spelt && generator::has_both_cases(spelt->name) ? std::string(spelt->name)
                                                                 : quorlane::base::ascii_upper(*written));
}

}  // namespace vernatic
