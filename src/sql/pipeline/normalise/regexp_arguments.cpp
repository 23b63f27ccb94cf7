// The regular-expression calls' optional arguments, each dialect's order of them as rows.
#include "sql/pipeline/normalise/regexp_arguments.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/function_vocabulary.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/nodes.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

enum class Slot : std::uint8_t { Position, Occurrence, Option, Flags, Group };
constexpr std::size_t kSlotCount = 5;

// One dialect's call: the fixed arguments (text, pattern [, replacement]) and the optional ones
// after them, in order.
struct Layout {
  std::string_view name;
  DialectSet dialects;
  std::uint8_t fixed;
  std::array<Slot, kSlotCount> slots;
  std::uint8_t count;
  // REGEXP_REPLACE: without an occurrence only the first match is replaced (else every one).
  bool first_by_default = false;
  // Every match is replaced under the flag g.
  bool g_flag = false;
  // The flags may stand right after the fixed arguments, in place of the start position.
  bool flags_first = false;
  // A NULL flags argument is the default flags, not a NULL answer.
  bool null_flags_are_default = false;
};

using S = Slot;
constexpr DialectSet kOracleOrder = DialectSet::of(D::Oracle, D::Snowflake, D::PostgreSQL);
constexpr DialectSet kMysqlOrder = DialectSet::of(D::MySQL, D::TiDB, D::SingleStore);

// From each dialect's documentation. MariaDB (the mysql target) takes none of the optional
// arguments: its list gives the calls fewer arguments, and the layout is cut to that count.
constexpr std::array kLayouts{
    Layout{"REGEXP_REPLACE", DialectSet::of(D::Oracle, D::Snowflake) | kMysqlOrder, 3,
           {S::Position, S::Occurrence, S::Flags}, 3, false, false, false, true},
    Layout{"REGEXP_REPLACE", DialectSet::of(D::PostgreSQL), 3, {S::Position, S::Occurrence, S::Flags}, 3, true, true, true},
    Layout{"REGEXP_REPLACE", DialectSet::of(D::Redshift), 3, {S::Position, S::Flags}, 2},
    Layout{"REGEXP_REPLACE", DialectSet::of(D::Spark, D::Databricks), 3, {S::Position}, 1},
    Layout{"REGEXP_REPLACE", DialectSet::of(D::DuckDB), 3, {S::Flags}, 1, true, true},
    Layout{"REGEXP_SUBSTR", kOracleOrder, 2, {S::Position, S::Occurrence, S::Flags, S::Group}, 4, false, false, false,
           true},
    Layout{"REGEXP_SUBSTR", kMysqlOrder | DialectSet::of(D::Redshift), 2, {S::Position, S::Occurrence, S::Flags}, 3},
    Layout{"REGEXP_INSTR", kOracleOrder, 2, {S::Position, S::Occurrence, S::Option, S::Flags, S::Group}, 5, false, false,
           false, true},
    Layout{"REGEXP_INSTR", kMysqlOrder | DialectSet::of(D::Redshift), 2, {S::Position, S::Occurrence, S::Option, S::Flags},
           4},
    Layout{"REGEXP_INSTR", DialectSet::of(D::BigQuery), 2, {S::Position, S::Occurrence, S::Option}, 3},
    Layout{"REGEXP_COUNT", kOracleOrder | DialectSet::of(D::Redshift), 2, {S::Position, S::Flags}, 2, false, false, false,
           true},
};

const Layout* layout_of(std::string_view name, DialectType d) {
  for (const Layout& l : kLayouts)
    if (iequals(l.name, name) && l.dialects.has(d)) return &l;
  return nullptr;
}

bool is_number(const Expression& e, std::string_view text) {
  const CompactText* t = number_text(e);
  return t && t->view() == text;
}

std::string_view slot_words(Slot s) {
  switch (s) {
    case Slot::Position: return "a start position";
    case Slot::Occurrence: return "an occurrence";
    case Slot::Option: return "a return option";
    case Slot::Flags: return "match flags";
    case Slot::Group: return "a group";
  }
  return "";
}

// The call's values, each null where the call left it to its default.
struct Values {
  std::array<std::optional<Expression>, kSlotCount> at;
  bool ignore_case = false;
  bool every = false;    // 'g' was written
  bool extract = false;  // 'e': the first group where no group is given
  std::optional<Expression>& operator[](Slot s) { return at[static_cast<std::size_t>(s)]; }
};

