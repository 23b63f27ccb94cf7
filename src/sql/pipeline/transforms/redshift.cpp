// The Redshift per-node transform and its call rewrites.
#include "sql/pipeline/transforms/redshift.hpp"

#include <optional>
#include <string>
#include <utility>

#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::redshift {
namespace {

using namespace xform;


// Reads a type given as a plain argument word, for transform_function's CONVERT. Case is ignored
// and the type comes back without length, precision or scale. Anything but an identifier or
// column, and any word not listed, gives nullopt, which leaves the call as a call.
std::optional<DataType> convert_type(const Expression& word) {
  const Identifier* id = word.get_if<Kind::Identifier>();
  // A bare word among arguments can arrive as a column, so INT is read from the column's name; a
  // table qualifier is not looked at.
  if (const Column* c = word.get_if<Kind::Column>()) id = &c->name;
  if (!id) return std::nullopt;
  using D = DataType;
  const std::string w = upper(id->name);
  if (w == "INT" || w == "INTEGER") return D(D::Int{});
  if (w == "TINYINT") return D(D::TinyInt{});
  if (w == "SMALLINT") return D(D::SmallInt{});
  if (w == "BIGINT") return D(D::BigInt{});
  if (w == "REAL" || w == "FLOAT") return D(D::Float{});
  if (w == "DOUBLE") return D(D::Double{});
  if (w == "DECIMAL" || w == "NUMERIC") return D(D::Decimal{});
  if (w == "CHAR") return D(D::Char{});
  if (w == "VARCHAR") return D(D::VarChar{});
  if (w == "TEXT") return D(D::Text{});
  if (w == "BOOL" || w == "BOOLEAN") return D(D::Boolean{});
  if (w == "DATE") return D(D::Date{});
  if (w == "TIMESTAMP") return D(D::Timestamp{});
  return std::nullopt;
}

Expression coalesce(std::vector<Expression> xs) { return varargs<Kind::Coalesce>(std::move(xs)); }

Expression regexp_like(Expression a, Expression b) {
  RegexpFunc r;
  r.this_ = std::move(a);
  r.pattern = std::move(b);
  return Expression::make<Kind::RegexpLike>(std::move(r));
}

}  // namespace

