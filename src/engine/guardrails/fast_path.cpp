#include "engine/guardrails/fast_path.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/guardrails/audit.hpp"
#include "engine/guardrails/reads.hpp"
#include "engine/front/names.hpp"
#include "engine/guardrails/rules.hpp"
#include "engine/lineage/access.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/pii/query.hpp"
#include "engine/validate/binding.hpp"

namespace quorlane::guardrails {

namespace {

bool supported(const gsp::Statement& s) {
  if (s.as<gsp::Query>() || s.as<gsp::Delete>() || s.as<gsp::CreateView>() || s.as<gsp::Merge>()) return true;
  if (const auto* i = s.as<gsp::Insert>()) return i->source || !i->returning.empty();
  if (const auto* u = s.as<gsp::Update>()) return !u->returning.empty();
  if (const auto* c = s.as<gsp::CreateTable>()) return static_cast<bool>(c->query);
  return false;
}

const front::Reading& parse(front::Front& input, SqlDialect dialect) {
  return input.statements(gsp::dialect_for_queries(dialect));
}

// The road applies to policies that restrict only what is read, and not to require_where_clause,
// which needs the plan.
bool policy_shape_fits(const PolicyConfig& p) {
  if (p.cost_control || p.query_patterns) return false;
  if (!p.data_protection) return !p.tag_rules.empty();
  const auto& d = *p.data_protection;
  if (d.require_where_clause) return false;
  return !d.blocked_columns.empty() || !d.blocked_tables.empty() || !p.tag_rules.empty();
}

constexpr SqlDialect kTemporaryViews[] = {
#define QL_BUILTIN_RELATION(d, name)
#define QL_SELF_NAMED_ENTRY_RECURSES(d)
#define QL_COLUMN_PATH_IS_UNNEST(d)
#define QL_TEMPORARY_VIEW(d) SqlDialect::d,
#include "engine/guardrails/builtin_relations.def"
#undef QL_BUILTIN_RELATION
#undef QL_SELF_NAMED_ENTRY_RECURSES
#undef QL_COLUMN_PATH_IS_UNNEST
};
constexpr SqlDialect kTemporaryTablesAreSchemaObjects[] = {
#define QL_BUILTIN_RELATION(d, name)
#define QL_SELF_NAMED_ENTRY_RECURSES(d)
#define QL_COLUMN_PATH_IS_UNNEST(d)
#define QL_TEMPORARY_TABLE_IS_SCHEMA_OBJECT(d) SqlDialect::d,
#include "engine/guardrails/builtin_relations.def"
#undef QL_BUILTIN_RELATION
#undef QL_SELF_NAMED_ENTRY_RECURSES
#undef QL_COLUMN_PATH_IS_UNNEST
};

template <std::size_t N>
bool listed(const SqlDialect (&in)[N], SqlDialect d) {
  return std::find(std::begin(in), std::end(in), d) != std::end(in);
}

enum class Ends : std::uint8_t { Temporary, SinceCommit, ToSavepoint, AtCommit, Opens, Savepoint, Releases };
struct StatementEndingMakes {
  std::string_view keyword, word;
  Ends what;
};
constexpr StatementEndingMakes kStatementsEndingMakes[] = {
#define QL_STATEMENT_ENDING_MAKES(keyword, word, what) {keyword, word, Ends::what},
#include "engine/guardrails/statements_ending_makes.def"
};

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The first word of `rest`, lower case.
std::string first_word(std::string_view rest) {
  std::size_t at = 0;
  while (at < rest.size() && space(rest[at])) ++at;
  std::string out;
  while (at < rest.size() && !space(rest[at]) && rest[at] != ';') out += base::ascii_lower(rest[at++]);
  return out;
}

// The savepoint `rest` names after the words TO and SAVEPOINT: a quoted name as written, else in
// lower case.
std::string savepoint_named(std::string_view rest) {
  for (;;) {
    std::size_t at = 0;
    while (at < rest.size() && space(rest[at])) ++at;
    rest.remove_prefix(at);
    const std::string word = first_word(rest);
    if (word != "to" && word != "savepoint") break;
    rest.remove_prefix(word.size());
  }
  if (!rest.empty() && rest.front() == '"') {
    const std::size_t close = rest.find('"', 1);
    return std::string(rest.substr(0, close == std::string_view::npos ? rest.size() : close + 1));
  }
  return first_word(rest);
}

// Lower case, each run of blanks one space.
std::string words(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (!space(c)) out += base::ascii_lower(c);
    else if (!out.empty() && out.back() != ' ') out += ' ';
  return out;
}

// The relations the text itself makes or renames (CREATE TABLE / VIEW, SELECT INTO, RENAME), in
// lower case, as they stand after each statement read so far: a read is of the text's own only
// after the make and while it stands (not after its DROP, a rename away, the end of temporary
// relations, the rollback of the transaction that made it, or the commit that drops it). One made
// only IF NOT EXISTS may be the one made before; a temporary one answers its bare name alone (the
// name under a schema is still the one made before). A permanent CREATE, OR REPLACE too, fails
// where a relation of that name stands (of another kind, for OR REPLACE, or with other columns):
// only a temporary one shadows whatever was made before.
class MadeRelations final : public gsp::Visitor {
 public:
  explicit MadeRelations(SqlDialect dialect)
      : temporary_views_(listed(kTemporaryViews, dialect)),
        temporary_tables_(!listed(kTemporaryTablesAreSchemaObjects, dialect)) {}
  struct Made {
    std::string last, full;
    bool temporary = false;
    bool created = false;
    bool since_commit = true;
    bool dropped_at_commit = false;
    std::size_t savepoints = 0;  // how many savepoints stood when it was made
  };
  enum class Makes : std::uint8_t { No, Shadowing, WhereOneMayStand };
  // Whether the text, at this point, makes the relation read as `name` (its last part `last`),
  // both lower case.
  Makes makes(std::string_view name, std::string_view last) const {
    const bool qualified = name != last;
    Makes out = Makes::No;
    for (const Made& m : made_) {
      if (m.last != last) continue;
      if (qualified && !(m.full == name || (m.full == m.last && !m.temporary))) continue;
      if (m.temporary || !m.created) return Makes::Shadowing;
      out = Makes::WhereOneMayStand;
    }
    return out;
  }
  // Takes in what the statement makes and ends.
  void read(const gsp::Statement& s) {
    if (const auto* c = s.as<gsp::CreateTable>(); c && !c->if_not_exists) {
      std::string options;
      for (const auto& o : c->options) options += " " + o.text;
      const bool at_commit = words(options).find("on commit drop") != std::string::npos;
      // Outside a transaction, one dropped at commit is gone when its statement ends.
      if (!at_commit || in_transaction_) {
        add(c->name, temporary_tables_ && base::ascii_lower(c->temporary).find("temp") != std::string::npos, true);
        made_.back().dropped_at_commit = at_commit;
      }
    }
    if (const auto* v = s.as<gsp::CreateView>(); v && !v->if_not_exists)
      add(v->name, temporary_views_ && v->temporary, true);
    if (const auto* r = s.as<gsp::RenameTable>())
      for (const auto& pair : r->pairs) {
        end(pair.first);
        add(pair.second);
      }
    if (const auto* a = s.as<gsp::AlterTable>())
      for (const auto& action : a->actions) {
        using K = gsp::AlterTableAction::Kind;
        if (action.kind == K::RenameTable || action.kind == K::SwapWith ||
            (action.kind == K::Other && base::ascii_lower(action.text).find("schema") != std::string::npos))
          end(a->name);
        if (action.kind == K::SwapWith) end(action.table_name);
        if (action.kind == K::RenameTable) add(action.table_name);
      }
    if (const auto* d = s.as<gsp::Drop>();
        d && (d->object == gsp::ObjectKind::Table || d->object == gsp::ObjectKind::View ||
              d->object == gsp::ObjectKind::MaterializedView))
      for (const auto& n : d->names) end(n);
    if (const auto* o = s.as<gsp::OtherStatement>()) {
      const std::string word = first_word(o->rest);
      for (const auto& e : kStatementsEndingMakes)
        if (o->keyword == e.keyword && (e.word.empty() || word == e.word)) {
          ends(e.what, o->rest);
          break;
        }
    }
    gsp::walk(s, *this);
  }
  void enter_select(const gsp::Select& s) override {
    if (s.into && !s.into->name.parts.empty()) add(s.into->name, temporary_tables_ && s.into->temporary, true);
  }

