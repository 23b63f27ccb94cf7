// The T-SQL per-node transform, its call rewrites and its type map.
#include "sql/pipeline/transforms/tsql.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <utility>

#include "sql/ast/for_each_child.hpp"
#include "sql/pipeline/kit/lowerings.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/whole_numbers.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/kit/call_results.hpp"

namespace vernatic::tsql {
namespace {

using namespace xform;

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::uint32_t> read_u32(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint32_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

Expression getdate() { return call("GETDATE"); }
Expression current_date() { return cast_node(getdate(), date_type()); }

// ISNULL(JSON_QUERY(x, p), JSON_VALUE(x, p)): an object or array, else the scalar at p.
Expression json_either(Expression x, Expression path) {
  Expression query = call("JSON_QUERY", args_of(x.clone(), path.clone()));
  return call("ISNULL", args_of(std::move(query), call("JSON_VALUE", args_of(std::move(x), std::move(path)))));
}

Expression normalised_path(Expression p) {
  if (const CompactText* s = string_text(p)) return str_lit(normalize_json_path(*s));
  return p;
}

Expression with_not(Expression e, bool negated) { return negated ? not_node(std::move(e)) : std::move(e); }

Expression is_true_false(IsTrueFalse t, const char* bit) {
  return with_not(binary<Kind::Eq>(std::move(t.this_), num_lit(bit)), t.not_);
}

Expression string_agg(Expression x, std::optional<Expression> sep, std::optional<std::vector<Ordered>> order_by,
                      bool distinct, std::optional<Expression> filter) {
  return normalise::text_aggregate<Kind::StringAgg>(std::move(x), std::move(sep), std::move(order_by), distinct,
                                                   std::move(filter));
}

// SELECT total = a + b is T-SQL's spelling of SELECT a + b AS total; @v = 1 assigns a variable.
// The name an item gives its value that way, or null.
const Identifier* assigned_name(const Expression& item) {
  const BinaryOp* eq = item.get_if<Kind::Eq>();
  if (!eq) return nullptr;
  const Identifier* name = eq->left.get_if<Kind::Identifier>();
  if (const Column* c = eq->left.get_if<Kind::Column>(); c && !c->table()) name = &c->name;
  if (!name || (!name->name.empty() && name->name[0] == '@')) return nullptr;
  return name;
}

void assignments_to_aliases(Select& s) {
  for (Expression& item : s.expressions) {
    const Identifier* name = assigned_name(item);
    if (!name) continue;
    Alias a;
    a.alias = *name;
    a.this_ = std::move(item.get<Kind::Eq>().right);
    item = Expression::make<Kind::Alias>(std::move(a));
  }
}

bool is_lateral(const Join& j) { return j.kind == JoinKind::Lateral || j.kind == JoinKind::LeftLateral; }

Join lateral_join(Join j) {
  Join out;
  out.this_ = std::move(j.this_);
  out.using_ = std::move(j.using_);
  out.pivots = std::move(j.pivots);
  out.comments = std::move(j.comments);
  out.kind = j.kind == JoinKind::Lateral ? JoinKind::CrossApply : JoinKind::OuterApply;
  return out;
}

// Whether a + b of the query's own expressions joins two texts that the columns of its derived
// tables and WITH queries show to be text; with `apply`, those are written as joins.
bool joins_derived_text(Select& s, bool apply);

// A query's own rewrites: assignments as aliases, LATERAL joins as APPLY, + of text columns as
// joins. The joins are read here, with their query, so that a test of the query alone tells
// whether they change.
void transform_query(Select& s) {
  assignments_to_aliases(s);
  for (Join& j : s.joins)
    if (is_lateral(j)) j = lateral_join(std::move(j));
  joins_derived_text(s, true);
}

bool keeps_query(const Select& s) {
  for (const Expression& item : s.expressions)
    if (assigned_name(item)) return false;
  for (const Join& j : s.joins)
    if (is_lateral(j)) return false;
  // Only read: nothing is written without `apply`.
  return !joins_derived_text(const_cast<Select&>(s), false);
}

// The list x = ANY (...) reads as x IN (...), or null where the quantifier stays.
const std::vector<Expression>* any_as_in_items(const QuantifiedExpr& q) {
  if (!q.op || *q.op != QuantifiedOp::Eq) return nullptr;
  if (const Array* a = q.subquery.get_if<Kind::Array>()) return &a->expressions;
  if (const Tuple* t = q.subquery.get_if<Kind::Tuple>()) return &t->expressions;
  if (const ArrayConstructor* c = q.subquery.get_if<Kind::ArrayFunc>()) return &c->expressions;
  return nullptr;
}

Expression any_node(Expression node) {
  QuantifiedExpr& q = node.get<Kind::Any>();
  const std::vector<Expression>* items = any_as_in_items(q);
  if (!items) return node;
  if (items->empty()) return binary<Kind::Eq>(num_lit("1"), num_lit("0"));
  In in;
  in.this_ = std::move(q.this_);
  in.expressions = deep_copy(*items);
  return Expression::make<Kind::In>(std::move(in));
}

// The aggregate under T-SQL's name, each distinct value once where the source's counts so.
Expression renamed_agg(std::string_view name, AggFunc& f) {
  Expression out = call(name, args_of(std::move(f.this_)));
  out.get<Kind::Function>().distinct = f.distinct;
  return out;
}

// Every name transform_function reads: a call by any other name is handed back as it is.
constexpr std::string_view kRewrittenCalls[] = {
    "CEIL", "CEILING", "NVL", "CURRENT_DATE", "CURRENT_TIMESTAMP", "NOW", "DATEADD", "DATE_ADD", "DATEDIFF",
    "DATETRUNC", "DATE_TRUNC", "DATE_FORMAT", "TO_CHAR", "EXTRACT", "GET_PATH", "GROUP_CONCAT", "LISTAGG",
    "INSERT", "JSON_EXTRACT", "JSON_EXTRACT_SCALAR", "JSON_QUERY", "LENGTH", "LN", "PARSE_JSON", "POSITION",
    "STRPOS", "RANDOM", "REGEXP_LIKE", "SPLIT", "STDDEV", "STDDEV_SAMP", "STDDEV_POP", "SUBSTR", "SUSER_NAME",
    "SUSER_SNAME", "SYSTEM_USER", "TO_DATE", "TO_TIMESTAMP", "VARIANCE", "VAR_SAMP", "VAR_POP", "ROUND"};

// The aggregate calls that become STRING_AGG.
constexpr std::string_view kStringAggregates[] = {"LISTAGG", "ARRAY_AGG", "GROUP_CONCAT"};

bool becomes_string_agg(const AggregateFunction& f) {
  return !f.args.empty() && upper_name_in(f.name, kStringAggregates);
}

// Whether normalize_date_part_argument would hand `args` back as they are (a date-part word
// already an upper-case identifier without a source position, or no word at all).
bool date_part_argument_is_normal(const std::vector<Expression>& args) {
  if (args.empty()) return true;
  const Expression& first = args[0];
  if (const Identifier* id = first.get_if<Kind::Identifier>()) {
    const std::string_view n = id->name;
    return !id->span() && std::none_of(n.begin(), n.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    });
  }
  if (const Column* c = first.get_if<Kind::Column>(); c && !c->table()) return false;
  return !first.is(Kind::Var);
}

// Whether transform_function would hand the call back as it is: a name it does not read, or a
// DATEADD or DATEDIFF already in the form it builds (a plain call, the part word normal).
bool keeps_function(const Function& f) {
  if (!upper_name_in(f.name, kRewrittenCalls)) return true;
  if (f.name != "DATEADD" && f.name != "DATEDIFF") return false;
  const Function plain = make_function(f.name, {});
  return f.distinct == plain.distinct && f.trailing_comments == plain.trailing_comments &&
         f.use_bracket_syntax == plain.use_bracket_syntax && f.no_parens == plain.no_parens &&
         f.quoted == plain.quoted && !f.span && !f.inferred_type && date_part_argument_is_normal(f.args);
}

}  // namespace

std::string normalize_json_path(std::string_view t) {
  if (t.empty()) return "$.";
  if (t[0] == '[' || t[0] == '$') return (t[0] == '[' ? "$" : "") + std::string(t);
  return "$." + std::string(t);
}

std::vector<Expression> normalize_date_part_argument(std::vector<Expression> args) {
  if (args.empty()) return args;
  Expression& first = args[0];
  auto word = [](const Identifier& from) {
    Identifier id;
    id.name = upper(from.name);
    id.quoted = from.quoted;
    id.set_trailing_comments(from.trailing_comments());
    return Expression::make<Kind::Identifier>(std::move(id));
  };
  if (const Identifier* id = first.get_if<Kind::Identifier>()) first = word(*id);
  else if (const Column* c = first.get_if<Kind::Column>(); c && !c->table()) first = word(c->name);
  else if (const Var* v = first.get_if<Kind::Var>()) first = Expression::identifier(upper(v->this_));
  return args;
}

TypeTextParts split_type_text(std::string_view t) {
  TypeTextParts out;
  const std::size_t open = t.find('(');
  if (open == std::string_view::npos) {
    out.base = std::string(t);
    return out;
  }
  out.base = std::string(t.substr(0, open));
  const std::size_t close = t.find(')', open + 1);
  if (close == std::string_view::npos) return out;
  std::string_view inner = t.substr(open + 1, close - open - 1);
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t comma = inner.find(',');
    pieces.push_back(trimmed(inner.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
  out.first = read_u32(pieces[0]);
  if (pieces.size() > 1) out.second = read_u32(pieces[1]);
  return out;
}

namespace {

// T-SQL's spelling of `type`, or nothing where the type stays as it is.
std::optional<DataType> tsql_type(const DataType& type) {
  using D = DataType;
  if (type.is<D::Boolean>()) return custom_type("BIT");
  if (type.is<D::Text>()) return custom_type("VARCHAR(MAX)");
  if (const auto* ts = type.get_if<D::Timestamp>()) {
    // The digits of a second it names, to which a cast rounds.
    if (ts->precision && *ts->precision < 6 && !ts->timezone)
      return custom_type("DATETIME2(" + std::to_string(*ts->precision) + ")");
    return custom_type("DATETIME2");
  }
  if (type.is<D::Uuid>()) return custom_type("UNIQUEIDENTIFIER");
  if (const auto* c = type.get_if<D::Custom>()) {
    TypeTextParts parts = split_type_text(upper(trimmed(c->name)));
    if (parts.base == "BPCHAR") return D(D::Char{parts.first});
  }
  return std::nullopt;
}

}  // namespace

Expression map_data_type(DataType type) {
  std::optional<DataType> mapped = tsql_type(type);
  return Expression::make<Kind::DataType>(mapped ? std::move(*mapped) : std::move(type));
}

namespace {

// The text of a string literal, N'..' as well as '..'.
const CompactText* text_literal(const Expression& e) {
  if (const CompactText* t = string_text(e)) return t;
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* n = lit ? lit->get_if<Literal::NationalString>() : nullptr;
  return n ? &n->_0 : nullptr;
}

// The dialect whose calls these are, for the rows of the calls' results.
constexpr DialectType kReader = DialectType::TSQL;

// A value that is always text: a string, a call that returns text, a cast to text.
bool text_valued(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return text_valued(p->this_);
  switch (e.kind()) {
    case Kind::Concat: case Kind::Substring: case Kind::Upper: case Kind::Lower: case Kind::Trim:
    case Kind::Replace: case Kind::Reverse: case Kind::Left: case Kind::Right: case Kind::Repeat:
    case Kind::Lpad: case Kind::Rpad: case Kind::Initcap:
      return true;
    case Kind::Cast: return normalise::is_text_type(e.get<Kind::Cast>().to);
    case Kind::Function: {
      if (normalise::is_text_convert(e)) return true;
      return call_results::gives_text(e.get<Kind::Function>().name, kReader);
    }
    default: return text_literal(e) != nullptr;
  }
}

bool is_text_operand(const Expression& e) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return is_text_operand(p->this_);
  if (e.is(Kind::Concat)) return true;
  const CompactText* text = text_literal(e);
  if (!text) return false;
  std::string_view t = *text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c != '.') return true;
  }
  return !digit;
}

// The columns of a query's FROM items that are always text: (the name the query reads the item
// by, the column's name), both in capitals.
using TextColumns = std::vector<std::pair<std::string, std::string>>;

void add_text_outputs(const Expression& query, std::string_view qualifier, TextColumns& out) {
  const Select* q = query.get_if<Kind::Select>();
  if (!q) return;
  for (const Expression& item : q->expressions)
    if (const Alias* a = item.get_if<Kind::Alias>(); a && a->column_aliases.empty() && text_valued(a->this_))
      out.emplace_back(upper(qualifier), upper(a->alias.name));
}

void add_item_text_outputs(const Expression& item, const With* with, TextColumns& out) {
  if (const Subquery* sq = item.get_if<Kind::Subquery>()) {
    if (sq->alias && sq->column_aliases.empty()) add_text_outputs(sq->this_, sq->alias->name, out);
    return;
  }
  const TableRef* t = item.get_if<Kind::Table>();
  if (!t || !with || t->schema || !t->column_aliases.empty()) return;
  for (const Cte& cte : with->ctes)
    if (cte.columns.empty() && normalise::iequals(cte.alias.name, t->name.name))
      add_text_outputs(cte.this_, t->alias ? t->alias->name : t->name.name, out);
}

bool known_text(const Expression& e, const TextColumns& known) {
  if (const Paren* p = e.get_if<Kind::Paren>()) return known_text(p->this_, known);
  if (text_valued(e)) return true;
  const Column* c = e.get_if<Kind::Column>();
  if (!c) return false;
  const std::string name = upper(c->name.name);
  const std::string table = c->table() ? upper(c->table()->name) : std::string();
  return std::any_of(known.begin(), known.end(), [&](const auto& k) {
    return k.second == name && (table.empty() || k.first == table);
  });
}

// Bottom-up over one query's expressions, never into a query of its own scope; a chain deeper
// than any written by hand is left as it is.
bool join_text_in(Expression& e, const TextColumns& known, bool apply, int depth) {
  if (depth > 256 || e.is(Kind::Select) || e.is(Kind::Subquery) || e.is(Kind::Union) || e.is(Kind::Intersect) ||
      e.is(Kind::Except))
    return false;
  bool changed = false;
  for_each_child(e, [&](Expression& child) { changed = join_text_in(child, known, apply, depth + 1) || changed; });
  BinaryOp* op = e.get_if<Kind::Add>();
  if (!op || !known_text(op->left, known) || !known_text(op->right, known)) return changed;
  if (apply) e = Expression::make<Kind::Concat>(std::move(*op));
  return true;
}

bool joins_derived_text(Select& s, bool apply) {
  TextColumns known;
  const With* with = s.with ? &*s.with : nullptr;
  if (s.from)
    for (const Expression& item : s.from->expressions) add_item_text_outputs(item, with, known);
  for (const Join& j : s.joins) add_item_text_outputs(j.this_, with, known);
  if (known.empty()) return false;
  bool changed = false;
  for (Expression& item : s.expressions) changed = join_text_in(item, known, apply, 0) || changed;
  if (s.where_clause) changed = join_text_in(s.where_clause->this_, known, apply, 0) || changed;
  if (s.having) changed = join_text_in(s.having->this_, known, apply, 0) || changed;
  return changed;
}

// T-SQL's + joins text when an operand is text: a string that reads as no number can only be
// joined (a number would fail to convert it). A numeric string is left: it may be added.
// Two operands that are both text are joined as well, whatever they hold.
// A cast to a text type is written to join: it joins unless the other operand shows a number, which
// T-SQL would add the text to.
bool is_text_cast(const Expression& e) {
  const Expression& x = without_parens(e);
  return (x.is(Kind::Cast) && text_valued(x)) || normalise::is_text_convert(x);
}

bool shows_number(const Expression& e) {
  const Expression& x = without_parens(e);
  if (number_text(x) || x.is(Kind::Sub) || x.is(Kind::Mul) || x.is(Kind::Div) || x.is(Kind::Mod)) return true;
  return x.is(Kind::Cast) && !text_valued(x);
}

bool joins_text(const BinaryOp& op) {
  return is_text_operand(op.left) || is_text_operand(op.right) || (text_valued(op.left) && text_valued(op.right)) ||
         (is_text_cast(op.left) && !shows_number(op.right)) || (is_text_cast(op.right) && !shows_number(op.left));
}

// The type T-SQL converts a text to when it adds it to `number`: the number's own, where the text
// shows it (an integer literal is an INT, one with an exponent a FLOAT, a cast its type).
std::optional<DataType> added_number_type(const Expression& number) {
  const Expression& x = without_parens(number);
  if (const Cast* c = x.get_if<Kind::Cast>()) {
    if (text_valued(x)) return std::nullopt;
    return deep_copy(c->to);
  }
  const CompactText* n = number_text(x);
  if (!n || n->empty()) return std::nullopt;
  if (n->find_first_of("eE") != std::string::npos) return DataType(DataType::Double{});
  // A literal past INT's range, or with a point, is a DECIMAL of its own digits.
  if (n->find('.') != std::string::npos || n->size() > 9) return std::nullopt;
  return DataType(DataType::Int{});
}

// A number beside a cast to a text type is a sum: T-SQL converts the text to the number's type,
// which the other targets' `+` does not (or refuses), so the conversion is written.
bool converts_text_cast(BinaryOp& op) {
  const auto convert = [](Expression& text, const Expression& number) {
    if (!is_text_cast(text) || !shows_number(number)) return false;
    std::optional<DataType> type = added_number_type(number);
    if (!type) return false;
    text = cast_node(std::move(text), std::move(*type));
    return true;
  };
  return convert(op.right, op.left) || convert(op.left, op.right);
}

bool converts_text_cast_kept(const BinaryOp& op) {
  const auto converts = [](const Expression& text, const Expression& number) {
    return is_text_cast(text) && shows_number(number) && added_number_type(number).has_value();
  };
  return converts(op.right, op.left) || converts(op.left, op.right);
}

}  // namespace

