#include "engine/guardrails/operand_families.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/front/kept.hpp"
#include "engine/front/names.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/guardrails/statement_words.hpp"
#include "engine/lineage/access.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/binding.hpp"

namespace quorlane::guardrails {

namespace {

const front::Reading& parse(front::Front& input, SqlDialect dialect) {
  return input.statements(gsp::dialect_for_queries(dialect));
}


namespace operand_family {
using Family = std::uint16_t;
constexpr Family Integer = 1, Numeric = 2, Text = 4, Boolean = 8, Quoted = 16;
// Beside a family: an array of it.
constexpr Family Array = 32;
constexpr Family Date = 64, Timestamp = 128, Interval = 256, Json = 512, Jsonb = 1024, Other = 2048;
// What the typer cannot tell: judged as every family a typed operand may be.
constexpr Family Unknown = 4096;
// Uuids and times of day: past Unknown, so that the result tables (which name none) skip them.
constexpr Family Uuid = 8192, TimeOfDay = 16384;
constexpr Family kTyped =
    Integer | Numeric | Text | Boolean | Date | Timestamp | Interval | Json | Jsonb | Other | Uuid | TimeOfDay;
constexpr Family Any = kTyped | Quoted;
// The families an operand may be: Unknown is each typed one.
constexpr Family may_be(Family f) {
  return (f & Unknown) ? static_cast<Family>((f & ~Unknown) | kTyped) : f;
}
}  // namespace operand_family

struct OperandFamilyRow {
  SqlDialect dialect;
  operand_family::Family family;
  std::string_view types;
};
struct NoBuiltinOperator {
  SqlDialect dialect;
  std::string_view ops;
  operand_family::Family left, right;  // right 0: a prefix operator
};
struct NoBuiltinCast {
  SqlDialect dialect;
  operand_family::Family from;
  std::string_view types;
};
using namespace operand_family;
constexpr OperandFamilyRow kOperandFamilies[] = {
#define QL_OPERAND_FAMILY(d, family, types) {SqlDialect::d, family, types},
#include "engine/guardrails/operators_no_builtin_takes.def"
};
constexpr NoBuiltinOperator kNoBuiltinOperators[] = {
#define QL_NO_BUILTIN_OPERATOR(d, ops, left, right) {SqlDialect::d, ops, left, right},
#define QL_OPERATOR_AFTER_A_CAST(d, ops, left, right) {SqlDialect::d, ops, left, right},
#define QL_NO_BUILTIN_PREFIX(d, ops, operand) {SqlDialect::d, ops, operand, 0},
#include "engine/guardrails/operators_no_builtin_takes.def"
};
enum class ResultOf : std::uint8_t {
  Fixed, Arguments, ArrayOfArguments, FirstArgument, LastArgument, ArrayOfFirstArgument, ElementOfArgument, Series
};
struct CallResult {
  SqlDialect dialect;
  Family family;  // Fixed only
  ResultOf of;
  std::string_view names;
};
constexpr CallResult kCallResults[] = {
#define QL_CALL_RESULT(d, family, names) {SqlDialect::d, family, ResultOf::Fixed, names},
#define QL_CALL_RESULT_OF_ARGUMENTS(d, names) {SqlDialect::d, 0, ResultOf::Arguments, names},
#define QL_CALL_RESULT_ARRAY_OF_ARGUMENTS(d, names) {SqlDialect::d, 0, ResultOf::ArrayOfArguments, names},
#define QL_CALL_RESULT_OF_FIRST_ARGUMENT(d, names) {SqlDialect::d, 0, ResultOf::FirstArgument, names},
#define QL_CALL_RESULT_OF_LAST_ARGUMENT(d, names) {SqlDialect::d, 0, ResultOf::LastArgument, names},
#define QL_CALL_RESULT_ARRAY_OF_FIRST_ARGUMENT(d, names) {SqlDialect::d, 0, ResultOf::ArrayOfFirstArgument, names},
#define QL_CALL_RESULT_ELEMENT_OF_ARGUMENT(d, names) {SqlDialect::d, 0, ResultOf::ElementOfArgument, names},
#define QL_CALL_RESULT_SERIES(d, names) {SqlDialect::d, 0, ResultOf::Series, names},
#include "engine/guardrails/operators_no_builtin_takes.def"
};
struct CallColumns {
  SqlDialect dialect;
  std::string_view names;
  std::string_view first;
  Family first_family;
  std::string_view second;
  Family second_family;
};
constexpr CallColumns kCallColumns[] = {
#define QL_CALL_COLUMNS(d, names, first, first_family, second, second_family) \
  {SqlDialect::d, names, first, first_family, second, second_family},
#include "engine/guardrails/operators_no_builtin_takes.def"
};
struct CallResultName {
  SqlDialect dialect;
  std::string_view names;
  std::string_view result;
};
constexpr CallResultName kCallResultNames[] = {
#define QL_CALL_RESULT_NAME(d, names, result) {SqlDialect::d, names, result},
#include "engine/guardrails/operators_no_builtin_takes.def"
};
struct OperatorResult {
  SqlDialect dialect;
  std::string_view ops;
  Family left, right, result;  // right 0: a prefix operator
};
constexpr OperatorResult kOperatorResults[] = {
#define QL_OPERATOR_RESULT(d, ops, left, right, result) {SqlDialect::d, ops, left, right, result},
#include "engine/guardrails/operators_no_builtin_takes.def"
};
constexpr NoBuiltinCast kNoBuiltinCasts[] = {
#define QL_NO_BUILTIN_CAST(d, from, types) {SqlDialect::d, from, types},
#include "engine/guardrails/operators_no_builtin_takes.def"
};
struct BuiltinOperatorSchema {
  SqlDialect dialect;
  std::string_view schema;
};
constexpr BuiltinOperatorSchema kBuiltinOperatorSchemas[] = {
#define QL_BUILTIN_OPERATOR_SCHEMA(d, schema) {SqlDialect::d, schema},
#include "engine/guardrails/operators_no_builtin_takes.def"
};

// A type as a cast writes it, lower case, without its length or precision, quotes or the schema of
// the builtin types; `arrays` counts the [] after it.
std::string type_name(const gsp::DataType& t, int* arrays = nullptr) {
  std::string out = base::ascii_lower(gsp::to_sql(t));
  std::erase(out, '"');
  int dims = 0;
  while (out.ends_with("[]")) {
    out.resize(out.size() - 2);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    ++dims;
  }
  if (const std::size_t open = out.find('('); open != std::string::npos) {
    // timestamp(3) with time zone
    const std::size_t close = out.find(')', open);
    out.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  for (std::size_t at; (at = out.find("  ")) != std::string::npos;) out.erase(at, 1);
  // `json ARRAY` is `json[]`.
  if (out.ends_with(" array")) {
    out.resize(out.size() - 6);
    ++dims;
  }
  for (const auto& row : kBuiltinOperatorSchemas)
    if (const std::string prefix = std::string(row.schema) + "."; out.starts_with(prefix)) out.erase(0, prefix.size());
  // The catalogue's own name of an array type is its element's after an underscore (_json).
  if (out.size() > 1 && out.front() == '_') {
    out.erase(0, 1);
    ++dims;
  }
  if (arrays) *arrays = dims;
  return out;
}

// The family of a type name as a cast or a schema writes it; Unknown where no row holds it (a
// domain, a user's type: what it takes cannot be told).
Family type_family(SqlDialect d, const std::string& name, int arrays) {
  for (const auto& row : kOperandFamilies)
    if (row.dialect == d && in_word_list(row.types, name))
      return arrays ? static_cast<Family>(row.family | Array) : row.family;
  return arrays ? static_cast<Family>(Unknown | Array) : Unknown;
}

// The family the engine types each operand of (see operators_no_builtin_takes.def); Unknown
// where it cannot be told, which the check takes as every family. Each expression is typed once.
class OperandTypes {
 public:
  // `parameters`: where the text runs statements it prepares, the families their parameters are
  // given ($1 first), none where the client binds them.
  OperandTypes(SqlDialect d, const schema::SchemaDefinition* schema, std::optional<std::vector<Family>> parameters)
      : dialect_(d), schema_(schema), parameters_(std::move(parameters)) {}
  // A function the text makes of no parameters, with the family of what it returns.
  void made_routine(const std::string& name, Family f) {
    for (auto& [n, g] : made_routines_)
      if (n == name) {
        if (g != f) g = Unknown;
        return;
      }
    made_routines_.emplace_back(name, f);
  }

  // The relations a block reads, innermost last: a schema table by its alias or name, the columns
  // of a derived table, WITH query or made table where they can be told, or an alias (or none)
  // of what cannot.
  struct Relation {
    std::string name;  // lower case
    const schema::TableDef* table = nullptr;
    std::optional<std::vector<std::pair<std::string, Family>>> columns;  // lower case names
    // A relation the schema does not describe: its columns' types are the schema's to give, and
    // none is judged (a relation made before the text is judged as such).
    bool undescribed = false;
    // A call's one column answers its relation's name and the call's own name of its result.
    std::string_view result_name;
  };
  struct Block {
    std::vector<Relation> relations;
    bool unknown = false;  // some relation's columns cannot be told
  };
  void enter(const gsp::Select& s) { blocks_.push_back(block_of(s)); }
  void leave() {
    if (!blocks_.empty()) blocks_.pop_back();
  }
  void push(Block b) { blocks_.push_back(std::move(b)); }
  void enter_with(const gsp::Query& q) {
    std::vector<std::pair<std::string, const gsp::Cte*>> names;
    if (q.with)
      for (const auto& cte : q.with->ctes) names.emplace_back(base::ascii_lower(cte.alias.value), &cte);
    withs_.push_back(std::move(names));
  }
  void leave_with() {
    if (!withs_.empty()) withs_.pop_back();
  }
  // The block a query's ORDER BY reads: its select's relations (a name of the select list stands
  // there only alone, with no operator over it).
  Block order_block(const gsp::Query& q) {
    const auto* s = q.body.as<gsp::Select>();
    if (!s) return Block{{}, true};
    return block_of(*s);
  }
  // The relation a statement writes, as a block (UPDATE, DELETE, INSERT ... RETURNING).
  Block table_block(const gsp::TableFactor& f) {
    Block b;
    add(f, b);
    return b;
  }
  void add_tables(const gsp::TableWithJoins& t, Block& b) {
    add(t.relation, b);
    for (const auto& j : t.joins) add(j.relation, b);
  }
  Block tables_block(const std::vector<gsp::TableWithJoins>& tables) {
    Block b;
    for (const auto& t : tables) {
      add(t.relation, b);
      for (const auto& j : t.joins) add(j.relation, b);
    }
    return b;
  }
  Block named_block(const gsp::ObjectName& name, const std::optional<gsp::Ident>& alias, bool excluded) const {
    Block b;
    Relation r;
    if (const auto* last = name.last()) r.name = base::ascii_lower((alias ? *alias : *last).value);
    if (schema_)
      if (const auto found = lineage::access::lookup_table(*schema_, gsp::to_sql(name))) r.table = found->table;
    if (!r.table) b.unknown = true;
    // ON CONFLICT DO UPDATE reads the row offered as `excluded`.
    if (excluded) {
      Relation x = r;
      x.name = "excluded";
      b.relations.push_back(std::move(x));
    }
    b.relations.push_back(std::move(r));
    return b;
  }
  Block made_block(const gsp::CreateTable& c) const {
    Block b;
    Relation r;
    if (const auto* last = c.name.last()) r.name = base::ascii_lower(last->value);
    std::vector<std::pair<std::string, Family>> columns;
    for (const auto& col : c.columns) {
      int arrays = 0;
      const std::string type = col.type ? type_name(*col.type, &arrays) : std::string();
      const Family f = col.type ? type_family(dialect_, type, arrays) : Unknown;
      columns.emplace_back(base::ascii_lower(col.name.value), f);
    }
    r.columns = std::move(columns);
    b.relations.push_back(std::move(r));
    return b;
  }

  Family of(const gsp::Expr* e) {
    while (e && e->as<gsp::Nested>()) e = e->as<gsp::Nested>()->expr.get();
    if (!e) return Unknown;
    if (const auto found = known_.find(e); found != known_.end()) return found->second;
    const Family f = vernatic::maybe_grow([&] { return typed(*e); });
    known_.emplace(e, f);
    return f;
  }

  std::optional<std::vector<std::pair<std::string, Family>>> columns_of(const gsp::Query& q) { return outputs(q); }
  // The family of a query's one column.
  Family output(const gsp::Query& q) {
    const auto columns = outputs(q);
    if (!columns || columns->size() != 1) return Unknown;
    return columns->front().second;
  }

 private:
  // The name a select item gives its column where it is not aliased.
  static std::optional<std::string> output_name(const gsp::Expr& e) {
    if (const auto* id = e.as<gsp::Identifier>()) return base::ascii_lower(id->ident.value);
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) return base::ascii_lower(c->parts.back().value);
    return std::nullopt;
  }
  // A query's columns with their families: a select's items, a VALUES' first row, a set
  // operation's columns where every branch gives them one family. None where a `*` or an unknown
  // shape leaves them untold.
  std::optional<std::vector<std::pair<std::string, Family>>> outputs(const gsp::Query& q) {
    if (const auto found = outputs_.find(&q); found != outputs_.end()) return found->second;
    if (++depth_ > 4096) {
      --depth_;
      return std::nullopt;
    }
    withs_.emplace_back();
    if (q.with)
      for (const auto& cte : q.with->ctes) withs_.back().emplace_back(base::ascii_lower(cte.alias.value), &cte);
    auto out = vernatic::maybe_grow([&] { return body_outputs(q.body); });
    withs_.pop_back();
    --depth_;
    // A WITH query's recursion is typed by its first branch alone: what it gives is not the query's.
    if (anchors_.empty()) outputs_.emplace(&q, out);
    return out;
  }
  std::optional<std::vector<std::pair<std::string, Family>>> body_outputs(const gsp::SetExpr& body) {
    if (const auto* p = body.as<gsp::QueryBody>()) return p->query ? outputs(*p->query) : std::nullopt;
    if (const auto* s = body.as<gsp::Select>()) {
      std::vector<std::pair<std::string, Family>> out;
      blocks_.push_back(block_of(*s));
      for (const auto& item : s->projection) {
        if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) out.emplace_back(base::ascii_lower(item.alias.value), of(&item.expr));
        else if (item.kind == gsp::SelectItem::Kind::Expr) out.emplace_back(output_name(item.expr).value_or(""), of(&item.expr));
        else if (!wildcard(item, blocks_.back(), out)) {
          blocks_.pop_back();
          return std::nullopt;
        }
      }
      blocks_.pop_back();
      return out;
    }
    if (const auto* v = body.as<gsp::Values>()) {
      if (v->rows.empty()) return std::nullopt;
      std::vector<std::pair<std::string, Family>> out;
      for (std::size_t i = 0; i < v->rows.front().size(); ++i) {
        Family f = 0;
        for (const auto& row : v->rows)
          f = i < row.size() ? joined(f, of(&row[i])) : Unknown;
        out.emplace_back("column" + std::to_string(i + 1), f);
      }
      return out;
    }
    if (const auto* s = body.as<gsp::SetOperation>()) {
      auto left = s->left ? vernatic::maybe_grow([&] { return body_outputs(*s->left); }) : std::nullopt;
      const auto right = s->right ? vernatic::maybe_grow([&] { return body_outputs(*s->right); }) : std::nullopt;
      if (!left || !right || left->size() != right->size()) return std::nullopt;
      for (std::size_t i = 0; i < left->size(); ++i) (*left)[i].second = joined((*left)[i].second, (*right)[i].second);
      return left;
    }
    return std::nullopt;
  }
  // The columns `*` or `t.*` stands for, where each relation's can be told.
  bool wildcard(const gsp::SelectItem& item, const Block& b, std::vector<std::pair<std::string, Family>>& out) const {
    const auto& o = item.options;
    if (o.ilike || !o.exclude.empty() || !o.except.empty() || o.has_replace || !o.rename.empty()) return false;
    std::string qualifier;
    if (item.kind == gsp::SelectItem::Kind::QualifiedWildcard) {
      if (item.expr_qualifier || item.qualifier.parts.size() != 1) return false;
      qualifier = base::ascii_lower(item.qualifier.parts.front().value);
    }
    bool any = false;
    for (const auto& r : b.relations) {
      if (!qualifier.empty() && r.name != qualifier) continue;
      any = true;
      if (r.columns) out.insert(out.end(), r.columns->begin(), r.columns->end());
      else if (r.table)
        for (const auto& c : r.table->columns) out.emplace_back(base::ascii_lower(c.name), schema_type(c.type));
      else return false;
    }
    return any;
  }
  // The family of values of two families taken as one column (CASE's results, UNION's
  // branches, COALESCE's arguments): a quoted text or NULL takes the other's; an integer and a
  // fraction give a fraction; anything else cannot be told.
  static Family joined(Family a, Family b) {
    if (!a || a == Quoted) return b ? b : a;
    if (!b || b == Quoted || a == b) return a;
    if ((a | b) == (Integer | Numeric)) return Numeric;
    return Unknown;
  }