 private:
  void add(const gsp::ObjectName& n, bool temporary = false, bool created = false) {
    const auto* last = n.last();
    if (!last) return;
    std::string full;
    for (const auto& part : n.parts) full += (full.empty() ? "" : ".") + base::ascii_lower(part.value);
    made_.push_back({base::ascii_lower(last->value), std::move(full), temporary, created});
    made_.back().savepoints = savepoints_.size();
  }
  // A name dropped or moved away: whatever the text made of it is gone (a drop under a schema
  // may take the one made before instead; taking the text's is the side that refuses).
  void end(const gsp::ObjectName& n) {
    if (const auto* last = n.last())
      std::erase_if(made_, [&](const Made& m) { return m.last == base::ascii_lower(last->value); });
  }
  void ends(Ends what, std::string_view rest) {
    // The last savepoint of the name the statement gives, if the text set it.
    const auto named = [&]() -> std::optional<std::size_t> {
      const std::string name = savepoint_named(rest);
      for (std::size_t i = savepoints_.size(); i-- > 0;)
        if (savepoints_[i] == name) return i;
      return std::nullopt;
    };
    switch (what) {
      case Ends::Temporary: std::erase_if(made_, [](const Made& m) { return m.temporary; }); break;
      case Ends::SinceCommit:
        std::erase_if(made_, [](const Made& m) { return m.since_commit; });
        in_transaction_ = false;
        savepoints_.clear();
        break;
      case Ends::ToSavepoint:
        if (const auto at = named()) {
          std::erase_if(made_, [&](const Made& m) { return m.since_commit && m.savepoints > *at; });
          savepoints_.resize(*at + 1);
        } else {
          std::erase_if(made_, [](const Made& m) { return m.since_commit; });
        }
        break;
      case Ends::AtCommit:
        std::erase_if(made_, [](const Made& m) { return m.dropped_at_commit; });
        for (Made& m : made_) m.since_commit = false;
        in_transaction_ = false;
        savepoints_.clear();
        break;
      case Ends::Opens: in_transaction_ = true; break;
      case Ends::Savepoint: savepoints_.push_back(savepoint_named(rest)); break;
      case Ends::Releases:
        if (const auto at = named()) {
          savepoints_.resize(*at);
          for (Made& m : made_) m.savepoints = std::min(m.savepoints, *at);
        }
        break;
    }
  }
  bool temporary_views_, temporary_tables_;
  bool in_transaction_ = false;
  std::vector<Made> made_;
  std::vector<std::string> savepoints_;  // those standing, in the order set
};

struct BuiltinRelation {
  SqlDialect dialect;
  std::string_view name;
};
constexpr BuiltinRelation kBuiltinRelations[] = {
#define QL_BUILTIN_RELATION(d, name) {SqlDialect::d, name},
#define QL_SELF_NAMED_ENTRY_RECURSES(d)
#define QL_COLUMN_PATH_IS_UNNEST(d)
#include "engine/guardrails/builtin_relations.def"
#undef QL_BUILTIN_RELATION
#undef QL_SELF_NAMED_ENTRY_RECURSES
#undef QL_COLUMN_PATH_IS_UNNEST
};
constexpr SqlDialect kSelfNamedEntryRecurses[] = {
#define QL_BUILTIN_RELATION(d, name)
#define QL_SELF_NAMED_ENTRY_RECURSES(d) SqlDialect::d,
#define QL_COLUMN_PATH_IS_UNNEST(d)
#include "engine/guardrails/builtin_relations.def"
#undef QL_BUILTIN_RELATION
#undef QL_SELF_NAMED_ENTRY_RECURSES
#undef QL_COLUMN_PATH_IS_UNNEST
};
constexpr SqlDialect kColumnPathIsUnnest[] = {
#define QL_BUILTIN_RELATION(d, name)
#define QL_SELF_NAMED_ENTRY_RECURSES(d)
#define QL_COLUMN_PATH_IS_UNNEST(d) SqlDialect::d,
#include "engine/guardrails/builtin_relations.def"
#undef QL_BUILTIN_RELATION
#undef QL_SELF_NAMED_ENTRY_RECURSES
#undef QL_COLUMN_PATH_IS_UNNEST
};


bool builtin_relation(SqlDialect d, std::string_view lower) {
  return std::any_of(std::begin(kBuiltinRelations), std::end(kBuiltinRelations), [&](const BuiltinRelation& b) {
    if (b.dialect != d) return false;
    if (b.name.ends_with('*')) return lower.starts_with(b.name.substr(0, b.name.size() - 1));
    return lower == b.name;
  });
}

// The FROM items that stand for one of the text's own names rather than a relation made
// before it: a WITH entry's own name in its body where that is its recursion, and t.arr after
// a FROM item t where that is the rows of t's column.
class OwnNames final : public gsp::Visitor {
 public:
  bool recursion_unwritten = false;
  std::vector<std::string> items;  // every WITH entry, alias and table name, lower case
  std::vector<const gsp::TableFactor*> own;
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    if (!q.with) return gsp::WalkControl::Continue;
    for (const auto& cte : q.with->ctes) {
      items.push_back(base::ascii_lower(cte.alias.value));
      if (!(q.with->recursive || recursion_unwritten) || !cte.query) continue;
      SelfNamed inner(items.back());
      gsp::walk(*cte.query, inner);
      own.insert(own.end(), inner.found.begin(), inner.found.end());
    }
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (const auto* n = t.as<gsp::NamedTable>()) {
      if (n->alias) items.push_back(base::ascii_lower(n->alias->name.value));
      if (const auto* last = n->name.last()) items.push_back(base::ascii_lower(last->value));
    }
    return gsp::WalkControl::Continue;
  }