Outcome refused(std::string_view name, std::string_view what, const Pair& pair) {
  return Outcome::done(unexpected(Error::unsupported(upper(name) + " with " + std::string(what), dialect_name(pair.target))));
}

bool self_contained_pattern(const Expression& pattern) {
  const CompactText* t = string_text(pattern);
  if (!t) return false;
  const std::string_view p = t->view();
  return p.find('^') == std::string_view::npos && p.find("\\b") == std::string_view::npos &&
         p.find("\\B") == std::string_view::npos && p.find("\\A") == std::string_view::npos &&
         p.find("(?<") == std::string_view::npos;
}

// SUBSTRING(s, 1, pos - 1) || call(SUBSTRING(s, pos), ...): the call on the text from pos on.
Expression kept_before(Expression node, Expression pos) {
  Function& f = node.get<Kind::Function>();
  Expression s = std::move(f.args[0]);
  Expression before;
  const CompactText* n = number_text(pos);
  std::int64_t at = 0;
  if (n && std::from_chars(n->view().data(), n->view().data() + n->view().size(), at).ec == std::errc() && at > 1)
    before = int_lit(at - 1);
  else
    before = binary<Kind::Sub>(pos.clone(), int_lit(1));
  f.args[0] = call("SUBSTRING", args_of(s.clone(), std::move(pos)));
  DPipe d;
  d.this_ = call("SUBSTRING", args_of(std::move(s), int_lit(1), std::move(before)));
  d.expression = std::move(node);
  return Expression::make<Kind::DPipe>(std::move(d));
}

// The call on the text from `pos` on; a replacement keeps the text before it.
Expression from_position(Expression node, std::optional<Expression> pos, bool replace) {
  if (!pos) return node;
  if (replace) return kept_before(std::move(node), std::move(*pos));
  Function& f = node.get<Kind::Function>();
  f.args[0] = call("SUBSTRING", args_of(std::move(f.args[0]), std::move(*pos)));
  return node;
}

// The target's default occurrence for a REGEXP_REPLACE given the slots it writes.
bool writes_occurrence_default(const Layout& l, const Expression& occurrence) {
  return is_number(occurrence, l.first_by_default ? "1" : "0");
}

constexpr DialectSet layout_dialects() {
  DialectSet out;
  for (const Layout& l : kLayouts) out = out | l.dialects;
  return out;
}

}  // namespace

static_assert(layout_dialects() == kRegexpLayoutDialects, "every dialect with a layout row, and no other");

