// The names an engine gives a query's columns, read from the query as written: the planner
// folds every unquoted name and names an unnamed item its own way, while the engines keep an
// alias's case or name an item after its call or its text.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/explain/explain.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/token.hpp"

namespace quorlane::explain {

namespace {

// What an engine calls a select item that has no alias.
enum class UnnamedItem : std::uint8_t {
  Figured,   // the column, the call or CASE it is, else ?column? (the alias a cast of a literal gets is its type's)
  Written,   // its text as written; a column its name, a text literal its value where `literal_value`
  Rendered,  // its expression printed again: calls lower-cased, operations in parentheses, count(*) as count_star()
};

struct OutputNaming {
  SqlDialect dialect;
  bool aliases_as_written;  // an unquoted alias keeps its case
  UnnamedItem unnamed;
  bool column_as_written;   // a bare column keeps the case it is written in, not the declared one
  bool literal_value;       // a text literal is named by its value, without quotes
  bool inner_column_as_written;  // so, in a derived table or WITH query a star reads
};

// Each engine as its result columns show (tests/python/test_semantics.py); the other
// dialects keep the planner's names.
constexpr OutputNaming kOutputNaming[] = {
    {SqlDialect::Postgres, false, UnnamedItem::Figured, false, false, false},
    {SqlDialect::MySql, true, UnnamedItem::Written, true, true, true},
    {SqlDialect::Sqlite, true, UnnamedItem::Written, false, false, true},
    {SqlDialect::DuckDb, true, UnnamedItem::Rendered, false, false, false},
};

const OutputNaming* naming_of(SqlDialect d) {
  for (const OutputNaming& n : kOutputNaming)
    if (n.dialect == d) return &n;
  return nullptr;
}

// The SELECT whose items name a query's columns: a set operation's first branch, through
// brackets.
const gsp::Select* naming_select(const gsp::Query& q) {
  const gsp::SetExpr* body = &q.body;
  for (;;) {
    if (const auto* s = body->as<gsp::Select>()) return s;
    if (const auto* op = body->as<gsp::SetOperation>()) body = op->left.get();
    else if (const auto* b = body->as<gsp::QueryBody>(); b && b->query) body = &b->query->body;
    else return nullptr;
    if (!body) return nullptr;
  }
}

// The text of each of `count` items as written, from token `i` on: split at their top-level
// commas up to the clause after them. None when the split does not give one text per item.
std::optional<std::vector<std::string>> items_from(std::string_view sql, const std::vector<gsp::Token>& ts,
                                                   std::size_t i, std::size_t count) {
  constexpr gsp::Keyword kEnds[] = {gsp::Keyword::FROM,  gsp::Keyword::INTO,      gsp::Keyword::WHERE,
                                    gsp::Keyword::GROUP, gsp::Keyword::HAVING,    gsp::Keyword::WINDOW,
                                    gsp::Keyword::QUALIFY, gsp::Keyword::ORDER,   gsp::Keyword::LIMIT,
                                    gsp::Keyword::UNION, gsp::Keyword::INTERSECT, gsp::Keyword::EXCEPT};
  // GROUP and ORDER begin a clause before BY; WITHIN GROUP (ORDER BY ...) is the item's own.
  const auto ends = [&](std::size_t at) {
    const gsp::Token& t = ts[at];
    if (!std::any_of(std::begin(kEnds), std::end(kEnds), [&](gsp::Keyword k) { return t.is(k); })) return false;
    if (!t.is(gsp::Keyword::GROUP) && !t.is(gsp::Keyword::ORDER)) return true;
    return at + 1 < ts.size() && ts[at + 1].is(gsp::Keyword::BY);
  };
  std::vector<std::string> out;
  std::size_t first = i, depth = 0;
  const auto cut = [&](std::size_t end) {
    if (end == first) return false;
    const std::size_t from = ts[first].offset, to = ts[end - 1].offset + ts[end - 1].text.size();
    out.emplace_back(sql.substr(from, to - from));
    return true;
  };
  for (; i < ts.size(); ++i) {
    const gsp::Token& t = ts[i];
    if (t.kind == gsp::TokenKind::Eof) break;
    if (t.is_punct('(') || t.is_punct('[') || t.is_punct('{')) ++depth;
    if (depth == 0 && (t.is_punct(')') || t.is_punct(';') || ends(i))) break;
    if ((t.is_punct(')') || t.is_punct(']') || t.is_punct('}')) && depth) --depth;
    if (depth == 0 && t.is_punct(',')) {
      if (!cut(i)) return std::nullopt;
      first = i + 1;
    }
  }
  if (!cut(i) || out.size() != count) return std::nullopt;
  return out;
}

// The texts of a select list's items.
std::optional<std::vector<std::string>> item_texts(std::string_view sql, gsp::Dialect d, const gsp::Select& select) {
  auto tokens = gsp::tokenize(sql, d);
  if (!tokens) return std::nullopt;
  const std::vector<gsp::Token>& ts = *tokens;
  std::size_t i = 0;
  while (i < ts.size() && !(ts[i].line == select.span.line && ts[i].column == select.span.column)) ++i;
  if (i == ts.size() || !ts[i].is(gsp::Keyword::SELECT)) return std::nullopt;
  ++i;
  // DISTINCT, ALL and MariaDB's modifiers (SQL_NO_CACHE, STRAIGHT_JOIN) come before the items.
  const auto modifier = [&](const gsp::Token& t) {
    if (t.kind != gsp::TokenKind::Word || t.quote) return false;
    if (t.is(gsp::Keyword::ALL) || t.is(gsp::Keyword::DISTINCT)) return true;
    return std::any_of(select.modifiers.begin(), select.modifiers.end(),
                       [&](const std::string& m) { return base::to_upper_full(t.text) == m; });
  };
  while (i < ts.size() && modifier(ts[i])) ++i;
  return items_from(sql, ts, i, select.projection.size());
}

// The texts of a RETURNING list's items: after the statement's last RETURNING outside brackets.
std::optional<std::vector<std::string>> returning_texts(std::string_view sql, gsp::Dialect d, std::size_t count) {
  auto tokens = gsp::tokenize(sql, d);
  if (!tokens) return std::nullopt;
  const std::vector<gsp::Token>& ts = *tokens;
  std::optional<std::size_t> at;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const gsp::Token& t = ts[i];
    if (t.is_punct('(') || t.is_punct('[') || t.is_punct('{')) ++depth;
    else if ((t.is_punct(')') || t.is_punct(']') || t.is_punct('}')) && depth) --depth;
    else if (depth == 0 && t.kind == gsp::TokenKind::Word && !t.quote && t.is(gsp::Keyword::RETURNING)) at = i + 1;
  }
  if (!at) return std::nullopt;
  return items_from(sql, ts, *at, count);
}

// A bare or dotted column: its last part.
const gsp::Ident* column_name(const gsp::Expr& e) {
  if (const auto* id = e.as<gsp::Identifier>()) return &id->ident;
  if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) return &c->parts.back();
  return nullptr;
}