 private:
  struct SelfNamed final : gsp::Visitor {
    explicit SelfNamed(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<const gsp::TableFactor*> found;
    gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
      if (const auto* n = t.as<gsp::NamedTable>(); n && !n->args && n->name.parts.size() == 1 &&
                                                   base::ascii_lower(n->name.parts[0].value) == name)
        found.push_back(&t);
      return gsp::WalkControl::Continue;
    }
  };
};

// Whether the schema lists a table under the name's last part (a qualifier the schema leaves
// out, or a quoted path read as one part).
bool described_by_last_part(const schema::SchemaDefinition& schema, std::string_view lower) {
  const std::size_t dot = lower.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view last = lower.substr(dot + 1);
  return std::any_of(schema.tables.begin(), schema.tables.end(), [&](const auto& entry) {
    const std::string key = base::ascii_lower(entry.first);
    return key == last || key.ends_with("." + std::string(last));
  });
}

}  // namespace

std::vector<RelationNotDescribed> relations_not_described(front::Front& input) {
  const schema::SchemaDefinition& schema = input.schema();
  const gsp::Dialect d = gsp::dialect_for_queries(schema.dialect);
  // A statement that runs a query (PREPARE s AS q) reads where it stands, before what follows.
  std::string_view text = input.sql();
  if (const std::string_view run = input.queries_run_text(d); run != input.interval_text() && input.read(run, d))
    text = run;
  const auto& statements = input.read(text, d);
  if (!statements) return {};
  const auto* scopes = input.scopes_of(text, d, front::ScopeStyle::Tables);
  if (!scopes) return {};
  OwnNames own;
  own.recursion_unwritten = listed(kSelfNamedEntryRecurses, schema.dialect);
  for (const auto& s : *statements) gsp::walk(s, own);
  const bool paths_unnest = listed(kColumnPathIsUnnest, schema.dialect);
  std::vector<RelationNotDescribed> out;
  // One walk in the text's order: each statement's reads see what the statements before it made.
  MadeRelations made(schema.dialect);
  std::size_t walked = 0;
  for (const front::Relation* t : scopes->every_table()) {
    for (; walked < t->statement && walked < statements->size(); ++walked) made.read((*statements)[walked]);
    // The reader's own keys may be of what the text makes (a table with its columns): only the
    // given schema's describe a relation.
    const auto given = [&](const std::string* key) { return key && schema.tables.contains(*key); };
    if (given(t->table) || std::any_of(t->reached.begin(), t->reached.end(), given)) continue;
    const std::string lower = base::ascii_lower(t->name);
    const MadeRelations::Makes makes = made.makes(lower, base::ascii_lower(t->shown));
    if (makes == MadeRelations::Makes::Shadowing) continue;
    if (builtin_relation(schema.dialect, lower) || described_by_last_part(schema, lower)) continue;
    if (t->factor && std::find(own.own.begin(), own.own.end(), t->factor) != own.own.end()) continue;
    if (const std::size_t dot = lower.find('.'); paths_unnest && dot != std::string::npos &&
        std::find(own.items.begin(), own.items.end(), lower.substr(0, dot)) != own.items.end())
      continue;
    const RelationNotDescribed found{t->name, makes == MadeRelations::Makes::WhereOneMayStand};
    if (std::find(out.begin(), out.end(), found) == out.end()) out.push_back(found);
  }
  return out;
}

