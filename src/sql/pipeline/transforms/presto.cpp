// The Presto per-node transform, its call rules, its date-format conversion and the column
// qualifier stripping of DELETE conditions.
#include "sql/pipeline/transforms/presto.hpp"

#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/positions.hpp"
#include "sql/stack.hpp"

namespace vernatic::presto {
namespace {

using namespace xform;

DataType double_type() { return DataType(DataType::Double{}); }

// Looks at the outermost node alone: a cast to FLOAT or DOUBLE counts, a cast inside parentheses
// or arithmetic does not.
bool is_float_cast(const Expression& e) {
  const Cast* c = e.get_if<Kind::Cast>();
  return c && (c->to.is<DataType::Float>() || c->to.is<DataType::Double>());
}

// Roots a path at `$` without doubling a root already there: `a.b` becomes `$.a.b`, `[0].x`
// becomes `$[0].x`, and `$.a` stays as it is.
std::string json_path_text(std::string_view p) {
  if (!p.empty() && p[0] == '$') return std::string(p);
  if (!p.empty() && p[0] == '[') return "$" + std::string(p);
  return "$." + std::string(p);
}

// Only a literal path can be rewritten here; a computed one passes through as given.
Expression json_path_of(Expression path) {
  const CompactText* t = string_text(path);
  return t ? str_lit(json_path_text(*t)) : std::move(path);
}

// Shared by GET_PATH calls and by JSONExtract nodes marked variant_extract, so both get the same
// path rooting.
Expression json_extract(Expression x, Expression path) {
  JsonExtractFunc j;
  j.this_ = std::move(x);
  j.path = json_path_of(std::move(path));
  return Expression::make<Kind::JsonExtract>(std::move(j));
}

// ARRAY_JOIN takes no default separator: the source's own default is written out (a comma for
// GROUP_CONCAT, nothing for the others).
Expression string_aggregation(Expression x, std::optional<Expression> separator, bool comma_default) {
  // GROUP_CONCAT(x) comes out as ARRAY_JOIN(ARRAY_AGG(x), ',').
  std::vector<Expression> args = args_of(call("ARRAY_AGG", args_of(std::move(x))));
  args.push_back(separator ? std::move(*separator) : str_lit(comma_default ? "," : ""));
  return call("ARRAY_JOIN", std::move(args));
}

// The first argument aggregated; the last of the others, if any, separates.
Expression string_aggregation(std::vector<Expression>& args, bool comma_default) {
  // Needs at least one argument, which both callers check first. With a single argument the
  // separator stays unset and the default applies; the size test also keeps args.back() from being
  // the aggregated value itself.
  std::optional<Expression> separator;
  if (args.size() >= 2) separator = std::move(args.back());
  return string_aggregation(std::move(args[0]), std::move(separator), comma_default);
}

// Rules for calls parsed as AggregateFunction nodes; transform_function has its own entries for
// the string aggregations that arrive as plain Function nodes. A name without a rule keeps its
// node.
Expression aggregate(AggregateFunction a) {
  // The branches below read args[0], so a call without arguments leaves before them.
  if (a.args.empty()) return Expression::make<Kind::AggregateFunction>(std::move(a));
  const std::string name = upper(a.name);
  if (name == "VAR" || name == "VARIANCE") {
    // The node is rebuilt under the new name, and DISTINCT and FILTER have to be carried over by
    // hand: VARIANCE(DISTINCT x) FILTER (WHERE c) becomes VAR_SAMP(DISTINCT x) FILTER (WHERE c).
    AggregateFunction out;
    out.name = name == "VAR" ? "VAR_POP" : "VAR_SAMP";
    out.args = std::move(a.args);
    out.filter = std::move(a.filter);
    out.distinct = a.distinct;
    return Expression::make<Kind::AggregateFunction>(std::move(out));
  }
  if (name == "COUNT_IF") return count_if_sum(std::move(a.args[0]), a.distinct, std::move(a.filter));
  if (name == "ANY_VALUE") return call("ARBITRARY", std::move(a.args));
  if (name == "LISTAGG" || name == "STRING_AGG" || name == "GROUP_CONCAT")
    return string_aggregation(a.args, name == "GROUP_CONCAT");
  return Expression::make<Kind::AggregateFunction>(std::move(a));
}

// A date part given as a word: an identifier, a column (its own name) or a variable.
std::optional<std::string> part_word(const Expression& e) {
  if (const Identifier* id = e.get_if<Kind::Identifier>()) return upper(id->name);
  if (const Column* c = e.get_if<Kind::Column>()) return upper(c->name.name);
  if (const Var* v = e.get_if<Kind::Var>()) return upper(v->this_);
  // A string literal or any other expression is no word, and the caller then keeps its call.
  return std::nullopt;
}

// K must be a kind whose payload is a BinaryOp. Both operands go back through
// strip_column_qualifiers, so the two functions recurse into each other down a chain of ANDs and
// comparisons.
template <Kind K>
void strip_binary(Expression& e) {
  BinaryOp& op = e.get<K>();
  op.left = strip_column_qualifiers(std::move(op.left));
  op.right = strip_column_qualifiers(std::move(op.right));
}

}  // namespace

// Scans left to right and replaces each token found, copying everything else unchanged:
// `yyyy-mm-dd hh24:mi:ss` becomes `%Y-%m-%d %H:%i:%s`.
std::string convert_date_format(std::string_view f) {
  // The first match wins, so a longer token must stand before its own prefix: with `yy` ahead of
  // `yyyy`, a four-digit year would come out as `%y%y`, and with `hh` ahead of `hh24` a stray `24`
  // would be left in the text.
  static constexpr std::pair<std::string_view, std::string_view> kTokens[] = {
      {"yyyy", "%Y"}, {"yy", "%y"}, {"hh24", "%H"}, {"hh", "%H"}, {"mi", "%i"}, {"mm", "%m"}, {"dd", "%d"}, {"ss", "%s"}};
  std::string out;
  std::size_t i = 0;
  while (i < f.size()) {
    bool hit = false;
    for (const auto& [token, replacement] : kTokens) {
      if (f.substr(i).starts_with(token)) {
        out += replacement;
        i += token.size();
        hit = true;
        break;
      }
    }
    if (hit) continue;
    // One whole character: a multi-byte one is copied with all its bytes.
    std::size_t len = 1;
    // The UTF-8 lead byte gives the length: 0xC3, which opens a two-byte letter, gives 2. If the
    // text ends inside a character, substr stops at the end and the loop condition ends the scan.
    const unsigned char lead = static_cast<unsigned char>(f[i]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    out += f.substr(i, len);
    i += len;
  }
  return out;
}

// Consumes the expression and returns it with column names bare, so `x.id = 1 AND x.n > 2` becomes
// `id = 1 AND n > 2`. Kinds without a case below come back unchanged, with whatever qualifiers
// they hold inside; a new kind of condition needs its own case.
Expression strip_column_qualifiers(Expression e) {
  // The recursion is as deep as the condition is nested, so each level runs through maybe_grow.
  // The lambda captures e by reference, which is why the returns spell out std::move(e): a plain
  // return would not move it.
  return maybe_grow([&]() -> Expression {
    switch (e.kind()) {
      case Kind::Column: {
        Column& c = e.get<Kind::Column>();
        if (!c.table()) return std::move(e);
        // Builds a fresh column with no table, so whatever must survive is copied explicitly: the
        // name, the trailing comments and the join mark.
        Column out;
        out.name = std::move(c.name);
        if (!c.trailing_comments().empty()) out.trailing_comments_mut() = std::move(c.trailing_comments_mut());
        if (c.join_mark()) out.join_mark_mut() = true;
        return Expression::make<Kind::Column>(std::move(out));
      }
      case Kind::Dot: {
        Column out;
        out.name = std::move(e.get<Kind::Dot>().field);
        return Expression::make<Kind::Column>(std::move(out));
      }
      case Kind::Select: {
        Select& s = e.get<Kind::Select>();
        for (Expression& x : s.expressions) x = strip_column_qualifiers(std::move(x));
        if (s.where_clause) s.where_clause->this_ = strip_column_qualifiers(std::move(s.where_clause->this_));
        return std::move(e);
      }
      case Kind::Subquery: e.get<Kind::Subquery>().this_ = strip_column_qualifiers(std::move(e.get<Kind::Subquery>().this_)); return std::move(e);
      case Kind::Alias: e.get<Kind::Alias>().this_ = strip_column_qualifiers(std::move(e.get<Kind::Alias>().this_)); return std::move(e);
      case Kind::Not: e.get<Kind::Not>().this_ = strip_column_qualifiers(std::move(e.get<Kind::Not>().this_)); return std::move(e);
      case Kind::IsNull: e.get<Kind::IsNull>().this_ = strip_column_qualifiers(std::move(e.get<Kind::IsNull>().this_)); return std::move(e);
      case Kind::Paren: e.get<Kind::Paren>().this_ = strip_column_qualifiers(std::move(e.get<Kind::Paren>().this_)); return std::move(e);
      case Kind::And: strip_binary<Kind::And>(e); return std::move(e);
      case Kind::Or: strip_binary<Kind::Or>(e); return std::move(e);
      case Kind::Eq: strip_binary<Kind::Eq>(e); return std::move(e);
      case Kind::Neq: strip_binary<Kind::Neq>(e); return std::move(e);
      case Kind::Lt: strip_binary<Kind::Lt>(e); return std::move(e);
      case Kind::Lte: strip_binary<Kind::Lte>(e); return std::move(e);
      case Kind::Gt: strip_binary<Kind::Gt>(e); return std::move(e);
      case Kind::Gte: strip_binary<Kind::Gte>(e); return std::move(e);
      case Kind::In: {
        In& in = e.get<Kind::In>();
        in.this_ = strip_column_qualifiers(std::move(in.this_));
        for (Expression& x : in.expressions) x = strip_column_qualifiers(std::move(x));
        // The query of an IN is an expression of its own and goes through the cases above, such as
        // Select.
        if (in.query) in.query = strip_column_qualifiers(std::move(*in.query));
        return std::move(e);
      }
      case Kind::Function:
        for (Expression& x : e.get<Kind::Function>().args) x = strip_column_qualifiers(std::move(x));
        return std::move(e);
      default: return std::move(e);
    }
  });
}

// Presto divides two integers as integers, so 7 / 2 would give 3; CAST(7 AS DOUBLE) / 2 gives 3.5.
// One DOUBLE operand is enough, so the right side is left alone. A second pass changes nothing,
// since the left side is then already a float cast.
Expression real_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op || is_float_cast(op->left)) return node;
  op->left = cast_node(std::move(op->left), double_type());
  return node;
}

