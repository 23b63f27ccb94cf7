// FLATTEN for targets without it: LATERAL FLATTEN(...) and TABLE(FLATTEN(...)) become a lateral
// subquery that yields FLATTEN's columns from the target's own row expansion.
#include <array>
#include <string>
#include <utility>

#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"

namespace vernatic::snowflake {
namespace {

using namespace xform;

// The placeholder in a target's templates. fill_input compares it exactly and case-sensitively, so
// each template must spell the column this way.
constexpr std::string_view kInputColumn = "__flatten_input";
// The names the Snowflake transform gives a LATERAL FLATTEN without a column list.
constexpr std::array<std::string_view, 6> kColumns = {"SEQ", "KEY", "PATH", "INDEX", "VALUE", "THIS"};

// Only the call's own name is upper-cased, so `name` must be passed in upper case.
bool is_call(const Expression& e, std::string_view name) {
  const Function* f = e.get_if<Kind::Function>();
  return f && upper(f->name) == name;
}

const NamedArgument* named(const Expression& e) { return e.get_if<Kind::NamedArgument>(); }

// `e` must already be known to be a Function; the callers here check that through is_call or
// is_flatten first.
bool has_named_input(const Expression& e) {
  for (const Expression& a : e.get<Kind::Function>().args)
    if (const NamedArgument* n = named(a); n && upper(n->name.name) == "INPUT") return true;
  return false;
}

// FLATTEN(...), or UNNEST(input => ...) once a target's call rule has renamed it.
bool is_flatten(const Expression& e) {
  if (is_call(e, "FLATTEN")) return true;
  // An ordinary UNNEST(arr) has no argument named INPUT and so is not taken for a renamed FLATTEN.
  return is_call(e, "UNNEST") && has_named_input(e);
}

// Only the literal TRUE counts; any other expression, NULL included, reads as false.
bool is_true(const Expression& e) {
  if (const auto* b = e.get_if<Kind::Boolean>()) return b->value;
  return false;
}

Error not_yet(const std::string& what) { return Error::unsupported(what, "the transpile pipeline yet"); }

Expression alias_of(Expression e, const std::string& name) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = make_identifier(name);
  return Expression::make<Kind::Alias>(std::move(a));
}

// VARIANT and OBJECT are matched as custom type names in any case. A type not listed here, such as
// an array, makes the input an array.
bool json_type(const DataType& t) {
  if (t.is<DataType::Json>() || t.is<DataType::JsonB>()) return true;
  const auto* c = t.get_if<DataType::Custom>();
  return c && (upper(c->name) == "VARIANT" || upper(c->name) == "OBJECT");
}

// After read_args succeeds `input` is set, so callers dereference it without another test.
struct FlattenArgs {
  std::optional<Expression> input;
  bool outer = false;
};

// Moves the values out of the call's arguments, so `f` is spent afterwards, even when a later
// argument is refused.
Result<FlattenArgs> read_args(Function& f) {
  FlattenArgs out;
  for (Expression& a : f.args) {
    NamedArgument* n = a.get_if<Kind::NamedArgument>();
    if (!n) {
      // FLATTEN(x, OUTER => TRUE) is fine, since named arguments may follow the positional input;
      // in FLATTEN(x, y) the second has no known meaning.
      if (out.input) return unexpected(not_yet("FLATTEN with positional arguments after the input"));
      out.input = std::move(a);
      continue;
    }
    const std::string key = upper(n->name.name);
    if (key == "INPUT") {
      out.input = std::move(n->value);
    } else if (key == "OUTER") {
      out.outer = is_true(n->value);
    } else if ((key == "RECURSIVE" && is_true(n->value)) || key == "PATH" || key == "MODE") {
      return unexpected(not_yet("FLATTEN with " + key));
    } else if (key != "RECURSIVE") {
      // RECURSIVE => FALSE falls through both tests and has no effect, as it is the default; an
      // unknown name ends here.
      return unexpected(not_yet("FLATTEN with " + key));
    }
  }
  if (!out.input) return unexpected(not_yet("FLATTEN without an input"));
  return out;
}

// The template's one reference to the input column takes the input's place.
Result<Expression> fill_input(Expression rows, Expression input) {
  // The input is moved, not cloned, so it can fill one slot only. The optional records whether
  // that has happened.
  std::optional<Expression> slot = std::move(input);
  return rewrite_walk(std::move(rows), [&slot](Expression e) -> Expression {
    const Column* c = e.get_if<Kind::Column>();
    // Only the unqualified column matches. Once the slot is empty a further match stays as it is,
    // which also keeps the dereference below valid.
    if (!c || c->table() || c->name.name != kInputColumn || !slot) return e;
    Expression out = std::move(*slot);
    slot.reset();
    return out;
  });
}

// The user's column list names SEQ first; the subquery has no SEQ (no target can number input
// rows the way Snowflake does), so a reference to it fails on the engine instead of reading wrong.
std::vector<Identifier> column_names(const std::vector<std::string>& given) {
  // An empty result means that the expansion's own column names stand; callers also use it to test
  // for a list that renames something.
  std::vector<Identifier> out;
  bool defaults = given.size() == kColumns.size();
  for (std::size_t i = 0; defaults && i < given.size(); ++i) defaults = upper(given[i]) == kColumns[i];
  if (defaults) return out;
  // Starting at 1 drops SEQ: f(s, k, p, i, v, t) gives k, p, i, v, t, matching the templates' KEY,
  // PATH, INDEX, VALUE, THIS. A shorter list names just the leading columns.
  for (std::size_t i = 1; i < given.size(); ++i) out.push_back(make_identifier(given[i]));
  return out;
}

// Reads the arguments, prepares the input, picks one of four templates, parses it and puts the
// input in. The alias and column names go on last, on the finished subquery.
Result<Expression> build(Function& f, std::optional<std::string> alias, const std::vector<std::string>& columns,
                         const FlattenSpelling& spelling) {
  auto args = read_args(f);
  if (!args) return unexpected(std::move(args).error());
  Expression input = spelling.prepare_input ? spelling.prepare_input(std::move(*args->input)) : std::move(*args->input);
  // Asked of the prepared input, so what prepare_input wraps around it can decide between the JSON
  // and the array template.
  const bool json = flatten_input_is_json(input);
  std::string_view text = json ? (args->outer ? spelling.json_outer : spelling.json)
                               : (args->outer ? spelling.array_outer : spelling.array);
  auto parsed = duckdb::parse_template_sql(text);
  if (!parsed) return unexpected(std::move(parsed).error());
  auto filled = fill_input(std::move(*parsed), std::move(input));
  if (!filled) return unexpected(std::move(filled).error());
  // Each template must therefore parse to a Subquery at its top, not to a bare SELECT.
  Subquery& q = filled->get<Kind::Subquery>();
  // Without LATERAL the subquery could not refer to columns of the tables before it, which is
  // where FLATTEN's input usually comes from.
  q.lateral = true;
  q.alias = make_identifier(alias ? *alias : std::string("_flattened"));
  q.column_aliases = column_names(columns);
  return std::move(*filled);
}

}  // namespace