namespace {

namespace operand_family {
constexpr std::uint8_t Integer = 1, Numeric = 2, Text = 4, Boolean = 8, Quoted = 16;
// Beside a family: an array of it.
constexpr std::uint8_t Array = 32;
}  // namespace operand_family

struct OperandFamilyRow {
  SqlDialect dialect;
  std::uint8_t family;
  std::string_view types;
};
struct NoBuiltinOperator {
  SqlDialect dialect;
  std::string_view ops;
  std::uint8_t left, right;  // right 0: a prefix operator
};
struct NoBuiltinCast {
  SqlDialect dialect;
  std::uint8_t from;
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
struct CallResult {
  SqlDialect dialect;
  std::uint8_t family;  // 0: the family its arguments share
  std::string_view names;
};
constexpr CallResult kCallResults[] = {
#define QL_CALL_RESULT(d, family, names) {SqlDialect::d, family, names},
#define QL_CALL_RESULT_OF_ARGUMENTS(d, names) {SqlDialect::d, 0, names},
#include "engine/guardrails/operators_no_builtin_takes.def"
};
struct OperatorResult {
  SqlDialect dialect;
  std::string_view ops;
  std::uint8_t left, right, result;  // right 0: a prefix operator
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
  if (const std::size_t open = out.find('('); open != std::string::npos) out.erase(open);
  while (!out.empty() && out.back() == ' ') out.pop_back();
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

// The family of a type name as a cast or a schema writes it; 0 where none holds it.
std::uint8_t type_family(SqlDialect d, const std::string& name, int arrays) {
  for (const auto& row : kOperandFamilies)
    if (row.dialect == d && in_word_list(row.types, name))
      return arrays ? static_cast<std::uint8_t>(row.family | Array) : row.family;
  return 0;
}

// The family the engine types each operand of: a literal, a cast, a schema column, a builtin's
// call or operator, a scalar subquery's one column; 0 where it cannot be told, which judges no
// operator over it. Each expression is typed once.
class OperandTypes {
 public:
  OperandTypes(SqlDialect d, const schema::SchemaDefinition* schema) : dialect_(d), schema_(schema) {}

