// The rules about types, casts and dialect-specific names: L033, L035, L038, L040, L041.
#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/rules/lint/rule_checks.hpp"
#include "engine/rules/lint/toolkit.hpp"
#include "sql/stack.hpp"

namespace quorlane::rules::lint {
namespace {

// Builds a bit set with one bit per dialect at the enumerator's numeric value, so enumerators 1
// and 3 give binary 1010, or 10. Every value must stay below 64, since a wider shift of a 64-bit
// integer is undefined.
template <class... D>
constexpr std::uint64_t dialect_mask(D... d) {
  // The trailing zero is the fold's starting value, so an empty argument list gives an empty set
  // instead of failing to compile.
  return ((std::uint64_t{1} << static_cast<unsigned>(d)) | ... | std::uint64_t{0});
}

// Each non-portable function with the set of dialects it is native on.
const std::unordered_map<std::string_view, std::uint64_t>& native_dialects() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid. The keys are views that own no text: names in the .def file must be string
  // literals.
  static const auto table = [] {
    std::unordered_map<std::string_view, std::uint64_t> m;
    auto add = [&](std::uint64_t dialects, std::initializer_list<std::string_view> names) {
      // emplace keeps the first entry for a name. A function listed in a second group does not
      // gain that group's dialects, so list all of its dialects together.
      for (std::string_view n : names) m.emplace(n, dialects);
    };
    using enum SqlDialect;
// The first macro argument must bring its own parentheses: it is pasted straight after
// dialect_mask to form the call. The using enum above lets those entries name dialects without a
// qualifier.
#define QL_NATIVE_ON(dialects, ...) add(dialect_mask dialects, {__VA_ARGS__});
#include "engine/rules/lint/portability.def"
    return m;
  }();
  return table;
}

// Looked up with the result of type_base_name, so an entry matches only if it is lower case and
// has no space or parenthesis.
const std::unordered_set<std::string_view>& non_portable_types() {
  static const std::unordered_set<std::string_view> table = {
#define QL_NON_PORTABLE_TYPES(...) __VA_ARGS__
#include "engine/rules/lint/portability.def"
  };
  return table;
}

// The walk of L033 and L035: binary operations, parentheses, CASE and plain call arguments;
// `call` and `cast` are handed the nodes they judge, and a cast's operand is walked on.
template <class Call, class CastF>
void walk_expression(const g::Expr& e, const Call& call, const CastF& cast) {
  // The walk recurses once per nesting level, and maybe_grow gives it more stack when an
  // expression is very deep.
  vernatic::maybe_grow([&] {
    auto sub = [&](const g::Own<g::Expr>& x) {
      if (x) walk_expression(*x, call, cast);
    };
    if (const auto* b = e.as<g::BinaryOp>()) {
      sub(b->left);
      sub(b->right);
    } else if (const auto* n = e.as<g::Nested>()) {
      sub(n->expr);
    } else if (const auto* c = e.as<g::Case>()) {
      sub(c->operand);
      for (const g::CaseWhen& w : c->whens) {
        sub(w.condition);
        sub(w.result);
      }
      sub(c->else_result);
    } else if (const auto* f = e.as<g::FunctionCall>()) {
      // The call is judged before its arguments, so in f(g(x)) f is handled ahead of g. This
      // decides which use is reported when a rule reports a name once.
      call(*f);
      for_each_plain_arg(*f, [&](const g::Expr& a) { walk_expression(a, call, cast); });
    } else if (const auto* c = e.as<g::Cast>()) {
      // The callback's result decides whether the walk goes below the cast: true visits the
      // operand, false stops there.
      if (cast(*c)) sub(c->expr);
    }
  });
}

// Reduces a type to its first word in lower case, so that lengths and precisions do not matter:
// VARCHAR(20) becomes varchar, and DOUBLE PRECISION becomes double.
std::string type_base_name(const g::DataType& type) {
  std::string t = lower(g::to_sql(type));
  const std::size_t cut = t.find_first_of(" (");
  if (cut != std::string::npos) t.resize(cut);
  return t;
}

// Matches on the type's printed text, not on its kind, so longer spellings such as DOUBLE
// PRECISION count as well.
bool is_float_cast(const g::Expr& e) {
  static constexpr std::string_view kFloats[] = {"FLOAT", "DOUBLE", "REAL"};
  const auto* c = e.as<g::Cast>();
  return c && contains_any(upper(g::to_sql(c->type)), kFloats);
}

// Expects a name already in lower case, as both lists are. The last word is tested first and can
// rule the name out: unit_price passes, while price_id and cost_pct describe something other than
// an amount.
bool is_monetary(std::string_view name) {
  static constexpr std::string_view kFragments[] = {"cost",  "credit", "price",   "amount",  "revenue", "spend",
                                                    "charge", "_fee",  "fee_",    "usd",     "dollar",  "billing",
                                                    "invoice", "cents", "cogs",    "arr",     "mrr",     "_paid",
                                                    "savings"};
  static constexpr std::string_view kNotMoney[] = {"id",   "sk",   "pk",   "key",   "cnt",   "pct",
                                                   "num",  "seq",  "rate", "flag",  "code",  "type",
                                                   "name", "count", "ratio", "status", "percent"};
  const auto words = name_words(name);
  if (words.empty() || in_list(words.back(), kNotMoney)) return false;
  return name_matches_fragments(name, kFragments);
}

void push_monetary_float_cast(const g::Cast& c, Report& out) {
  out.add_at("A monetary value (cost/credit/price/amount/…) is cast to a binary float (FLOAT/DOUBLE/REAL), which can't "
          "represent decimal money exactly → rounding drift and totals that don't reconcile.",
          "Cast monetary values to a fixed DECIMAL(38, n) instead of FLOAT/DOUBLE.", cast_line(out.input(), c));
}

// Judges this one node and does not look below it; the caller collects the nested nodes and asks
// about each. The cast test reads the printed type, where "timestamp without time zone" does not
// contain "with time zone" and so does not match.
bool is_time_zone_dependent(const g::Expr& e) {
  static constexpr std::string_view kZoneCasts[] = {"timestamptz", "timestamp_tz", "with time zone"};
  static constexpr std::string_view kZoneFunctions[] = {"timezone",         "at_timezone",        "to_timestamp_tz",
                                                        "convert_timezone", "current_timezone",   "to_utc_timestamp",
                                                        "from_utc_timestamp"};
  if (const auto* c = e.as<g::Cast>()) return contains_any(lower(g::to_sql(c->type)), kZoneCasts);
  if (const auto* a = e.as<g::AtTimeZone>()) {
    if (!a->zone) return false;
    // Parentheses are removed first, so AT TIME ZONE ('UTC') counts as a literal just as 'UTC'
    // does, while a zone taken from a column or a call is treated as dependent.
    const auto* v = strip_parens(*a->zone).as<g::Value>();
    // A zone written as a literal name is fixed; anything else may change between sessions.
    return !(v && v->kind == g::ValueKind::String &&
             (v->string_kind == g::StringKind::SingleQuoted || v->string_kind == g::StringKind::DoubleQuoted));
  }
  if (const auto* f = e.as<g::FunctionCall>()) return in_list(function_name(*f), kZoneFunctions);
  return false;
}

}  // namespace