// The target's spelling of a JSON value: no types are known here, so the input's outermost node
// decides, and a column or an array is read as an array.
bool flatten_input_is_json(const Expression& input) {
  const Expression* at = &input;
  // FLATTEN((PARSE_JSON(x))) must be judged by the call, not by its parentheses.
  at = &without_parens(*at);
  const Expression& e = *at;
  switch (e.kind()) {
    case Kind::JsonExtract:
    case Kind::JsonQuery:
    case Kind::JSONExtract:
    case Kind::ParseJson:
    case Kind::JSON:
      return true;
    case Kind::Cast:
    // The target type decides, whatever is being cast: x::VARIANT is JSON, x::ARRAY is not.
    case Kind::TryCast: return json_type(e.get_as<Cast>()->to);
    case Kind::Function: {
      static constexpr std::string_view kNames[] = {
          "JSON",          "PARSE_JSON",        "TRY_PARSE_JSON",     "JSON_PARSE",        "JSON_EXTRACT",
          "JSON_QUERY",    "JSON_EXTRACT_PATH", "JSONB_EXTRACT_PATH", "TO_JSON",           "TO_JSONB",
          "GET_PATH",      "JSON_BUILD_ARRAY",  "JSONB_BUILD_ARRAY",  "JSON_ARRAY",        "JSONB_PATH_QUERY_FIRST"};
      const std::string name = upper(e.get<Kind::Function>().name);
      for (std::string_view n : kNames)
        if (name == n) return true;
      return false;
    }
    default: return false;
  }
}

namespace {

// A null `call` means that the node is no site. Otherwise it points into the node, so it is valid
// only while that node stays in place.
struct FlattenSite {
  Function* call = nullptr;
  std::optional<std::string> alias;
  std::vector<std::string> columns;
};

// LATERAL FLATTEN(...) [AS f(...)]; TABLE(FLATTEN(...)) AS f(...), or FLATTEN(...) AS f once a
// target has dropped TABLE.
FlattenSite flatten_site(Expression& node) {
  FlattenSite site;
  if (Lateral* l = node.get_if<Kind::Lateral>()) {
    // A lateral view, a CROSS APPLY or WITH ORDINALITY has a meaning the replacement would lose,
    // so such nodes are left alone.
    if (!is_flatten(l->this_) || l->view || l->cross_apply || l->ordinality) return site;
    site.call = &l->this_.get<Kind::Function>();
    site.alias = l->alias;
    site.columns = l->column_aliases;
    return site;
  }
  Alias* a = node.get_if<Kind::Alias>();
  if (!a) return site;
  Expression* call = &a->this_;
  // The count is checked before args[0] is taken below, so TABLE() with no argument is simply not
  // a site.
  const bool table = is_call(*call, "TABLE") && call->get<Kind::Function>().args.size() == 1;
  if (table) call = &call->get<Kind::Function>().args[0];
  // Without TABLE only the named input marks Snowflake's FLATTEN: DuckDB's FLATTEN(list) AS f
  // in a projection flattens a list.
  if (!is_flatten(*call) || (!table && !has_named_input(*call))) return site;
  site.call = &call->get<Kind::Function>();
  site.alias = a->alias.name;
  for (const Identifier& c : a->column_aliases) site.columns.push_back(c.name);
  return site;
}

}  // namespace