  // The relations a block reads, innermost last: a schema table by its alias or name, or an
  // alias (or none) of what the schema does not describe.
  struct Relation {
    std::string name;  // lower case
    const schema::TableDef* table = nullptr;
  };
  struct Block {
    std::vector<Relation> relations;
    bool unknown = false;  // some relation's columns cannot be told
  };
  void enter(const gsp::Select& s) { blocks_.push_back(block_of(s)); }
  void leave() {
    if (!blocks_.empty()) blocks_.pop_back();
  }
  void enter_with(const gsp::Query& q) {
    std::vector<std::string> names;
    if (q.with)
      for (const auto& cte : q.with->ctes) names.push_back(base::ascii_lower(cte.alias.value));
    withs_.push_back(std::move(names));
  }
  void leave_with() {
    if (!withs_.empty()) withs_.pop_back();
  }

  std::uint8_t of(const gsp::Expr* e) {
    while (e && e->as<gsp::Nested>()) e = e->as<gsp::Nested>()->expr.get();
    if (!e) return 0;
    if (const auto found = known_.find(e); found != known_.end()) return found->second;
    const std::uint8_t f = vernatic::maybe_grow([&] { return typed(*e); });
    known_.emplace(e, f);
    return f;
  }

  // The family of a query's one column, where it is one plain block.
  std::uint8_t output(const gsp::Query& q) {
    const gsp::Query* in = &q;
    // ((SELECT 1)): the query in parentheses.
    for (const gsp::QueryBody* p = in->body.as<gsp::QueryBody>(); p && p->query && !in->with; p = in->body.as<gsp::QueryBody>())
      in = p->query.get();
    if (in->with) return 0;
    const auto* s = in->body.as<gsp::Select>();
    if (!s || s->projection.size() != 1) return 0;
    const gsp::SelectItem& item = s->projection.front();
    if (item.kind != gsp::SelectItem::Kind::Expr && item.kind != gsp::SelectItem::Kind::ExprWithAlias) return 0;
    blocks_.push_back(block_of(*s));
    const std::uint8_t f = of(&item.expr);
    blocks_.pop_back();
    return f;
  }