// Matches the upper-cased name from top to bottom, and the first rule that fits returns. The count
// tests guard the indexing of a, so a new rule that reads a[1] needs n >= 2 first.
Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  // Empties f.args while keeping their order and number, so a call to it has to be the returned
  // value.
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  // One-argument ISNULL is not a two-way fallback, so it is left alone.
  if ((name == "NVL" && n >= 2) || ((name == "IFNULL" || name == "ISNULL") && n == 2)) return coalesce(std::move(a));
  if (name == "NOW" || name == "GETDATE") return call("GETDATE");
  if (name == "RAND") return Expression::make<Kind::Random>();
  // The searched text comes first in CHARINDEX: INSTR(s, 'x') becomes CHARINDEX('x', s).
  if ((name == "INSTR" && n >= 2) || (name == "STRPOS" && n == 2))
    return call("CHARINDEX", args_of(std::move(a[1]), std::move(a[0])));
  // These already put the searched text first, so the order stays.
  if ((name == "LOCATE" && n >= 2) || (name == "POSITION" && n == 2))
    return call("CHARINDEX", args_of(std::move(a[0]), std::move(a[1])));
  if ((name == "RLIKE" || name == "REGEXP") && n == 2) return regexp_like(std::move(a[0]), std::move(a[1]));
  if ((name == "SPLIT" || name == "STRING_TO_ARRAY") && n >= 1) return renamed("SPLIT_TO_ARRAY");
  if (name == "SUBSTR") return renamed("SUBSTRING");
  if (name == "LENGTH" && n == 1) return renamed("LEN");
  if (name == "CONVERT" && n == 2) {
    // CONVERT(INT, x) becomes a cast of x to INT. Nothing has been moved when the lookup fails, so
    // the call can still fall through whole.
    if (std::optional<DataType> t = convert_type(a[0])) return cast_node(std::move(a[1]), std::move(*t));
  }
  // The format leads here and the value leads in TO_CHAR, hence the swap; DATE_FORMAT below needs
  // none.
  if (name == "STRFTIME" && n >= 2) return call("TO_CHAR", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "DATE_FORMAT" && n >= 2) return renamed("TO_CHAR");
  if (name == "DATE_ADD") return renamed("DATEADD");
  if (name == "DATE_DIFF") return renamed("DATEDIFF");
  // ADD_MONTHS(d, 3) becomes DATEADD(month, 3, d), with month as a bare word, not a string.
  if (name == "ADD_MONTHS" && n == 2)
    return call("DATEADD", args_of(Expression::identifier("month"), std::move(a[1]), std::move(a[0])));
  if (name == "FROM_BASE" && n == 2) return renamed("STRTOL");
  if ((name == "STRING_AGG" || name == "GROUP_CONCAT") && n >= 1) return renamed("LISTAGG");
  if ((name == "JSON_EXTRACT" || name == "JSON_EXTRACT_SCALAR") && n >= 2) return renamed("JSON_EXTRACT_PATH_TEXT");
  if (name == "GET_JSON_OBJECT" && n == 2) return renamed("JSON_EXTRACT_PATH_TEXT");
  // The two-argument form names only the target zone, so the source zone is written out as UTC. A
  // three-argument call passes through.
  if (name == "CONVERT_TIMEZONE" && n == 2)
    return call("CONVERT_TIMEZONE", args_of(str_lit("UTC"), std::move(a[0]), std::move(a[1])));
  return Expression::make<Kind::Function>(std::move(f));
}

// Rewrites just the node it is handed and does not descend into children.
Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Select: {
      Select& s = node.get<Kind::Select>();
      // PERCENT and WITH TIES have no counterpart in a plain LIMIT, so such a TOP stays. TOP 10
      // becomes LIMIT 10, and top is cleared so the row count is not held twice.
      if (s.top && !s.top->percent && !s.top->with_ties) {
        Limit l;
        l.this_ = std::move(s.top->this_);
        s.limit = std::move(l);
        s.top.reset();
      }
      return node;
    }
    case Kind::Function: return transform_function(std::move(node.get<Kind::Function>()));
    case Kind::AggregateFunction: {
      AggregateFunction& a = node.get<Kind::AggregateFunction>();
      // COUNT_IF below reads args[0], so an empty list has to leave first.
      if (a.args.empty()) return node;
      const std::string name = upper(a.name);
      if (name == "STRING_AGG" || name == "GROUP_CONCAT") return call("LISTAGG", std::move(a.args));
      if (name == "COUNT_IF") return count_if_sum(std::move(a.args[0]), a.distinct, std::move(a.filter));
      return node;
    }
    case Kind::CountIf: {
      AggFunc& f = node.get<Kind::CountIf>();
      return count_if_sum(std::move(f.this_), f.distinct, std::move(f.filter));
    }
    case Kind::DateAdd: {
      DateAddFunc& d = node.get<Kind::DateAdd>();
      return call("DATEADD", args_of(Expression::identifier(variant_keyword(d.unit)), std::move(d.interval), std::move(d.this_)));
    }
    case Kind::IfNull:
    case Kind::Nvl: {
      // Both kinds carry a BinaryFunc, but get must be asked for the kind the node really has.
      BinaryFunc& f = node.is(Kind::IfNull) ? node.get<Kind::IfNull>() : node.get<Kind::Nvl>();
      return coalesce(args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::Rand: return Expression::make<Kind::Random>();
    case Kind::Convert: {
      ConvertFunc& c = node.get<Kind::Convert>();
      return cast_node(std::move(c.this_), std::move(c.to));
    }
    default: return node;
  }
}

}  // namespace vernatic::redshift