std::string folded(const gsp::Ident& id) { return id.quote ? id.value : base::to_lower_full(id.value); }

// PostgreSQL's own names of the types a cast or a typed literal (DATE '...') may write: the
// name such an item takes when its operand names nothing.
struct EngineTypeName {
  gsp::TypeKind kind;
  const char* name;
  const char* zoned;  // WITH TIME ZONE
};
constexpr EngineTypeName kPostgresTypeNames[] = {
    {gsp::TypeKind::Character, "bpchar", nullptr},    {gsp::TypeKind::Char, "bpchar", nullptr},
    {gsp::TypeKind::Nchar, "bpchar", nullptr},        {gsp::TypeKind::CharacterVarying, "varchar", nullptr},
    {gsp::TypeKind::CharVarying, "varchar", nullptr}, {gsp::TypeKind::Varchar, "varchar", nullptr},
    {gsp::TypeKind::Nvarchar, "varchar", nullptr},    {gsp::TypeKind::Text, "text", nullptr},
    {gsp::TypeKind::Bytea, "bytea", nullptr},         {gsp::TypeKind::Bit, "bit", nullptr},
    {gsp::TypeKind::BitVarying, "varbit", nullptr},   {gsp::TypeKind::Numeric, "numeric", nullptr},
    {gsp::TypeKind::Decimal, "numeric", nullptr},     {gsp::TypeKind::Dec, "numeric", nullptr},
    {gsp::TypeKind::Float4, "float4", nullptr},       {gsp::TypeKind::Real, "float4", nullptr},
    {gsp::TypeKind::Float8, "float8", nullptr},       {gsp::TypeKind::DoublePrecision, "float8", nullptr},
    {gsp::TypeKind::SmallInt, "int2", nullptr},       {gsp::TypeKind::Int2, "int2", nullptr},
    {gsp::TypeKind::Int, "int4", nullptr},            {gsp::TypeKind::Int4, "int4", nullptr},
    {gsp::TypeKind::Integer, "int4", nullptr},        {gsp::TypeKind::Int8, "int8", nullptr},
    {gsp::TypeKind::BigInt, "int8", nullptr},         {gsp::TypeKind::Bool, "bool", nullptr},
    {gsp::TypeKind::Boolean, "bool", nullptr},        {gsp::TypeKind::Date, "date", nullptr},
    {gsp::TypeKind::Time, "time", "timetz"},          {gsp::TypeKind::Timestamp, "timestamp", "timestamptz"},
    {gsp::TypeKind::TimestampTz, "timestamptz", nullptr}, {gsp::TypeKind::Json, "json", nullptr},
    {gsp::TypeKind::Jsonb, "jsonb", nullptr},         {gsp::TypeKind::Uuid, "uuid", nullptr},
    {gsp::TypeKind::Interval, "interval", nullptr},
};