 private:
  std::uint8_t typed(const gsp::Expr& e) {
    if (const auto* v = e.as<gsp::Value>()) {
      if (v->kind == gsp::ValueKind::Boolean) return Boolean;
      if (v->kind == gsp::ValueKind::String) return Quoted;
      if (v->kind == gsp::ValueKind::Number)
        return v->text.find_first_of(".eE") == std::string::npos ? Integer : Numeric;
      return 0;
    }
    if (const auto* c = e.as<gsp::Cast>()) {
      int arrays = 0;
      const std::string to = type_name(c->type, &arrays);
      return type_family(dialect_, to, arrays);
    }
    if (const auto* arr = e.as<gsp::ArrayLiteral>()) {
      std::uint8_t each = 0;
      for (const auto& item : arr->items) {
        const std::uint8_t f = of(&item);
        if (!f || (each && f != each)) return 0;
        each = f;
      }
      return each ? static_cast<std::uint8_t>(each | Array) : 0;
    }
    if (const auto* u = e.as<gsp::UnaryOp>()) {
      if (u->op == gsp::UnaryOperator::Not) return Boolean;
      const std::string_view op = u->op == gsp::UnaryOperator::Minus ? "-"
                                  : u->op == gsp::UnaryOperator::Plus ? "+"
                                  : u->op == gsp::UnaryOperator::Abs  ? "@"
                                                                       : "";
      return op.empty() ? 0 : result_of(op, of(u->expr.get()), 0);
    }
    if (const auto* b = e.as<gsp::BinaryOp>()) {
      const std::string_view op =
          b->op == gsp::BinaryOperator::Custom ? std::string_view(b->custom_op) : gsp::binary_operator_text(b->op);
      const std::uint8_t right = of(b->right.get());
      return right ? result_of(op, of(b->left.get()), right) : 0;
    }
    if (e.as<gsp::Like>() || e.as<gsp::InList>() || e.as<gsp::InSubquery>() || e.as<gsp::Between>() ||
        e.as<gsp::Exists>() || e.as<gsp::IsDistinctFrom>() || e.as<gsp::AnyAll>())
      return Boolean;
    if (const auto* q = e.as<gsp::Subquery>()) return q->query ? output(*q->query) : 0;
    if (const auto* id = e.as<gsp::Identifier>()) return column(nullptr, id->ident.value);
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() == 2)
      return column(&c->parts.front().value, c->parts.back().value);
    if (const auto* f = e.as<gsp::FunctionCall>()) return call(*f);
    return 0;
  }

  std::uint8_t result_of(std::string_view op, std::uint8_t left, std::uint8_t right) const {
    if (!left || ((left | right) & Array)) return 0;
    for (const auto& r : kOperatorResults)
      if (r.dialect == dialect_ && (r.right == 0) == (right == 0) && (r.left & left) && (right == 0 || (r.right & right)) &&
          in_word_list(r.ops, op))
        return r.result;
    return 0;
  }

  // A builtin's result, where the call is the builtins' (no schema, or theirs).
  std::uint8_t call(const gsp::FunctionCall& f) {
    if (!f.name.last() || f.args.kind != gsp::FunctionArguments::Kind::List || f.parameters.kind != gsp::FunctionArguments::Kind::None)
      return 0;
    if (f.name.parts.size() == 2) {
      const std::string schema = base::ascii_lower(f.name.parts.front().value);
      if (std::none_of(std::begin(kBuiltinOperatorSchemas), std::end(kBuiltinOperatorSchemas),
                       [&](const BuiltinOperatorSchema& r) { return r.dialect == dialect_ && r.schema == schema; }))
        return 0;
    } else if (f.name.parts.size() != 1) {
      return 0;
    }
    const std::string name = base::ascii_lower(f.name.last()->value);
    for (const auto& r : kCallResults) {
      if (r.dialect != dialect_ || !in_word_list(r.names, name)) continue;
      if (r.family) return r.family;
      // The family its arguments share; a quoted text or NULL takes the others'.
      std::uint8_t shared = 0;
      bool quoted = false;
      for (const auto& a : f.args.list.args) {
        if (a.kind != gsp::FunctionArg::Kind::Unnamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr) return 0;
        const gsp::Expr* x = a.arg.expr.get();
        while (x && x->as<gsp::Nested>()) x = x->as<gsp::Nested>()->expr.get();
        if (const auto* v = x ? x->as<gsp::Value>() : nullptr; v && v->kind == gsp::ValueKind::Null) continue;
        const std::uint8_t g = of(x);
        if (g == Quoted) {
          quoted = true;
          continue;
        }
        if (!g) return 0;
        if (!shared || shared == g) shared = g;
        else if ((shared | g) == (Integer | Numeric)) shared = Numeric;
        else return 0;
      }
      return shared ? shared : quoted ? Text : 0;
    }
    return 0;
  }

  // A column's family from the schema: the innermost block whose relations hold the name, where
  // no relation there of unknown columns may hold it instead.
  std::uint8_t column(const std::string* qualifier, const std::string& name) const {
    if (!schema_) return 0;
    const std::string q = qualifier ? base::ascii_lower(*qualifier) : std::string();
    for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b) {
      for (const auto& r : b->relations) {
        if (qualifier && r.name != q) continue;
        if (!r.table) return 0;
        for (const auto& c : r.table->columns)
          if (base::ascii_iequals(c.name, name)) {
            int arrays = 0;
            std::string type = base::ascii_lower(c.type);
            while (type.ends_with("[]")) {
              type.resize(type.size() - 2);
              ++arrays;
            }
            if (const std::size_t open = type.find('('); open != std::string::npos) type.erase(open);
            while (!type.empty() && type.back() == ' ') type.pop_back();
            return type_family(dialect_, type, arrays);
          }
        if (qualifier) return 0;
      }
      if (b->unknown) return 0;
    }
    return 0;
  }

