#include "engine/validate/names.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/front/scopes.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/validate/misspelt.hpp"
#include "sql/function_vocabulary.hpp"

namespace quorlane::validate {
namespace {

namespace fv = vernatic::function_vocabulary;

struct CastRow {
  SqlDialect dialect;
  std::string_view any, bare, sized;
};

constexpr CastRow kCastRows[] = {
#define QL_CAST_TYPES(d, any, bare, sized) {SqlDialect::d, any, bare, sized},
#include "engine/validate/names.def"
};

struct GrammarRow {
  SqlDialect dialect;
  std::string_view names;
};

constexpr GrammarRow kGrammarRows[] = {
#define QL_GRAMMAR_CALLS(d, names) {SqlDialect::d, names},
#include "engine/validate/names.def"
};

constexpr GrammarRow kCollationRows[] = {
#define QL_COLLATIONS(d, names) {SqlDialect::d, names},
#include "engine/validate/names.def"
};

struct PrecisionRow {
  SqlDialect dialect;
  std::uint64_t most;
  std::string_view names;
};

constexpr PrecisionRow kPrecisionRows[] = {
#define QL_PRECISION_CALLS(d, most, names) {SqlDialect::d, most, names},
#include "engine/validate/names.def"
};

// The first part of a collation's name the dialect's row lacks, if it has a row.
std::optional<std::string> unknown_collation(SqlDialect d, const gsp::ObjectName& name);

constexpr GrammarRow kFramelessRows[] = {
#define QL_FRAMELESS_WINDOWS(d, names) {SqlDialect::d, names},
#include "engine/validate/names.def"
};

// How a dialect's ordered-set calls meet OVER.
enum class OverUse : std::uint8_t { Refused, Required, Plain };

struct OrderedSetRow {
  SqlDialect dialect;
  OverUse over;
  std::string_view names;
};

constexpr OrderedSetRow kOrderedSetRows[] = {
#define QL_ORDERED_SETS(d, over, names) {SqlDialect::d, OverUse::over, names},
#include "engine/validate/names.def"
};

// A name of an ordered-set row: whether it is a plain call too, and its own argument count.
struct OrderedSetItem {
  bool plain = false;
  std::optional<std::size_t> count;
};

std::optional<OrderedSetItem> ordered_set_item(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    OrderedSetItem out;
    if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
      std::size_t n = 0;
      for (const char c : item.substr(colon + 1)) n = n * 10 + static_cast<std::size_t>(c - '0');
      out.count = n;
      item = item.substr(0, colon);
    }
    if (item.ends_with('+')) {
      out.plain = true;
      item.remove_suffix(1);
    }
    if (item == name) return out;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

std::optional<std::string> unknown_collation(SqlDialect d, const gsp::ObjectName& name) {
  for (const GrammarRow& row : kCollationRows) {
    if (row.dialect != d) continue;
    for (const gsp::Ident& part : name.parts)
      if (!in_word_list(row.names, base::ascii_lower(part.value))) return part.value;
  }
  return std::nullopt;
}

bool grammar_call(SqlDialect d, std::string_view name) {
  const std::string lower = base::ascii_lower(name);
  for (const GrammarRow& row : kGrammarRows)
    if (row.dialect == d && in_word_list(row.names, lower)) return true;
  return false;
}

bool sized(const gsp::DataType& t) {
  return t.length || t.length_max || t.precision || t.scale || !t.modifiers.empty();
}

bool has_type(const CastRow& row, const gsp::DataType& t) {
  std::string name;
  if (t.kind == gsp::TypeKind::Custom) {
    // A qualified name is a type of the user's own.
    if (t.custom_name.parts.size() != 1) return true;
    name = base::ascii_upper(t.custom_name.parts.front().value);
  } else {
    name = base::ascii_upper(gsp::type_spelling(t.kind));
  }
  if (t.time_zone == gsp::TimeZoneClause::With) name += " WITH TIME ZONE";
  // INT UNSIGNED and its kin: only MariaDB's UNSIGNED [INTEGER] is a cast type.
  if (t.is_unsigned && t.kind != gsp::TypeKind::Unsigned && t.kind != gsp::TypeKind::UnsignedInteger) return false;
  if (t.kind == gsp::TypeKind::Array && !t.args.empty())
    return in_word_list(row.any, name) && has_type(row, t.args.front());
  if (in_word_list(row.any, name)) return true;
  return sized(t) ? in_word_list(row.sized, name) : in_word_list(row.bare, name);
}

std::string shown_type(const gsp::DataType& t) {
  if (t.kind == gsp::TypeKind::Custom && !t.custom_name.parts.empty()) return t.custom_name.parts.back().value;
  return std::string(gsp::type_spelling(t.kind));
}

bool generated(std::string_view name) {
  const std::string lower = base::ascii_lower(name);
  return lower.starts_with("__") || lower.starts_with("quorlane_");
}

std::size_t argument_count(const gsp::FunctionCall& call) { return call.args.list.args.size(); }

ValidationError other(std::string message) {
  ErrorKind kind;
  kind.type = ErrorKind::Type::Other;
  kind.detail = message;
  ValidationError e = make_error(std::move(kind), std::move(message));
  e.code = ErrorCode::E099;
  return e;
}

class Finder final : public gsp::Visitor {
 public:
  // Only a vocabulary read from the dialect's engine holds all its names: a list written from
  // documentation, or an open one, refuses no name it lacks (the misspelling rule still reads it).
  Finder(SqlDialect d, std::span<const std::string> made)
      : dialect_(d), made_(made), open_(!fv::counts_are_exact(to_dialect_type(d))) {}
  std::optional<ValidationError> found;

