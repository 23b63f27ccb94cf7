#include "sql/generator/call_check.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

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

constexpr std::array<bool, std::size_t{kKindCount} + 1> kCallKinds = [] {
  std::array<bool, std::size_t{kKindCount} + 1> out{};
  for (std::size_t i = 1; i < out.size(); ++i) {
    const Kind k = static_cast<Kind>(i);
    const KindGroup g = kind_range(k).group;
    out[i] = g == KindGroup::Functions || g == KindGroup::MoreFunctions || k == Kind::Function ||
             k == Kind::AggregateFunction || k == Kind::MethodCall;
  }
  return out;
}();

// Words a function kind's writer may lead with that are the target's syntax, not calls: each has
// a writer of its own that answers for the target.
constexpr std::string_view kSyntaxWords[] = {"ARRAY", "CASE",   "CAST",  "EXISTS", "INTERVAL", "LATERAL", "MAP",
                                             "NOT",   "ROW",    "SAFE_CAST", "STRUCT", "TABLE", "TRY_CAST",
                                             "VALUES"};

bool is_syntax_word(std::string_view w) {
  for (std::string_view s : kSyntaxWords)
    if (quorlane::base::ascii_iequals(s, w)) return true;
  return false;
}

bool is_name_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return first ? alpha : alpha || (c >= '0' && c <= '9') || c == '$' || c == '.';
}

// The name written at the start of `text` when a call follows it at once ("NAME(").
std::optional<std::string_view> written_call_name(std::string_view text, bool bare) {
  if (text.empty() || !is_name_char(text[0], true)) return std::nullopt;
  std::size_t n = 1;
  while (n < text.size() && is_name_char(text[n], false)) ++n;
  if (n < text.size() ? text[n] == '(' : false) return text.substr(0, n);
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

bool CallCheck::is_user_name(std::string_view name) const {
  const std::string key = quorlane::base::ascii_upper(name);
  return std::binary_search(user_names.begin(), user_names.end(), key);
}

CallCheck call_check_of(const Expression& statement, DialectType source) {
  CallCheck out;
  out.source = source;
  std::vector<const Expression*> todo{&statement};
  while (!todo.empty()) {
    const Expression* e = todo.back();
    todo.pop_back();
    if (const auto name = call_name(*e); name && !name->empty() && !fv::has(source, *name))
      out.user_names.push_back(quorlane::base::ascii_upper(*name));
    gather_children(*e, todo);
  }
  std::sort(out.user_names.begin(), out.user_names.end());
  out.user_names.erase(std::unique(out.user_names.begin(), out.user_names.end()), out.user_names.end());
  return out;
}

}  // namespace generator

GenStatus Generator::generate_checked_call(const Expression& e) {
  const std::size_t at = output.size();
  QL_GEN_TRY(dispatch_subexpression(e));
  // A node that writes a call of its child first (a window, IGNORE NULLS) leaves its name to the
  // child's own check.
  if (call_checked_at_ == at) return {};
  call_checked_at_ = at;
  const DialectType target = config_->dialect ? *config_->dialect : DialectType::Generic;
  if (function_vocabulary::is_open(target)) return {};
  const std::optional<std::string> own = generator::call_name(e);
  // A method of anything but a plain name is the value's own, no dialect's builtin.
  if (!own && e.is(Kind::MethodCall)) return {};
  const bool bare = own && e.is(Kind::Function) && e.get<Kind::Function>().no_parens;
  const std::optional<std::string_view> written = generator::written_call_name(std::string_view(output).substr(at), bare);
  if (!written || generator::is_syntax_word(*written)) return {};
  const DialectType source = call_check_->source;
  if (const std::size_t from = generator::qualifier_start(output, at); from < at) {
    // A qualified call is a builtin only where the dialect lists it with its qualifier (NET.HOST);
    // any other is the user's own function in a schema of theirs.
    const std::string_view qualified = std::string_view(output).substr(from, at - from + written->size());
    if (function_vocabulary::has(target, qualified) || !function_vocabulary::has(source, qualified)) return {};
    return refuse(quorlane::base::ascii_upper(qualified));
  }
  if (function_vocabulary::has(target, *written)) return {};
  if (own && quorlane::base::ascii_iequals(*own, *written)) {
    // A call by name as the source text has it: the user's own function passes; a builtin of the
    // source, or one a rewrite wrote in its place, the target lacks.
    if (!function_vocabulary::has(source, *written) &&
        (call_check_->is_user_name(*written) || !function_vocabulary::has(DialectType::Generic, *written)))
      return {};
  } else if (source == target) {
    // A dialect's own text written back: a function kind's name is what its reader took it from.
    return {};
  }
  const function_vocabulary::Entry* spelt = function_vocabulary::find(source, *written);
  return refuse(spelt && generator::has_both_cases(spelt->name) ? std::string(spelt->name)
                                                                 : quorlane::base::ascii_upper(*written));
}

}  // namespace vernatic