  Block block_of(const gsp::Select& s) const {
    Block b;
    for (const auto& from : s.from) {
      add(from.relation, b);
      for (const auto& j : from.joins) add(j.relation, b);
    }
    if (!s.lateral_views.empty()) b.unknown = true;
    return b;
  }
  void add(const gsp::TableFactor& f, Block& b) const {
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
    const bool renamed = t && t->alias && !t->alias->columns.empty();
    if (t && !t->args && !renamed && schema_ && !with_named(*t)) {
      const std::string written = gsp::to_sql(t->name);
      if (const auto found = lineage::access::lookup_table(*schema_, written)) r.table = found->table;
    }
    if (!r.table) b.unknown = true;
    b.relations.push_back(std::move(r));
  }
  bool with_named(const gsp::NamedTable& t) const {
    if (t.name.parts.size() != 1) return false;
    const std::string name = base::ascii_lower(t.name.parts.front().value);
    return std::any_of(withs_.begin(), withs_.end(), [&](const std::vector<std::string>& names) {
      return std::find(names.begin(), names.end(), name) != names.end();
    });
  }

  SqlDialect dialect_;
  const schema::SchemaDefinition* schema_;
  std::vector<Block> blocks_;
  std::vector<std::vector<std::string>> withs_;
  std::unordered_map<const gsp::Expr*, std::uint8_t> known_;
};

class OperandFamilies final : public gsp::Visitor {
 public:
  OperandFamilies(SqlDialect d, const schema::SchemaDefinition* schema) : dialect_(d), types_(d, schema) {}
  std::vector<std::string> found;