  void enter_select(const gsp::Select& s) override {
    std::vector<std::pair<std::string, bool>> named;
    for (const gsp::NamedWindow& w : s.named_windows)
      named.emplace_back(base::ascii_lower(w.name.value), w.window.kind == gsp::WindowRef::Kind::Spec &&
                                                              w.window.spec.frame.has_value());
    windows_.push_back(std::move(named));
  }
  void leave_select(const gsp::Select&) override {
    if (!windows_.empty()) windows_.pop_back();
  }

  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* call = e.as<gsp::FunctionCall>()) {
      judge(*call);
      if (!found) frame(*call);
    }
    const gsp::DataType* to = nullptr;
    if (const auto* c = e.as<gsp::Cast>()) to = &c->type;
    if (const auto* c = e.as<gsp::Convert>(); c && c->type) to = &*c->type;
    if (const auto* c = e.as<gsp::Collate>())
      if (auto name = unknown_collation(dialect_, c->collation))
        found = other("Collation '" + *name + "' does not exist in " + std::string(sql_dialect_name(dialect_)));
    if (to && !cast_type_known(*to, dialect_))
      found = other("Type '" + shown_type(*to) + "' is not a " + std::string(sql_dialect_name(dialect_)) + " type");
    return found ? gsp::WalkControl::Stop : gsp::WalkControl::Continue;
  }

 private:
  // A frame beside a window function that takes none where the dialect refuses it.
  void frame(const gsp::FunctionCall& call) {
    if (!call.over || call.name.parts.size() != 1) return;
    const std::string name = base::ascii_lower(call.name.parts.front().value);
    const auto row = std::find_if(std::begin(kFramelessRows), std::end(kFramelessRows),
                                  [&](const GrammarRow& r) { return r.dialect == dialect_; });
    if (row == std::end(kFramelessRows) || !in_word_list(row->names, name)) return;
    bool framed = false;
    const gsp::WindowRef& w = *call.over;
    const std::string base_name = base::ascii_lower(
        w.kind == gsp::WindowRef::Kind::Named ? w.name.value : (w.spec.base ? w.spec.base->value : std::string()));
    if (w.kind == gsp::WindowRef::Kind::Spec) framed = w.spec.frame.has_value();
    if (!framed && !base_name.empty() && !windows_.empty())
      for (const auto& [n, has_frame] : windows_.back())
        if (n == base_name) framed = has_frame;
    if (framed) found = other("Window frame is not allowed with '" + call.name.parts.front().value + "'");
  }

  std::vector<std::vector<std::pair<std::string, bool>>> windows_;

