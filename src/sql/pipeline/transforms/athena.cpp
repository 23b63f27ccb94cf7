// The Athena per-node transform, its call rules included.
#include "sql/pipeline/transforms/athena.hpp"

#include <string>
#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::athena {
namespace {

using namespace xform;

// Rewrites single SQL expression nodes into forms Athena accepts, and separately turns Athena's
// array lookups into forms for other targets. The first path enters at transform_expr, which
// switches on the node's kind and hands calls held by name to aggregate or function; these compare
// upper-cased names and give back a node they have no rule for. The second path is a walk over a
// whole statement, steered by one flag. No state is kept between calls: each node is moved in,
// taken apart and replaced by the result.
Expression unchanged(Function&& f) { return Expression::make<Kind::Function>(std::move(f)); }

// Rules for aggregates known by name only. The early return for an empty argument list also
// protects the read of a.args[0] below.
Expression aggregate(Expression node) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  if (a.args.empty()) return node;
  const std::string name = upper(a.name);
  if (name == "COUNT_IF") return count_if_sum(std::move(a.args[0]), a.distinct, std::move(a.filter));
  if (name == "ANY_VALUE") return call("ARBITRARY", std::move(a.args));
  if (name == "STRING_AGG" || name == "GROUP_CONCAT") return call("LISTAGG", std::move(a.args));
  return node;
}

// The rules run top down and the first match returns, so the arguments are moved out at most once.
// The name and count are taken beforehand because later tests still need them.
Expression function(Function&& f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto renamed = [&f](std::string_view to) { return call(to, std::move(f.args)); };
  if (name == "SUBSTR") return renamed("SUBSTRING");
  // The Hive family's ARRAY(a, b) and MAP(k1, v1, k2, v2): Athena builds them from ARRAY[...],
  // a map from its keys' and values' arrays. Athena's own MAP takes no pair list, so a map of
  // two arguments is the Hive form only when its key is a literal.
  if (name == "ARRAY" && n >= 1 && !f.args[0].is(Kind::Select)) {
    // An empty ARRAY() and ARRAY(SELECT ...) do not get here; both stay calls.
    ArrayConstructor a;
    a.expressions = std::move(f.args);
    return Expression::make<Kind::ArrayFunc>(std::move(a));
  }
  // MAP(k, v) with a column as key is left alone, since both arguments may already be arrays. An
  // odd count or an empty list also passes through.
  if (name == "MAP" && n % 2 == 0 && (n >= 4 || (n == 2 && f.args[0].is(Kind::Literal)))) {
    ArrayConstructor keys, values;
    // Even positions are keys, odd ones values: MAP('a', 1, 'b', 2) gives ['a', 'b'] and [1, 2],
    // paired again by position.
    for (std::size_t i = 0; i < n; ++i) (i % 2 == 0 ? keys : values).expressions.push_back(std::move(f.args[i]));
    return call("MAP", args_of(Expression::make<Kind::ArrayFunc>(std::move(keys)),
                               Expression::make<Kind::ArrayFunc>(std::move(values))));
  }
  if (name == "INSTR" && n >= 2) return renamed("STRPOS");
  if ((name == "SIZE" || name == "ARRAY_LENGTH") && n == 1) return renamed("CARDINALITY");
  if (name == "TO_CHAR" && n >= 2) return renamed("DATE_FORMAT");
  if ((name == "TO_DATE" || name == "TO_TIMESTAMP") && n >= 2) return renamed("DATE_PARSE");
  if (name == "TO_DATE" && n == 1) return cast_node(std::move(f.args[0]), date_type());
  if (name == "TO_TIMESTAMP" && n == 1) return cast_node(std::move(f.args[0]), timestamp_type());
  // A literal text in a literal format is read here, where the format's codes are known.
  if (name == "DATE_PARSE" && n == 2) {
    // Either pointer is null when the argument is not a literal text; the call then stays as
    // written, as it does when the text cannot be read in the format.
    const CompactText* text = string_text(f.args[0]);
    const CompactText* format = string_text(f.args[1]);
    const DateText d = text && format ? read_date_text(*text, *format, true) : DateText{};
    // A timestamp literal needs a time part, so a date read without one, such as 2024-03-05,
    // becomes 2024-03-05 00:00:00.
    if (d.status == DateText::Status::Valid)
      return Expression::make<Kind::Literal>(Literal(Literal::Timestamp{d.date + " " + (d.time.empty() ? "00:00:00" : d.time)}));
  }
  if ((name == "STRING_AGG" || name == "GROUP_CONCAT") && n >= 1) return renamed("LISTAGG");
  if (name == "COLLECT_LIST" && n >= 1) return renamed("ARRAY_AGG");
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed("JSON_EXTRACT_SCALAR");
  // Two arguments are required because ISNULL with one is a null test in some dialects, not a
  // fallback value.
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return varargs<Kind::Coalesce>(std::move(f.args));
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "LEN" && n == 1) return unary_func<Kind::Length>(std::move(f.args[0]));
  if (name == "RAND") return call("RANDOM");
  // These take their operands in the opposite order, so a rename is not enough: LOCATE('b', s)
  // becomes STRPOS(s, 'b'), and STRFTIME(format, d) becomes DATE_FORMAT(d, format).
  if ((name == "LOCATE" || name == "CHARINDEX" || name == "STRFTIME") && n >= 2)
    return call(name == "STRFTIME" ? "DATE_FORMAT" : "STRPOS", args_of(std::move(f.args[1]), std::move(f.args[0])));
  return unchanged(std::move(f));
}

}  // namespace