  Family typed(const gsp::Expr& e) {
    if (const auto* v = e.as<gsp::Value>()) {
      if (v->kind == gsp::ValueKind::Boolean) return Boolean;
      if (v->kind == gsp::ValueKind::String || v->kind == gsp::ValueKind::Null) return Quoted;
      if (v->kind == gsp::ValueKind::Number)
        return v->text.find_first_of(".eE") == std::string::npos ? Integer : Numeric;
      // A parameter the client binds is typed as an untyped literal; one of a statement the text
      // prepares takes the type the PREPARE gives it.
      if (v->kind == gsp::ValueKind::Placeholder) {
        if (!parameters_) return Quoted;
        std::size_t n = 0;
        if (v->text.size() < 2 || v->text.front() != '$') return Unknown;
        for (const char c : v->text.substr(1)) {
          if (c < '0' || c > '9' || n > 100000) return Unknown;
          n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        return n >= 1 && n <= parameters_->size() ? (*parameters_)[n - 1] : Unknown;
      }
      return Unknown;
    }
    if (const auto* c = e.as<gsp::Cast>()) {
      int arrays = 0;
      const std::string to = type_name(c->type, &arrays);
      return type_family(dialect_, to, arrays);
    }
    if (const auto* t = e.as<gsp::TypedString>()) {
      int arrays = 0;
      const std::string to = type_name(t->type, &arrays);
      return type_family(dialect_, to, arrays);
    }
    if (e.as<gsp::Interval>()) return Interval;
    if (const auto* arr = e.as<gsp::ArrayLiteral>()) {
      // An empty array has no element a cast could meet: it takes the element type it is cast to.
      if (arr->items.empty()) return Array;
      Family each = 0;
      for (const auto& item : arr->items) each = joined(each, of(&item));
      // An array of untyped literals only is an array of texts.
      if (each == Quoted) each = Text;
      return (each && each != Unknown) ? static_cast<Family>(each | Array) : static_cast<Family>(Unknown | Array);
    }
    if (const auto* u = e.as<gsp::UnaryOp>()) {
      if (u->op == gsp::UnaryOperator::Not) return Boolean;
      const std::string_view op = u->op == gsp::UnaryOperator::Minus ? "-"
                                  : u->op == gsp::UnaryOperator::Plus ? "+"
                                  : u->op == gsp::UnaryOperator::Abs  ? "@"
                                                                       : "";
      return op.empty() ? Unknown : result_of(op, of(u->expr.get()), 0);
    }
    if (const auto* b = e.as<gsp::BinaryOp>()) {
      const std::string_view op =
          b->op == gsp::BinaryOperator::Custom ? std::string_view(b->custom_op) : gsp::binary_operator_text(b->op);
      return result_of(op, of(b->left.get()), of(b->right.get()));
    }
    if (e.as<gsp::Like>() || e.as<gsp::InList>() || e.as<gsp::InSubquery>() || e.as<gsp::Between>() ||
        e.as<gsp::Exists>() || e.as<gsp::IsDistinctFrom>() || e.as<gsp::AnyAll>() || e.as<gsp::IsCheck>())
      return Boolean;
    if (const auto* c = e.as<gsp::Case>()) {
      Family f = 0;
      for (const auto& w : c->whens) f = joined(f, of(w.result.get()));
      if (c->else_result) f = joined(f, of(c->else_result.get()));
      return f == Quoted ? Text : f ? f : Unknown;
    }
    if (e.as<gsp::Position>()) return Integer;
    if (e.as<gsp::Substring>() || e.as<gsp::Trim>() || e.as<gsp::Overlay>()) return Text;
    if (e.as<gsp::Extract>()) return Numeric;
    if (e.as<gsp::AtTimeZone>()) return Timestamp;
    if (const auto* c = e.as<gsp::Collate>()) return of(c->expr.get());
    if (const auto* c = e.as<gsp::CeilFloor>()) {
      const Family f = of(c->expr.get());
      return f == Integer || f == Numeric ? Numeric : Unknown;
    }
    if (const auto* q = e.as<gsp::Subquery>()) return q->query ? output(*q->query) : Unknown;
    if (const auto* id = e.as<gsp::Identifier>()) return column(nullptr, id->ident.value);
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() == 2)
      return column(&c->parts.front().value, c->parts.back().value);
    if (const auto* fa = e.as<gsp::CompoundFieldAccess>()) return accessed(*fa);
    if (const auto* f = e.as<gsp::FunctionCall>()) return call(*f);
    return Unknown;
  }