  // What the dialect refuses of a precision call's argument: anything but a whole number written
  // as such, up to the row's most.
  std::optional<std::string> precision_refusal(const gsp::FunctionCall& call, const std::string& name) const {
    if (call.args.kind != gsp::FunctionArguments::Kind::List || call.args.list.args.size() != 1) return std::nullopt;
    for (const PrecisionRow& row : kPrecisionRows) {
      if (row.dialect != dialect_ || !in_word_list(row.names, name)) continue;
      const gsp::FunctionArgExpr& a = call.args.list.args.front().arg;
      const auto* v = a.kind == gsp::FunctionArgExpr::Kind::Expr && a.expr ? a.expr->as<gsp::Value>() : nullptr;
      const std::string most = std::to_string(row.most);
      const std::string refusal = "is a whole number from 0 to " + most;
      if (!v || v->kind != gsp::ValueKind::Number || v->text.empty() ||
          !std::all_of(v->text.begin(), v->text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return refusal;
      // Past the most's digits, leading zeros aside, the number is too large.
      const std::string digits = v->text.substr(std::min(v->text.find_first_not_of('0'), v->text.size()));
      if (digits.size() > most.size() || (digits.size() == most.size() && digits > most)) return refusal;
    }
    return std::nullopt;
  }

  void judge(const gsp::FunctionCall& call) {
    // A qualified name is the user's own function, written with dots or quoted whole.
    if (call.name.parts.size() != 1) return;
    const std::string& name = call.name.parts.front().value;
    if (call.name.parts.front().quote && name.find('.') != std::string::npos) return;
    if (generated(name) || grammar_call(dialect_, name)) return;
    if (std::find(made_.begin(), made_.end(), base::ascii_lower(name)) != made_.end()) return;
    const vernatic::DialectType d = to_dialect_type(dialect_);
    const fv::Entry* entry = fv::find(d, name);
    if (open_) return;
    if (!entry) {
      found = misspelt_function(name, dialect_);
      if (!found) found = other("Function '" + name + "' not found");
      return;
    }
    if (auto refused = precision_refusal(call, base::ascii_lower(name))) {
      found = other("The precision of '" + name + "' " + *refused);
      return;
    }
    std::optional<std::size_t> count;
    if (auto refused = ordered_set_refusal(call, base::ascii_lower(name), count)) {
      found = other("Function '" + name + "' " + *refused + " in " + std::string(sql_dialect_name(dialect_)));
      return;
    }
    // DISTINCT lists and other argument forms are counted by the engine's grammar, not here.
    if (!fv::counts_are_exact(d) || call.args.kind != gsp::FunctionArguments::Kind::List ||
        call.args.list.duplicate != gsp::DuplicateTreatment::None)
      return;
    const std::size_t n = argument_count(call);
    if (count ? n != *count : !entry->takes(n))
      found = other(argument_count_refused(name, n, dialect_));
  }

  // What the dialect's engine refuses of WITHIN GROUP and OVER around a call of its vocabulary;
  // `count` is the arguments a WITHIN GROUP call takes where its row says.
  std::optional<std::string> ordered_set_refusal(const gsp::FunctionCall& call, std::string_view lower,
                                                 std::optional<std::size_t>& count) const {
    const fv::Entry* entry = fv::find(to_dialect_type(dialect_), lower);
    // A window function alone (MariaDB's MEDIAN) is no aggregate.
    if (entry && entry->kinds == fv::Window && !call.over) return "needs OVER";
    const OrderedSetRow* row = nullptr;
    for (const OrderedSetRow& r : kOrderedSetRows)
      if (r.dialect == dialect_) row = &r;
    const auto item = row ? ordered_set_item(row->names, lower) : std::nullopt;
    if (call.within_group.empty()) return item && !item->plain ? std::optional<std::string>("needs WITHIN GROUP") : std::nullopt;
    if (row && row->over == OverUse::Plain && call.over)
      return item && !item->plain ? std::optional<std::string>("takes no OVER after WITHIN GROUP") : std::nullopt;
    if (!item) return "takes no WITHIN GROUP";
    if (row->over == OverUse::Refused && call.over) return "takes no OVER after WITHIN GROUP";
    if (row->over == OverUse::Required && !call.over) return "needs OVER after WITHIN GROUP";
    count = item->count;
    return std::nullopt;
  }

  SqlDialect dialect_;
  std::span<const std::string> made_;
  bool open_;
};

// The tables a multi-table DELETE names before FROM, the names its FROM items go by (an alias,
// else the table's name) and the qualifiers of its columns and wildcards. Every other table is a
// relation of the statement's scopes.
class TableNames final : public gsp::Visitor {
 public:
  std::vector<const gsp::ObjectName*> tables;
  std::vector<std::string> item_names;
  std::vector<std::string> qualifiers;

  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() >= 2)
      qualifiers.push_back(c->parts[c->parts.size() - 2].value);
    return gsp::WalkControl::Continue;
  }
  void enter_select(const gsp::Select& s) override {
    for (const gsp::SelectItem& item : s.projection)
      if (item.kind == gsp::SelectItem::Kind::QualifiedWildcard && !item.qualifier.parts.empty())
        qualifiers.push_back(item.qualifier.parts.back().value);
  }

