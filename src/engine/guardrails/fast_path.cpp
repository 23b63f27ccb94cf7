#include "engine/guardrails/fast_path.hpp"

#include <algorithm>
#include <cstdio>

#include "base/ascii.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/guardrails/audit.hpp"
#include "engine/guardrails/reads.hpp"
#include "engine/guardrails/statement_words.hpp"
#include "engine/front/names.hpp"
#include "engine/guardrails/rules.hpp"
#include "engine/pii/query.hpp"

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

constexpr SqlDialect kTemporaryTablesOutliveRollback[] = {
#define QL_BUILTIN_RELATION(d, name)
#define QL_SELF_NAMED_ENTRY_RECURSES(d)
#define QL_COLUMN_PATH_IS_UNNEST(d)
#define QL_TEMPORARY_TABLE_OUTLIVES_ROLLBACK(d) SqlDialect::d,
#include "engine/guardrails/builtin_relations.def"
#undef QL_BUILTIN_RELATION
#undef QL_SELF_NAMED_ENTRY_RECURSES
#undef QL_COLUMN_PATH_IS_UNNEST
};

struct TemporarySchema {
  SqlDialect dialect;
  std::string_view schema;
};
constexpr TemporarySchema kTemporarySchemas[] = {
#define QL_BUILTIN_RELATION(d, name)
#define QL_SELF_NAMED_ENTRY_RECURSES(d)
#define QL_COLUMN_PATH_IS_UNNEST(d)
#undef QL_TEMPORARY_SCHEMA
#define QL_TEMPORARY_SCHEMA(d, schema) {SqlDialect::d, schema},
#include "engine/guardrails/builtin_relations.def"
#undef QL_BUILTIN_RELATION
#undef QL_SELF_NAMED_ENTRY_RECURSES
#undef QL_COLUMN_PATH_IS_UNNEST
#undef QL_TEMPORARY_SCHEMA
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

// Words after a temporary make's columns that name what may not exist (a parent, a place of
// storage, a setting) or that a temporary table may refuse (partitions): the make may fail.
constexpr std::string_view kOptionsThatMayFail[] = {"inherits", "tablespace", "with", "partition", "using"};
// The type names a default of each kind of literal fits, and those an identity takes.
constexpr std::string_view kNumberTypes =
    "smallint,int2,integer,int,int4,bigint,int8,numeric,decimal,real,float4,float8,double precision,float,"
    "tinyint,mediumint,double,serial,bigserial";
constexpr std::string_view kTextTypes =
    "text,varchar,character varying,char,character,bpchar,name,string,nvarchar,nchar,clob,tinytext,mediumtext,longtext";
constexpr std::string_view kIdentityTypes = "smallint,int2,integer,int,int4,bigint,int8";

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
        temporary_tables_(!listed(kTemporaryTablesAreSchemaObjects, dialect)),
        temporary_outlives_rollback_(listed(kTemporaryTablesOutliveRollback, dialect)),
        fold_(vernatic::name_fold(to_dialect_type(dialect))) {
    for (const auto& t : kTemporarySchemas)
      if (t.dialect == dialect) temporary_schemas_.push_back(t.schema);
  }
  struct Made {
    std::string last, full;
    bool temporary = false;
    bool created = false;
    bool since_commit = true;
    bool dropped_at_commit = false;
    std::size_t savepoints = 0;  // how many savepoints stood when it was made
    bool qualified_only = false;  // a temporary one made under a schema that is not the temporary one
  };
  enum class Makes : std::uint8_t { No, Shadowing, WhereOneMayStand };
  // Whether the text, at this point, makes the relation read as `name` (its last part `last`),
  // both lower case.
  Makes makes(std::string_view name, std::string_view last) const {
    const bool qualified = name != last;
    Makes out = Makes::No;
    for (const Made& m : made_) {
      if (m.last != last) continue;
      if (m.qualified_only && (!qualified || m.full != name)) continue;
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
      // Outside a transaction, one dropped at commit is gone when its statement ends; a make of two
      // columns of one name fails.
      const bool temporary = temporary_tables_ && base::ascii_lower(c->temporary).find("temp") != std::string::npos;
      const Placed placed = temporary ? temporary_placed(c->name) : Placed::Bare;
      if ((!at_commit || in_transaction_) && !repeats_a_column(*c) && placed != Placed::Fails &&
          !(temporary && may_fail(*c))) {
        add(c->name, temporary, true);
        made_.back().dropped_at_commit = at_commit;
        made_.back().qualified_only = placed == Placed::QualifiedOnly;
      }
    }
    if (const auto* v = s.as<gsp::CreateView>(); v && !v->if_not_exists) {
      const bool temporary = temporary_views_ && v->temporary;
      if (!(temporary && v->query && query_may_fail(*v->query, false))) add(v->name, temporary, true);
    }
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
  enum class Placed : std::uint8_t { Bare, QualifiedOnly, Fails };
  // Where a temporary make under a schema stands: the temporary schema is the bare name's; under
  // another one it fails where the dialect keeps such tables apart, else it answers that name alone.
  Placed temporary_placed(const gsp::ObjectName& n) const {
    if (n.parts.size() < 2) return Placed::Bare;
    const std::string schema = base::ascii_lower(n.parts[n.parts.size() - 2].value);
    if (std::find(temporary_schemas_.begin(), temporary_schemas_.end(), schema) != temporary_schemas_.end())
      return Placed::Bare;
    return temporary_schemas_.empty() ? Placed::QualifiedOnly : Placed::Fails;
  }
  // Whether a temporary make may fail as the engine reads its declaration or fills it: then the
  // name still answers what was made before it, so only a declaration of the plain forms that
  // stand is taken as made (a make deemed failing keeps the older relation's reads refused).
  bool may_fail(const gsp::CreateTable& c) const {
    using K = gsp::ColumnOption::Kind;
    for (const auto& o : c.options) {
      const std::string w = words(o.text);
      // A second element list after the options is no declaration the engine reads.
      if (w.find(", (") != std::string::npos || w.find(",(") != std::string::npos) return true;
      for (const std::string_view word : kOptionsThatMayFail)
        if ((" " + w + " ").find(" " + std::string(word) + " ") != std::string::npos ||
            w.starts_with(std::string(word) + " (") || w.starts_with(std::string(word) + "("))
          return true;
    }
    std::vector<std::string> names, columns;
    // A name given twice among constraints fails.
    const auto named_again = [&](const std::optional<gsp::Ident>& n) {
      if (!n) return false;
      std::string lower = base::ascii_lower(n->value);
      if (std::find(names.begin(), names.end(), lower) != names.end()) return true;
      names.push_back(std::move(lower));
      return false;
    };
    for (const auto& col : c.columns) columns.push_back(base::ascii_lower(col.name.value));
    const bool columns_known = c.like_elements.empty() && !c.like && !c.query;
    std::size_t keys = 0;
    for (const auto& col : c.columns) {
      const std::string type = col.type ? words(gsp::to_sql(*col.type)) : std::string();
      if (type.find("(0") != std::string::npos || type.find("( 0") != std::string::npos) return true;
      // A precision past the engine's greatest.
      if (const std::size_t open = type.find('('); open != std::string::npos && in_word_list(kNumberTypes, type.substr(0, open)))
        if (std::size_t digits = 0; std::sscanf(type.c_str() + open + 1, "%zu", &digits) == 1 && digits > 1000) return true;
      bool null = false, not_null = false;
      int defaults = 0, generated = 0;
      for (const auto& o : col.options) {
        if (named_again(o.constraint_name)) return true;
        switch (o.kind) {
          case K::Null: null = true; break;
          case K::NotNull: not_null = true; break;
          case K::Default:
            if (++defaults > 1 || !o.expr || !default_stands(*o.expr, type)) return true;
            break;
          case K::PrimaryKey: ++keys; break;
          case K::References:
          case K::Collation: return true;
          case K::Generated:
          case K::Identity:
            if (++generated > 1 || o.expr || !in_word_list(kIdentityTypes, type)) return true;
            break;
          case K::Check:
            if (o.expr && (columns_known ? !reads_only(*o.expr, columns) : has_subquery(*o.expr))) return true;
            break;
          default: break;
        }
      }
      if (null && not_null) return true;
    }
    using T = gsp::TableConstraint::Kind;
    for (const auto& t : c.constraints) {
      if (named_again(t.name)) return true;
      if (t.kind == T::ForeignKey) return true;
      if (t.kind == T::PrimaryKey) ++keys;
      if (columns_known)
        for (const auto& ic : t.columns)
          if (!ic.expr && std::find(columns.begin(), columns.end(), base::ascii_lower(ic.name.value)) == columns.end())
            return true;
      if (t.check && (columns_known ? !reads_only(*t.check, columns) : has_subquery(*t.check))) return true;
    }
    if (keys > 1) return true;
    return c.query && query_may_fail(*c.query, true);
  }
  // A default that stands whatever the table: NULL, or a literal of the column's own kind, or a
  // call of no arguments (now(), current_date) beside a value that is no array.
  static bool default_stands(const gsp::Expr& e, const std::string& type) {
    const gsp::Expr* v = &e;
    while (const auto* n = v->as<gsp::Nested>()) v = n->expr.get();
    if (const auto* u = v->as<gsp::UnaryOp>(); u && u->op == gsp::UnaryOperator::Minus) v = u->expr.get();
    while (v && v->as<gsp::Nested>()) v = v->as<gsp::Nested>()->expr.get();
    if (!v) return false;
    const bool array = type.find('[') != std::string::npos || type.ends_with(" array");
    std::string base_type = type.substr(0, type.find('('));
    while (!base_type.empty() && base_type.back() == ' ') base_type.pop_back();
    if (v->as<gsp::BinaryOp>()) {
      // Arithmetic of numbers (1 + 1) for a column of numbers or texts.
      struct Numbers final : gsp::Visitor {
        bool other = false;
        gsp::WalkControl expression(const gsp::Expr& x) override {
          const auto* b = x.as<gsp::BinaryOp>();
          const auto* u = x.as<gsp::UnaryOp>();
          const auto* n = x.as<gsp::Value>();
          if (!(x.as<gsp::Nested>() || (n && n->kind == gsp::ValueKind::Number) ||
                (u && u->op == gsp::UnaryOperator::Minus) ||
                (b && (b->op == gsp::BinaryOperator::Plus || b->op == gsp::BinaryOperator::Minus ||
                       b->op == gsp::BinaryOperator::Multiply))))
            other = true;
          return gsp::WalkControl::Continue;
        }
      } numbers;
      gsp::walk(*v, numbers);
      return !numbers.other && !array && (in_word_list(kNumberTypes, base_type) || in_word_list(kTextTypes, base_type));
    }
    if (const auto* lit = v->as<gsp::Value>()) {
      if (lit->kind == gsp::ValueKind::Null) return true;
      if (array) return false;
      if (lit->kind == gsp::ValueKind::Number)
        return in_word_list(kNumberTypes, base_type) || in_word_list(kTextTypes, base_type);
      if (lit->kind == gsp::ValueKind::Boolean) return base_type == "boolean" || base_type == "bool";
      return in_word_list(kTextTypes, base_type);
    }
    if (const auto* f = v->as<gsp::FunctionCall>())
      return !array && (f->args.kind == gsp::FunctionArguments::Kind::None ||
                        (f->args.kind == gsp::FunctionArguments::Kind::List && f->args.list.args.empty()));
    return false;
  }
  // Whether an expression names only the given columns and holds no subquery.
  static bool reads_only(const gsp::Expr& e, const std::vector<std::string>& columns) {
    struct Names final : gsp::Visitor {
      const std::vector<std::string>* columns = nullptr;
      bool other = false;
      gsp::WalkControl expression(const gsp::Expr& x) override {
        if (const auto* id = x.as<gsp::Identifier>()) {
          if (std::find(columns->begin(), columns->end(), base::ascii_lower(id->ident.value)) == columns->end())
            other = true;
        } else if (x.as<gsp::CompoundIdentifier>() || x.as<gsp::Subquery>() || x.as<gsp::Exists>() ||
                   x.as<gsp::InSubquery>()) {
          other = true;
        }
        return gsp::WalkControl::Continue;
      }
    } names;
    names.columns = &columns;
    gsp::walk(e, names);
    return !names.other;
  }
  static bool has_subquery(const gsp::Expr& e) {
    struct Subqueries final : gsp::Visitor {
      bool found = false;
      gsp::WalkControl expression(const gsp::Expr& x) override {
        if (x.as<gsp::Subquery>() || x.as<gsp::Exists>() || x.as<gsp::InSubquery>()) found = true;
        return gsp::WalkControl::Continue;
      }
    } v;
    gsp::walk(e, v);
    return v.found;
  }
  // Whether the query a make keeps may fail: two columns of one name (an unnamed expression's is
  // the engine's one placeholder), a column named where no relation is read, and, where the make
  // runs the query, a division.
  static bool query_may_fail(const gsp::Query& q, bool runs) {
    if (const auto* s = q.body.as<gsp::Select>()) {
      std::vector<std::string> names;
      for (const auto& item : s->projection) {
        using SK = gsp::SelectItem::Kind;
        if (item.kind == SK::Wildcard || item.kind == SK::QualifiedWildcard) {
          if (s->projection.size() > 1 || s->from.size() > 1 || (!s->from.empty() && !s->from.front().joins.empty()))
            return true;
          continue;
        }
        std::string name;
        if (item.kind == SK::ExprWithAlias) name = item.alias.quote ? item.alias.value : base::ascii_lower(item.alias.value);
        else if (const auto* id = item.expr.as<gsp::Identifier>()) name = base::ascii_lower(id->ident.value);
        else if (const auto* cid = item.expr.as<gsp::CompoundIdentifier>(); cid && !cid->parts.empty())
          name = base::ascii_lower(cid->parts.back().value);
        else if (const auto* f = item.expr.as<gsp::FunctionCall>(); f && f->name.last())
          name = base::ascii_lower(f->name.last()->value);
        else name = "?column?";
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
        names.push_back(std::move(name));
      }
      if (s->from.empty()) {
        static const std::vector<std::string> none;
        for (const auto& item : s->projection)
          if ((item.kind == gsp::SelectItem::Kind::Expr || item.kind == gsp::SelectItem::Kind::ExprWithAlias) &&
              !reads_only(item.expr, none))
            return true;
      }
    }
    if (!runs) return false;
    struct Divisions final : gsp::Visitor {
      bool found = false;
      gsp::WalkControl expression(const gsp::Expr& x) override {
        if (const auto* b = x.as<gsp::BinaryOp>();
            b && (b->op == gsp::BinaryOperator::Divide || b->op == gsp::BinaryOperator::Modulo))
          found = true;
        return gsp::WalkControl::Continue;
      }
    } v;
    gsp::walk(q, v);
    return v.found;
  }
  // Column names as the engine compares them: a quoted one keeps its case where only bare ones
  // are folded; anywhere else letter case is not trusted to tell two apart.
  bool repeats_a_column(const gsp::CreateTable& c) const {
    const bool quotes_keep_case = fold_ == vernatic::NameFold::Lower || fold_ == vernatic::NameFold::Upper;
    std::vector<std::string> seen;
    for (const auto& col : c.columns) {
      std::string name = quotes_keep_case && col.name.quote ? "\"" + col.name.value
                         : fold_ == vernatic::NameFold::Upper ? base::ascii_upper(col.name.value)
                                                              : base::ascii_lower(col.name.value);
      if (quotes_keep_case && !col.name.quote) name = "\"" + name;
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) return true;
      seen.push_back(std::move(name));
    }
    return false;
  }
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
        std::erase_if(made_, [&](const Made& m) { return rolled_back(m); });
        in_transaction_ = false;
        savepoints_.clear();
        break;
      case Ends::ToSavepoint:
        if (const auto at = named()) {
          std::erase_if(made_, [&](const Made& m) { return rolled_back(m) && m.savepoints > *at; });
          savepoints_.resize(*at + 1);
        } else {
          std::erase_if(made_, [&](const Made& m) { return rolled_back(m); });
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
  bool rolled_back(const Made& m) const { return m.since_commit && !(m.temporary && temporary_outlives_rollback_); }
  bool temporary_views_, temporary_tables_, temporary_outlives_rollback_;
  vernatic::NameFold fold_;
  std::vector<std::string_view> temporary_schemas_;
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