void check_non_portable_function(const LintInput& in, Report& out) {
  const auto& table = native_dialects();
  const SqlDialect dialect = in.schema().dialect;
  // Declared outside the query walk, so a function is reported once for the whole text, not once
  // per query.
  std::unordered_set<std::string> reported;
  auto call = [&](const g::FunctionCall& f) {
    const std::string full = function_full_name(f);
    std::string key = full;
    // The full name is tried first and its last part second, so a qualified call can still match a
    // plain entry. The key that matched is also what prevents repeats, so both spellings share one
    // finding.
    auto it = table.find(key);
    if (it == table.end()) {
      key = last_part(full);
      it = table.find(key);
      if (it == table.end()) return;
    }
    // A generic schema names no warehouse, so nothing counts as native there and every function in
    // the table is reported.
    if (dialect != SqlDialect::Generic && (it->second & dialect_mask(dialect))) return;
    if (!reported.insert(key).second) return;
    out.add(upper(key) + "() is a non-standard / dialect-specific function. Verify your warehouse supports it or use a "
                         "portable equivalent.",
            "Replace with a standard-SQL equivalent or confirm the function exists on the target warehouse.", full,
            near(f.name));
  };
  auto no_cast = [](const g::Cast&) { return false; };
  for_each_query(in, [&](const g::Query& q) {
    walk_query_expressions(q, [&](const g::Expr& e) { walk_expression(e, call, no_cast); }, condition_on);
  });
}

void check_non_portable_type(const LintInput& in, Report& out) {
  const auto& table = non_portable_types();
  std::unordered_set<std::string> reported;
  auto no_call = [](const g::FunctionCall&) {};
  auto cast = [&](const g::Cast& c) {
    std::string base = type_base_name(c.type);
    // The set holds base names, so casts to two lengths of one listed type give one finding, at
    // the first cast walked. Testing the table first keeps portable types out of the set.
    if (table.count(base) && reported.insert(base).second)
      out.add_at("Type '" + upper(base) +
                  "' is dialect-specific and won't compile across warehouses. Use a portable type "
                  "(string/numeric/int/timestamp).",
              "Replace with a portable ANSI type such as VARCHAR, NUMERIC, INT, BIGINT, TIMESTAMP, or BOOLEAN.",
                 cast_line(out.input(), c));
    // Walking on into the operand lets a cast nested inside another be judged too, after the outer
    // one.
    return true;
  };
  for_each_query(in, [&](const g::Query& q) {
    walk_query_expressions(q, [&](const g::Expr& e) { walk_expression(e, no_call, cast); }, joining_on);
  });
}