  gsp::WalkControl statement(const gsp::Statement& st) override {
    if (const auto* d = st.as<gsp::Delete>())
      for (const gsp::ObjectName& n : d->tables) tables.push_back(&n);
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (const auto* n = t.as<gsp::NamedTable>()) {
      if (n->alias) item_names.push_back(n->alias->name.value);
      else if (!n->name.parts.empty()) item_names.push_back(n->name.parts.back().value);
    } else if (const auto* d = t.as<gsp::DerivedTable>(); d && d->alias) {
      item_names.push_back(d->alias->name.value);
    }
    return gsp::WalkControl::Continue;
  }
};

ValidationError missing_table(const std::string& written, std::string_view declared) {
  ErrorKind kind;
  kind.type = ErrorKind::Type::TableNotFound;
  kind.table = written;
  ValidationError e = make_error(std::move(kind), "Table '" + written + "' not found");
  Suggestion s;
  s.kind.type = SuggestionKind::Type::DidYouMean;
  s.kind.value = std::string(declared);
  s.message = "Did you mean \"" + std::string(declared) + "\"?";
  s.confidence = 0.9;
  e.suggestions.push_back(std::move(s));
  return e;
}


}  // namespace

std::optional<ValidationError> table_in_other_case(const gsp::Statement& statement,
                                                   const schema::SchemaDefinition& schema, SqlDialect dialect) {
  const TableNameCase mode = table_name_case(dialect);
  TableNames names;
  gsp::walk(statement, names);
  const front::Scopes scopes(std::span(&statement, 1), schema, front::ScopeStyle::Tables);
  std::vector<const gsp::ObjectName*> written;
  for (const front::Frame& f : scopes.frames())
    for (const front::Relation& r : f.relations) {
      const auto* n = r.factor ? r.factor->as<gsp::NamedTable>() : nullptr;
      const gsp::ObjectName* name = n ? &n->name : nullptr;
      if (!name) {
        if (const auto* in = statement.as<gsp::Insert>(); in && r.kind == front::Relation::Kind::Table && !r.factor)
          name = &in->table;
      }
      if (!name || name->parts.empty()) continue;
      // A WITH entry in view of that name, as the scopes match it, is no table.
      if (r.kind == front::Relation::Kind::Table) written.push_back(name);
    }
  for (const gsp::ObjectName* n : names.tables)
    if (!n->parts.empty()) written.push_back(n);
  // The catalogue finds a table by its folded name (front::find_table); one that only a
  // comparison ignoring every case would find is missing there.
  for (const gsp::ObjectName* name : written) {
    if (front::find_table(schema, *name, dialect)) continue;
    const gsp::Ident& last = name->parts.back();
    const std::string lower = base::to_lower_full(last.value);
    for (const auto& entry : schema.tables) {
      const std::string declared = schema::table_key_parts(entry.first, entry.second).back().value;
      if (base::to_lower_full(declared) == lower) return missing_table(last.value, declared);
    }
  }
  if (mode != TableNameCase::AsWritten) return std::nullopt;
  // A qualifier names a FROM item by its name as written there, in its letter case.
  for (const std::string& q : names.qualifiers) {
    const std::string lower = base::ascii_lower(q);
    std::optional<std::string_view> other;
    bool exact = false;
    for (const std::string& item : names.item_names) {
      if (item == q) exact = true;
      else if (!other && base::ascii_lower(item) == lower) other = item;
    }
    if (!exact && other) return missing_table(q, *other);
  }
  return std::nullopt;
}