  // An array's element by subscripts; a row's column by its field.
  Family accessed(const gsp::CompoundFieldAccess& fa) {
    const gsp::Expr* root = fa.root.get();
    while (root && root->as<gsp::Nested>()) root = root->as<gsp::Nested>()->expr.get();
    std::size_t at = 0;
    Family f = Unknown;
    if (const auto* id = root ? root->as<gsp::Identifier>() : nullptr;
        id && !fa.chain.empty() && fa.chain.front().kind == gsp::AccessElement::Kind::Dot && relation_named(id->ident.value)) {
      f = column(&id->ident.value, fa.chain.front().field.value);
      at = 1;
    } else {
      f = of(root);
    }
    for (; at < fa.chain.size(); ++at) {
      const auto kind = fa.chain[at].kind;
      if (kind == gsp::AccessElement::Kind::Subscript && (f & Array) && !(f & Unknown))
        f = static_cast<Family>(f & ~Array);
      else if (kind != gsp::AccessElement::Kind::Slice || !(f & Array)) return Unknown;
    }
    return f;
  }
  bool relation_named(const std::string& name) const {
    const std::string lower = base::ascii_lower(name);
    for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b)
      for (const auto& r : b->relations)
        if (r.name == lower) return true;
    return false;
  }

  // The result of a builtin operator over operands of these families: the row's for every family
  // they may be, where those agree; Unknown where any has none or they differ.
  Family result_of(std::string_view op, Family left, Family right) const {
    const bool prefix = right == 0;
    const Family l = may_be(left), r = may_be(right);
    if ((l | r) & Array) {
      // An array's operators: || appends, comparisons and containment give a boolean.
      if (op == "||") return (l & Array) ? left : right;
      if (in_word_list("=,<>,!=,<,<=,>,>=,@>,<@,&&", op)) return Boolean;
      return Unknown;
    }
    const auto row_for = [&](Family a, Family b) -> std::optional<Family> {
      for (const auto& row : kOperatorResults)
        if (row.dialect == dialect_ && (row.right == 0) == prefix && (row.left & a) && (prefix || (row.right & b)) &&
            in_word_list(row.ops, op))
          return row.result;
      return std::nullopt;
    };
    // The result where an untyped literal stands beside `known`: the one every typed family gives.
    const auto literal_row = [&](Family known, bool literal_right) -> std::optional<Family> {
      std::optional<Family> one;
      for (Family t = 1; t <= Other; t = static_cast<Family>(t << 1)) {
        if (!(t & kTyped)) continue;
        const auto f = literal_right ? row_for(known, t) : row_for(t, known);
        if (!f) continue;
        if (one && *one != *f) return std::nullopt;
        one = f;
      }
      return one;
    };
    std::optional<Family> out;
    for (Family a = 1; a && a <= Jsonb * 2; a = static_cast<Family>(a << 1)) {
      if (!(l & a)) continue;
      for (Family b = prefix ? 0 : 1; prefix ? b == 0 : (b && b <= Jsonb * 2); b = static_cast<Family>(b << 1)) {
        if (!prefix && !(r & b)) continue;
        auto found = row_for(a, b);
        // An untyped literal is taken as the other side's type, else as the one type a row takes.
        if (!found && a == Quoted && !prefix) found = row_for(b, b) ? row_for(b, b) : literal_row(b, false);
        if (!found && b == Quoted) found = row_for(a, a) ? row_for(a, a) : literal_row(a, true);
        if (!found || (out && *out != *found)) return Unknown;
        out = found;
        if (prefix) break;
      }
    }
    return out.value_or(Unknown);
  }

