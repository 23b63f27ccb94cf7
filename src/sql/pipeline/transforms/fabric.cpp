// The Fabric per-node transform: its type map and time rewrites in front of the T-SQL transform.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/tsql.hpp"

namespace vernatic::fabric {
namespace {

using namespace xform;

// Fabric keeps at most microseconds.
std::uint32_t capped(std::optional<std::uint32_t> p) { return p && *p < 6 ? *p : 6; }

std::string with_precision(std::string_view base, std::uint32_t p) { return std::string(base) + "(" + std::to_string(p) + ")"; }

std::string decimal_name(std::optional<std::uint32_t> p, std::optional<std::uint32_t> s) {
  if (!p) return "DECIMAL";
  if (!s) return with_precision("DECIMAL", *p);
  return "DECIMAL(" + std::to_string(*p) + ", " + std::to_string(*s) + ")";
}

Expression type_node(DataType t) { return Expression::make<Kind::DataType>(std::move(t)); }

std::optional<DataType> custom_map(const std::string& name) {
  const tsql::TypeTextParts parts = tsql::split_type_text(upper(name));
  const std::string& b = parts.base;
  const std::uint32_t v = capped(parts.first);
  auto named = [](std::string n) { return custom_type(n); };
  // A bare VARCHAR column holds one character.
  if (b == "XML") return named("VARCHAR(MAX)");
  if (b == "TIME") return named(with_precision("TIME", v));
  if (b == "IMAGE") return named("VARBINARY");
  // The ranges of MONEY and SMALLMONEY, with their four fraction digits: a bare DECIMAL is DECIMAL(18, 0).
  if (b == "MONEY") return named("DECIMAL(19, 4)");
  if (b == "SMALLMONEY") return named("DECIMAL(10, 4)");
  if (b == "NCHAR") return named(parts.first ? with_precision("CHAR", *parts.first) : "CHAR");
  // NVARCHAR(MAX) holds text of any length: a bare VARCHAR would hold one character in a column.
  if (b == "NVARCHAR" && upper(name) == "NVARCHAR(MAX)") return named("VARCHAR(MAX)");
  if (b == "NVARCHAR") return named(parts.first ? with_precision("VARCHAR", *parts.first) : "VARCHAR");
  if (b == "TINYINT" || b == "UTINYINT") return named("SMALLINT");
  if (b == "VARIANT") return named("SQL_VARIANT");
  if (b == "NUMERIC") return named(decimal_name(parts.first, parts.second));
  if (b == "DATETIME" || b == "SMALLDATETIME" || b == "TIMESTAMP") return named("DATETIME2(6)");
  if (b == "DATETIME2" || b == "TIMESTAMPTZ" || b == "TIMESTAMPNTZ") return named(with_precision("DATETIME2", v));
  if (b == "DATETIMEOFFSET") return named(with_precision("DATETIMEOFFSET", v));
  return std::nullopt;
}

// Unix seconds to DATETIME2(6): DATEADD over microseconds from the epoch.
Expression unix_to_time(Expression seconds) {
  Expression micros = call("ROUND", args_of(binary<Kind::Mul>(std::move(seconds), num_lit("1e6")), num_lit("0")));
  return call("DATEADD", args_of(Expression::identifier("MICROSECONDS"), cast_node(std::move(micros), bigint_type()),
                                 cast_node(str_lit("1970-01-01"), custom_type("DATETIME2(6)"))));
}

// CAST(x AS TIMESTAMP WITH TIME ZONE) AT TIME ZONE z through DATETIMEOFFSET and back.
std::optional<Expression> zoned_at_time_zone(AtTimeZone& a) {
  const Cast* c = a.this_.get_if<Kind::Cast>();
  const auto* ts = c ? c->to.get_if<DataType::Timestamp>() : nullptr;
  if (!ts || !ts->timezone) return std::nullopt;
  const std::uint32_t p = capped(ts->precision);
  Cast inner;
  inner.this_ = c->this_.clone();
  inner.to = custom_type(with_precision("DATETIMEOFFSET", p));
  inner.trailing_comments = c->trailing_comments;
  AtTimeZone zoned;
  zoned.this_ = Expression::make<Kind::Cast>(std::move(inner));
  zoned.zone = a.zone.clone();
  return cast_node(Expression::make<Kind::AtTimeZone>(std::move(zoned)), custom_type(with_precision("DATETIME2", p)));
}

DataType completed_length(DataType t) {
  if (auto* c = t.get_if<DataType::Char>(); c && !c->length) c->length = 1;
  if (auto* v = t.get_if<DataType::VarChar>(); v && !v->length) {
    v->length = 1;
    v->parenthesized_length = false;
  }
  return t;
}

DataType data_type_of(Expression e) { return std::move(e.get<Kind::DataType>()); }

}  // namespace

Expression map_data_type(DataType type) {
  using D = DataType;
  if (type.is<D::TinyInt>()) return type_node(custom_type("SMALLINT"));
  if (type.is<D::Int>()) return type_node(custom_type("INT"));
  if (const auto* d = type.get_if<D::Decimal>()) return type_node(custom_type(decimal_name(d->precision, d->scale)));
  if (const auto* t = type.get_if<D::Time>()) return type_node(custom_type(with_precision("TIME", capped(t->precision))));
  if (const auto* t = type.get_if<D::Timestamp>())
    return type_node(custom_type(with_precision("DATETIME2", capped(t->precision))));
  // Fabric has no JSON type: a document is text of any length, as Fabric writes TEXT. A bare
  // VARCHAR would be one character in a column and thirty in a cast. JSONB is written JSON for
  // it, which would map again next time.
  if (type.is<D::Json>() || type.is<D::JsonB>()) return type_node(custom_type("VARCHAR(MAX)"));
  if (type.is<D::Uuid>()) return type_node(custom_type("UNIQUEIDENTIFIER"));
  if (const auto* c = type.get_if<D::Custom>())
    if (std::optional<DataType> mapped = custom_map(c->name)) return type_node(std::move(*mapped));
  return type_node(std::move(type));
}

namespace {

Result<Expression> rules_of(Expression node, bool reading) {
  switch (node.kind()) {
    case Kind::CreateTable:
      if (reading) return node;
      for (ColumnDef& c : node.get<Kind::CreateTable>().columns) {
        DataType t = data_type_of(tsql::map_data_type(completed_length(std::move(c.data_type))));
        c.data_type = data_type_of(map_data_type(std::move(t)));
      }
      return node;
    case Kind::DataType: {
      const DataType& t = node.get<Kind::DataType>();
      if (reading) break;
      if (t.is<DataType::Timestamp>() || t.is<DataType::Time>() || t.is<DataType::Decimal>())
        return map_data_type(std::move(node.get<Kind::DataType>()));
      break;
    }
    case Kind::Function: {
      Function& f = node.get<Kind::Function>();
      if (normalise::iequals(f.name, "unix_to_time") && !f.args.empty()) return unix_to_time(f.args[0].clone());
      break;
    }
    case Kind::UnixToTime: return unix_to_time(node.get<Kind::UnixToTime>().this_.clone());
    case Kind::AtTimeZone:
      if (std::optional<Expression> out = zoned_at_time_zone(node.get<Kind::AtTimeZone>())) return std::move(*out);
      break;
    default: break;
  }
  auto out = tsql::transform_expr(std::move(node));
  if (!out) {
    if (const Error::UnsupportedFeature* u = out.error().unsupported_feature())
      return unexpected(Error::unsupported(u->feature, "fabric"));
  }
  if (out && out->is(Kind::DataType) && !reading) return map_data_type(std::move(out->get<Kind::DataType>()));
  return out;
}

}  // namespace

Result<Expression> transform_expr(Expression node) { return rules_of(std::move(node), false); }
Result<Expression> read_expr(Expression node) { return rules_of(std::move(node), true); }

}  // namespace vernatic::fabric
