// The Hive per-node transform and its call rules.
#include "sql/pipeline/transforms/hive.hpp"

#include <string>
#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/spark.hpp"

namespace vernatic::hive {
namespace {

using namespace xform;

// Rewrites one syntax node at a time into the call names, argument orders and node kinds used for
// Hive. transform_expr picks the rule by node kind: plain calls go to function, aggregate calls to
// aggregate, a few operators are rebuilt in place, and other kinds come back as they are. Nothing
// here descends into a node's children or keeps state between nodes. Rules take their arguments by
// move, so a rule has to finish its tests before it moves anything.
Expression unchanged(Function&& f) { return Expression::make<Kind::Function>(std::move(f)); }

// Arguments are moved out only once a name has matched, so the node returned on the other paths is
// still intact.
Expression aggregate(Expression node) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  if (a.args.empty()) return node;
  const std::string name = upper(a.name);
  if (name == "LISTAGG" || name == "ARRAY_AGG" || name == "STRING_AGG" || name == "GROUP_CONCAT")
    return call("COLLECT_LIST", std::move(a.args));
  return node;
}

// Renames that leave the arguments' number and order alone: CARDINALITY(x) becomes SIZE(x). Keys
// must be upper case, as function looks them up by the upper-cased name. A name listed here never
// reaches the rules below the lookup.
constexpr std::pair<std::string_view, std::string_view> kRenames[] = {
    {"RLIKE", "RLIKE"},
    {"REGEXP_LIKE", "RLIKE"},
    {"UNNEST", "EXPLODE"},
    {"FLATTEN", "EXPLODE"},
    {"ARRAY_AGG", "COLLECT_LIST"},
    {"TO_CHAR", "DATE_FORMAT"},
    {"STRFTIME", "DATE_FORMAT"},
    {"DATEPART", "EXTRACT"},
    {"DATE_TRUNC", "TRUNC"},
    {"ARRAY_SIZE", "SIZE"},
    {"CARDINALITY", "SIZE"},
    {"ARRAY_LENGTH", "SIZE"},
    {"PARSE_JSON", "FROM_JSON"},
    {"JSON_EXTRACT", "GET_JSON_OBJECT"},
    {"JSON_EXTRACT_SCALAR", "GET_JSON_OBJECT"},
};

// The first matching rule returns, so order matters: the rules that reorder or unwrap arguments
// stand before the table, which would otherwise rename those calls with their arguments untouched.
Expression function(Function&& f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  // Hive's TRUNC takes the date first: DATE_TRUNC('MM', x) is TRUNC(x, 'MM').
  if (name == "DATE_TRUNC" && n == 2 && string_text(f.args[0]) && !string_text(f.args[1]))
    return call("TRUNC", args_of(std::move(f.args[1]), std::move(f.args[0])));
  // EXPLODE takes its array alone: FLATTEN(input => x) is EXPLODE(x); a call naming any other of
  // FLATTEN's arguments keeps its name, as EXPLODE has no place for them.
  if (name == "FLATTEN" || name == "UNNEST") {
    bool named_args = false;
    for (const Expression& a : f.args) named_args = named_args || a.is(Kind::NamedArgument);
    if (named_args) {
      // Only a lone argument can be unwrapped: FLATTEN(input => x, path => 'a') has n = 2, so
      // input is null and the call stays.
      NamedArgument* input = n == 1 ? f.args[0].get_if<Kind::NamedArgument>() : nullptr;
      if (!input || upper(input->name.name) != "INPUT") return unchanged(std::move(f));
      return call("EXPLODE", args_of(std::move(input->value)));
    }
    // A single positional argument falls through to the table, which makes the call EXPLODE.
    if (n != 1) return unchanged(std::move(f));
  }
  for (const auto& [from, to] : kRenames)
    if (from == name) return call(to, std::move(f.args));
  // Empties f.args through the reference, so it may run once only, and any trimming of the
  // arguments must come before it.
  auto renamed = [&f](std::string_view to) { return call(to, std::move(f.args)); };
  if (name == "LOG" && n == 1) return renamed("LN");
  if ((name == "INSTR" || name == "POSITION") && n == 2) return renamed("LOCATE");
  if ((name == "LISTAGG" || name == "STRING_AGG" || name == "GROUP_CONCAT") && n >= 1) return renamed("COLLECT_LIST");
  // A call named CAST with one argument is no SQL any dialect reads: the cast it stands for.
  if (name == "TO_TIMESTAMP" && n == 1) return cast_node(std::move(f.args[0]), timestamp_type());
  // The count matters: ISNULL(x) with one argument has no fallback value and keeps its name.
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return varargs<Kind::Coalesce>(std::move(f.args));
  if (name == "LEN" && n == 1) return unary_func<Kind::Length>(std::move(f.args[0]));
  if ((name == "CEIL" || name == "CEILING") && n == 1) {
    CeilFunc c;
    c.this_ = std::move(f.args[0]);
    return Expression::make<Kind::Ceil>(std::move(c));
  }
  if (name == "RAND" || name == "RANDOM") return Expression::make<Kind::Rand>();
  if (name == "NOW" || name == "GETDATE" || name == "CURRENT_TIMESTAMP") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "CURRENT_DATE") return Expression::make<Kind::CurrentDate>();
  // LOCATE takes the substring first: STRPOS(s, 'b') becomes LOCATE('b', s).
  if (name == "STRPOS" && n == 2) return call("LOCATE", args_of(std::move(f.args[1]), std::move(f.args[0])));
  // CHARINDEX already has the substring first and an optional start third, so the order stays.
  if (name == "CHARINDEX" && n >= 2) {
    if (n > 3) f.args.resize(3);
    return renamed("LOCATE");
  }
  if (name == "DATE_SUB" && n == 2) {
    Expression x = std::move(f.args[1]);
    // Without parentheses the factor would bind to the last term alone: for 1 + 2 days, (1 + 2) *
    // -1 is -3, but 1 + 2 * -1 is -1.
    if (!x.is(Kind::Literal) && !x.is(Kind::Identifier) && !x.is(Kind::Column)) x = paren(std::move(x));
    return call("DATE_ADD", args_of(std::move(f.args[0]), binary<Kind::Mul>(std::move(x), num_lit("-1"))));
  }
  if (name == "DATE_PART" && n == 2) {
    // A part that is no known field leaves both arguments unmoved, so the call can still be passed
    // on under its own name.
    if (auto field = date_part_field(f.args[0])) return extract(std::move(*field), std::move(f.args[1]));
    return renamed("DATE_PART");
  }
  if (name == "REGEXP_SUBSTR" && n >= 2) {
    std::vector<Expression> args = args_of(std::move(f.args[0]), std::move(f.args[1]));
    if (n >= 6) {
      // The sixth argument is the group. A literal 1 is left out, as REGEXP_EXTRACT reads group 1
      // by default; another number, or an expression that is no number, is passed on.
      const CompactText* k = number_text(f.args[5]);
      if (!k || *k != "1") args.push_back(std::move(f.args[5]));
    }
    return call("REGEXP_EXTRACT", std::move(args));
  }
  if (name == "REGEXP_REPLACE" && n > 3) {
    f.args.resize(3);
    return renamed("REGEXP_REPLACE");
  }
  return unchanged(std::move(f));
}

}  // namespace

std::optional<DateTimeField> date_part_field(const Expression& part) { return spark::parse_date_time_field(part); }

Expression transform_function(Function call_) { return function(std::move(call_)); }

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return aggregate(std::move(node));
    case Kind::Concat: {
      // The node has just two sides, so a chain of three gives one CONCAT inside another.
      BinaryOp& b = node.get<Kind::Concat>();
      return call("CONCAT", args_of(std::move(b.left), std::move(b.right)));
    }
    case Kind::ILike: return ilike_as_lower_like(std::move(node));
    case Kind::IfNull:
    case Kind::Nvl: {
      BinaryFunc& b = *node.get_as<BinaryFunc>();
      return varargs<Kind::Coalesce>(args_of(std::move(b.this_), std::move(b.expression)));
    }
    // Hive's CAST itself gives NULL where a conversion fails, so the operand and type carry over
    // unchanged.
    case Kind::SafeCast: return Expression::make<Kind::Cast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::Random: return Expression::make<Kind::Rand>();
    case Kind::Unnest: return unary_func<Kind::Explode>(std::move(node.get<Kind::Unnest>().this_));
    default: return node;
  }
}

}  // namespace vernatic::hive