  // A builtin's result, where the call is the builtins' (no schema, or theirs).
  Family call(const gsp::FunctionCall& f) {
    // ARRAY(subquery): an array of the subquery's one column.
    if (f.args.kind == gsp::FunctionArguments::Kind::Subquery && f.name.parts.size() == 1 &&
        base::ascii_iequals(f.name.parts.front().value, "array") && f.args.subquery) {
      const Family each = output(*f.args.subquery);
      if (each & (Unknown | Array)) return static_cast<Family>(Unknown | Array);
      return static_cast<Family>((each == Quoted ? Text : each) | Array);
    }
    if (!f.name.last() || f.args.kind == gsp::FunctionArguments::Kind::Subquery ||
        f.parameters.kind != gsp::FunctionArguments::Kind::None)
      return Unknown;
    return call_result(f.name, f.args.list.args);
  }
  Family call_result(const gsp::ObjectName& called, const std::vector<gsp::FunctionArg>& args) {
    if (!called.last()) return Unknown;
    if (called.parts.size() == 2) {
      const std::string schema = base::ascii_lower(called.parts.front().value);
      if (std::none_of(std::begin(kBuiltinOperatorSchemas), std::end(kBuiltinOperatorSchemas),
                       [&](const BuiltinOperatorSchema& r) { return r.dialect == dialect_ && r.schema == schema; }))
        return Unknown;
    } else if (called.parts.size() != 1) {
      return Unknown;
    }
    const std::string name = base::ascii_lower(called.last()->value);
    if (args.empty() && called.parts.size() == 1)
      for (const auto& [n, g] : made_routines_)
        if (n == name) return g;
    for (const auto& r : kCallResults) {
      if (r.dialect != dialect_ || !in_word_list(r.names, name)) continue;
      if (r.of == ResultOf::Fixed) return r.family;
      if (r.of == ResultOf::FirstArgument || r.of == ResultOf::LastArgument ||
          r.of == ResultOf::ArrayOfFirstArgument || r.of == ResultOf::ElementOfArgument) {
        if (args.empty()) return Unknown;
        const auto& taken = r.of == ResultOf::LastArgument ? args.back() : args.front();
        if (taken.kind != gsp::FunctionArg::Kind::Unnamed ||
            taken.arg.kind != gsp::FunctionArgExpr::Kind::Expr)
          return Unknown;
        const Family first = of(taken.arg.expr.get());
        if (r.of == ResultOf::FirstArgument || r.of == ResultOf::LastArgument) return first == Quoted ? Text : first;
        if (r.of == ResultOf::ArrayOfFirstArgument) {
          if (first & (Array | Unknown)) return static_cast<Family>(Unknown | Array);
          return static_cast<Family>((first == Quoted ? Text : first) | Array);
        }
        return (args.size() == 1 && (first & Array) && !(first & Unknown)) ? static_cast<Family>(first & ~Array) : Unknown;
      }
      // The family its arguments share; a quoted text or NULL takes the others'. A series runs
      // over its bounds (days run as moments); its step is of another family.
      Family shared = 0;
      const std::size_t counted = r.of == ResultOf::Series ? std::min<std::size_t>(args.size(), 2) : args.size();
      for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        if (a.kind != gsp::FunctionArg::Kind::Unnamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr) return Unknown;
        if (i >= counted) continue;
        shared = joined(shared, of(a.arg.expr.get()));
        if (shared == Unknown) return Unknown;
      }
      if (!shared) return Unknown;
      if (r.of == ResultOf::Series) {
        if (shared == Date || (shared == Quoted && args.size() == 3)) return Timestamp;
        if (!(shared & (Integer | Numeric | Timestamp)) || (shared & Array)) return Unknown;
      }
      if (shared == Quoted) shared = Text;
      if (r.of == ResultOf::ArrayOfArguments)
        return (shared & Array) ? Unknown : static_cast<Family>(shared | Array);
      return shared;
    }
    return Unknown;
  }

  // A column's family: the innermost block whose relations hold the name, where no relation there
  // of unknown columns may hold it instead.
  Family column(const std::string* qualifier, const std::string& name) {
    const std::string q = qualifier ? base::ascii_lower(*qualifier) : std::string();
    const std::string n = base::ascii_lower(name);
    for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b) {
      for (const auto& r : b->relations) {
        if (qualifier && r.name != q) continue;
        if (r.columns) {
          for (const auto& [c, f] : *r.columns)
            if (c == n) return f;
          if (!r.result_name.empty() && n == r.result_name) return r.columns->front().second;
        } else if (r.table) {
          for (const auto& c : r.table->columns)
            if (base::ascii_iequals(c.name, name)) return schema_type(c.type);
        } else {
          return r.undescribed ? Other : Unknown;
        }
        if (qualifier) return Unknown;
      }
      if (b->unknown) return Unknown;
    }
    return Unknown;
  }

  // The family of a column's type as the schema writes it.
  Family schema_type(const std::string& written) const {
    int arrays = 0;
    std::string type = base::ascii_lower(written);
    while (type.ends_with("[]")) {
      type.resize(type.size() - 2);
      ++arrays;
    }
    if (const std::size_t open = type.find('('); open != std::string::npos) {
      const std::size_t close = type.find(')', open);
      type.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    while (!type.empty() && type.back() == ' ') type.pop_back();
    for (std::size_t at; (at = type.find("  ")) != std::string::npos;) type.erase(at, 1);
    return type_family(dialect_, type, arrays);
  }

  Block block_of(const gsp::Select& s) {
    Block b;
    for (const auto& from : s.from) {
      add(from.relation, b);
      for (const auto& j : from.joins) add(j.relation, b);
    }
    if (!s.lateral_views.empty()) b.unknown = true;
    return b;
  }
  void add(const gsp::TableFactor& f, Block& b) {
    if (const auto* n = f.as<gsp::NestedJoin>(); n && n->table && !n->alias) {
      add(n->table->relation, b);
      for (const auto& j : n->table->joins) add(j.relation, b);
      return;
    }
    const gsp::Ident* alias = lineage::relation_alias(f);
    const auto* t = f.as<gsp::NamedTable>();
    Relation r;
    if (t && t->name.last()) r.name = base::ascii_lower((alias ? *alias : *t->name.last()).value);
    else if (alias) r.name = base::ascii_lower(alias->value);
    const gsp::TableAlias* renaming = nullptr;
    if (t && t->alias && !t->alias->columns.empty()) renaming = &*t->alias;
    if (const gsp::Cte* cte = t && !t->args ? with_named(*t) : nullptr) {
      // A WITH query read inside itself (its recursion) has the columns of its first branch.
      const bool inside = std::find(typing_.begin(), typing_.end(), cte) != typing_.end();
      const auto* branches = cte->query ? cte->query->body.as<gsp::SetOperation>() : nullptr;
      if (cte->query && !inside) {
        typing_.push_back(cte);
        r.columns = outputs(*cte->query);
        typing_.pop_back();
      } else if (inside && branches && branches->left && anchors_.size() < 8) {
        anchors_.push_back(cte);
        if (std::count(anchors_.begin(), anchors_.end(), cte) == 1) r.columns = body_outputs(*branches->left);
        anchors_.pop_back();
      }
      if (r.columns && !cte->columns.empty()) {
        if (cte->columns.size() > r.columns->size()) r.columns.reset();
        else
          for (std::size_t i = 0; i < cte->columns.size(); ++i)
            (*r.columns)[i].first = base::ascii_lower(cte->columns[i].name.value);
      }
    } else if (t && !t->args && !renaming && schema_) {
      const std::string written = gsp::to_sql(t->name);
      if (const auto found = lineage::access::lookup_table(*schema_, written)) r.table = found->table;
      else r.undescribed = true;
    } else if (t && t->args) {
      const Earlier seen(*this, b);
      r.columns = call_columns(t->name, *t->args, r.name, t->with_ordinality);
      r.result_name = result_name(t->name, r);
    } else if (const auto* c = f.as<gsp::FunctionFactor>()) {
      const Earlier seen(*this, b);
      r.name = alias ? base::ascii_lower(alias->value) : c->name.last() ? base::ascii_lower(c->name.last()->value) : "";
      r.columns = call_columns(c->name, c->args, r.name, c->with_ordinality);
      r.result_name = result_name(c->name, r);
      if (c->alias) renaming = &*c->alias;
    } else if (const auto* u = f.as<gsp::UnnestFactor>(); u && !u->rows_from && !u->with_offset) {
      const Earlier seen(*this, b);
      // unnest(a, b, ...): a column of each array's element, named as the relation where one.
      r.name = alias ? base::ascii_lower(alias->value) : "unnest";
      r.columns.emplace();
      for (const auto& a : u->arrays) {
        const Family each = of(&a);
        if (!(each & Array) || (each & Unknown)) {
          r.columns.reset();
          break;
        }
        r.columns->emplace_back(u->arrays.size() == 1 ? r.name : std::string(), static_cast<Family>(each & ~Array));
      }
      if (r.columns && u->with_ordinality) r.columns->emplace_back("ordinality", Integer);
      if (u->alias) renaming = &*u->alias;
    }
    if (const auto* d = f.as<gsp::DerivedTable>(); d && d->subquery) {
      r.columns = outputs(*d->subquery);
      if (d->alias) renaming = &*d->alias;
    }
    if (r.columns && renaming && !renaming->columns.empty()) {
      r.result_name = {};
      if (renaming->columns.size() > r.columns->size()) r.columns.reset();
      else
        for (std::size_t i = 0; i < renaming->columns.size(); ++i)
          (*r.columns)[i].first = base::ascii_lower(renaming->columns[i].name.value);
    }
    if (!r.table && !r.columns && !r.undescribed) b.unknown = true;
    b.relations.push_back(std::move(r));
  }
  // A call in FROM sees the relations before it (its arguments may name their columns). They are
  // lent to the typer's blocks for the call, not copied, so a FROM of many calls stays linear.
  struct Earlier {
    Earlier(OperandTypes& typer, Block& before) : typer_(typer), before_(before) {
      typer_.blocks_.push_back(std::move(before));
    }
    ~Earlier() {
      before_ = std::move(typer_.blocks_.back());
      typer_.blocks_.pop_back();
    }
    Earlier(const Earlier&) = delete;
    Earlier& operator=(const Earlier&) = delete;
    OperandTypes& typer_;
    Block& before_;
  };
  // A call's columns in FROM: a scalar result is one column named as the relation; a record of
  // two columns is a data row.
  std::optional<std::vector<std::pair<std::string, Family>>> call_columns(const gsp::ObjectName& called,
                                                                          const std::vector<gsp::FunctionArg>& args,
                                                                          const std::string& relation,
                                                                          bool with_ordinality) {
    std::optional<std::vector<std::pair<std::string, Family>>> out;
    const std::string name = called.last() && called.parts.size() == 1 ? base::ascii_lower(called.last()->value) : "";
    for (const auto& row : kCallColumns)
      if (row.dialect == dialect_ && !name.empty() && in_word_list(row.names, name)) {
        out.emplace();
        out->emplace_back(std::string(row.first), row.first_family);
        out->emplace_back(std::string(row.second), row.second_family);
      }
    if (!out) {
      const Family f = call_result(called, args);
      if (f == Unknown || (f & Array)) return out;
      out.emplace();
      out->emplace_back(relation, f);
    }
    if (with_ordinality) out->emplace_back("ordinality", Integer);
    return out;
  }
  std::string_view result_name(const gsp::ObjectName& called, const Relation& r) const {
    if (!r.columns || r.columns->empty() || !called.last() || called.parts.size() != 1) return {};
    const std::string name = base::ascii_lower(called.last()->value);
    for (const auto& row : kCallResultNames)
      if (row.dialect == dialect_ && in_word_list(row.names, name)) return row.result;
    return {};
  }
  const gsp::Cte* with_named(const gsp::NamedTable& t) const {
    if (t.name.parts.size() != 1) return nullptr;
    const std::string name = base::ascii_lower(t.name.parts.front().value);
    for (auto w = withs_.rbegin(); w != withs_.rend(); ++w)
      for (const auto& [n, cte] : *w)
        if (n == name) return cte;
    return nullptr;
  }

  SqlDialect dialect_;
  const schema::SchemaDefinition* schema_;
  std::optional<std::vector<Family>> parameters_;
  std::vector<std::pair<std::string, Family>> made_routines_;
  int depth_ = 0;
  std::vector<const gsp::Cte*> typing_, anchors_;
  std::vector<Block> blocks_;
  std::vector<std::vector<std::pair<std::string, const gsp::Cte*>>> withs_;
  std::unordered_map<const gsp::Expr*, Family> known_;
  std::unordered_map<const gsp::Query*, std::optional<std::vector<std::pair<std::string, Family>>>> outputs_;
};