  gsp::WalkControl enter_query(const gsp::Query& q) override {
    types_.enter_with(q);
    return gsp::WalkControl::Continue;
  }
  void leave_query(const gsp::Query&) override { types_.leave_with(); }
  void enter_select(const gsp::Select& s) override { types_.enter(s); }
  void leave_select(const gsp::Select&) override { types_.leave(); }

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
      if (in->subquery) judge(e, "=", family(in->expr.get()), types_.output(*in->subquery));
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
      std::uint8_t from = family(c->expr.get());
      int arrays = 0;
      const std::string to = type_name(c->type, &arrays);
      // An array's cast casts each element; an array to a scalar or back is another question.
      if (((from & Array) != 0) != (arrays > 0)) from = 0;
      from &= static_cast<std::uint8_t>(~Array);
      if (from && std::any_of(std::begin(kNoBuiltinCasts), std::end(kNoBuiltinCasts), [&](const NoBuiltinCast& r) {
            return r.dialect == dialect_ && (r.from & from) && in_word_list(r.types, to);
          }))
        add(e);
    }
    return gsp::WalkControl::Continue;
  }

 private:
  void add(const gsp::Expr& e) {
    std::string said = gsp::to_sql(e);
    if (std::find(found.begin(), found.end(), said) == found.end()) found.push_back(std::move(said));
  }
  std::uint8_t family(const gsp::Expr* e) { return types_.of(e); }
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
    const std::uint8_t whole = family(list);
    if (whole & Array) judge(e, op, family(left), static_cast<std::uint8_t>(whole & ~Array));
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
  void judge(const gsp::Expr& e, std::string_view op, std::uint8_t left, std::uint8_t right) {
    if (!left || (right == 0) != (e.as<gsp::UnaryOp>() != nullptr)) return;
    // An array's operators are the array's (|| appends, = compares whole arrays).
    if ((left | right) & Array) return;
    if (std::any_of(std::begin(kNoBuiltinOperators), std::end(kNoBuiltinOperators), [&](const NoBuiltinOperator& r) {
          return r.dialect == dialect_ && (r.right == 0) == (right == 0) && (r.left & left) &&
                 (right == 0 || (r.right & right)) && in_word_list(r.ops, op);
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

std::vector<std::string> operators_no_builtin_takes(front::Front& input) {
  const SqlDialect dialect = input.schema().dialect;
  if (std::none_of(std::begin(kNoBuiltinOperators), std::end(kNoBuiltinOperators),
                   [&](const NoBuiltinOperator& r) { return r.dialect == dialect; }))
    return {};
  const auto& statements = parse(input, dialect);
  if (!statements) return {};
  OperandFamilies v(dialect, &input.schema());
  for (const auto& s : *statements) gsp::walk(s, v);
  return std::move(v.found);
}

bool fast_path_supported(std::string_view sql, SqlDialect dialect) {
  front::Front input(sql, nullptr);
  return fast_path_supported(input, dialect);
}

bool fast_path_supported(front::Front& input, SqlDialect dialect) {
  const auto& statements = parse(input, dialect);
  return statements && !statements->empty() && std::all_of(statements->begin(), statements->end(), supported);
}

std::optional<PolicyResult> quick_check_data_protection(front::Front& input, const PolicyConfig& policy,
                                                        std::uint64_t evaluation_ms) {
  const std::string_view sql = input.sql();
  const schema::SchemaDefinition& schema = input.schema();
  if (!policy_shape_fits(policy) || !fast_path_supported(input, schema.dialect)) return std::nullopt;
  // What a call given a literal text reads is judged on the full road, from that text.
  const auto unshown = pii::unshown_reads(input);
  if (std::any_of(unshown.begin(), unshown.end(), [](const pii::UnshownRead& u) { return u.text || u.pattern; }))
    return std::nullopt;
  Findings found;
  for (const auto& access : rule_accesses(input)) {
    check_tag_rules_for_access(access, schema, policy.tag_rules, found);
    if (policy.data_protection)
      for (const auto& entry : policy.data_protection->blocked_columns) check_blocked_column(schema, entry, access, found);
  }
  if (policy.data_protection)
    for (const auto& access : sorted_accesses(pii::written_columns(input)))
      for (const auto& entry : policy.data_protection->blocked_columns) check_blocked_column(schema, entry, access, found);

  const bool tables_blocked = policy.data_protection && !policy.data_protection->blocked_tables.empty();
  const gsp::Dialect dialect = gsp::dialect_for_queries(schema.dialect);
  if (tables_blocked) {
    const auto& statements = parse(input, schema.dialect);
    for (const auto& s : *statements)
      if (!s.as<gsp::Query>() && !s.as<gsp::CreateView>() && !s.as<gsp::CreateTable>()) return std::nullopt;
    // Every table the text names, wherever a query stands; repeats go by the whole name, so that
    // two schemas' tables of one name both stay.
    for (const front::Relation* t : input.scopes(dialect, front::ScopeStyle::Tables)->tables())
      for (const auto& entry : policy.data_protection->blocked_tables)
        check_blocked_table(schema, entry, t->name, t->name, found, t->reached);
  }

  // Calls whose reads the text does not show cannot be checked against what the policy restricts.
  QueryReads calls;
  calls.text_queries = text_query_calls(*parse(input, schema.dialect), dialect, &schema);
  // And the relations that hold what any table holds (the planner's statistics).
  for (const auto& u : unshown)
    if (u.reads == safety::TextReads::Everything &&
        std::find(calls.text_queries.begin(), calls.text_queries.end(), u.name) == calls.text_queries.end())
      calls.text_queries.push_back(u.name);
  if (policy.data_protection && !policy.data_protection->blocked_columns.empty())
    check_unjudged_reads(calls, "blocked_columns", PolicyCategory::DataProtection, "the blocked columns", true, found);
  if (tables_blocked)
    check_unjudged_reads(calls, "blocked_tables", PolicyCategory::DataProtection, "the blocked tables", true, found);
  if (!policy.tag_rules.empty())
    check_unjudged_reads(calls, "tag_rules", PolicyCategory::TagRules, "the tag rules", tag_rules_block(policy), found);

  const std::uint64_t evaluated = (tables_blocked ? 1 : 0) + (policy.tag_rules.empty() ? 0 : 1) +
                                  (policy.data_protection && !policy.data_protection->blocked_columns.empty() ? 1 : 0);
  PolicyResult r;
  r.allowed = found.violations.empty();
  r.audit = build_audit(sql, {r.allowed, found.violations.size(), found.warnings.size(), evaluated, evaluation_ms});
  r.violations = std::move(found.violations);
  r.warnings = std::move(found.warnings);
  r.policies_evaluated = evaluated;
  return r;
}

std::optional<PolicyResult> quick_check_blocked_columns(front::Front&, const PolicyConfig&, std::uint64_t) {
  return std::nullopt;
}

std::optional<PolicyResult> quick_check_blocked_tables(front::Front&, const PolicyConfig&, std::uint64_t) {
  return std::nullopt;
}

}  // namespace quorlane::guardrails