std::optional<std::string> postgres_type_name(const gsp::DataType& t) {
  if (t.style != gsp::TypeStyle::Bare || t.array_size) return std::nullopt;  // an array type: not known here
  for (const EngineTypeName& n : kPostgresTypeNames)
    if (n.kind == t.kind)
      return std::string(t.time_zone == gsp::TimeZoneClause::With && n.zoned ? n.zoned : n.name);
  return std::nullopt;
}

std::optional<std::string> figured(const gsp::Expr& e, bool& unnamed);

// Whether PostgreSQL names the item after a type: a typed literal, or a cast of what names nothing.
bool type_named(const gsp::Expr& e) {
  if (e.as<gsp::TypedString>()) return true;
  const auto* c = e.as<gsp::Cast>();
  if (!c || !c->expr) return false;
  const gsp::Expr* operand = c->expr.get();
  while (const auto* n = operand->as<gsp::Nested>()) {
    if (!n->expr) break;
    operand = n->expr.get();
  }
  if (operand->as<gsp::Cast>() || operand->as<gsp::TypedString>()) return type_named(*operand);
  bool unnamed = false;
  return !figured(*operand, unnamed) && unnamed;
}

// The name a call, CASE or column gives an item, as PostgreSQL figures it; none when it
// figures none (?column?, or a type the planner names).
std::optional<std::string> figured(const gsp::Expr& e, bool& unnamed) {
  if (const gsp::Ident* c = column_name(e)) return folded(*c);
  if (const auto* f = e.as<gsp::FunctionCall>(); f && f->name.last()) return folded(*f->name.last());
  if (e.as<gsp::Case>()) return std::string("case");
  if (e.as<gsp::Position>()) return std::string("position");
  if (e.as<gsp::Substring>()) return std::string("substring");
  if (e.as<gsp::Extract>()) return std::string("extract");
  if (e.as<gsp::Exists>()) return std::string("exists");
  if (const auto* t = e.as<gsp::Trim>())
    return std::string(t->where == gsp::TrimWhere::Leading    ? "ltrim"
                       : t->where == gsp::TrimWhere::Trailing ? "rtrim"
                                                              : "btrim");
  if (const auto* n = e.as<gsp::Nested>(); n && n->expr) return figured(*n->expr, unnamed);
  if (e.as<gsp::Interval>()) return std::string("interval");
  if (const auto* a = e.as<gsp::ArrayLiteral>(); a && a->keyword) return std::string("array");
  if (const auto* t = e.as<gsp::TypedString>()) {
    std::optional<std::string> name = postgres_type_name(t->type);
    if (!name) unnamed = false;  // left to the planner
    return name;
  }
  if (const auto* c = e.as<gsp::Cast>(); c && c->expr) {
    // The type names what its operand does not, and the outer of two casts names them both.
    const gsp::Expr* operand = c->expr.get();
    while (const auto* n = operand->as<gsp::Nested>()) {
      if (!n->expr) break;
      operand = n->expr.get();
    }
    std::optional<std::string> inner = figured(*c->expr, unnamed);
    if ((!inner && unnamed) || (inner && type_named(*operand))) {
      inner = postgres_type_name(c->type);
      unnamed = false;
    }
    return inner;
  }
  if (const auto* s = e.as<gsp::Subquery>(); s && s->query)
    if (const gsp::Select* sel = naming_select(*s->query); sel && !sel->projection.empty()) {
      const gsp::SelectItem& item = sel->projection.front();
      if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) return folded(item.alias);
      if (item.kind == gsp::SelectItem::Kind::Expr) return figured(item.expr, unnamed);
    }
  unnamed = true;
  return std::nullopt;
}