// Splits the path from left to right: 'a.b[0]' gives "a", "b", "0". An index and a key of the same
// digits come out alike, as plain text.
std::optional<std::vector<std::string>> variant_path_steps(std::string_view path) {
  std::vector<std::string> steps;
  std::size_t i = 0;
  bool first = true;
  while (i < path.size()) {
    if (path[i] == '[') {
      const std::size_t close = path.find(']', i);
      // '[]' is refused here, which also guarantees that `inside` has a front() to read.
      if (close == std::string_view::npos || close == i + 1) return std::nullopt;
      std::string_view inside = path.substr(i + 1, close - i - 1);
      if (inside.front() == '\'' || inside.front() == '"') {
        // The size test catches a lone quote, which would otherwise count as both its own opening
        // and closing one.
        if (inside.size() < 2 || inside.back() != inside.front()) return std::nullopt;
        inside = inside.substr(1, inside.size() - 2);
      } else {
        // Digits only, so a negative index or an expression makes the whole path unreadable.
        for (char c : inside)
          if (c < '0' || c > '9') return std::nullopt;
      }
      steps.emplace_back(inside);
      i = close + 1;
    } else {
      if (!first) {
        // A key after the first step needs its dot, so 'a[0].b' is read and 'a[0]b' is not;
        // brackets need none.
        if (path[i] != '.') return std::nullopt;
        ++i;
      }
      if (i < path.size() && path[i] == '"') {
        const std::size_t close = path.find('"', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        steps.emplace_back(path.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        const std::size_t end = path.find_first_of(".[", i);
        std::string_view key = path.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        // Catches '.a', 'a..b' and 'a.'. In the last, i equals the path's size, where substr still
        // yields an empty view.
        if (key.empty()) return std::nullopt;
        steps.emplace_back(key);
        i = end == std::string_view::npos ? path.size() : end;
      }
    }
    first = false;
  }
  if (steps.empty()) return std::nullopt;
  return steps;
}

// An empty optional leaves `node` untouched. After a result or an error its arguments may have
// been moved out, so the caller must replace it or give up.
Result<std::optional<Expression>> flatten_as_lateral(Expression& node, const FlattenSpelling& spelling) {
  using Out = std::optional<Expression>;
  FlattenSite site = flatten_site(node);
  if (!site.call) return Out{};
  auto built = build(*site.call, std::move(site.alias), site.columns, spelling);
  if (!built) return unexpected(std::move(built).error());
  return Out{std::move(*built)};
}

Result<std::optional<Expression>> flatten_as_table_function(Expression& node, std::string_view function) {
  using Out = std::optional<Expression>;
  FlattenSite site = flatten_site(node);
  if (!site.call) return Out{};
  auto args = read_args(*site.call);
  if (!args) return unexpected(std::move(args).error());
  if (args->outer) return unexpected(not_yet("FLATTEN with OUTER => TRUE for " + std::string(function)));
  // A list that merely repeats SEQ, KEY, PATH, INDEX, VALUE, THIS passes, because column_names
  // returns nothing for it.
  if (!column_names(site.columns).empty()) return unexpected(not_yet("FLATTEN with a column list"));
  return Out{alias_of(call(function, args_of(std::move(*args->input))), site.alias ? *site.alias : "_flattened")};
}

Result<std::optional<LateralView>> flatten_as_lateral_view(Expression& node, std::string_view dialect) {
  using Out = std::optional<LateralView>;
  FlattenSite site = flatten_site(node);
  if (!site.call) return Out{};
  auto args = read_args(*site.call);
  if (!args) return unexpected(std::move(args).error());
  // A JSON value or JSON text has no array type there to explode; only an array's rows are certain.
  if (flatten_input_is_json(*args->input) || args->input->is(Kind::Literal))
    return unexpected(Error::unsupported("FLATTEN of a JSON value", dialect));
  // The user's list renames FLATTEN's columns in order (SEQ first): INDEX is the fourth, VALUE the fifth.
  const std::vector<Identifier> given = column_names(site.columns);
  // `given` has already lost SEQ, so f(s, k, p, i, v, t) holds i at 2 and v at 3. A list too short
  // to reach them falls back to the default name.
  auto name_at = [&given](std::size_t i, std::string_view otherwise) {
    return given.size() > i ? given[i] : make_identifier(std::string(otherwise));
  };
  LateralView v;
  v.this_ = call("POSEXPLODE", args_of(std::move(*args->input)));
  v.table_alias = make_identifier(site.alias ? *site.alias : std::string("_flattened"));
  // POSEXPLODE yields the position before the element, so the index alias must be pushed first.
  v.column_aliases.push_back(name_at(2, "index"));
  v.column_aliases.push_back(name_at(3, "value"));
  v.outer = args->outer;
  return Out{std::move(v)};
}

}  // namespace vernatic::snowflake