void check_timezone_in_hash_key(const LintInput& in, Report& out) {
  static constexpr std::string_view kHashes[] = {"md5",    "sha",    "sha1",     "sha2",     "hash",
                                                 "fnv1a",  "crc32",  "sha256",   "sha512",   "md5_hex",
                                                 "xxhash64", "sha2_hex", "hash_combine", "farm_fingerprint"};
  for (const g::Select* s : in.scopes())
    for (const g::Expr* e : in.scope_expressions(*s)) {
      const auto* f = e->as<g::FunctionCall>();
      if (!f) continue;
      const std::string name = function_name(*f);
      if (!in_list(name, kHashes)) continue;
      std::vector<const g::Expr*> nodes;
      collect_subexpressions(*e, nodes);
      for (const g::Expr* n : nodes)
        if (is_time_zone_dependent(*n)) {
          out.add("Row-key hash includes a timezone-dependent value (AT TIME ZONE / convert_timezone / tz-aware "
                  "cast). The key won't reproduce across sessions or producers with different timezones — keys "
                  "silently diverge, breaking upserts (duplicate rows). Hash a fixed UTC representation instead.",
                  "Normalize timestamps to a fixed UTC string before hashing, and keep column order / separators / "
                  "NULL handling identical to the source-of-truth key.",
                  name, near(f->name));
          // One dependent value is enough: a hash call gives at most one finding, however many
          // such values it contains.
          break;
        }
    }
}

void check_monetary_float_cast(const LintInput& in, Report& out) {
  for (const g::Select* s : in.scopes()) {
    for (const g::SelectItem& item : s->projection) {
      // This pass goes by the output name, and so catches CAST(x AS DOUBLE) AS revenue, where the
      // operand's name says nothing about money. An item without an alias is left to the pass
      // below.
      if (item.kind != g::SelectItem::Kind::ExprWithAlias || !is_monetary(lower(item.alias.value))) continue;
      std::vector<const g::Expr*> nodes;
      collect_subexpressions(item.expr, nodes);
      for (const g::Expr* n : nodes)
        if (is_float_cast(*n)) {
          push_monetary_float_cast(*n->as<g::Cast>(), out);
          break;
        }
    }
    // This pass goes by the columns inside the cast, and so catches CAST(price AS FLOAT) AS p or a
    // cast in a filter, whatever the result is called.
    for (const g::Expr* e : in.scope_expressions(*s)) {
      if (!is_float_cast(*e)) continue;
      // The cast pointer can be used unchecked because is_float_cast holds only for cast nodes;
      // keep that test first.
      const auto& operand = e->as<g::Cast>()->expr;
      if (!operand) continue;
      std::vector<const g::Expr*> nodes;
      collect_subexpressions(*operand, nodes);
      // Only the last part of a qualified name is judged, so o.price counts as price and a table
      // name cannot make a column monetary. The first monetary column ends the search, giving one
      // finding per cast.
      for (const g::Expr* n : nodes) {
        std::string name;
        if (const auto* id = n->as<g::Identifier>())
          name = lower(id->ident.value);
        else if (const auto* c = n->as<g::CompoundIdentifier>(); c && !c->parts.empty())
          name = lower(c->parts.back().value);
        else
          continue;
        if (is_monetary(name)) {
          push_monetary_float_cast(*e->as<g::Cast>(), out);
          break;
        }
      }
    }
  }
}

void check_typed_coalesce_mismatch(const LintInput& in, Report& out) {
  static constexpr std::string_view kNames[] = {"coalesce", "ifnull", "nvl"};
  for (const g::Select* s : in.scopes())
    for (const g::Expr* e : in.scope_expressions(*s)) {
      const auto* f = e->as<g::FunctionCall>();
      if (!f || !has_arg_list(*f)) continue;
      const std::string name = function_name(*f);
      if (!in_list(name, kNames)) continue;
      bool number = false, boolean = false, quoted = false;
      // Only literals written directly as arguments set the flags. Columns, nested calls and NULL
      // set none, and no column type is looked up.
      for_each_plain_arg(*f, [&](const g::Expr& a) {
        const auto* v = a.as<g::Value>();
        if (!v) return;
        number = number || v->kind == g::ValueKind::Number;
        boolean = boolean || v->kind == g::ValueKind::Boolean;
        quoted = quoted || (v->kind == g::ValueKind::String && v->string_kind == g::StringKind::SingleQuoted);
      });
      // At least two kinds of literal must meet: COALESCE(x, 0, 'none') is reported, while
      // COALESCE(x, 'none') sets only the quoted flag and passes.
      if ((number && boolean) || ((number || boolean) && quoted))
        out.add(upper(name) + "() mixes incompatible literal types (e.g. a boolean/number with a string default like "
                              "'false'). Strict warehouses error; others silently coerce and change the value.",
                "Make all coalesce arguments the same type — use a boolean/number default for a boolean/number "
                "column, not a quoted string.",
                name, near(f->name));
    }
}

}  // namespace quorlane::rules::lint