class OperandFamilies final : public gsp::Visitor {
 public:
  OperandFamilies(SqlDialect d, const schema::SchemaDefinition* schema, std::optional<std::vector<Family>> parameters)
      : dialect_(d), types_(d, schema, std::move(parameters)) {}
  std::vector<std::string> found;
  void made_routine(const std::string& name, Family f) { types_.made_routine(name, f); }

  gsp::WalkControl enter_query(const gsp::Query& q) override {
    types_.enter_with(q);
    // The query's ORDER BY reads its select's relations.
    ordered_.push_back(!q.order_by.empty());
    if (ordered_.back()) types_.push(types_.order_block(q));
    return gsp::WalkControl::Continue;
  }
  void leave_query(const gsp::Query&) override {
    if (!ordered_.empty()) {
      if (ordered_.back()) types_.leave();
      ordered_.pop_back();
    }
    types_.leave_with();
  }
  void enter_select(const gsp::Select& s) override { types_.enter(s); }
  void leave_select(const gsp::Select&) override { types_.leave(); }
  // The relations a statement writes or makes are the block its own expressions read (SET,
  // WHERE, RETURNING, a column's CHECK or DEFAULT).
  gsp::WalkControl statement(const gsp::Statement& s) override {
    std::optional<OperandTypes::Block> b;
    if (const auto* u = s.as<gsp::Update>()) {
      b.emplace();
      types_.add_tables(u->table, *b);
      if (u->from)
        for (const auto& t : u->from->tables) types_.add_tables(t, *b);
    } else if (const auto* d = s.as<gsp::Delete>()) {
      b = types_.tables_block(d->from);
      for (const auto& t : d->using_) types_.add_tables(t, *b);
    } else if (const auto* i = s.as<gsp::Insert>()) {
      b = types_.named_block(i->table, i->alias, i->on_conflict.has_value());
    } else if (const auto* c = s.as<gsp::CreateTable>()) {
      b = types_.made_block(*c);
    } else if (const auto* a = s.as<gsp::AlterTable>()) {
      // A constraint's or default's expression reads the altered table's columns.
      b = types_.named_block(a->name, std::nullopt, false);
    } else if (const auto* ix = s.as<gsp::CreateIndex>()) {
      b = types_.named_block(ix->table, std::nullopt, false);
    } else if (const auto* m = s.as<gsp::Merge>()) {
      b = types_.table_block(m->table);
      OperandTypes::Block source = types_.table_block(m->source);
      for (auto& r : source.relations) b->relations.push_back(std::move(r));
      b->unknown = b->unknown || source.unknown;
    }
    statements_.push_back(b.has_value());
    if (b) types_.push(std::move(*b));
    return gsp::WalkControl::Continue;
  }
  void leave_statement(const gsp::Statement&) override {
    if (statements_.empty()) return;
    if (statements_.back()) types_.leave();
    statements_.pop_back();
  }