// DuckDB's own names of the types a cast may name, as it prints them again: a name it also
// reads as a keyword stands in quotes.
struct RenderedType {
  gsp::TypeKind kind;
  std::string_view name;
  bool sized;  // prints the length or precision written
};
constexpr RenderedType kRenderedTypes[] = {
    {gsp::TypeKind::Int, "INTEGER", false},        {gsp::TypeKind::Integer, "INTEGER", false},
    {gsp::TypeKind::Int4, "INTEGER", false},       {gsp::TypeKind::BigInt, "BIGINT", false},
    {gsp::TypeKind::Int8, "BIGINT", false},        {gsp::TypeKind::SmallInt, "SMALLINT", false},
    {gsp::TypeKind::Int2, "SMALLINT", false},      {gsp::TypeKind::TinyInt, "\"TINYINT\"", false},
    {gsp::TypeKind::Real, "FLOAT", false},         {gsp::TypeKind::Float, "FLOAT", false},
    {gsp::TypeKind::Float4, "FLOAT", false},       {gsp::TypeKind::Double, "\"DOUBLE\"", false},
    {gsp::TypeKind::Float8, "\"DOUBLE\"", false},  {gsp::TypeKind::DoublePrecision, "\"DOUBLE\"", false},
    {gsp::TypeKind::Numeric, "DECIMAL", true},     {gsp::TypeKind::Decimal, "DECIMAL", true},
    {gsp::TypeKind::Varchar, "VARCHAR", true},     {gsp::TypeKind::Text, "VARCHAR", false},
    {gsp::TypeKind::String, "VARCHAR", false},     {gsp::TypeKind::Boolean, "BOOLEAN", false},
    {gsp::TypeKind::Bool, "BOOLEAN", false},       {gsp::TypeKind::Date, "\"DATE\"", false},
    {gsp::TypeKind::Time, "TIME", false},          {gsp::TypeKind::Interval, "INTERVAL", false},
    {gsp::TypeKind::Blob, "\"BLOB\"", false},      {gsp::TypeKind::Bytea, "\"BLOB\"", false},
    {gsp::TypeKind::Uuid, "\"UUID\"", false},      {gsp::TypeKind::TimestampTz, "\"TIMESTAMP WITH TIME ZONE\"", false},
};

std::optional<std::string> rendered_type(const gsp::DataType& t) {
  if (t.is_unsigned || !t.args.empty() || t.length_max || !t.modifiers.empty()) return std::nullopt;
  if (t.kind == gsp::TypeKind::Timestamp)
    return t.time_zone == gsp::TimeZoneClause::With ? "\"TIMESTAMP WITH TIME ZONE\"" : "TIMESTAMP";
  if (t.time_zone == gsp::TimeZoneClause::With) return std::nullopt;
  for (const RenderedType& r : kRenderedTypes) {
    if (r.kind != t.kind) continue;
    std::string out(r.name);
    if (t.length && r.sized) out += "(" + std::to_string(*t.length) + ")";
    else if (t.precision && r.sized)
      out += "(" + std::to_string(*t.precision) + ", " + std::to_string(t.scale.value_or(0)) + ")";
    else if (t.length || t.precision)
      return std::nullopt;
    return out;
  }
  return std::nullopt;
}

// Past this nesting the planner's name stands: the printing recurses.
constexpr std::size_t kRenderDepth = 64;

std::optional<std::string> rendered(const gsp::Expr& e, std::size_t depth = 0);