// T-SQL reads a date text by a style number, never by a pattern: the patterns that have one.
std::optional<std::string_view> date_style(const Expression& pattern) {
  static constexpr std::pair<std::string_view, std::string_view> kStyles[] = {
      {"MM/DD/YYYY", "101"}, {"YYYY.MM.DD", "102"}, {"DD/MM/YYYY", "103"}, {"DD.MM.YYYY", "104"},
      {"DD-MM-YYYY", "105"}, {"MM-DD-YYYY", "110"}, {"YYYY/MM/DD", "111"}, {"YYYYMMDD", "112"},
      {"YYYY-MM-DD", "23"}};
  const CompactText* text = string_text(pattern);
  if (!text) return std::nullopt;
  const std::string p = upper(text->view());
  for (const auto& [form, style] : kStyles)
    if (p == form) return style;
  return std::nullopt;
}

bool is_to_date(const Function& f) {
  const std::string name = upper(f.name);
  return name == "TO_DATE" || name == "TO_TIMESTAMP";
}

Expression transform_function(Function f) {
  if (!upper_name_in(f.name, kRewrittenCalls)) return Expression::make<Kind::Function>(std::move(f));
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  auto renamed = [&](std::string_view to) {
    Expression out = call(to, std::move(a));
    out.get<Kind::Function>().distinct = f.distinct;
    return out;
  };
  if ((name == "CEIL" || name == "CEILING") && n == 1) return renamed("CEILING");
  if (name == "ROUND" && n == 1) {
    a.push_back(int_lit(0));
    return renamed("ROUND");
  }
  if (name == "NVL" && n == 2) return renamed("ISNULL");
  if (name == "CURRENT_DATE") return current_date();
  if (name == "CURRENT_TIMESTAMP" || name == "NOW") return getdate();
  if (name == "DATEADD" || (name == "DATE_ADD" && n != 2))
    return call("DATEADD", normalize_date_part_argument(std::move(a)));
  if (name == "DATE_ADD") return call("DATEADD", args_of(Expression::identifier("DAY"), std::move(a[1]), std::move(a[0])));
  if (name == "DATEDIFF") return call("DATEDIFF", normalize_date_part_argument(std::move(a)));
  if (name == "DATETRUNC" || name == "DATE_TRUNC") {
    std::vector<Expression> args = normalize_date_part_argument(std::move(a));
    if (args.size() >= 2 && string_text(args[1])) args[1] = cast_node(std::move(args[1]), custom_type("DATETIME2"));
    return call("DATETRUNC", std::move(args));
  }
  if (name == "DATE_FORMAT" || name == "TO_CHAR") return renamed("FORMAT");
  if (name == "EXTRACT") return renamed("DATEPART");
  if (name == "GET_PATH" && n == 2) return json_either(std::move(a[0]), normalised_path(std::move(a[1])));
  if ((name == "GROUP_CONCAT" || name == "LISTAGG") && n >= 1) return renamed("STRING_AGG");
  if (name == "INSERT") return renamed("STUFF");
  if (name == "JSON_EXTRACT" || name == "JSON_EXTRACT_SCALAR") return renamed("JSON_VALUE");
  if (name == "JSON_QUERY" && n == 1) return json_either(std::move(a[0]), str_lit("$"));
  if (name == "LENGTH" && n == 1) return renamed("LEN");
  // The natural logarithm's node, which T-SQL writes as LOG(x) and every other target as its own.
  if (name == "LN" && n == 1) return unary_func<Kind::Ln>(std::move(a[0]));
  if (name == "PARSE_JSON" && n == 1) return std::move(a[0]);
  if ((name == "POSITION" || name == "STRPOS") && n >= 2) return renamed("CHARINDEX");
  if (name == "RANDOM") return Expression::make<Kind::Rand>();
  if (name == "REGEXP_LIKE") return renamed("PATINDEX");
  if (name == "SPLIT") return renamed("STRING_SPLIT");
  if (name == "STDDEV" || name == "STDDEV_SAMP") return renamed("STDEV");
  if (name == "STDDEV_POP") return renamed("STDEVP");
  if (name == "SUBSTR") return renamed("SUBSTRING");
  if (name == "SUSER_NAME" || name == "SUSER_SNAME" || name == "SYSTEM_USER") return Expression::make<Kind::CurrentUser>();
  if (is_to_date(f) && n <= 2) {
    Expression type = Expression::make<Kind::DataType>(custom_type(name == "TO_DATE" ? "DATE" : "DATETIME2"));
    if (n == 1) return call("CONVERT", args_of(std::move(type), std::move(a[0])));
    if (const auto style = n == 2 ? date_style(a[1]) : std::nullopt)
      return call("CONVERT", args_of(std::move(type), std::move(a[0]), num_lit(std::string(*style))));
  }
  if (name == "VARIANCE" || name == "VAR_SAMP") return renamed("VAR");
  if (name == "VAR_POP") return renamed("VARP");
  return Expression::make<Kind::Function>(std::move(f));
}