  // Every place the engine applies an operator, written or not (IN, = ANY, IS DISTINCT FROM, a
  // CASE's operand against each WHEN, BETWEEN, a row against a row), judges the operands by the
  // same families.
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* b = e.as<gsp::BinaryOp>()) {
      std::string_view op = b->op == gsp::BinaryOperator::Custom ? std::string_view(b->custom_op)
                                                                 : gsp::binary_operator_text(b->op);
      if (named_outside_builtins(op)) add(e);
      else if (const auto rows = row_items(b->left.get(), b->right.get()))
        for (std::size_t i = 0; i < rows->first.size(); ++i)
          judge(e, unnamed(op), family(rows->first[i]), family(rows->second[i]));
      else judge(e, unnamed(op), family(b->left.get()), family(b->right.get()));
    } else if (const auto* l = e.as<gsp::Like>()) {
      const std::string_view op = l->kind == gsp::LikeKind::Like    ? "~~"
                                  : l->kind == gsp::LikeKind::ILike ? "~~*"
                                                                    : "~";
      if (l->kind == gsp::LikeKind::Like || l->kind == gsp::LikeKind::ILike || l->kind == gsp::LikeKind::SimilarTo) {
        if (!l->any) judge(e, op, family(l->expr.get()), family(l->pattern.get()));
        else each_of(e, op, l->expr.get(), l->pattern.get());
      }
    } else if (const auto* u = e.as<gsp::UnaryOp>()) {
      const std::string_view op = u->op == gsp::UnaryOperator::Minus             ? "-"
                                  : u->op == gsp::UnaryOperator::Plus            ? "+"
                                  : u->op == gsp::UnaryOperator::BitwiseNot      ? "~"
                                  : u->op == gsp::UnaryOperator::PrefixFactorial ? "!!"
                                  : u->op == gsp::UnaryOperator::SquareRoot      ? "|/"
                                  : u->op == gsp::UnaryOperator::CubeRoot        ? "||/"
                                  : u->op == gsp::UnaryOperator::Abs             ? "@"
                                                                                 : "";
      if (!op.empty()) judge(e, op, family(u->expr.get()), 0);
    } else if (const auto* in = e.as<gsp::InList>()) {
      for (const auto& item : in->list) judge(e, "=", family(in->expr.get()), family(&item));
    } else if (const auto* in = e.as<gsp::InSubquery>()) {
      // A row against the subquery's row, item by item.
      Items row;
      if (in->subquery && items_of(in->expr.get(), row)) {
        if (const auto columns = types_.columns_of(*in->subquery); columns && columns->size() == row.size())
          for (std::size_t i = 0; i < row.size(); ++i) judge(e, "=", family(row[i]), (*columns)[i].second);
      } else if (in->subquery) {
        judge(e, "=", family(in->expr.get()), types_.output(*in->subquery));
      }
    } else if (const auto* a = e.as<gsp::AnyAll>()) {
      const std::string_view op =
          a->op == gsp::BinaryOperator::Custom ? std::string_view(a->custom_op) : gsp::binary_operator_text(a->op);
      each_of(e, unnamed(op), a->left.get(), a->right.get());
    } else if (const auto* d = e.as<gsp::IsDistinctFrom>()) {
      judge(e, "=", family(d->left.get()), family(d->right.get()));
    } else if (const auto* c = e.as<gsp::Case>(); c && c->operand) {
      for (const auto& w : c->whens) judge(e, "=", family(c->operand.get()), family(w.condition.get()));
    } else if (const auto* bt = e.as<gsp::Between>()) {
      judge(e, ">=", family(bt->expr.get()), family(bt->low.get()));
      judge(e, "<=", family(bt->expr.get()), family(bt->high.get()));
    } else if (const auto* c = e.as<gsp::Cast>()) {
      int arrays = 0;
      const std::string to = type_name(c->type, &arrays);
      if (cast_refused(family(c->expr.get()), to, arrays)) add(e);
    } else if (const auto* iv = e.as<gsp::Interval>()) {
      // `interval '1 day'::date` is read as the span's literal cast; the engine casts the span.
      const gsp::Expr* v = iv->value.get();
      while (v && v->as<gsp::Nested>()) v = v->as<gsp::Nested>()->expr.get();
      if (const auto* c = v ? v->as<gsp::Cast>() : nullptr; c && c->kind == gsp::CastKind::DoubleColon) {
        int arrays = 0;
        const std::string to = type_name(c->type, &arrays);
        if (cast_refused(Interval, to, arrays)) add(e);
      }
    }
    return gsp::WalkControl::Continue;
  }

 private:
  void add(const gsp::Expr& e) {
    // A few say what is refused: a chain of operators over one unknown operand refuses each link.
    if (found.size() >= 8) return;
    std::string said = gsp::to_sql(e);
    if (std::find(found.begin(), found.end(), said) == found.end()) found.push_back(std::move(said));
  }
  Family family(const gsp::Expr* e) { return types_.of(e); }
  // Whether no builtin casts a value of the family to the type: an array's cast casts each
  // element, an array to a type that is none is its own question, and a value whose family is
  // unknown may be of any (an array too).
  bool cast_refused(Family from, const std::string& to, int arrays) const {
    if (!from || from == Quoted) return false;
    Family scalar = 0;
    bool array_to_scalar = false;
    if (arrays > 0) {
      if (!(from & Array)) return false;
      scalar = may_be(static_cast<Family>(from & ~Array));
    } else if (from & Array) {
      array_to_scalar = true;
    } else {
      scalar = may_be(from);
      array_to_scalar = (from & Unknown) != 0;
    }
    return std::any_of(std::begin(kNoBuiltinCasts), std::end(kNoBuiltinCasts), [&](const NoBuiltinCast& r) {
      return r.dialect == dialect_ && ((r.from & scalar) || (array_to_scalar && (r.from & Array))) &&
             in_word_list(r.types, to);
    });
  }
  // The items of two rows of as many items (ROW(1) = ROW('x'), (1, 2) < (3, 4)), compared item by item.
  using Items = std::vector<const gsp::Expr*>;
  static bool items_of(const gsp::Expr* e, Items& out) {
    while (e && e->as<gsp::Nested>()) e = e->as<gsp::Nested>()->expr.get();
    if (!e) return false;
    if (const auto* t = e->as<gsp::Tuple>()) {
      for (const auto& item : t->items) out.push_back(&item);
      return true;
    }
    const auto* f = e->as<gsp::FunctionCall>();
    if (!f || f->name.parts.size() != 1 || !base::ascii_iequals(f->name.parts.front().value, "row") ||
        f->args.kind != gsp::FunctionArguments::Kind::List)
      return false;
    for (const auto& a : f->args.list.args) {
      if (a.kind != gsp::FunctionArg::Kind::Unnamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr || !a.arg.expr)
        return false;
      out.push_back(a.arg.expr.get());
    }
    return true;
  }
  static std::optional<std::pair<Items, Items>> row_items(const gsp::Expr* l, const gsp::Expr* r) {
    std::pair<Items, Items> out;
    if (!items_of(l, out.first) || !items_of(r, out.second) || out.first.size() != out.second.size()) return std::nullopt;
    return out;
  }
  // The operator against each element of `list`: an array, a parenthesised list or a subquery's
  // column (ANY, LIKE ANY).
  void each_of(const gsp::Expr& e, std::string_view op, const gsp::Expr* left, const gsp::Expr* list) {
    while (list && list->as<gsp::Nested>()) list = list->as<gsp::Nested>()->expr.get();
    if (!list) return;
    const std::vector<gsp::Expr>* items = nullptr;
    if (const auto* arr = list->as<gsp::ArrayLiteral>()) items = &arr->items;
    else if (const auto* t = list->as<gsp::Tuple>()) items = &t->items;
    if (items) {
      for (const auto& item : *items) judge(e, op, family(left), family(&item));
      return;
    }
    if (const auto* q = list->as<gsp::Subquery>()) {
      if (q->query) judge(e, op, family(left), types_.output(*q->query));
      return;
    }
    const Family whole = family(list);
    if (whole & Array) judge(e, op, family(left), static_cast<Family>(whole & ~Array));
    else if (whole & Unknown) judge(e, op, family(left), Unknown);
  }
  // The operator of OPERATOR(op), written with no schema, is looked up as the bare operator.
  static std::string_view unnamed(std::string_view op) {
    if (op.size() < 10 || !base::ascii_iequals(op.substr(0, 8), "operator")) return op;
    std::string_view inner = op.substr(8);
    while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
    if (inner.empty() || inner.front() != '(' || inner.back() != ')' || inner.find('.') != std::string_view::npos)
      return op;
    inner = inner.substr(1, inner.size() - 2);
    while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
    while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
    return inner;
  }
  // Whether a row's side takes an operand of the family: a side marked Array takes an array of
  // its families, any other side a value of its families; an operand the typer cannot tell may
  // be either.
  static bool side_takes(Family side, Family operand) {
    if (side & Array) {
      if (operand & Array) return (may_be(static_cast<Family>(operand & ~Array)) & side & ~Array) != 0;
      return (operand & Unknown) && (side & kTyped);
    }
    return !(operand & Array) && (may_be(operand) & side);
  }
  void judge(const gsp::Expr& e, std::string_view op, Family left, Family right) {
    if (!left || (right == 0) != (e.as<gsp::UnaryOp>() != nullptr)) return;
    if (std::any_of(std::begin(kNoBuiltinOperators), std::end(kNoBuiltinOperators), [&](const NoBuiltinOperator& row) {
          return row.dialect == dialect_ && (row.right == 0) == (right == 0) && side_takes(row.left, left) &&
                 (right == 0 || side_takes(row.right, right)) && in_word_list(row.ops, op);
        }))
      add(e);
  }
  // Whether the operator is written OPERATOR(schema.op) under a schema not the builtins'.
  bool named_outside_builtins(std::string_view op) const {
    const std::string lower = base::ascii_lower(op);
    if (!lower.starts_with("operator")) return false;
    const std::size_t open = lower.find('('), dot = lower.rfind('.');
    if (open == std::string::npos || dot == std::string::npos || dot < open) return false;
    std::string schema = lower.substr(open + 1, dot - open - 1);
    std::erase_if(schema, [](char c) { return c == ' ' || c == '"'; });
    bool known = false, builtin = false;
    for (const auto& row : kBuiltinOperatorSchemas)
      if (row.dialect == dialect_) {
        known = true;
        builtin = builtin || schema == row.schema;
      }
    return known && !builtin;
  }
  SqlDialect dialect_;
  OperandTypes types_;
  std::vector<bool> ordered_, statements_;
};