// A subquery as DuckDB prints it: a plain SELECT of one table, or of none.
std::optional<std::string> rendered_query(const gsp::Query& q, std::size_t depth) {
  const auto* s = q.body.as<gsp::Select>();
  if (!s || q.with || !q.order_by.empty() || q.limit || q.offset || q.fetch || s->distinct || s->top || s->into ||
      s->group_by || s->having || s->qualify || !s->named_windows.empty() || !s->lateral_views.empty() ||
      s->from.size() > 1)
    return std::nullopt;
  std::string out = "SELECT ";
  for (std::size_t i = 0; i < s->projection.size(); ++i) {
    const gsp::SelectItem& item = s->projection[i];
    std::optional<std::string> x;
    if (item.kind == gsp::SelectItem::Kind::Wildcard) x = "*";
    else if (item.kind == gsp::SelectItem::Kind::Expr) x = rendered(item.expr, depth + 1);
    if (!x) return std::nullopt;
    out += (i ? ", " : "") + *x;
  }
  if (!s->from.empty()) {
    const gsp::TableWithJoins& t = s->from.front();
    const auto* n = t.relation.as<gsp::NamedTable>();
    if (!t.joins.empty() || !n || n->args || n->sample || (n->alias && !n->alias->columns.empty())) return std::nullopt;
    out += " FROM " + gsp::to_sql(n->name);
    if (n->alias) out += " AS " + gsp::to_sql(n->alias->name);
  }
  if (s->selection) {
    std::optional<std::string> w = rendered(*s->selection, depth + 1);
    if (!w) return std::nullopt;
    out += " WHERE " + *w;
  }
  return out;
}

// A call of keyword syntax, as DuckDB names the function behind it in its main schema.
std::optional<std::string> rendered_call(std::string_view name, const std::vector<const gsp::Expr*>& args,
                                         std::size_t depth) {
  std::string out = std::string(name) + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::optional<std::string> x = args[i] ? rendered(*args[i], depth + 1) : std::nullopt;
    if (!x) return std::nullopt;
    out += (i ? ", " : "") + *x;
  }
  return out + ")";
}