Result<Expression> walk_real_division(Expression statement) { return rewrite_walk(std::move(statement), real_division); }

// Rules are tried in order and the first match returns. A rule tests name and argument count
// before it moves an argument out, so a call that matches none reaches the last line intact.
Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Both helpers capture by reference and empty the arguments when called, so a rule must return
  // their result at once and not read `a` afterwards.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  auto swapped = [&](std::string_view to) { return call(to, args_of(std::move(a[1]), std::move(a[0]))); };
  if (((name == "RLIKE" || name == "REGEXP") && n == 2)) return renamed("REGEXP_LIKE");
  if ((name == "SIZE" || name == "ARRAY_LENGTH") && n == 1) return renamed("CARDINALITY");
  if (name == "INSTR" && n >= 2) return renamed("STRPOS");
  if ((name == "TO_DATE" || name == "TO_TIMESTAMP") && n >= 2) return renamed("DATE_PARSE");
  if (name == "PARSE_JSON") return renamed("JSON_PARSE");
  if (name == "LEVENSHTEIN" && n >= 1) return renamed("LEVENSHTEIN_DISTANCE");
  if (name == "COLLECT_LIST" && n >= 1) return renamed("ARRAY_AGG");
  if (name == "ARRAY_CONTAINS" && n == 2) return renamed("CONTAINS");
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed("JSON_EXTRACT_SCALAR");
  if ((name == "NVL" || name == "IFNULL" || name == "ISNULL") && n == 2) return varargs<Kind::Coalesce>(std::move(a));
  if (name == "LEN" && n == 1) return unary_func<Kind::Length>(std::move(a[0]));
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "RAND") return call("RANDOM");
  if (name == "TO_DATE" && n == 1) return cast_node(std::move(a[0]), date_type());
  if (name == "TO_TIMESTAMP" && n == 1) return cast_node(std::move(a[0]), timestamp_type());
  // STRPOS's third argument counts occurrences: a start moves the search instead.
  if ((name == "LOCATE" || name == "CHARINDEX") && n == 3)
    return position_from(std::move(a[0]), std::move(a[1]), std::move(a[2]), true);
  // The three-argument form has already returned above. STRPOS takes the searched string first, so
  // CHARINDEX('b', s) becomes STRPOS(s, 'b').
  if ((name == "LOCATE" || name == "CHARINDEX") && n >= 2) return swapped("STRPOS");
  // The format comes first in the source call and last in DATE_FORMAT.
  if (name == "STRFTIME" && n >= 2) return swapped("DATE_FORMAT");
  if ((name == "REPLACE" || name == "REGEXP_REPLACE") && n == 2) {
    a.push_back(str_lit(""));
    return renamed(name == "REPLACE" ? "REPLACE" : "REGEXP_REPLACE");
  }
  if (name == "REGEXP_SUBSTR" && n >= 2 && n <= 5) return call("REGEXP_EXTRACT", args_of(std::move(a[0]), std::move(a[1])));
  // The argument at index 5 is the capture group, which REGEXP_EXTRACT takes third.
  if (name == "REGEXP_SUBSTR" && n >= 6)
    return call("REGEXP_EXTRACT", args_of(std::move(a[0]), std::move(a[1]), std::move(a[5])));
  if ((name == "LISTAGG" || name == "STRING_AGG" || name == "GROUP_CONCAT") && n >= 1)
    return string_aggregation(a, name == "GROUP_CONCAT");
  // ARRAY_AGG keeps duplicates, so ARRAY_DISTINCT around it restores the set.
  if (name == "COLLECT_SET" && n >= 1) return call("ARRAY_DISTINCT", args_of(renamed("ARRAY_AGG")));
  if (name == "TO_CHAR" && n >= 2) {
    // Only a literal format can be converted; a computed one is passed on as it stands.
    if (const CompactText* t = string_text(a[1])) a[1] = str_lit(convert_date_format(*t));
    return renamed("DATE_FORMAT");
  }
  if (name == "GET_PATH" && n == 2) return json_extract(std::move(a[0]), std::move(a[1]));
  if (name == "DATE_PART" && n == 2) {
    // Just the epoch units are rewritten; another unit, or one given as a string, falls through to
    // the unchanged call.
    std::optional<std::string> unit = part_word(a[0]);
    const bool seconds = unit && (*unit == "EPOCH_SECOND" || *unit == "EPOCH_SECONDS");
    const bool millis = unit && (*unit == "EPOCH_MILLISECOND" || *unit == "EPOCH_MILLISECONDS");
    if (seconds || millis) {
      // TO_UNIXTIME returns seconds, so the millisecond units multiply by 1000: 1.5 seconds gives
      // 1500. The argument is moved only inside this branch, which keeps the fall-through call
      // whole.
      Expression epoch = call("TO_UNIXTIME", args_of(cast_node(std::move(a[1]), timestamp_type())));
      return seconds ? std::move(epoch) : binary<Kind::Mul>(std::move(epoch), num_lit("1000"));
    }
  }
  return Expression::make<Kind::Function>(std::move(f));
}