// A row value's field that its table's type has no column of: where the dialect reads such a
// field as a call of the row (setting `routines_overload_builtins` marks the dialects that look
// routines up by their argument types), it calls a routine made before.
class RowFieldsNoColumnHolds final : public gsp::Visitor {
 public:
  explicit RowFieldsNoColumnHolds(const schema::SchemaDefinition& schema) : schema_(schema) {}
  std::vector<std::string> found;
  gsp::WalkControl expression(const gsp::Expr& e) override {
    const auto* fa = e.as<gsp::CompoundFieldAccess>();
    if (!fa || fa->chain.empty() || fa->chain.front().kind != gsp::AccessElement::Kind::Dot) return gsp::WalkControl::Continue;
    const gsp::Expr* root = fa->root.get();
    while (root && root->as<gsp::Nested>()) root = root->as<gsp::Nested>()->expr.get();
    const auto* cast = root ? root->as<gsp::Cast>() : nullptr;
    if (!cast) return gsp::WalkControl::Continue;
    const auto table = lineage::access::lookup_table(schema_, type_name(cast->type));
    if (!table) return gsp::WalkControl::Continue;
    const std::string& field = fa->chain.front().field.value;
    if (std::none_of(table->table->columns.begin(), table->table->columns.end(),
                     [&](const schema::ColumnDef& c) { return base::ascii_lower(c.name) == base::ascii_lower(field); })) {
      std::string said = gsp::to_sql(e);
      if (std::find(found.begin(), found.end(), said) == found.end()) found.push_back(std::move(said));
    }
    return gsp::WalkControl::Continue;
  }