// An item printed again as DuckDB prints it, where that is known; none otherwise.
std::optional<std::string> rendered(const gsp::Expr& e, std::size_t depth) {
  if (depth > kRenderDepth) return std::nullopt;
  const std::size_t next = depth + 1;
  if (const auto* id = e.as<gsp::Identifier>()) return gsp::to_sql(id->ident);
  if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
    std::string out;
    for (const gsp::Ident& p : c->parts) out += (out.empty() ? "" : ".") + gsp::to_sql(p);
    return out;
  }
  if (const auto* v = e.as<gsp::Value>(); v && v->kind == gsp::ValueKind::Boolean)
    return std::string(base::ascii_lower(v->text) == "true" ? "CAST('t' AS BOOLEAN)" : "CAST('f' AS BOOLEAN)");
  if (const auto* v = e.as<gsp::Value>(); v && v->kind != gsp::ValueKind::Placeholder) return v->text;
  if (const auto* n = e.as<gsp::Nested>(); n && n->expr) return rendered(*n->expr, next);
  if (const auto* b = e.as<gsp::BinaryOp>(); b && b->left && b->right && b->custom_op.empty()) {
    std::optional<std::string> l = rendered(*b->left, next), r = rendered(*b->right, next);
    if (!l || !r) return std::nullopt;
    return "(" + *l + " " + std::string(gsp::binary_operator_text(b->op)) + " " + *r + ")";
  }
  if (const auto* u = e.as<gsp::UnaryOp>(); u && u->expr && u->op == gsp::UnaryOperator::Minus) {
    // A negative number is one constant.
    if (const auto* v = u->expr->as<gsp::Value>(); v && v->kind == gsp::ValueKind::Number) return "-" + v->text;
    std::optional<std::string> x = rendered(*u->expr, next);
    if (!x) return std::nullopt;
    return "-(" + *x + ")";
  }
  if (const auto* is = e.as<gsp::IsCheck>(); is && is->expr && is->test == gsp::IsTest::Null && !is->postfix_keyword) {
    std::optional<std::string> x = rendered(*is->expr, next);
    if (!x) return std::nullopt;
    return "(" + *x + (is->negated ? " IS NOT NULL)" : " IS NULL)");
  }
  // CASE  WHEN ((c)) THEN (r) ... ELSE e END: a simple CASE as its comparisons, no ELSE as NULL.
  if (const auto* k = e.as<gsp::Case>(); k && !k->whens.empty()) {
    std::optional<std::string> operand = k->operand ? rendered(*k->operand, next) : std::nullopt;
    if (k->operand && !operand) return std::nullopt;
    std::string out = "CASE ";
    for (const gsp::CaseWhen& w : k->whens) {
      std::optional<std::string> c = w.condition ? rendered(*w.condition, next) : std::nullopt;
      std::optional<std::string> r = w.result ? rendered(*w.result, next) : std::nullopt;
      if (!c || !r) return std::nullopt;
      if (operand) c = "(" + *operand + " = " + *c + ")";
      out += " WHEN (" + *c + ") THEN (" + *r + ")";
    }
    std::optional<std::string> otherwise = k->else_result ? rendered(*k->else_result, next) : std::string("NULL");
    if (!otherwise) return std::nullopt;
    return out + " ELSE " + *otherwise + " END";
  }
  if (const auto* c = e.as<gsp::Cast>();
      c && c->expr && !c->format && (c->kind == gsp::CastKind::Cast || c->kind == gsp::CastKind::DoubleColon)) {
    std::optional<std::string> x = rendered(*c->expr, next), t = rendered_type(c->type);
    if (!x || !t) return std::nullopt;
    return "CAST(" + *x + " AS " + *t + ")";
  }
  if (const auto* x = e.as<gsp::Subquery>(); x && x->query) {
    std::optional<std::string> q = rendered_query(*x->query, next);
    if (!q) return std::nullopt;
    return "(" + *q + ")";
  }
  if (const auto* x = e.as<gsp::Exists>(); x && x->subquery) {
    std::optional<std::string> q = rendered_query(*x->subquery, next);
    if (!q) return std::nullopt;
    return x->negated ? "(NOT EXISTS(" + *q + "))" : "EXISTS(" + *q + ")";
  }
  if (const auto* p = e.as<gsp::Position>(); p && p->expr && p->in)
    return rendered_call("main.\"position\"", {p->in.get(), p->expr.get()}, next);
  if (const auto* x = e.as<gsp::Substring>(); x && x->expr && x->from) {
    std::vector<const gsp::Expr*> args{x->expr.get(), x->from.get()};
    if (x->for_) args.push_back(x->for_.get());
    return rendered_call("main.\"substring\"", args, next);
  }
  if (const auto* t = e.as<gsp::Trim>(); t && t->expr) {
    std::vector<const gsp::Expr*> args{t->expr.get()};
    if (t->what) args.push_back(t->what.get());
    for (const gsp::Expr& c : t->characters) args.push_back(&c);
    if (args.size() > 2) return std::nullopt;
    const std::string_view fn = t->where == gsp::TrimWhere::Leading    ? "main.ltrim"
                                : t->where == gsp::TrimWhere::Trailing ? "main.rtrim"
                                                                       : "main.\"trim\"";
    return rendered_call(fn, args, next);
  }
  const auto* f = e.as<gsp::FunctionCall>();
  // Of a window, only the empty one is known: OVER ().
  const bool empty_window = f && f->over && f->over->kind == gsp::WindowRef::Kind::Spec && !f->over->spec.base &&
                            f->over->spec.partition_by.empty() && f->over->spec.order_by.empty() && !f->over->spec.frame;
  if (!f || f->name.parts.size() != 1 || (f->over && !empty_window) || f->filter || !f->within_group.empty() ||
      f->null_treatment ||
      f->parameters.kind != gsp::FunctionArguments::Kind::None || f->args.kind != gsp::FunctionArguments::Kind::List ||
      !f->args.list.clauses.empty())
    return std::nullopt;
  std::string name = base::to_lower_full(f->name.parts.front().value);
  const auto& args = f->args.list.args;
  const std::string window = f->over ? " OVER ()" : "";
  if (name == "count" && args.size() == 1 && args.front().arg.kind == gsp::FunctionArgExpr::Kind::Wildcard &&
      f->args.list.duplicate == gsp::DuplicateTreatment::None)
    return f->over ? std::string("count() OVER ()") : std::string("count_star()");
  // COALESCE is an operator there, printed in capitals.
  if (name == "coalesce" && !f->over && f->args.list.duplicate == gsp::DuplicateTreatment::None) name = "COALESCE";
  std::string out = name + "(";
  if (f->args.list.duplicate == gsp::DuplicateTreatment::Distinct) out += "DISTINCT ";
  else if (f->args.list.duplicate != gsp::DuplicateTreatment::None) return std::nullopt;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const gsp::FunctionArg& a = args[i];
    if (a.kind != gsp::FunctionArg::Kind::Unnamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr || !a.arg.expr)
      return std::nullopt;
    std::optional<std::string> x = rendered(*a.arg.expr, next);
    if (!x) return std::nullopt;
    out += (i ? ", " : "") + *x;
  }
  return out + ")" + window;
}