Expression transform_aggregate_function(AggregateFunction f) {
  if (becomes_string_agg(f)) return call("STRING_AGG", std::move(f.args));
  return Expression::make<Kind::AggregateFunction>(std::move(f));
}

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Boolean: return num_lit(node.get<Kind::Boolean>().value ? "1" : "0");
    case Kind::Select: transform_query(node.get<Kind::Select>()); return node;
    case Kind::ILike: return ilike_as_lower_like(std::move(node));
    case Kind::Concat: {
      // T-SQL's + joins texts only: an operand the text shows to be a number would be added to.
      BinaryOp& op = node.get<Kind::Concat>();
      for (Expression* side : {&op.left, &op.right})
        if (shows_number(*side)) *side = cast_node(std::move(*side), custom_type("VARCHAR(MAX)"));
      return Expression::make<Kind::Add>(std::move(op));
    }
    case Kind::Add: {
      BinaryOp& op = node.get<Kind::Add>();
      if (!joins_text(op)) {
        converts_text_cast(op);
        return node;
      }
      return Expression::make<Kind::Concat>(std::move(op));
    }
    case Kind::In: {
      In& in = node.get<Kind::In>();
      if (!in.not_) return node;
      in.not_ = false;
      return not_node(std::move(node));
    }
    case Kind::IsTrue: return is_true_false(std::move(node.get<Kind::IsTrue>()), "1");
    case Kind::IsFalse: return is_true_false(std::move(node.get<Kind::IsFalse>()), "0");
    case Kind::Function: {
      const Function& f = node.get<Kind::Function>();
      // CONVERT takes a style number, so a pattern without one has no T-SQL form.
      if (is_to_date(f) && (f.args.size() > 2 || (f.args.size() == 2 && !date_style(f.args[1]))))
        return unexpected(Error::unsupported(upper(f.name) + " with a format that has no date style", "tsql"));
      return transform_function(std::move(node.get<Kind::Function>()));
    }
    case Kind::AggregateFunction: return transform_aggregate_function(std::move(node.get<Kind::AggregateFunction>()));
    // T-SQL's ROUND takes its number of digits; it refuses a call without one.
    case Kind::Round:
      if (!node.get<Kind::Round>().decimals) node.get<Kind::Round>().decimals = int_lit(0);
      return node;
    case Kind::DataType: return map_data_type(std::move(node.get<Kind::DataType>()));
    case Kind::Length: return call("LEN", args_of(std::move(node.get<Kind::Length>().this_)));
    case Kind::Repeat: {
      RepeatFunc& r = node.get<Kind::Repeat>();
      return call("REPLICATE", args_of(std::move(r.this_), std::move(r.times)));
    }
    case Kind::CurrentDate: return current_date();
    case Kind::CurrentTimestamp: return getdate();
    case Kind::DateAdd: {
      DateAddFunc& d = node.get<Kind::DateAdd>();
      return call("DATEADD", args_of(Expression::identifier(variant_keyword(d.unit)), std::move(d.interval), std::move(d.this_)));
    }
    case Kind::DateDiff: {
      DateDiffFunc& d = node.get<Kind::DateDiff>();
      const char* unit = variant_keyword(d.unit.value_or(IntervalUnit::Day));
      return call("DATEDIFF", args_of(Expression::identifier(unit), std::move(d.expression), std::move(d.this_)));
    }
    // COALESCE stays: T-SQL has it, ISNULL would give the first argument's type to the result,
    // and as an ISNULL call a T-SQL source's COALESCE would reach other targets under a name
    // they read otherwise.
    // IfFunc stays a node: T-SQL's writer spells it IIF, and as a plain IIF call a T-SQL
    // source's conditional would reach other targets under a name they lack.
    case Kind::Nvl: {
      BinaryFunc& f = node.get<Kind::Nvl>();
      return call("ISNULL", args_of(std::move(f.this_), std::move(f.expression)));
    }
    case Kind::SafeCast: return Expression::make<Kind::TryCast>(std::move(node.get<Kind::SafeCast>()));
    case Kind::GroupConcat: {
      GroupConcatFunc& g = node.get<Kind::GroupConcat>();
      return string_agg(std::move(g.this_), std::move(g.separator), std::move(g.order_by), g.distinct, std::move(g.filter));
    }
    case Kind::ListAgg: {
      ListAggFunc& l = node.get<Kind::ListAgg>();
      return string_agg(std::move(l.this_), std::move(l.separator), std::move(l.order_by), l.distinct, std::move(l.filter));
    }
    case Kind::Stddev: return renamed_agg("STDEV", node.get<Kind::Stddev>());
    case Kind::Variance: return renamed_agg("VAR", node.get<Kind::Variance>());
    case Kind::VarPop: return renamed_agg("VARP", node.get<Kind::VarPop>());
    case Kind::Chr: return call("CHAR", args_of(std::move(node.get<Kind::Chr>().this_)));
    case Kind::Random: return Expression::make<Kind::Rand>();
    case Kind::LastDay: return call("EOMONTH", args_of(std::move(node.get<Kind::LastDay>().this_)));
    case Kind::SHA: return call("HASHBYTES", args_of(str_lit("SHA1"), std::move(node.get<Kind::SHA>().this_)));
    case Kind::SHA1Digest:
      return call("HASHBYTES", args_of(str_lit("SHA1"), std::move(node.get<Kind::SHA1Digest>().this_)));
    case Kind::ArrayToString: return call("STRING_AGG", args_of(std::move(node.get<Kind::ArrayToString>().this_)));
    case Kind::Unnest: return call("OPENJSON", args_of(std::move(node.get<Kind::Unnest>().this_)));
    case Kind::Explode: return call("OPENJSON", args_of(std::move(node.get<Kind::Explode>().this_)));
    case Kind::JsonQuery: {
      JsonExtractFunc& j = node.get<Kind::JsonQuery>();
      return json_either(std::move(j.this_), std::move(j.path));
    }
    case Kind::JsonValue: {
      JsonExtractFunc& j = node.get<Kind::JsonValue>();
      return call("JSON_VALUE", args_of(std::move(j.this_), std::move(j.path)));
    }
    case Kind::Any: return any_node(std::move(node));
    case Kind::CreateTable:
      for (ColumnDef& c : node.get<Kind::CreateTable>().columns) {
        Expression mapped = map_data_type(std::move(c.data_type));
        c.data_type = std::move(mapped.get<Kind::DataType>());
      }
      return node;
    case Kind::CreateView: node.get<Kind::CreateView>().name.catalog.reset(); return node;
    case Kind::DropView: node.get<Kind::DropView>().name.catalog.reset(); return node;
    case Kind::AutoIncrementColumnConstraint: return call("IDENTITY");
    case Kind::JSONExtract: {
      JSONExtract& j = node.get<Kind::JSONExtract>();
      if (!j.variant_extract) return node;
      return json_either(std::move(j.this_), normalised_path(std::move(j.expression)));
    }
    case Kind::MD5Digest: return call("HASHBYTES", args_of(str_lit("MD5"), std::move(node.get<Kind::MD5Digest>().this_)));
    case Kind::Uuid: return call("NEWID");
    default: return node;
  }
}