namespace {

// The bare names an expression reads at its own level (a subquery's are its own).
class BareNames final : public gsp::Visitor {
 public:
  std::vector<const gsp::Ident*> names;
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* id = e.as<gsp::Identifier>()) names.push_back(&id->ident);
    if (e.as<gsp::Subquery>() || e.as<gsp::Exists>() || e.as<gsp::InSubquery>()) return gsp::WalkControl::SkipChildren;
    return gsp::WalkControl::Continue;
  }
};

// The first table-qualified name an expression reads at its own level.
class QualifiedName final : public gsp::Visitor {
 public:
  const gsp::CompoundIdentifier* found = nullptr;
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (found) return gsp::WalkControl::SkipChildren;
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() > 1) found = c;
    if (e.as<gsp::Subquery>() || e.as<gsp::Exists>() || e.as<gsp::InSubquery>()) return gsp::WalkControl::SkipChildren;
    return gsp::WalkControl::Continue;
  }
};

// The name a select item gives its column, where the text shows one.
const gsp::Ident* output_name(const gsp::SelectItem& item) {
  if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) return &item.alias;
  if (item.kind != gsp::SelectItem::Kind::Expr) return nullptr;
  if (const auto* i = item.expr.as<gsp::Identifier>()) return &i->ident;
  if (const auto* c = item.expr.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) return &c->parts.back();
  return nullptr;
}

// A set operation's ORDER BY names its output columns, which are the first branch's: two of
// them of one name make the name ambiguous, whatever they hold, since they are two columns.
template <typename Fold>
std::optional<ValidationError> ambiguous_set_order_name(const gsp::Query& q, planner::OrderNames mode,
                                                        const Fold& folded) {
  if (mode != planner::OrderNames::Ambiguous) return std::nullopt;
  const gsp::SetExpr* s = &q.body;
  for (;;) {
    if (const auto* op = s->as<gsp::SetOperation>()) s = op->left.get();
    else if (const auto* b = s->as<gsp::QueryBody>(); b && b->query) s = &b->query->body;
    else break;
  }
  const auto* select = s->as<gsp::Select>();
  if (!select) return std::nullopt;
  for (const gsp::OrderByItem& o : q.order_by) {
    const auto* id = o.expr.as<gsp::Identifier>();
    if (!id) continue;
    const std::string name = folded(id->ident);
    std::size_t carriers = 0;
    for (const gsp::SelectItem& item : select->projection)
      if (const gsp::Ident* own = output_name(item); own && folded(*own) == name) ++carriers;
    if (carriers < 2) continue;
    ErrorKind kind;
    kind.type = ErrorKind::Type::AmbiguousColumn;
    kind.column = id->ident.value;
    return make_error(std::move(kind), "Ambiguous reference to unqualified field '" + id->ident.value + "'");
  }
  return std::nullopt;
}