// Deeper nesting keeps the planner's names for the star.
constexpr std::size_t kStarDepth = 32;

struct Namer {
  std::string_view sql;
  gsp::Dialect d;
  const OutputNaming& naming;
  const front::Scopes& scopes;  // which table or WITH query a FROM name means
  // The names of a select list's items (`select` null for a RETURNING list), their texts as written where given.
  ItemNames names(const std::vector<gsp::SelectItem>& items, const gsp::Select* select,
                  const std::optional<std::vector<std::string>>& texts, std::size_t depth) const;
  ItemNames names(const gsp::Select& select, std::size_t depth) const {
    std::optional<std::vector<std::string>> texts;
    if (naming.unnamed == UnnamedItem::Written) texts = item_texts(sql, d, select);
    return names(select.projection, &select, texts, depth);
  }
  std::optional<ItemNames> of_query(const gsp::Query& q, std::size_t depth) const;
  std::optional<ItemNames> of_relation(const gsp::TableFactor& f, std::size_t depth) const;
  std::optional<ItemNames> of_star(const gsp::SelectItem& item, const gsp::Select& select,
                                   std::size_t depth) const;
};

// The columns a query gives, each named; none when a star in it stands for columns not known here.
std::optional<ItemNames> Namer::of_query(const gsp::Query& q, std::size_t depth) const {
  const gsp::Select* select = naming_select(q);
  if (!select || depth >= kStarDepth) return std::nullopt;
  ItemNames out = names(*select, depth + 1);
  if (std::any_of(out.begin(), out.end(), [](const ItemName& n) { return n.wildcard; })) return std::nullopt;
  return out;
}

// The columns of a derived table or of a WITH query it names, under the column names its alias gives.
std::optional<ItemNames> Namer::of_relation(const gsp::TableFactor& f, std::size_t depth) const {
  std::optional<ItemNames> out;
  std::vector<const gsp::Ident*> renamed;
  const gsp::TableAlias* alias = nullptr;
  if (const auto* dt = f.as<gsp::DerivedTable>(); dt && dt->subquery) {
    out = of_query(*dt->subquery, depth);
    if (dt->alias) alias = &*dt->alias;
  } else if (const auto* t = f.as<gsp::NamedTable>(); t && t->name.parts.size() == 1 && !t->args) {
    if (t->alias) alias = &*t->alias;
    const front::Relation* named = scopes.named(t->name);
    const gsp::Cte* cte = named && named->kind == front::Relation::Kind::Cte ? named->cte : nullptr;
    if (!cte || !cte->query) return std::nullopt;  // a table: the planner has its declared names
    // A recursive WITH query is in scope of its own body; the anchor names the columns.
    out = of_query(*cte->query, depth);
    for (const gsp::CteColumn& c : cte->columns) renamed.push_back(&c.name);
  } else {
    return std::nullopt;
  }
  if (!out) return std::nullopt;
  if (alias && !alias->columns.empty()) {
    renamed.clear();
    for (const gsp::TableAliasColumn& c : alias->columns) renamed.push_back(&c.name);
  }
  if (renamed.size() > out->size()) return std::nullopt;
  for (std::size_t i = 0; i < renamed.size(); ++i)
    (*out)[i].name = naming.aliases_as_written ? std::optional<std::string>(renamed[i]->value) : std::nullopt;
  return out;
}

// A star over one derived table or WITH query (or qualified by one): the names of its columns.
std::optional<ItemNames> Namer::of_star(const gsp::SelectItem& item, const gsp::Select& select,
                                        std::size_t depth) const {
  const gsp::WildcardOptions& o = item.options;
  if (o.ilike || !o.exclude.empty() || !o.except.empty() || !o.replace.empty() || !o.rename.empty() ||
      item.expr_qualifier)
    return std::nullopt;
  const auto alias_of = [](const gsp::TableFactor& f) -> std::optional<std::string> {
    if (const auto* dt = f.as<gsp::DerivedTable>()) return dt->alias ? std::optional(folded(dt->alias->name)) : std::nullopt;
    if (const auto* t = f.as<gsp::NamedTable>(); t && t->name.last())
      return folded(t->alias ? t->alias->name : *t->name.last());
    return std::nullopt;
  };
  if (item.kind == gsp::SelectItem::Kind::Wildcard) {
    if (select.from.size() != 1 || !select.from.front().joins.empty()) return std::nullopt;
    return of_relation(select.from.front().relation, depth);
  }
  if (item.qualifier.parts.size() != 1) return std::nullopt;
  const std::string wanted = folded(item.qualifier.parts.front());
  const gsp::TableFactor* found = nullptr;
  for (const gsp::TableWithJoins& t : select.from) {
    if (alias_of(t.relation) == wanted) found = found ? nullptr : &t.relation;
    for (const gsp::Join& j : t.joins)
      if (alias_of(j.relation) == wanted) found = found ? nullptr : &j.relation;
  }
  return found ? of_relation(*found, depth) : std::nullopt;
}