// Handles the given node alone and does not descend into its children. Kinds without a case come
// back untouched.
Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::ILike: return ilike_as_lower_like(std::move(node));
    case Kind::IntDiv: return int_div_by_truncation(std::move(node));
    case Kind::Coalesce: node.get<Kind::Coalesce>().original_name.reset(); return node;
    case Kind::IfNull:
    case Kind::Nvl: {
      // Both kinds carry the same two-operand payload, so it is fetched by type rather than by
      // kind.
      BinaryFunc& b = *node.get_as<BinaryFunc>();
      return varargs<Kind::Coalesce>(args_of(std::move(b.this_), std::move(b.expression)));
    }
    case Kind::TryCast: return node;
    // Athena's engine reads array constructors only after the ARRAY keyword, maps' too.
    case Kind::ArrayFunc: {
      ArrayConstructor& a = node.get<Kind::ArrayFunc>();
      a.bracket_notation = false;
      a.use_list_keyword = false;
      return node;
    }
    // The two kinds share a payload, so it moves across whole and only the kind changes.
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::CountIf: {
      AggFunc& c = node.get<Kind::CountIf>();
      return count_if_sum(std::move(c.this_), c.distinct, std::move(c.filter));
    }
    case Kind::Explode:
    case Kind::ExplodeOuter: {
      UnnestFunc u;
      u.this_ = std::move(node.get_as<UnaryFunc>()->this_);
      return Expression::make<Kind::Unnest>(std::move(u));
    }
    case Kind::AggregateFunction: return aggregate(std::move(node));
    case Kind::Function: return function(std::move(node.get<Kind::Function>()));
    default: return node;
  }
}

// A Contains node is converted whatever the flag says; to_subscript governs only the element
// lookups after it.
Expression array_access_for_other_targets(Expression node, bool to_subscript) {
  if (BinaryFunc* c = node.get_if<Kind::Contains>()) {
    BinaryFunc a;
    a.this_ = std::move(c->this_);
    a.expression = std::move(c->expression);
    return Expression::make<Kind::ArrayContains>(std::move(a));
  }
  if (!to_subscript) return node;
  Subscript s;
  // ELEMENT_AT can arrive as its own kind or as a plain call with two arguments, and both fill the
  // same subscript: ELEMENT_AT(a, 2) becomes a[2], the index carried over without a shift.
  if (BinaryFunc* e = node.get_if<Kind::ElementAt>()) {
    s.this_ = std::move(e->this_);
    s.index = std::move(e->expression);
  } else if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 2 && upper(f->name) == "ELEMENT_AT") {
    s.this_ = std::move(f->args[0]);
    s.index = std::move(f->args[1]);
  } else {
    return node;
  }
  return Expression::make<Kind::Subscript>(std::move(s));
}

// Applies the rewrite above through the shared walk, whose result, errors included, is returned as
// is.
Result<Expression> walk_array_access_for_other_targets(Expression statement, bool to_subscript) {
  return rewrite_walk(std::move(statement), [to_subscript](Expression node) {
    return array_access_for_other_targets(std::move(node), to_subscript);
  });
}

}  // namespace vernatic::athena