// A set operation's ORDER BY sorts its output columns: where the engine sorts by nothing else, a
// term that is not an output's name or place (or a COLLATE of one) is refused, unless the
// engine matches it to a select item of a branch written the same way.
std::optional<ValidationError> set_order_expression(const gsp::Query& q, const OutputNameReading& reading) {
  const planner::SetOrderTerms terms = reading.set_order_terms;
  if (terms == planner::SetOrderTerms::AnyExpression || q.order_by.empty()) return std::nullopt;
  const gsp::SetExpr* body = &q.body;
  while (const auto* b = body->as<gsp::QueryBody>()) {
    if (!b->query || !b->query->order_by.empty() || b->query->limit || b->query->with) return std::nullopt;
    body = &b->query->body;
  }
  if (!body->as<gsp::SetOperation>()) return std::nullopt;
  std::vector<std::string> selected;
  if (terms == planner::SetOrderTerms::OutputsOrTheirExpressions) {
    std::vector<const gsp::SetExpr*> todo{body};
    while (!todo.empty()) {
      const gsp::SetExpr* s = todo.back();
      todo.pop_back();
      if (const auto* op = s->as<gsp::SetOperation>()) {
        todo.push_back(op->left.get());
        todo.push_back(op->right.get());
      } else if (const auto* b = s->as<gsp::QueryBody>(); b && b->query) {
        todo.push_back(&b->query->body);
      } else if (const auto* select = s->as<gsp::Select>()) {
        for (const gsp::SelectItem& item : select->projection)
          if (item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias)
            selected.push_back(base::to_lower_full(gsp::to_sql(item.expr)));
      }
    }
  }
  for (const gsp::OrderByItem& o : q.order_by) {
    if (terms == planner::SetOrderTerms::AnyUnqualified) {
      QualifiedName qualified;
      gsp::walk(o.expr, qualified);
      if (!qualified.found) continue;
      return other("Table '" + qualified.found->parts.front().value +
                   "' from one of the SELECTs cannot be used in ORDER BY over UNION, INTERSECT or EXCEPT");
    }
    const gsp::Expr* e = &o.expr;
    for (;;) {
      if (const auto* n = e->as<gsp::Nested>()) e = n->expr.get();
      else if (const auto* c = e->as<gsp::Collate>(); c && terms != planner::SetOrderTerms::OutputsOnly) e = c->expr.get();
      else break;
    }
    if (e->as<gsp::Identifier>()) continue;
    // A qualified name elsewhere is no output's: the binder tells whether its table is in view.
    if (e->as<gsp::CompoundIdentifier>() && terms != planner::SetOrderTerms::OutputsOnly) continue;
    // A place (its range the binder checks); any other constant must be a branch's item.
    if (reading.keys) {
      if (planner::read_key(o.expr, *reading.keys).kind == planner::KeyReading::Kind::Place) continue;
    } else if (const auto* v = e->as<gsp::Value>(); v && v->kind == gsp::ValueKind::Number) {
      continue;
    }
    const std::string written = gsp::to_sql(o.expr);
    if (std::find(selected.begin(), selected.end(), base::to_lower_full(written)) != selected.end()) continue;
    return other("ORDER BY over UNION, INTERSECT or EXCEPT sorts by an output column's name or position" +
                 std::string(terms == planner::SetOrderTerms::OutputsOnly ? "" : ", or by an expression a branch selects") +
                 ", not by " + written);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ValidationError> ambiguous_order_name(const gsp::Statement& statement, const OutputNameReading& reading,
                                                    const schema::SchemaDefinition& schema) {
  const auto* q = statement.as<gsp::Query>();
  if (!q) return std::nullopt;
  // A set operation sorts its rows so wherever it stands: a derived table, a CTE, a subquery.
  struct SetOrders : gsp::Visitor {
    const OutputNameReading& reading;
    std::optional<ValidationError> found;
    explicit SetOrders(const OutputNameReading& r) : reading(r) {}
    gsp::WalkControl enter_query(const gsp::Query& query) override {
      found = set_order_expression(query, reading);
      return found ? gsp::WalkControl::Stop : gsp::WalkControl::Continue;
    }
  } set_orders(reading);
  gsp::walk(*q, set_orders);
  if (set_orders.found) return set_orders.found;
  const planner::OrderNames mode = reading.order_names;
  if (mode == planner::OrderNames::AliasesOnly) return std::nullopt;
  const auto folded = [&](const gsp::Ident& id) {
    return id.quote && !reading.any_case ? id.value : base::to_lower_full(id.value);
  };
  if (q->body.as<gsp::SetOperation>()) return ambiguous_set_order_name(*q, mode, folded);
  const auto* select = q->body.as<gsp::Select>();
  if (!select) return std::nullopt;
  // The printed items of the name, aliased ones first; `aliases_only` for a name read among the
  // aliases after the input's columns.
  const auto carriers = [&](const std::string& name, bool aliases_only) {
    std::vector<std::string> aliased, plain;
    for (const gsp::SelectItem& item : select->projection) {
      if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) {
        if (folded(item.alias) == name) aliased.push_back(gsp::to_sql(item.expr));
      } else if (item.kind == gsp::SelectItem::Kind::Expr && !aliases_only) {
        const gsp::Ident* own = nullptr;
        if (const auto* i = item.expr.as<gsp::Identifier>()) own = &i->ident;
        if (const auto* c = item.expr.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) own = &c->parts.back();
        if (own && folded(*own) == name) plain.push_back(gsp::to_sql(item.expr));
      }
    }
    if (mode == planner::OrderNames::FirstAlias && !aliased.empty()) aliased.resize(1);
    else aliased.insert(aliased.end(), plain.begin(), plain.end());
    return aliased;
  };
  const auto ambiguous = [&](const gsp::Ident& id, bool aliases_only) -> std::optional<ValidationError> {
    const std::vector<std::string> found = carriers(folded(id), aliases_only);
    if (std::all_of(found.begin(), found.end(), [&](const std::string& f) { return f == found.front(); }))
      return std::nullopt;
    ErrorKind kind;
    kind.type = ErrorKind::Type::AmbiguousColumn;
    kind.column = id.value;
    return make_error(std::move(kind), "Ambiguous reference to unqualified field '" + id.value + "'");
  };
  // Whether a name inside an expression may be a column of the input: only where every FROM item
  // is a table of the schema can it be known to be none.
  const auto input_may_have = [&](const gsp::Ident& id) {
    const front::Scopes scopes(std::span(&statement, 1), schema, front::ScopeStyle::Tables);
    for (const front::Frame& f : scopes.frames()) {
      if (f.select != select) continue;
      for (const front::Relation& r : f.relations) {
        if (r.kind != front::Relation::Kind::Table || !r.table) return true;
        const auto t = schema.tables.find(*r.table);
        if (t == schema.tables.end()) return true;
        for (const schema::ColumnDef& c : t->second.columns)
          if (base::to_lower_full(c.name) == base::to_lower_full(id.value)) return true;
      }
      return false;
    }
    return true;
  };
  for (const gsp::OrderByItem& o : q->order_by) {
    if (const auto* id = o.expr.as<gsp::Identifier>()) {
      if (auto e = ambiguous(id->ident, false)) return e;
      continue;
    }
    if (!reading.aliases_in_order_expressions || mode != planner::OrderNames::Ambiguous) continue;
    BareNames names;
    gsp::walk(o.expr, names);
    for (const gsp::Ident* id : names.names)
      if (auto e = ambiguous(*id, true); e && !input_may_have(*id)) return e;
  }
  if (reading.group_names_output_first && select->group_by && mode == planner::OrderNames::Ambiguous)
    for (const gsp::Expr& g : select->group_by->exprs)
      if (const auto* id = g.as<gsp::Identifier>())
        if (auto e = ambiguous(id->ident, false)) return e;
  return std::nullopt;
}

namespace {
constexpr std::string_view kCountLead = "Function '", kCountMiddle = "' does not take ";
}  // namespace

std::string argument_count_refused(std::string_view name, std::size_t count, SqlDialect dialect) {
  return std::string(kCountLead) + std::string(name) + std::string(kCountMiddle) + std::to_string(count) +
         (count == 1 ? " argument" : " arguments") + " in " + std::string(sql_dialect_name(dialect));
}

bool is_argument_count_refused(std::string_view message) {
  return message.starts_with(kCountLead) && message.find(kCountMiddle, kCountLead.size()) != std::string_view::npos;
}

bool cast_type_known(const gsp::DataType& type, SqlDialect dialect) {
  for (const CastRow& row : kCastRows)
    if (row.dialect == dialect) return has_type(row, type);
  return true;
}

bool function_known(std::string_view name, SqlDialect dialect) {
  if (generated(name) || grammar_call(dialect, name)) return true;
  const vernatic::DialectType d = to_dialect_type(dialect);
  return !fv::counts_are_exact(d) || fv::find(d, name) != nullptr;
}

std::optional<ValidationError> unknown_name(const gsp::Statement& statement, SqlDialect dialect,
                                            std::span<const std::string> made) {
  Finder f(dialect, made);
  gsp::walk(statement, f);
  return std::move(f.found);
}

}  // namespace quorlane::validate