// Rewrites one node by its kind and returns the others as they came. Apart from the DELETE
// condition, it does not walk into children itself.
Result<Expression> transform_expr(Expression node) {
  const Kind k = node.kind();
  switch (k) {
    case Kind::Delete: {
      Delete& d = node.get<Kind::Delete>();
      // Without an alias the condition is left untouched, so a qualifier naming the table itself
      // stays.
      if (!d.alias) return node;
      // The alias and its references must go together: DELETE FROM t AS x WHERE x.id = 1 becomes
      // DELETE FROM t WHERE id = 1, and a leftover `x.` would name nothing.
      d.alias.reset();
      d.alias_explicit_as = false;
      if (d.where_clause) d.where_clause->this_ = strip_column_qualifiers(std::move(d.where_clause->this_));
      return node;
    }
    case Kind::IntDiv: return int_div_by_truncation(std::move(node));
    case Kind::ILike: return ilike_as_lower_like(std::move(node));
    case Kind::IfNull:
    case Kind::Nvl: {
      // Both kinds carry a BinaryFunc, but get must be asked for the kind the node really has.
      BinaryFunc& f = k == Kind::IfNull ? node.get<Kind::IfNull>() : node.get<Kind::Nvl>();
      return varargs<Kind::Coalesce>(args_of(std::move(f.this_), std::move(f.expression)));
    }
    // The two kinds share one payload type, so the cast moves over whole.
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::GroupConcat: {
      GroupConcatFunc& g = node.get<Kind::GroupConcat>();
      // The last argument selects the comma default, which of the three typed aggregations applies
      // to this one alone.
      return string_aggregation(std::move(g.this_), std::move(g.separator), true);
    }
    case Kind::StringAgg: {
      StringAggFunc& g = node.get<Kind::StringAgg>();
      return string_aggregation(std::move(g.this_), std::move(g.separator), false);
    }
    case Kind::ListAgg: {
      ListAggFunc& g = node.get<Kind::ListAgg>();
      return string_aggregation(std::move(g.this_), std::move(g.separator), false);
    }
    case Kind::Explode:
    case Kind::ExplodeOuter: {
      UnaryFunc& f = k == Kind::Explode ? node.get<Kind::Explode>() : node.get<Kind::ExplodeOuter>();
      UnnestFunc u;
      u.this_ = std::move(f.this_);
      return Expression::make<Kind::Unnest>(std::move(u));
    }
    case Kind::JSONExtract: {
      JSONExtract& j = node.get<Kind::JSONExtract>();
      // Plain JSON extractions keep their path as written; only those marked variant_extract have
      // theirs rooted at `$`.
      if (!j.variant_extract) return node;
      return json_extract(std::move(j.this_), std::move(j.expression));
    }
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: return aggregate(std::move(node.get<Kind::AggregateFunction>()));
    default: return node;
  }
}

}  // namespace vernatic::presto
