// The node dispatcher: routes every node kind to its writer.
#include <array>

#include "sql/generator/internal.hpp"

namespace vernatic {

using generator::DialectSet;

namespace {

// Kinds that no writer exists for in any dialect: reported through the unsupported-form policy.
constexpr Kind kNoWriter[] = {
    Kind::PreWhere,     Kind::Stream,           Kind::UsingData,         Kind::XmlNamespace,
    Kind::Join,         Kind::With,             Kind::LateralView,       Kind::Hint,
    Kind::Over,         Kind::CurrentTimestampLTZ, Kind::DateFromUnixDate, Kind::UnixDate,
    Kind::UnixSeconds,  Kind::UnixMillis,       Kind::UnixMicros,        Kind::UnixToTimeStr,
    Kind::DateToDi,     Kind::DiToDate,         Kind::TsOrDiToDi,        Kind::TsOrDsToDatetime,
    Kind::TsOrDsToTimestamp, Kind::YearOfWeek,  Kind::YearOfWeekIso,     Kind::BitwiseCount,
    Kind::ArrayUniqueAgg, Kind::BoolXorAgg,     Kind::ByteLength,        Kind::Hex,
    Kind::LowerHex,     Kind::Unicode,          Kind::IsNan,             Kind::IsInf,
    Kind::DayOfWeekIso, Kind::TimeStrToUnix,    Kind::SessionUser,       Kind::SHA,
    Kind::SHA1Digest,   Kind::ExplodingGenerateSeries, Kind::ToArray,    Kind::StarMap,
    Kind::HexStringExpr, Kind::AutoIncrementColumnConstraint, Kind::CommentColumnConstraint, Kind::Pad,
    Kind::Int64,        Kind::StringFunc,       Kind::JSONObject,        Kind::JSONBExtract,
    Kind::JSONBool,     Kind::MD5NumberLower64, Kind::MD5NumberUpper64,  Kind::Ntile,
    Kind::ReturnStmt,
};
static_assert(std::size(kNoWriter) == 53);

constexpr std::array<bool, kKindCount + 1> make_no_writer_table() {
  std::array<bool, kKindCount + 1> t{};
  for (Kind k : kNoWriter) t[static_cast<std::size_t>(k)] = true;
  return t;
}
constexpr auto kNoWriterTable = make_no_writer_table();

constexpr DialectSet kTrinoPresto = {DialectType::Trino, DialectType::Presto};
constexpr DialectSet kSparkDatabricks = {DialectType::Spark, DialectType::Databricks};

// The binary operators written by the dispatcher: the operator text, the one dialect that spells
// it differently, and the function names that replace the operator for Trino and Presto and for
// Spark and Databricks.
struct OperatorRow {
  Kind kind;
  std::string_view text;
  std::optional<DialectType> other_dialect = std::nullopt;
  std::string_view other_text = {};
  std::string_view trino_presto_function = {};
  std::string_view spark_function = {};
};

constexpr OperatorRow kOperators[] = {
    {Kind::Add, "+"},
    {Kind::Sub, "-"},
    {Kind::Mul, "*"},
    {Kind::Div, "/"},
    {Kind::Mod, "%", DialectType::Teradata, "MOD"},
    {Kind::Eq, "="},
    {Kind::Neq, "<>"},
    {Kind::Lt, "<"},
    {Kind::Lte, "<="},
    {Kind::Gt, ">"},
    {Kind::Gte, ">="},
    {Kind::Match, "MATCH"},
    {Kind::Glob, "GLOB"},
    {Kind::Concat, "||"},
    {Kind::Adjacent, "-|-"},
    {Kind::TsMatch, "@@"},
    {Kind::PropertyEQ, ":="},
    {Kind::ArrayContainsAll, "@>"},
    {Kind::ArrayContainedBy, "<@"},
    {Kind::ArrayOverlaps, "&&"},
    {Kind::JSONBContainsAllTopKeys, "?&"},
    {Kind::JSONBContainsAnyTopKeys, "?|"},
    {Kind::JSONBDeleteAtPath, "#-"},
    {Kind::ExtendsLeft, "&<"},
    {Kind::ExtendsRight, "&>"},
    {Kind::BitwiseAnd, "&", std::nullopt, {}, "BITWISE_AND"},
    {Kind::BitwiseOr, "|", std::nullopt, {}, "BITWISE_OR"},
    {Kind::BitwiseXor, "^", DialectType::PostgreSQL, "#", "BITWISE_XOR"},
    {Kind::BitwiseLeftShift, "<<", std::nullopt, {}, "BITWISE_ARITHMETIC_SHIFT_LEFT", "SHIFTLEFT"},
    {Kind::BitwiseRightShift, ">>", std::nullopt, {}, "BITWISE_ARITHMETIC_SHIFT_RIGHT", "SHIFTRIGHT"},
};

constexpr std::array<std::uint8_t, kKindCount + 1> make_operator_index() {
  std::array<std::uint8_t, kKindCount + 1> t{};
  for (std::size_t i = 0; i < std::size(kOperators); ++i)
    t[static_cast<std::size_t>(kOperators[i].kind)] = static_cast<std::uint8_t>(i + 1);
  return t;
}
constexpr auto kOperatorIndex = make_operator_index();

}  // namespace

GenStatus Generator::generate_expression(const Expression& e) {
  const auto d = config_->dialect;
  if (const std::uint8_t row = kOperatorIndex[static_cast<std::size_t>(e.kind())]) {
    const OperatorRow& op = kOperators[row - 1];
    const BinaryOp& b = *e.get_as<BinaryOp>();
    if (op.kind == Kind::Concat && facts_->dpipe_form != ConcatForm::Pipes) return generate_concat(b);
    if (op.kind == Kind::BitwiseXor && !facts_->bitwise_xor_call.empty())
      return generate_function_form(facts_->bitwise_xor_call, b.left, b.right);
    if (!op.trino_presto_function.empty() && kTrinoPresto.contains(d))
      return generate_function_form(op.trino_presto_function, b.left, b.right);
    if (!op.spark_function.empty() && kSparkDatabricks.contains(d))
      return generate_function_form(op.spark_function, b.left, b.right);
    return generate_binary_operator(b, op.other_dialect && d == op.other_dialect ? op.other_text : op.text);
  }
  switch (e.kind()) {
    // ---- operators written with their dialect's text (the table above), then the rest
    case Kind::IntDiv: {
      const BinaryFunc& f = e.get<Kind::IntDiv>();
      if (facts_->int_div_form == IntDivForm::DivCall) return generate_function_form("DIV", f.this_, f.expression);
      QL_GEN_TRY(generate_subexpression(f.this_));
      output += ' ';
      if (facts_->int_div_form == IntDivForm::DoubleSlash) {
        output += "//";
      } else {
        write_keyword("DIV");
      }
      output += ' ';
      return generate_subexpression(f.expression);
    }
    case Kind::JSONBContains: {
      const BinaryFunc& f = e.get<Kind::JSONBContains>();
      QL_GEN_TRY(generate_subexpression(f.this_));
      output += " ? ";
      return generate_subexpression(f.expression);
    }
    case Kind::And: return generate_and_or(e.get<Kind::And>(), true);
    case Kind::Or: return generate_and_or(e.get<Kind::Or>(), false);
    case Kind::Not: return generate_unary_operator(e.get<Kind::Not>(), "NOT");
    case Kind::Neg: return generate_unary_operator(e.get<Kind::Neg>(), "-");
    case Kind::BitwiseNot: {
      const UnaryOp& op = e.get<Kind::BitwiseNot>();
      if (kTrinoPresto.contains(d)) {
        write_keyword("BITWISE_NOT");
        output += '(';
        QL_GEN_TRY(generate_subexpression(op.this_));
        output += ')';
        return {};
      }
      return generate_unary_operator(op, "~");
    }

    // ---- keyword-only kinds
    case Kind::Null: write_keyword("NULL"); return {};
    case Kind::CurrentDate: write_keyword("CURRENT_DATE"); return {};
    case Kind::RowNumber:
      if (d == DialectType::ClickHouse) {
        output += "row_number()";
      } else {
        write_keyword("ROW_NUMBER");
        output += "()";
      }
      return {};
    case Kind::Rank: return generate_ranking("RANK", e.get<Kind::Rank>().args, e.get<Kind::Rank>().order_by);
    case Kind::PercentRank:
      return generate_ranking("PERCENT_RANK", e.get<Kind::PercentRank>().args, e.get<Kind::PercentRank>().order_by);
    case Kind::CumeDist:
      return generate_ranking("CUME_DIST", e.get<Kind::CumeDist>().args, e.get<Kind::CumeDist>().order_by);
    case Kind::DenseRank: return generate_ranking("DENSE_RANK", e.get<Kind::DenseRank>().args, std::nullopt);
    case Kind::Random: write_keyword("RANDOM"); output += "()"; return {};
    case Kind::Pi: write_keyword("PI"); output += "()"; return {};
    case Kind::JSONPathRoot: output += '$'; return {};

    // ---- small special forms
    case Kind::Paren: {
      const Paren& p = e.get<Kind::Paren>();
      if (p.this_.is(Kind::JoinedTable)) {
        QL_GEN_TRY(generate_subexpression(p.this_));
      } else {
        output += '(';
        if (config_->pretty) {
          output += '\n';
          ++indent_level;
          write_indent();
        }
        QL_GEN_TRY(generate_subexpression(p.this_));
        if (config_->pretty) {
          output += '\n';
          --indent_level;
          write_indent();
        }
        output += ')';
      }
      write_comments(p.trailing_comments);
      return {};
    }
    case Kind::Var: {
      const Var& v = e.get<Kind::Var>();
      if (d == DialectType::MySQL && generator::is_mysql_non_hex_prefixed(v.this_)) {
        Identifier id;
        id.name = v.this_;
        id.quoted = true;
        return generate_identifier(id);
      }
      output += v.this_;
      return {};
    }
    case Kind::Raw: output += e.get<Kind::Raw>().sql; return {};
    case Kind::Command: output += e.get<Kind::Command>().this_; return {};
    case Kind::Kill: {
      const Kill& k = e.get<Kind::Kill>();
      write_keyword("KILL");
      if (k.kind) {
        output += ' ';
        write_keyword(*k.kind);
      }
      output += ' ';
      return generate_subexpression(k.this_);
    }
    case Kind::Execute: {
      const ExecuteStatement& x = e.get<Kind::Execute>();
      write_keyword("EXECUTE");
      output += ' ';
      QL_GEN_TRY(generate_subexpression(x.this_));
      for (std::size_t i = 0; i < x.parameters.size(); ++i) {
        const ExecuteParameter& p = x.parameters[i];
        output += i == 0 ? " " : ", ";
        output += p.name;
        if (!p.positional) {
          output += " = ";
          QL_GEN_TRY(generate_subexpression(p.value));
        }
        if (p.output) {
          output += ' ';
          write_keyword("OUTPUT");
        }
      }
      if (x.suffix) {
        output += ' ';
        output += *x.suffix;
      }
      return {};
    }
    case Kind::CreateSynonym: {
      const CreateSynonym& c = e.get<Kind::CreateSynonym>();
      write_keyword("CREATE SYNONYM");
      output += ' ';
      QL_GEN_TRY(generate_table(c.name));
      output += ' ';
      write_keyword("FOR");
      output += ' ';
      return generate_table(c.target);
    }
    case Kind::DefaultColumnConstraint: {
      const DefaultColumnConstraint& c = e.get<Kind::DefaultColumnConstraint>();
      write_keyword("DEFAULT");
      output += ' ';
      QL_GEN_TRY(generate_subexpression(c.this_));
      if (c.for_column) {
        output += ' ';
        write_keyword("FOR");
        output += ' ';
        return generate_identifier(*c.for_column);
      }
      return {};
    }
    case Kind::Annotated: {
      const Annotated& a = e.get<Kind::Annotated>();
      QL_GEN_TRY(generate_subexpression(a.this_));
      write_comments(a.trailing_comments);
      return {};
    }
    case Kind::Variadic:
      write_keyword("VARIADIC");
      output += ' ';
      return generate_subexpression(e.get<Kind::Variadic>().this_);

    // ---- comments, names and literals
    case Kind::SqlComment: {
      const SqlComment& c = e.get<Kind::SqlComment>();
      output += c.is_block ? "/*" : "--";
      output += c.text;
      if (c.is_block) output += "*/";
      return {};
    }
    case Kind::Identifier: return generate_identifier(e.get<Kind::Identifier>());
    case Kind::Column: return generate_column(e.get<Kind::Column>());
    case Kind::Table: return generate_table(e.get<Kind::Table>());
    case Kind::Dot: return generate_dot(e.get<Kind::Dot>());
    // ---- wrappers written as the node they wrap
    case Kind::SqlReadWriteProperty: return generate_subexpression(e.get<Kind::SqlReadWriteProperty>().this_);
    case Kind::StabilityProperty: return generate_subexpression(e.get<Kind::StabilityProperty>().this_);
    case Kind::ViewAttributeProperty: return generate_subexpression(e.get<Kind::ViewAttributeProperty>().this_);
    case Kind::PseudoType: return generate_subexpression(e.get<Kind::PseudoType>().this_);
    case Kind::ObjectIdentifier: return generate_subexpression(e.get<Kind::ObjectIdentifier>().this_);
    case Kind::JSONPathSelector: return generate_subexpression(e.get<Kind::JSONPathSelector>().this_);
    case Kind::ScopeResolution: {
      const ScopeResolution& r = e.get<Kind::ScopeResolution>();
      if (r.this_) {
        QL_GEN_TRY(generate_subexpression(*r.this_));
        output += "::";
      }
      return generate_subexpression(r.expression);
    }
    case Kind::Literal: return generate_literal(e.get<Kind::Literal>());
    case Kind::Boolean: return generate_boolean(e.get<Kind::Boolean>());
    case Kind::Placeholder: return generate_placeholder(e.get<Kind::Placeholder>());
    case Kind::Parameter: return generate_parameter(e.get<Kind::Parameter>());
    case Kind::Introducer: {
      const Introducer& i = e.get<Kind::Introducer>();
      return generate_introducer(i.this_, i.expression);
    }
    case Kind::LockingStatement: {
      const LockingStatement& i = e.get<Kind::LockingStatement>();
      return generate_introducer(i.this_, i.expression);
    }
    case Kind::Opclass: {
      const Opclass& o = e.get<Kind::Opclass>();
      return generate_introducer(o.this_, o.expression);
    }
    case Kind::Float64: return generate_float64(e.get<Kind::Float64>());
    case Kind::ByteString: return generate_subexpression(e.get<Kind::ByteString>().this_);
    case Kind::UnicodeString: return generate_unicode_string(e.get<Kind::UnicodeString>());

    // ---- operator forms with writers of their own
    case Kind::DPipe: return generate_dpipe(e.get<Kind::DPipe>());
    case Kind::Operator: return generate_operator(e.get<Kind::Operator>());
    case Kind::Xor: return generate_xor(e.get<Kind::Xor>());

    // ---- stars and aliases
    case Kind::Star: return generate_star(e.get<Kind::Star>());
    case Kind::BracedWildcard: return generate_braced_wildcard(e.get<Kind::BracedWildcard>());
    case Kind::Alias: return generate_alias(e.get<Kind::Alias>());
    case Kind::Aliases: return generate_aliases(e.get<Kind::Aliases>());

    // ---- queries and their clauses
    case Kind::Select: return generate_select(e.get<Kind::Select>());
    case Kind::Subquery: return generate_subquery(e.get<Kind::Subquery>());
    case Kind::From: return generate_from(e.get<Kind::From>());
    case Kind::JoinedTable: return generate_joined_table(e.get<Kind::JoinedTable>());
    case Kind::Where: return generate_where(e.get<Kind::Where>());
    case Kind::Prior:
      write_keyword("PRIOR");
      output += ' ';
      return generate_subexpression(e.get<Kind::Prior>().this_);
    case Kind::Limit: return generate_limit(e.get<Kind::Limit>());
    case Kind::Fetch: return generate_fetch(e.get<Kind::Fetch>());
    case Kind::Ordered: return generate_ordered(e.get<Kind::Ordered>());
    case Kind::OrderBy: return generate_order_by(e.get<Kind::OrderBy>());

    default: break;
  }
  if (kNoWriterTable[static_cast<std::size_t>(e.kind())]) return unsupported("unsupported expression");
  return generator::not_built(e.kind_name());
}

}  // namespace vernatic