ItemNames Namer::names(const std::vector<gsp::SelectItem>& items, const gsp::Select* select,
                       const std::optional<std::vector<std::string>>& texts,
                       std::size_t depth) const {
  ItemNames out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const gsp::SelectItem& item = items[i];
    if (item.kind == gsp::SelectItem::Kind::Wildcard || item.kind == gsp::SelectItem::Kind::QualifiedWildcard) {
      std::optional<ItemNames> cols;
      if (select) cols = of_star(item, *select, depth);
      if (cols)
        out.insert(out.end(), cols->begin(), cols->end());
      else
        out.emplace_back().wildcard = true;
      continue;
    }
    ItemName& named = out.emplace_back();
    std::optional<std::string>& name = named.name;
    if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) {
      if (naming.aliases_as_written) name = item.alias.value;
      continue;
    }
    if (const gsp::Ident* c = column_name(item.expr)) {
      if (depth ? naming.inner_column_as_written : naming.column_as_written) name = c->value;
      continue;
    }
    switch (naming.unnamed) {
      case UnnamedItem::Figured: {
        bool unnamed = false;
        name = figured(item.expr, unnamed);
        if (unnamed) name = "?column?";
        break;
      }
      case UnnamedItem::Written: {
        const auto* v = item.expr.as<gsp::Value>();
        if (naming.literal_value && v && v->kind == gsp::ValueKind::String) name = v->unquoted();
        else if (texts) name = (*texts)[i];
        break;
      }
      case UnnamedItem::Rendered: name = rendered(item.expr); break;
    }
  }
  return out;
}

}  // namespace

ItemNames engine_item_names(front::Front& input, SqlDialect dialect) {
  const OutputNaming* naming = naming_of(dialect);
  if (!naming) return {};
  const gsp::Dialect d = gsp::dialect_for_queries(dialect);
  const front::Reading& reading = input.statements(d);
  if (!reading || reading->size() != 1) return {};
  const front::Scopes* scopes = input.scopes(d);
  if (!scopes) return {};
  const Namer namer{input.sql(), d, *naming, *scopes};
  const gsp::Statement& statement = reading->front();
  // A write's RETURNING list names its columns as a select list does.
  const std::vector<gsp::SelectItem>* returning = nullptr;
  if (const auto* i = statement.as<gsp::Insert>()) returning = &i->returning;
  else if (const auto* u = statement.as<gsp::Update>()) returning = &u->returning;
  else if (const auto* del = statement.as<gsp::Delete>()) returning = &del->returning;
  if (returning) {
    if (returning->empty()) return {};
    std::optional<std::vector<std::string>> texts;
    if (naming->unnamed == UnnamedItem::Written) texts = returning_texts(input.sql(), d, returning->size());
    return namer.names(*returning, nullptr, texts, 0);
  }
  const auto* query = statement.as<gsp::Query>();
  const gsp::Select* select = query ? naming_select(*query) : nullptr;
  if (!select) return {};
  return namer.names(*select, 0);
}

std::vector<std::optional<std::string>> placed_names(const ItemNames& items, std::size_t count) {
  std::vector<std::optional<std::string>> out(count);
  // A wildcard stands for as many columns as the others leave; with two or more, only the
  // items before the first are placed.
  const auto wildcards =
      static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [](const ItemName& i) { return i.wildcard; }));
  if (items.size() - wildcards > count) return out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < items.size() && column < count; ++i) {
    if (items[i].wildcard) {
      if (wildcards > 1) break;
      column += count - (items.size() - 1);
      continue;
    }
    out[column++] = items[i].name;
  }
  return out;
}

}  // namespace quorlane::explain