 private:
  const schema::SchemaDefinition& schema_;
};

}  // namespace

std::vector<std::string> row_fields_no_column_holds(front::Front& input) {
  const schema::SchemaDefinition& schema = input.schema();
  if (!validate::binding_options(schema.dialect).routines_overload_builtins || schema.tables.empty()) return {};
  const auto& statements = parse(input, schema.dialect);
  if (!statements) return {};
  RowFieldsNoColumnHolds v(schema);
  for (const auto& s : *statements) gsp::walk(s, v);
  return std::move(v.found);
}

namespace {

// The families of the parameters the text's PREPAREs give, position by position: where two give
// one position different families, or one gives none, it is unknown.
std::vector<Family> prepared_parameters(const std::vector<gsp::Statement>& statements, SqlDialect dialect) {
  std::vector<Family> out;
  bool first = true;
  for (const auto& s : statements) {
    const auto* o = s.as<gsp::OtherStatement>();
    if (!o || o->keyword != "PREPARE") continue;
    std::vector<Family> given;
    std::string_view rest = o->rest;
    const std::size_t open = rest.find('('), as = base::ascii_lower(rest).find(" as ");
    if (open != std::string_view::npos && (as == std::string::npos || open < as)) {
      int depth = 0;
      std::string type;
      for (std::size_t at = open + 1; at < rest.size(); ++at) {
        const char c = rest[at];
        if ((c == ',' && depth == 0) || (c == ')' && depth == 0)) {
          std::string name = words(type);
          while (!name.empty() && name.front() == ' ') name.erase(0, 1);
          while (!name.empty() && name.back() == ' ') name.pop_back();
          int arrays = 0;
          while (name.ends_with("[]")) {
            name.resize(name.size() - 2);
            ++arrays;
          }
          if (const std::size_t p = name.find('('); p != std::string::npos) {
            const std::size_t q = name.find(')', p);
            name.erase(p, q == std::string::npos ? std::string::npos : q - p + 1);
          }
          while (!name.empty() && name.back() == ' ') name.pop_back();
          std::erase(name, '"');
          if (name.starts_with("pg_catalog.")) name.erase(0, 11);
          given.push_back(type_family(dialect, name, arrays));
          type.clear();
          if (c == ')') break;
          continue;
        }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        type += c;
      }
    }
    if (first) out = given;
    else
      for (std::size_t i = 0; i < out.size(); ++i)
        if (i >= given.size() || given[i] != out[i]) out[i] = Unknown;
    first = false;
  }
  return out;
}

}  // namespace

std::vector<std::string> operators_no_builtin_takes(front::Front& input) {
  const SqlDialect dialect = input.schema().dialect;
  if (std::none_of(std::begin(kNoBuiltinOperators), std::end(kNoBuiltinOperators),
                   [&](const NoBuiltinOperator& r) { return r.dialect == dialect; }))
    return {};
  // A statement the text prepares or a routine it calls is judged where it runs; its parameters
  // take the types the PREPARE gives them.
  const gsp::Dialect d = gsp::dialect_for_queries(dialect);
  std::string_view text = input.interval_text();
  if (const std::string_view run = input.queries_run_text(d); run != text && input.read(run, d)) text = run;
  const auto& statements = input.read(text, d);
  if (!statements) return {};
  std::optional<std::vector<Family>> parameters;
  if (text != input.interval_text()) parameters = prepared_parameters(*parse(input, dialect), dialect);
  OperandFamilies v(dialect, &input.schema(), std::move(parameters));
  for (const auto& s : *statements)
    if (const auto* o = s.as<gsp::OtherStatement>())
      for (const auto& r : front::routines_created(o->keyword, o->rest, d))
        if (!r.procedure && !r.dropped && r.parameters.empty() && !r.returns.empty()) {
          std::string returns = base::ascii_lower(r.returns);
          v.made_routine(r.name, type_family(dialect, returns, 0));
        }
  for (const auto& s : *statements) gsp::walk(s, v);
  return std::move(v.found);
}

}  // namespace quorlane::guardrails