// The kinds of transform_expr's cases, which the walk hands over; keep the two lists alike.
bool transform_acts_on(Kind k) noexcept {
  switch (k) {
    case Kind::Add: case Kind::AggregateFunction: case Kind::Any: case Kind::ArrayToString:
    case Kind::AutoIncrementColumnConstraint: case Kind::Boolean: case Kind::Chr:
    case Kind::Concat: case Kind::CreateTable: case Kind::CreateView: case Kind::CurrentDate:
    case Kind::CurrentTimestamp: case Kind::DataType: case Kind::DateAdd: case Kind::DateDiff:
    case Kind::DropView: case Kind::Explode: case Kind::Function: case Kind::GroupConcat: case Kind::ILike:
    case Kind::In: case Kind::IsFalse: case Kind::IsTrue: case Kind::JSONExtract:
    case Kind::JsonQuery: case Kind::JsonValue: case Kind::LastDay: case Kind::Length: case Kind::ListAgg:
    case Kind::MD5Digest: case Kind::Nvl: case Kind::Random: case Kind::Repeat:
    case Kind::SHA: case Kind::SHA1Digest: case Kind::SafeCast: case Kind::Select: case Kind::Stddev:
    case Kind::Unnest: case Kind::Uuid: case Kind::VarPop: case Kind::Variance: case Kind::Round:
      return true;
    default: return false;
  }
}