Outcome regexp_call_arguments(Expression& node, const Pair& pair) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || pair.source == pair.target) return Outcome::decline();
  const Layout* from = layout_of(f->name, pair.source);
  const Layout* to = layout_of(f->name, pair.target);
  if (!from || !to || f->args.size() <= from->fixed || f->args.size() > std::size_t{from->fixed} + from->count)
    return Outcome::decline();
  const function_vocabulary::Entry* entry = function_vocabulary::find(pair.target, f->name);
  if (!entry) return Outcome::decline();
  const bool replace = iequals(f->name, "REGEXP_REPLACE");

  // Read the source's values. A text where a number stands is another reading's call.
  Values v;
  const std::size_t fixed = from->fixed;
  if (from->flags_first && f->args.size() == fixed + 1 && is_string_literal(f->args[fixed])) {
    v[Slot::Flags] = std::move(f->args[fixed]);
  } else {
    for (std::size_t at = fixed; at < f->args.size(); ++at)
      if (from->slots[at - fixed] != Slot::Flags && is_string_literal(f->args[at])) return Outcome::decline();
    for (std::size_t at = fixed; at < f->args.size(); ++at) v[from->slots[at - fixed]] = std::move(f->args[at]);
  }
  if (std::optional<Expression>& flags = v[Slot::Flags]) {
    if (flags->is(Kind::Null) && from->null_flags_are_default) {
      flags.reset();
    } else if (const CompactText* t = string_text(*flags)) {
      for (char c : t->view()) {
        if (c == 'i') v.ignore_case = true;
        else if (c == 'c') v.ignore_case = false;
        else if (c == 'g' && from->g_flag) v.every = true;
        else if (c == 'e' && !replace) v.extract = true;
        else return refused(f->name, "the match flag '" + std::string(1, c) + "'", pair);
      }
      flags.reset();
    } else {
      return refused(f->name, "match flags that are no literal text", pair);
    }
  }
  std::vector<Expression>& args = f->args;
  args.resize(fixed);
  // The source's defaults throughout: its plain call, read again as such.
  const auto at_default = [&](Slot s, std::string_view text) {
    const std::optional<Expression>& e = v[s];
    return !e || is_number(*e, text);
  };
  if (!v.ignore_case && !v.every && !v.extract && at_default(Slot::Position, "1") && at_default(Slot::Option, "0") &&
      at_default(Slot::Group, "0") && at_default(Slot::Occurrence, replace && !from->first_by_default ? "0" : "1"))
    return Outcome::done(rewrite_again(std::move(node), pair));
  // The values in full: the occurrence of a REGEXP_REPLACE as 0 (every match) or the number.
  if (replace && !v[Slot::Occurrence]) v[Slot::Occurrence] = int_lit(v.every || !from->first_by_default ? 0 : 1);
  if (!replace && !v[Slot::Group] && v.extract) v[Slot::Group] = int_lit(1);

  const bool case_flag = v.ignore_case;
  // Each value the target must be told: one that is not its default.
  std::array<bool, kSlotCount> needed{};
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    const Slot s = static_cast<Slot>(i);
    const std::optional<Expression>& e = v.at[i];
    if (s == Slot::Flags) continue;
    if (!e) continue;
    if (s == Slot::Position) needed[i] = !is_number(*e, "1");
    else if (s == Slot::Occurrence) needed[i] = replace ? !writes_occurrence_default(*to, *e) : !is_number(*e, "1");
    else needed[i] = !is_number(*e, "0");
  }
  const std::size_t available = std::min<std::size_t>(to->count, entry->max_args > to->fixed ? entry->max_args - to->fixed : 0);
  const auto index_in_target = [&](Slot s) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < available; ++i)
      if (to->slots[i] == s) return i;
    return std::nullopt;
  };
  // A REGEXP_REPLACE from a start position the target's call lacks: the text before it kept, the
  // call on the rest, where the pattern cannot tell the rest from the whole (no anchor, no look
  // behind, no word boundary) and the text is read twice alike.
  const std::size_t occ = static_cast<std::size_t>(Slot::Occurrence);
  std::optional<Expression> prefix_at;
  // REGEXP_SUBSTR and REGEXP_COUNT from a start position read the rest alone.
  const bool reads_the_rest = replace || iequals(f->name, "REGEXP_SUBSTR") || iequals(f->name, "REGEXP_COUNT");
  if (reads_the_rest && needed[0] && !index_in_target(Slot::Position) && self_contained_pattern(args[1]) &&
      (args[0].is(Kind::Column) || args[0].is(Kind::Literal))) {
    needed[0] = false;
    prefix_at = std::move(*v[Slot::Position]);
  }
  // A REGEXP_REPLACE of every match where the target's default is the first: the flag g, where the
  // occurrence is not written.
  bool g = false;
  if (replace && needed[occ] && to->g_flag && is_number(*v[Slot::Occurrence], "0") && !needed[0]) {
    needed[occ] = false;
    g = true;
  }
  const bool flags_needed = case_flag || g;
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    const Slot s = static_cast<Slot>(i);
    if (!(s == Slot::Flags ? flags_needed : needed[i])) continue;
    if (s == Slot::Flags && to->flags_first && !needed[0] && !needed[occ]) continue;
    const std::optional<std::size_t> j = index_in_target(s);
    if (!j) {
      if (replace && s == Slot::Occurrence) return refused(f->name, is_number(*v[s], "1") ? "the first match only" : "an occurrence", pair);
      return refused(f->name, slot_words(s), pair);
    }
    if (!last || *j > *last) last = *j;
  }
  const auto flags_text = [&] { return str_lit(std::string(case_flag ? "i" : "") + (g ? "g" : "")); };
  if (!last) {
    if (flags_needed) args.push_back(flags_text());
    return Outcome::done(from_position(std::move(node), std::move(prefix_at), replace));
  }
  for (std::size_t i = 0; i <= *last; ++i) {
    const Slot s = to->slots[i];
    std::optional<Expression>& e = v[s];
    switch (s) {
      case Slot::Flags: args.push_back(flags_text()); break;
      case Slot::Position:
      case Slot::Occurrence: args.push_back(e ? std::move(*e) : int_lit(1)); break;
      case Slot::Option:
      case Slot::Group: args.push_back(e ? std::move(*e) : int_lit(0)); break;
    }
  }
  return Outcome::done(from_position(std::move(node), std::move(prefix_at), replace));
}

}  // namespace vernatic::normalise