// Whether transform_expr would hand `node` back as it is, from the same tests its cases make; a
// kind whose case always builds a new node is never kept.
bool transform_keeps(const Expression& node) noexcept {
  switch (node.kind()) {
    case Kind::Select: return keeps_query(node.get<Kind::Select>());
    case Kind::Add: return !joins_text(node.get<Kind::Add>()) && !converts_text_cast_kept(node.get<Kind::Add>());
    case Kind::In: return !node.get<Kind::In>().not_;
    case Kind::Function: return keeps_function(node.get<Kind::Function>());
    case Kind::AggregateFunction: return !becomes_string_agg(node.get<Kind::AggregateFunction>());
    case Kind::DataType: return !tsql_type(node.get<Kind::DataType>());
    case Kind::Any: return !any_as_in_items(node.get<Kind::Any>());
    case Kind::CreateTable: {
      const auto& columns = node.get<Kind::CreateTable>().columns;
      return std::none_of(columns.begin(), columns.end(), [](const ColumnDef& c) { return tsql_type(c.data_type).has_value(); });
    }
    case Kind::CreateView: return !node.get<Kind::CreateView>().name.catalog;
    case Kind::DropView: return !node.get<Kind::DropView>().name.catalog;
    case Kind::JSONExtract: return !node.get<Kind::JSONExtract>().variant_extract;
    case Kind::Round: return static_cast<bool>(node.get<Kind::Round>().decimals);
    default: return false;
  }
}

Expression isnull_as_nvl(Expression node) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || f->args.size() != 2 || !normalise::iequals(f->name, "ISNULL")) return node;
  return binary_func<Kind::Nvl>(std::move(f->args[0]), std::move(f->args[1]));
}

Result<Expression> walk_isnull_as_nvl(Expression statement) { return rewrite_walk(std::move(statement), isnull_as_nvl); }

}  // namespace vernatic::tsql
