#include "engine/pii/query.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "engine/lineage/names.hpp"
#include "base/unicode.hpp"
#include "engine/front/kept.hpp"
#include "engine/common/with_names.hpp"
#include "engine/front/names.hpp"
#include "engine/front/settings.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/token.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/pii/walker.hpp"
#include "engine/safety/text_query_calls.hpp"
#include "engine/schema/ddl_import.hpp"
#include "sql/stack.hpp"

namespace quorlane::pii {

namespace {

constexpr std::string_view kMaskingCalls[] = {"sha2(", "sha256(", "md5(", "hash(", "mask(", "redact("};
constexpr std::string_view kMaskedWords[] = {"***", "redacted", "masked", "anonymized", "anonymous"};
// The names of derived tables' and WITH queries' columns a mask is traced through.
constexpr std::size_t kMaxDefinitions = 256;

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A name followed by a dot and a name qualifies that name (c in c.id) and stands for no value of
// its own; before .* it is the row (c.*).
bool occurs_as_word(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    const bool before = at > 0 && word_char(text[at - 1]);
    const bool after = end < text.size() && word_char(text[end]);
    const bool qualifies = end + 1 < text.size() && text[end] == '.' &&
                           (word_char(text[end + 1]) || text[end + 1] == '"' || text[end + 1] == '`');
    if (!before && !after && !qualifies) return true;
  }
  return false;
}

// The text with every masking call (its name, arguments and parentheses) taken out, so that
// what is left is what the expression returns raw: md5(id::text) || ssn still returns ssn.
// `text` is lowered printed SQL, whose strings and quoted names are closed.
std::string outside_masking_calls(std::string_view text) {
  std::string out(text);
  for (std::string_view call : kMaskingCalls)
    for (std::size_t at = out.find(call); at != std::string::npos; at = out.find(call, at + 1)) {
      if (at > 0 && word_char(out[at - 1])) continue;
      int depth = 0;
      char quote = 0;
      std::size_t end = at + call.size() - 1;
      for (; end < out.size(); ++end) {
        const char ch = out[end];
        if (quote) {
          if (ch == quote) quote = 0;
        } else if (ch == '\'' || ch == '"' || ch == '`') {
          quote = ch;
        } else if (ch == '(') {
          ++depth;
        } else if (ch == ')' && --depth == 0) {
          break;
        }
      }
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(at),
                out.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, out.size())), ' ');
    }
  // A string's words are no column ('ssn: ' || md5(ssn)).
  for (std::size_t at = out.find('\''); at != std::string::npos; at = out.find('\'', at + 1)) {
    const std::size_t close = out.find('\'', at + 1);
    if (close == std::string::npos) break;
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(at + 1), out.begin() + static_cast<std::ptrdiff_t>(close), ' ');
    at = close;
  }
  return out;
}

using lineage::equals_ascii_ci;

// The words of a statement's text as the dialect's tokenizer reads it, the quotes taken off quoted
// names and comments dropped: SET SCHEMA/**/"s2" gives SET, SCHEMA and s2. A text that does not
// tokenize gives none.
std::vector<std::string> statement_words(std::string_view text, gsp::Dialect d) {
  std::vector<std::string> out;
  const auto tokens = gsp::tokenize(text, d);
  if (!tokens) return out;
  for (const gsp::Token& t : *tokens) {
    if (t.kind == gsp::TokenKind::Eof || t.is_punct(';')) continue;
    out.push_back(t.kind == gsp::TokenKind::Word ? gsp::token_value(t, d) : std::string(t.text));
  }
  return out;
}

bool words_are(const std::vector<std::string>& words, std::initializer_list<std::string_view> expected) {
  if (words.size() < expected.size()) return false;
  std::size_t i = 0;
  for (std::string_view e : expected) {
    if (!e.empty() && !equals_ascii_ci(words[i], e)) return false;
    ++i;
  }
  return true;
}

gsp::ObjectName object_name(std::string_view schema, std::string_view table) {
  gsp::ObjectName n;
  n.parts.push_back(gsp::Ident{std::string(schema)});
  n.parts.push_back(gsp::Ident{std::string(table)});
  return n;
}

// A schema key's parts before its last, and its last.
std::pair<std::string_view, std::string_view> split_key(std::string_view key) {
  const std::size_t dot = key.rfind('.');
  if (dot == std::string_view::npos) return {{}, key};
  return {key.substr(0, dot), key.substr(dot + 1)};
}

// A schema key as a name of the parts it is written with, each quoted so that it meets the key as
// written whatever the dialect folds.
gsp::ObjectName key_name(std::string_view key) {
  gsp::ObjectName n;
  for (std::size_t start = 0;;) {
    const std::size_t dot = key.find('.', start);
    n.parts.push_back(gsp::Ident{std::string(key.substr(start, dot - start)), '"'});
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return n;
}

// The schema as the text's renames and column fills leave it for the statements after them (ALTER
// TABLE ... RENAME COLUMN / CHANGE / RENAME TO / ALTER ... TYPE ... USING / ADD ... GENERATED,
// RENAME TABLE), and the columns of the schema as given that each name has held. Every name the
// text gives stays beside the old ones, which the statements before it still read; a name given
// twice (a swap, a name an earlier rename freed) holds what it held each time.
struct Renames {
  static constexpr std::string_view kDefaultSchema = "public";  // as the validator resolves unqualified names
  using Column = std::pair<std::string, std::string>;  // (table key, column) of the given schema
  const schema::SchemaDefinition* given = nullptr;
  schema::SchemaDefinition schema;
  std::map<std::pair<std::string, std::string>, std::set<Column>> held;  // lower case key
  // The tables as they stand at the point of the text read so far: key, lower case column, what it holds.
  std::map<std::string, std::map<std::string, std::set<Column>>> live;
  bool changed = false;

  explicit Renames(const schema::SchemaDefinition& s) : given(&s), schema(s) {
    for (const auto& [key, table] : s.tables)
      for (const auto& c : table.columns) live[key][base::to_lower_full(c.name)].insert({key, c.name});
    // A generated column holds what its expression reads, as one the text adds would.
    for (const auto& [key, table] : s.tables)
      for (const auto& c : table.columns)
        if (c.generated_as) fill(key, c.name, *c.generated_as);
  }

  // The given columns (table, column) of the schema the renames leave has held.
  std::set<Column> origins_of(std::string_view table, std::string_view column) const {
    std::set<Column> out;
    if (const auto it = held.find({base::to_lower_full(table), base::to_lower_full(column)}); it != held.end())
      out = it->second;
    if (const auto found = lineage::access::lookup_column(*given, table, column))
      out.insert({*found->first.key, found->second->name});
    return out;
  }

  std::optional<std::string> live_table(const gsp::ObjectName& name) const {
    const auto t = front::find_read_table(schema, name);
    if (!t || !live.contains(*t->key)) return std::nullopt;
    return *t->key;
  }
  // Gives `key` a column `name` (as `like` is declared, when it has one) holding `what`.
  void hold(const std::string& key, const std::string& name, const schema::ColumnDef* like, const std::set<Column>& what) {
    auto& columns = schema.tables.edit(key).columns;
    if (std::none_of(columns.begin(), columns.end(), [&](const schema::ColumnDef& c) { return equals_ascii_ci(c.name, name); })) {
      schema::ColumnDef c = like ? *like : schema::ColumnDef{};
      c.name = name;
      columns.push_back(std::move(c));
    }
    const std::string lower = base::to_lower_full(name);
    live[key][lower] = what;
    held[{base::to_lower_full(key), lower}].insert(what.begin(), what.end());
    changed = true;
  }
  const schema::ColumnDef* declared(const std::string& key, std::string_view name) const {
    const auto& columns = schema.tables.at(key).columns;
    const auto it = std::find_if(columns.begin(), columns.end(), [&](const schema::ColumnDef& c) { return equals_ascii_ci(c.name, name); });
    return it != columns.end() ? &*it : nullptr;
  }

  // Whether a name given with its schema names the table of `key` itself, not one of that name in
  // another schema that a lookup by the name's last parts would also find (s2.orders is not orders).
  bool names_key(const gsp::ObjectName& name, const std::string& key) const {
    if (name.parts.size() < 2) return true;
    return equals_ascii_ci(name.parts[name.parts.size() - 2].value, schema_of(key));
  }
  std::optional<std::string> rename_table(const gsp::ObjectName& from, const gsp::ObjectName& to) {
    const auto key = live_table(from);
    if (!key) return std::nullopt;
    // The new name may resolve to the table itself (salaries moved to p0.salaries): it is a new key then.
    if (const auto there = live_table(to); there && *there != *key && names_key(to, *there)) return std::nullopt;
    const std::string name = front::dotted(to);
    const auto existing = front::find_read_table(schema, to);
    const std::string target = existing && *existing->key != *key && names_key(to, *existing->key) ? *existing->key : name;
    if (target == *key) return target;
    if (!schema.tables.contains(target)) {
      schema::TableDef copy = schema.tables.at(*key);
      copy.columns.clear();
      schema.tables.emplace(target, std::move(copy));
    }
    const auto columns = std::move(live.at(*key));
    live.erase(*key);
    live[target];
    for (const auto& [column, what] : columns) {
      const schema::ColumnDef* like = declared(*key, column);
      hold(target, like ? like->name : column, like, what);
    }
    return target;
  }
  // ALTER TABLE t SET SCHEMA s: the table under its name in s.
  std::optional<std::string> move_table(const std::string& key, std::string_view to_schema) {
    return rename_table(key_name(key), object_name(to_schema, split_key(key).second));
  }
  // ALTER SCHEMA a RENAME TO b: each table of a under its name in b.
  // A table keyed by its name alone is in the schema its definition names, else in the default one.
  std::string schema_of(const std::string& key) const {
    if (const auto [in, name] = split_key(key); !in.empty()) return std::string(in);
    const auto it = schema.tables.find(key);
    if (it != schema.tables.end() && it->second.schema) return *it->second.schema;
    return schema.schema_name.value_or(std::string(kDefaultSchema));
  }
  void rename_schema(std::string_view from, std::string_view to) {
    std::vector<std::string> moved;
    for (const auto& [key, columns] : live)
      if (equals_ascii_ci(schema_of(key), from)) moved.push_back(key);
    for (const auto& key : moved) move_table(key, to);
  }
  void rename_column(const std::string& key, const std::string& from, const std::string& to) {
    auto& columns = live.at(key);
    const std::string was = base::to_lower_full(from);
    if (was == base::to_lower_full(to) || !columns.contains(was) || columns.contains(base::to_lower_full(to))) return;
    const std::set<Column> what = std::move(columns.at(was));
    columns.erase(was);
    hold(key, to, declared(key, from), what);
  }
  // A column the statement fills from an expression over the table's columns (USING e, AS (e)):
  // it holds what the names the expression returns unmasked hold.
  void fill(const std::string& key, const std::string& column, const gsp::Expr& e) { fill(key, column, gsp::to_sql(e)); }
  void fill(const std::string& key, const std::string& column, std::string_view expression) {
    const std::string text = outside_masking_calls(base::to_lower_full(expression));
    std::set<Column> what;
    for (const auto& [name, held_there] : live.at(key))
      if (occurs_as_word(text, name)) what.insert(held_there.begin(), held_there.end());
    hold(key, column, declared(key, column), what);
  }
  // A table made empty from its own column list and the columns of the tables a LIKE names, as
  // they stand then; one filled by a query, one made in the shape of a table not known here, or
  // one whose name the schema already reaches, is left out, and a later read of it stays unknown.
  void create_table(const gsp::CreateTable& c, gsp::Dialect d) {
    if (c.query || c.name.parts.empty() || (c.columns.empty() && !c.like && c.like_elements.empty())) return;
    if (front::find_read_table(schema, c.name)) return;
    schema::TableDef table;
    bool known = true;
    const auto own = [&](const gsp::ColumnDef& column) {
      schema::ColumnDef d;
      d.name = column.name.value;
      if (column.type) d.type = schema::ddl::type_text(*column.type);
      table.columns.push_back(std::move(d));
    };
    const auto like = [&](const gsp::ObjectName& name, std::string_view) {
      const auto from = live_table(name);
      if (!from) return void(known = false);
      for (const auto& column : schema.tables.at(*from).columns)
        if (live.at(*from).contains(base::to_lower_full(column.name))) {
          schema::ColumnDef d = column;
          d.generated_as.reset();  // nothing is held in the new table yet
          table.columns.push_back(std::move(d));
        }
    };
    schema::ddl::for_each_column_source(c, gsp::settings(d).lone_like_copies_all, own, like);
    if (!known) return;
    const std::string key = front::dotted(c.name);
    auto& columns = live[key];
    for (const auto& column : table.columns) columns[base::to_lower_full(column.name)];
    schema.tables.emplace(key, std::move(table));
    changed = true;
  }
  void fill_generated(const std::string& key, const gsp::ColumnDef& c) {
    for (const auto& o : c.options)
      if (o.kind == gsp::ColumnOption::Kind::Generated && o.expr) fill(key, c.name.value, *o.expr);
  }
};

// The renames and fills of the text, in the order written, as the schema's dialect reads it; none
// when it changes nothing the schema holds. With `created`, a table the text creates with a list
// of columns of its own is in the schema too, each column holding none of the given schema's.
std::optional<Renames> renames_of(front::Front& input, bool created = false) {
  const gsp::Dialect d = gsp::dialect_for_queries(input.schema().dialect);
  const front::Reading& r = input.statements(d);
  if (!r) return std::nullopt;
  Renames out(input.schema());
  for (const auto& s : *r) {
    if (const auto* a = s.as<gsp::AlterTable>()) {
      std::optional<std::string> table = out.live_table(a->name);
      for (const auto& action : a->actions) {
        if (!table) break;
        using Kind = gsp::AlterTableAction::Kind;
        switch (action.kind) {
          case Kind::RenameColumn: out.rename_column(*table, action.name.value, action.new_name.value); break;
          case Kind::ChangeColumn:
            out.rename_column(*table, action.name.value, action.column.name.value);
            out.fill_generated(*table, action.column);
            break;
          case Kind::AddColumn: case Kind::ModifyColumn: out.fill_generated(*table, action.column); break;
          case Kind::AlterColumn:
            if (action.alter.kind == gsp::AlterColumnOperation::Kind::SetDataType && action.alter.using_expr)
              out.fill(*table, action.name.value, *action.alter.using_expr);
            break;
          case Kind::DropColumn: out.live.at(*table).erase(base::to_lower_full(action.name.value)); break;
          case Kind::RenameTable:
            if (!action.table_name.parts.empty()) table = out.rename_table(a->name, action.table_name);
            break;
          case Kind::Other:
            if (const auto words = statement_words(action.text, d); words.size() == 3 && words_are(words, {"set", "schema"}))
              table = out.move_table(*table, words[2]);
            break;
          default: break;
        }
      }
    } else if (const auto* o = s.as<gsp::OtherStatement>(); o && equals_ascii_ci(o->keyword, "alter")) {
      const auto words = statement_words(o->rest, d);
      if (words.size() == 5 && words_are(words, {"schema", "", "rename", "to"})) out.rename_schema(words[1], words[4]);
    } else if (const auto* rt = s.as<gsp::RenameTable>()) {
      for (const auto& pair : rt->pairs) out.rename_table(pair.first, pair.second);
    } else if (const auto* c = s.as<gsp::CreateTable>(); created && c) {
      out.create_table(*c, d);
    } else if (const auto* d = s.as<gsp::Drop>(); d && d->object == gsp::ObjectKind::Table) {
      for (const auto& n : d->names)
        if (const auto t = out.live_table(n)) out.live.erase(*t);
    }
  }
  if (!out.changed) return std::nullopt;
  return out;
}

struct Results {
  const schema::SchemaDefinition& schema;
  PiiQueryResult out;
  std::map<std::pair<std::string, std::string>, std::size_t> index;
  const Renames* renames = nullptr;  // the columns renamed ones stand for

  void record(const std::string& table, const schema::ColumnDef& column, const safety::PiiColumnClassification& verdict,
              const std::optional<std::string>& target) {
    auto key = std::pair{base::to_lower_full(table), base::to_lower_full(column.name)};
    const bool has_target = target && !base::trim_white_space(*target).empty();
    if (auto it = index.find(key); it != index.end()) {
      auto& targets = out.pii_columns[it->second].query_targets;
      if (has_target && std::none_of(targets.begin(), targets.end(), [&](const auto& t) { return equals_ascii_ci(t, *target); }))
        targets.push_back(*target);
      return;
    }
    index.emplace(std::move(key), out.pii_columns.size());
    PiiColumnAccess a{table, column.name, {}, verdict.classification, verdict.suggested_masking};
    if (has_target) a.query_targets.push_back(*target);
    if (verdict.suggested_masking)
      out.suggested_alternatives.push_back("Replace `" + table + "." + column.name + "` with `" +
                                           *verdict.suggested_masking + "`");
    out.pii_columns.push_back(std::move(a));
  }

  struct PiiColumn {
    std::string table;
    const schema::ColumnDef* column = nullptr;
    safety::PiiColumnClassification verdict;
  };
  // The schema columns a (table, column) text names stands for, those the classifier calls PII:
  // after renames, each given column the name has held.
  std::vector<PiiColumn> pii_columns(std::string_view table, std::string_view column) const {
    std::vector<PiiColumn> out;
    const auto found = lineage::access::lookup_column(schema, table, column);
    if (!found) return out;
    const auto add = [&](const schema::SchemaDefinition& in, std::string_view t, std::string_view c) {
      const auto at = lineage::access::lookup_column(in, t, c);
      if (!at) return;
      PiiColumn p{*at->first.key, at->second, safety::classify_column(*at->first.key, *at->second, schema.dialect)};
      if (p.verdict.classification.category != safety::PiiCategory::None) out.push_back(std::move(p));
    };
    if (!renames) add(schema, *found->first.key, found->second->name);
    else
      for (const auto& [t, c] : renames->origins_of(*found->first.key, found->second->name)) add(*renames->given, t, c);
    return out;
  }

  void report(std::string_view table, std::string_view column, const std::optional<std::string>& target) {
    for (const auto& c : pii_columns(table, column)) record(c.table, *c.column, c.verdict, target);
  }
};

// Where the write walk reports each column a statement writes: (table as the text names it,
// column, how it is written).
struct Writes {
  const schema::SchemaDefinition& schema;
  std::function<void(std::string_view, std::string_view, std::string_view)> report;
};

void check_excluded_refs(const gsp::Expr& e, std::string_view table, const Writes& results) {
  vernatic::maybe_grow([&] {
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && c->parts.size() == 2 &&
                                                          equals_ascii_ci(c->parts[0].value, "excluded"))
      results.report(table, c->parts[1].value, "INSERT EXCLUDED column");
    for (const auto* child : expr_children(e)) check_excluded_refs(*child, table, results);
  });
}

void check_insert_assignment(const gsp::Assignment& a, std::string_view table, const Writes& results) {
  for (const auto& target : a.targets)
    if (const auto* last = target.last()) results.report(table, last->value, "INSERT assignment target");
  check_excluded_refs(a.value, table, results);
}

// The columns an INSERT fills, from VALUES or a query alike: every column of the table when it
// lists none.
void check_insert(const gsp::Insert& ins, const Writes& results) {
  if (ins.table_function) return;
  const std::string t = gsp::to_sql(ins.table);
  for (const auto& c : ins.columns) results.report(t, c.value, "INSERT target column");
  if (ins.source && ins.columns.empty())
    if (auto key = front::find_read_table(results.schema, ins.table))
      for (const auto& c : key->table->columns) results.report(*key->key, c.name, "INSERT target column");
  for (const auto& a : ins.set_assignments) check_insert_assignment(a, t, results);
  for (const auto& a : ins.on_duplicate) check_insert_assignment(a, t, results);
  if (const auto& oc = ins.on_conflict) {
    if (oc->target == gsp::OnConflict::Target::Columns)
      for (const auto& c : oc->columns) results.report(t, c.value, "INSERT ON CONFLICT target");
    if (!oc->do_nothing) {
      for (const auto& a : oc->assignments) check_insert_assignment(a, t, results);
      if (oc->selection) check_excluded_refs(*oc->selection, t, results);
    }
  }
}

// The columns an UPDATE writes, each of the table its qualifier names (the updated table when
// it has none): overwriting a PII column is a use of it as much as inserting into it is.
void check_update(const gsp::Update& up, const Writes& results) {
  std::map<std::string, std::string> tables;
  std::string updated;
  const auto note = [&](const gsp::TableFactor& f) {
    const auto* t = f.as<gsp::NamedTable>();
    if (!t) return;
    const std::string name = gsp::to_sql(t->name);
    if (updated.empty()) updated = name;
    tables.emplace(normalise(name), name);
    tables.emplace(normalise(last_piece(name)), name);
    if (t->alias) tables[normalise(t->alias->name.value)] = name;
  };
  note(up.table.relation);
  for (const auto& j : up.table.joins) note(j.relation);
  if (updated.empty()) return;
  for (const auto& a : up.assignments)
    for (const auto& target : a.targets) {
      const auto* last = target.last();
      if (!last) continue;
      std::string table = updated;
      if (target.parts.size() >= 2)
        if (auto it = tables.find(normalise(target.parts[target.parts.size() - 2].value)); it != tables.end())
          table = it->second;
      results.report(table, last->value, "UPDATE SET target");
    }
}

// The columns a MERGE's actions write into its target: its UPDATE SET targets and its INSERT
// columns (every column of the table when an INSERT lists none).
void check_merge(const gsp::Merge& m, const Writes& results) {
  const auto* target = m.table.as<gsp::NamedTable>();
  if (!target) return;
  const std::string t = gsp::to_sql(target->name);
  for (const auto& clause : m.clauses) {
    const gsp::MergeAction& a = clause.action;
    if (a.kind == gsp::MergeAction::Kind::Update)
      for (const auto& assignment : a.assignments)
        for (const auto& name : assignment.targets)
          if (const auto* last = name.last()) results.report(t, last->value, "UPDATE SET target");
    if (a.kind != gsp::MergeAction::Kind::Insert) continue;
    for (const auto& c : a.columns) results.report(t, c.value, "INSERT target column");
    if (a.columns.empty())
      if (auto key = front::find_read_table(results.schema, target->name))
        for (const auto& c : key->table->columns) results.report(*key->key, c.name, "INSERT target column");
  }
}

void check_writes(const gsp::Statement& s, const Writes& results);

// The writes a query holds: data-changing statements as its WITH's bodies or as its own body
// (WITH x AS (UPDATE ... RETURNING ...) SELECT ..., WITH x AS (...) INSERT ...).
void check_writes_in_query(const gsp::Query& q, const Writes& results) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const auto& cte : q.with->ctes)
        if (cte.query) check_writes_in_query(*cte.query, results);
    if (const auto* b = q.body.as<gsp::StatementBody>(); b && b->statement) check_writes(*b->statement, results);
    else if (const auto* p = q.body.as<gsp::QueryBody>(); p && p->query) check_writes_in_query(*p->query, results);
  });
}

void check_writes(const gsp::Statement& s, const Writes& results) {
  if (const auto* ins = s.as<gsp::Insert>()) {
    check_insert(*ins, results);
    if (ins->source) check_writes_in_query(*ins->source, results);
  } else if (const auto* up = s.as<gsp::Update>()) {
    check_update(*up, results);
  } else if (const auto* m = s.as<gsp::Merge>()) {
    check_merge(*m, results);
  } else if (const auto* q = s.as<gsp::Query>()) {
    check_writes_in_query(*q, results);
  } else if (const auto* o = s.as<gsp::OtherStatement>(); o && o->keyword == "COPY") {
    // COPY t (a, b) FROM ... fills those columns, every column of the table where it lists none.
    const auto copy = front::read_copy(o->rest);
    if (!copy || !copy->into) return;
    for (const auto& c : copy->columns) results.report(copy->table, normalise(c), "COPY target column");
    if (copy->columns.empty())
      if (auto key = front::find_read_table(results.schema, copy->table))
        for (const auto& c : key->table->columns) results.report(*key->key, c.name, "COPY target column");
  }
}

// The same, and where the statement makes a trigger, rule or event, what its body writes whenever
// it fires.
void check_writes_fired(const gsp::Statement& s, gsp::Dialect d, const Writes& results) {
  check_writes(s, results);
  const auto* o = s.as<gsp::OtherStatement>();
  const auto fired = o ? front::fired_body(o->keyword, o->rest, d) : std::nullopt;
  if (!fired || !fired->body) return;
  if (auto body = gsp::parse_statements(*fired->body, d))
    for (const auto& b : *body) check_writes(b, results);
  for (const auto& column : fired->row_writes) results.report(fired->table, column, "trigger row assignment");
}

// The writes of the statements as written and of what they run: a procedure's body where it is
// called, a prepared text where it is executed, a block's statements.
void check_writes_run(front::Front& input, const front::Reading& statements, gsp::Dialect d, const Writes& results) {
  for (const auto& s : *statements) check_writes_fired(s, d, results);
  const std::string_view run = input.queries_run_text(d);
  if (run == input.interval_text()) return;
  if (const front::Reading& ran = input.read(run, d))
    for (const auto& s : *ran) check_writes(s, results);
}

using Definitions = std::map<std::string, std::vector<std::string>>;

// The name a select item gives its output, as the access analysis names it; none for a star.
std::optional<std::string> item_name(const gsp::SelectItem& item) {
  if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) return item.alias.value;
  if (item.kind != gsp::SelectItem::Kind::Expr) return std::nullopt;
  if (const auto* id = item.expr.as<gsp::Identifier>()) return id->ident.value;
  if (const auto* c = item.expr.as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) return c->parts.back().value;
  return gsp::to_sql(item.expr);
}

// The items that make a query body's rows: a SELECT's list, a data-changing statement's RETURNING.
const std::vector<gsp::SelectItem>* row_items(const gsp::SetExpr& b) {
  if (const auto* s = b.as<gsp::Select>()) return &s->projection;
  const auto* st = b.as<gsp::StatementBody>();
  if (!st || !st->statement) return nullptr;
  if (const auto* i = st->statement->as<gsp::Insert>()) return &i->returning;
  if (const auto* u = st->statement->as<gsp::Update>()) return &u->returning;
  if (const auto* d = st->statement->as<gsp::Delete>()) return &d->returning;
  return nullptr;
}

// The output names of the top-level SELECTs with the expressions under each, as the access
// analysis names its outputs; `renames` are the names a derived table's or WITH query's column
// list gives them, by position.
void top_level_expressions(const gsp::SetExpr& b, Definitions& out, const std::vector<std::string>& renames = {}) {
  vernatic::maybe_grow([&] {
    if (const auto* op = b.as<gsp::SetOperation>()) {
      if (op->left) top_level_expressions(*op->left, out, renames);
      if (op->right) top_level_expressions(*op->right, out, renames);
    } else if (const auto* p = b.as<gsp::QueryBody>()) {
      if (p->query) top_level_expressions(p->query->body, out, renames);
    } else if (const auto* items = row_items(b)) {
      for (std::size_t i = 0; i < items->size(); ++i) {
        const auto& item = (*items)[i];
        auto name = item_name(item);
        if (!name) continue;
        if (i < renames.size()) name = renames[i];
        out[normalise(*name)].push_back(gsp::to_sql(item.expr));
      }
    }
  });
}

void nested_definitions(const gsp::Query& q, Definitions& out);

// The names a query's rows take: its column list's where it has one, else its first branch's, by
// position, as every later branch of a set operation is named by the first.
std::vector<std::string> row_names(const gsp::Query& q, std::vector<std::string> renames) {
  const gsp::SetExpr* first = &q.body;
  for (;;) {
    if (const auto* op = first->as<gsp::SetOperation>(); op && op->left) first = op->left.get();
    else if (const auto* p = first->as<gsp::QueryBody>(); p && p->query) first = &p->query->body;
    else break;
  }
  std::vector<std::string> own;
  if (const auto* items = row_items(*first))
    for (const auto& item : *items) {
      auto name = item_name(item);
      if (!name) break;  // a star: the names are its tables'
      own.push_back(std::move(*name));
    }
  for (std::size_t i = renames.size(); i < own.size(); ++i) renames.push_back(own[i]);
  return renames;
}

// A function's columns in FROM are what it makes of its arguments: LATERAL md5(email) g(h) masks.
void function_definitions(const gsp::ObjectName& name, const std::vector<gsp::FunctionArg>& args,
                          const gsp::TableAlias& alias, Definitions& out) {
  gsp::FunctionCall call;
  call.name = name;
  call.args.kind = gsp::FunctionArguments::Kind::List;
  call.args.list.args = args;
  const std::string made = gsp::to_sql(gsp::Expr(std::move(call)));
  for (const auto& c : alias.columns) out[normalise(c.name.value)].push_back(made);
  if (alias.columns.empty()) out[normalise(alias.name.value)].push_back(made);
}

void nested_definitions(const gsp::TableFactor& f, Definitions& out) {
  vernatic::maybe_grow([&] {
    if (const auto* d = f.as<gsp::DerivedTable>(); d && d->subquery) {
      std::vector<std::string> renames;
      if (d->alias)
        for (const auto& c : d->alias->columns) renames.push_back(c.name.value);
      top_level_expressions(d->subquery->body, out, row_names(*d->subquery, std::move(renames)));
      nested_definitions(*d->subquery, out);
    } else if (const auto* n = f.as<gsp::NestedJoin>(); n && n->table) {
      nested_definitions(n->table->relation, out);
      for (const auto& j : n->table->joins) nested_definitions(j.relation, out);
    } else if (const auto* fn = f.as<gsp::FunctionFactor>(); fn && fn->alias) {
      function_definitions(fn->name, fn->args, *fn->alias, out);
    } else if (const auto* t = f.as<gsp::NamedTable>(); t && t->args && t->alias) {
      function_definitions(t->name, *t->args, *t->alias, out);
    } else if (const auto* j = f.as<gsp::JsonTableFactor>(); j && j->alias) {
      // A document's table's columns are what the document holds; its rows are what its name
      // stands for in a condition.
      for (const auto& c : j->columns)
        if (!c.for_ordinality) {
          out[normalise(c.name.value)].push_back(gsp::to_sql(j->json));
          for (const auto& e : lineage::access::clause_expressions(c, gsp::Dialect::Generic))
            out[normalise(c.name.value)].push_back(gsp::to_sql(e));
        }
      out[normalise(j->alias->name.value)].push_back(gsp::to_sql(j->json));
    } else if (const auto* u = f.as<gsp::UnnestFactor>(); u && u->alias) {
      // A list's column is what the list holds, by position; past them, every list.
      for (std::size_t i = 0; i < u->alias->columns.size(); ++i)
        for (std::size_t k = 0; k < u->arrays.size(); ++k)
          if (i == k || u->alias->columns.size() != u->arrays.size())
            out[normalise(u->alias->columns[i].name.value)].push_back(gsp::to_sql(u->arrays[k]));
    }
  });
}

void nested_definitions(const gsp::SetExpr& b, Definitions& out) {
  vernatic::maybe_grow([&] {
    if (const auto* op = b.as<gsp::SetOperation>()) {
      if (op->left) nested_definitions(*op->left, out);
      if (op->right) nested_definitions(*op->right, out);
    } else if (const auto* p = b.as<gsp::QueryBody>()) {
      if (p->query) nested_definitions(*p->query, out);
    } else if (const auto* s = b.as<gsp::Select>()) {
      for (const auto& t : s->from) {
        nested_definitions(t.relation, out);
        for (const auto& j : t.joins) nested_definitions(j.relation, out);
      }
    }
  });
}

// The expressions under each output name of the derived tables and WITH queries a query reads
// from, as the queries around them name it (e for SELECT md5(email) e, b for x (a, b)).
void nested_definitions(const gsp::Query& q, Definitions& out) {
  vernatic::maybe_grow([&] {
    if (q.with)
      for (const auto& cte : q.with->ctes) {
        if (!cte.query) continue;
        std::vector<std::string> renames;
        for (const auto& c : cte.columns) renames.push_back(c.name.value);
        top_level_expressions(cte.query->body, out, row_names(*cte.query, std::move(renames)));
        nested_definitions(*cte.query, out);
      }
    nested_definitions(q.body, out);
  });
}

// What each session variable is given, under its name (@v for @v := e and SELECT e INTO @v), as a
// derived table's column is defined by its expressions: a read of it is judged by them. What a
// setting is given stands under the name of the call that reads settings back.
class VariableDefinitions final : public gsp::Visitor {
 public:
  explicit VariableDefinitions(Definitions& out) : out_(out) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* b = e.as<gsp::BinaryOp>(); b && b->op == gsp::BinaryOperator::Assign && b->left && b->right)
      if (const auto* v = b->left->as<gsp::Value>(); v && v->kind == gsp::ValueKind::Placeholder)
        out_[normalise(v->text)].push_back(gsp::to_sql(*b->right));
    if (const auto* f = e.as<gsp::FunctionCall>())
      if (const auto call = lineage::access::setting_call(*f); call && call->store)
        out_[normalise(call->read_as)].push_back(gsp::to_sql(*call->value));
    return gsp::WalkControl::Continue;
  }
  void enter_select(const gsp::Select& s) override {
    if (!s.into) return;
    // SELECT ... INTO t makes a relation of its outputs.
    if (!s.into->name.parts.empty()) {
      for (std::size_t i = 0; i < s.projection.size(); ++i)
        if (const auto name = item_name(s.projection[i])) out_[normalise(*name)].push_back(gsp::to_sql(s.projection[i].expr));
      return;
    }
    for (std::size_t i = 0; i < s.into->variables.size() && i < s.projection.size(); ++i)
      if (s.projection[i].kind == gsp::SelectItem::Kind::Expr || s.projection[i].kind == gsp::SelectItem::Kind::ExprWithAlias)
        out_[normalise(s.into->variables[i])].push_back(gsp::to_sql(s.projection[i].expr));
  }

 private:
  Definitions& out_;
};

const gsp::Query* statement_query(const gsp::Statement& s) {
  if (const auto* q = s.as<gsp::Query>()) return q;
  if (const auto* i = s.as<gsp::Insert>()) return i->source.get();
  if (const auto* c = s.as<gsp::CreateTable>()) return c->query.get();
  if (const auto* v = s.as<gsp::CreateView>()) return v->query.get();
  return nullptr;
}

PiiQueryResult error_result(std::string message) {
  PiiQueryResult r;
  r.parse_error = std::move(message);
  return r;
}

PiiQueryResult finished(Results& results);

// A text whose reads cannot be judged may read any column: every PII column of the schema is
// reported, under what ran what the text does not show, beside the reason.
PiiQueryResult unjudged_result(std::string message, const schema::SchemaDefinition& schema,
                               const std::optional<std::string>& target) {
  Results results{schema, {}, {}};
  for (const auto& [key, table] : schema.tables)
    for (const auto& c : table.columns) results.report(key, c.name, target);
  PiiQueryResult r = finished(results);
  r.parse_error = std::move(message);
  return r;
}

// Calls whose reads are not in the text's own words: they run a query given as text, read whole
// a relation named by one, or read a schema, a database, a cursor, another server or the
// server's files.
using safety::TextReads;
constexpr auto kUnshownReadCalls = [] {
  std::array<safety::TextQueryCall, std::size(safety::kTextQueryCalls) + std::size(safety::kFileReadCalls)> all{};
  auto out = std::copy(std::begin(safety::kTextQueryCalls), std::end(safety::kTextQueryCalls), all.begin());
  std::copy(std::begin(safety::kFileReadCalls), std::end(safety::kFileReadCalls), out);
  return all;
}();

// Calls that stand for the columns of the tables in scope that a pattern, a list or a lambda picks
// (COLUMNS('s.*'), COLUMNS(*), COLUMNS(c -> ...)): which ones, the text's own words do not say.
constexpr std::string_view kColumnPickingCalls[] = {"columns"};

// The relation a text names as the server reads a relation's name from text: a dotted name whose
// parts may be quoted ('public."people"'); a text that is no name is looked up as it stands.
std::string relation_in_text(const std::string& text) {
  const auto e = gsp::parse_expression(text, gsp::Dialect::PostgreSql);
  if (!e) return text;
  std::vector<gsp::Ident> parts;
  if (const auto* i = e->as<gsp::Identifier>()) parts.push_back(i->ident);
  else if (const auto* c = e->as<gsp::CompoundIdentifier>()) parts = c->parts;
  else return text;
  std::string name;
  for (const auto& p : parts) name += (name.empty() ? "" : ".") + p.value;
  return name;
}

// The routine bodies a reading of a text has read, and where each read stands among its reads.
struct BodyReads {
  std::map<std::string, std::size_t> bodies;  // keyed by what precedes the body, its name and text
  // Every making's read by the routine's name: a call the text's own statements do not show where
  // it stands (one in a query a statement kept whole runs) may run any body the name had.
  std::multimap<std::string, std::size_t> by_name;
  // The read of each routine's body as it was made, beside the routines the text made.
  std::vector<std::optional<std::size_t>> of_routine;
  // The calls of each name (lower case) the text's statements show where they stand, each of
  // which ran the bodies standing there; and those the reading of calls has met so far.
  std::map<std::string, int, std::less<>> placed, met;
  // The text rolls back what it may have made: a making, a replacement or a rename may be undone,
  // and each body the name had may be the one that stands.
  bool undoable = false;
};

class UnshownReads final : public gsp::Visitor {
 public:
  UnshownReads(std::vector<UnshownRead>& out, std::vector<front::CreatedRoutine>& routines,
               BodyReads& read_bodies, gsp::Dialect d, bool statements, bool calls)
      : out_(out), routines_(routines), read_bodies_(read_bodies), d_(d), runs_(d, read_bodies.undoable),
        statements_(statements),
        calls_(calls) {}
  gsp::WalkControl statement(const gsp::Statement& s) override {
    // CREATE TABLE ... AS EXECUTE p runs p as EXECUTE p does.
    if (const auto run = statements_ ? front::executed_into_table(s) : std::nullopt; run && runs_.runs_unread("EXECUTE", *run))
      out_.push_back({"EXECUTE", TextReads::Everything, std::nullopt});
    const auto* o = s.as<gsp::OtherStatement>();
    if (!statements_ || !o) return gsp::WalkControl::Continue;
    if (runs_.runs_unread(o->keyword, o->rest)) out_.push_back({o->keyword, TextReads::Everything, std::nullopt});
    // A function the text makes reads, when called, what its body reads; the body may call the
    // routines made before it, so it is read after their making.
    if (auto made = front::routines_created(o->keyword, o->rest, d_); !made.empty()) {
      for (auto& r : made) {
        r.before = made_before_;
        r.before_length = made_before_->size();
        // Made, it reads what its body reads, as a view made over a query does: a later text may
        // call it where no reading of this one sees the call. The read is marked as the making's
        // until a call of this text runs it. Past the bound it cannot be read, and so cannot be
        // judged.
        std::optional<std::size_t> read;
        if (r.body) {
          const auto at = read_bodies_.bodies.emplace(std::to_string(r.before_length) + '\0' + r.name + '\0' + *r.body,
                                                      out_.size());
          if (at.second) {
            out_.push_back(UnshownRead{r.name, TextReads::Query, *made_before_ + *r.body});
            out_.back().made_only = true;
            out_.back().body = true;
            out_.back().before = r.before_length;
            out_.back().late_bound = r.late_bound;
          }
          read = at.first->second;
          read_bodies_.by_name.emplace(r.name, at.first->second);
        }
        r.undoable = read_bodies_.undoable;
        routines_.push_back(std::move(r));
        read_bodies_.of_routine.push_back(read);
      }
      *made_before_ += gsp::to_sql(s) + ";\n";
    }
    // A routine dropped: one made after it is made anew.
    if (auto dropped = front::routines_dropped(o->keyword, o->rest, d_); !dropped.empty()) {
      for (auto& g : dropped) {
        g.undoable = read_bodies_.undoable;
        routines_.push_back(std::move(g));
        read_bodies_.of_routine.push_back(std::nullopt);
      }
      *made_before_ += gsp::to_sql(s) + ";\n";
    }
    if (auto name = front::routine_rescoped(o->keyword, o->rest, d_)) {
      for (auto& r : routines_)
        if (r.name == *name) r.body.reset();
      *made_before_ += gsp::to_sql(s) + ";\n";
    }
    // A routine renamed or moved to another schema runs its body where a call names it anew:
    // the reads of its makings are that name's, and a body made after it calls it so.
    if (auto moved = front::routine_moved(o->keyword, o->rest, d_)) {
      apply_move(*moved);
      *made_before_ += gsp::to_sql(s) + ";\n";
    }
    return gsp::WalkControl::Continue;
  }
  // A routine renamed or moved: the reads of its makings are those of its new name.
  void apply_move(const front::RoutineMoved& m) {
    for (const auto& [from, to] : front::move_routines(routines_, m, read_bodies_.undoable)) {
      auto& of = read_bodies_.of_routine;
      if (of.size() < routines_.size()) of.resize(routines_.size());
      of[to] = from < of.size() ? of[from] : std::nullopt;
    }
    read_bodies_.of_routine.resize(routines_.size());
    std::vector<std::size_t> reads;
    for (auto [at, end] = read_bodies_.by_name.equal_range(m.name); at != end; ++at) reads.push_back(at->second);
    for (const std::size_t k : reads) read_bodies_.by_name.emplace(m.to_name, k);
  }
  // A move a routine's body makes where it runs, which may be at any point of the text: applied
  // as a copy where the text's makings end.
  void apply_move_at_end(const front::RoutineMoved& m, std::string_view statement) {
    apply_move(m);
    *made_before_ += std::string(statement) + ";\n";
  }
  gsp::WalkControl expression(const gsp::Expr& e) override {
    const auto* f = e.as<gsp::FunctionCall>();
    if (f && statements_) ran_where_it_stands(f->name);
    if (calls_ && f) note(f->name, f->args.kind == gsp::FunctionArguments::Kind::List ? &f->args.list.args : nullptr);
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (statements_) {
      if (const auto* f = t.as<gsp::FunctionFactor>()) ran_where_it_stands(f->name);
      else if (const auto* n = t.as<gsp::NamedTable>(); n && n->args) ran_where_it_stands(n->name);
    }
    if (!calls_) return gsp::WalkControl::Continue;
    if (const auto* f = t.as<gsp::FunctionFactor>()) note(f->name, &f->args);
    else if (const auto* n = t.as<gsp::NamedTable>(); n && n->args) note(n->name, &*n->args);
    else if (n && holds_values(n->name))
      out_.push_back({base::to_lower_full(n->name.last()->value), TextReads::Everything, std::nullopt});
    return gsp::WalkControl::Continue;
  }

 private:
  // A literal, also where a cast makes it a relation's name ('public.people'::regclass).
  static const gsp::Value* literal(const gsp::Expr* e) {
    while (e) {
      if (const auto* c = e->as<gsp::Cast>()) e = c->expr.get();
      else if (const auto* n = e->as<gsp::Nested>()) e = n->expr.get();
      else break;
    }
    const auto* v = e ? e->as<gsp::Value>() : nullptr;
    return v && v->kind == gsp::ValueKind::String ? v : nullptr;
  }
  // A catalog relation whose rows hold values of every table's columns.
  static bool holds_values(const gsp::ObjectName& name) {
    const std::size_t n = name.parts.size();
    if (n == 0 || n > 3) return false;
    const std::string last = base::to_lower_full(name.parts[n - 1].value);
    const std::string schema = n >= 2 ? base::to_lower_full(name.parts[n - 2].value) : std::string();
    return std::any_of(std::begin(safety::kValueCatalogs), std::end(safety::kValueCatalogs),
                       [&](const safety::ValueCatalog& c) {
                         return c.name == last && (schema.empty() ? c.bare : c.schema == schema);
                       });
  }
  // A call's arguments as SQL; nothing where one is no expression (a star, an argument named by
  // an expression).
  static std::optional<std::vector<front::CallArgument>> arguments(const std::vector<gsp::FunctionArg>* args) {
    if (!args) return std::nullopt;
    std::vector<front::CallArgument> out;
    for (const auto& a : *args) {
      if (a.kind == gsp::FunctionArg::Kind::ExprNamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr || !a.arg.expr)
        return std::nullopt;
      out.push_back({a.kind == gsp::FunctionArg::Kind::Named ? base::to_lower_full(a.name.value) : std::string(),
                     gsp::to_sql(*a.arg.expr)});
    }
    return out;
  }
  // A call where it stands among the text's statements runs the bodies of its name standing there.
  void ran_where_it_stands(const gsp::ObjectName& name) {
    const auto* last = name.last();
    if (!last) return;
    const std::string lower = front::routine_key(*last, d_);
    ++read_bodies_.placed[lower];
    if (read_bodies_.undoable) {
      const auto made = read_bodies_.by_name.equal_range(lower);
      for (auto at = made.first; at != made.second; ++at) out_[at->second].made_only = false;
    }
    for (const front::CreatedRoutine* r : front::routines_called(routines_, lower, false, front::schema_called(name, d_))) {
      const auto k = static_cast<std::size_t>(r - routines_.data());
      if (k < read_bodies_.of_routine.size() && read_bodies_.of_routine[k]) out_[*read_bodies_.of_routine[k]].made_only = false;
    }
  }
  void note(const gsp::ObjectName& name, const std::vector<gsp::FunctionArg>* args) {
    const auto* last = name.last();
    if (!last) return;
    const std::string lower = front::routine_key(*last, d_);
    // Calls are read against the routines as the whole text leaves them. One the statements
    // showed where it stands ran the bodies standing there; any other may run any body the name
    // had, also one the text renamed or replaced after it.
    if (++read_bodies_.met[lower] > read_bodies_.placed[lower]) {
      const auto made = read_bodies_.by_name.equal_range(lower);
      for (auto at = made.first; at != made.second; ++at) out_[at->second].made_only = false;
    }
    // A call runs any overload of the name the text made.
    if (const auto called = front::routines_called(routines_, lower, false, front::schema_called(name, d_));
        !called.empty()) {
      std::optional<std::vector<front::CallArgument>> given = arguments(args);
      bool fits = false;
      for (const front::CreatedRoutine* r : called) {
        // A macro's arguments are written into its body before its names are bound: a column
        // passed binds to the body's tables. A call that fits none of its overloads runs none.
        std::optional<std::string> body = r->body;
        if (r->macro && r->body) {
          if (!given) {
            body.reset();
          } else if (!(body = front::macro_body_called(*r, *given, d_))) {
            continue;
          }
        }
        fits = true;
        // One routine's body, with the same arguments, is read once however often it is called;
        // the statements made before it are written in only for a body that is read.
        if (!body) {
          out_.push_back({lower, TextReads::Everything, std::nullopt});
          continue;
        }
        if (!read_bodies_.bodies.emplace(std::to_string(r->before_length) + '\0' + lower + '\0' + *body, out_.size()).second)
          continue;
        out_.push_back(UnshownRead{lower, TextReads::Query, r->made_before() + *body});
        out_.back().body = true;
        out_.back().before = r->before_length;
        out_.back().late_bound = r->late_bound;
      }
      if (!fits) out_.push_back({lower, TextReads::Everything, std::nullopt});
      return;
    }
    if (std::find(std::begin(kColumnPickingCalls), std::end(kColumnPickingCalls), lower) != std::end(kColumnPickingCalls)) {
      out_.push_back({lower, TextReads::Everything, std::nullopt});
      if (args && args->size() == 1 && (*args)[0].arg.kind == gsp::FunctionArgExpr::Kind::Expr)
        if (const auto* v = literal((*args)[0].arg.expr.get())) out_.back().pattern = v->unquoted();
      return;
    }
    for (const auto& row : kUnshownReadCalls) {
      if (row.name != lower) continue;
      UnshownRead read{lower, row.reads, std::nullopt};
      if (row.argument != 0 && args && args->size() >= row.argument) {
        const auto& a = (*args)[row.argument - 1].arg;
        if (const auto* v = a.kind == gsp::FunctionArgExpr::Kind::Expr ? literal(a.expr.get()) : nullptr)
          read.text = row.reads == TextReads::Table ? relation_in_text(v->unquoted()) : v->unquoted();
      }
      out_.push_back(std::move(read));
      return;
    }
  }
  std::vector<UnshownRead>& out_;
  std::vector<front::CreatedRoutine>& routines_;
  BodyReads& read_bodies_;
  gsp::Dialect d_;
  front::UnreadRuns runs_;
  bool statements_, calls_;
  std::shared_ptr<std::string> made_before_ = std::make_shared<std::string>();

 public:
  // The text's statements that make, move or rescope routines, in order.
  const std::string& makings() const { return *made_before_; }
};

}  // namespace

safety::RiskLevel query_risk(const safety::PiiClassification& c) {
  switch (c.category) {
    case safety::PiiCategory::None: return safety::RiskLevel::None;
    case safety::PiiCategory::SSN:
    case safety::PiiCategory::Financial: return safety::RiskLevel::High;
    case safety::PiiCategory::Custom: return c.custom == "credential" ? safety::RiskLevel::High : safety::RiskLevel::Medium;
    case safety::PiiCategory::Name:
    case safety::PiiCategory::Address: return safety::RiskLevel::Low;
    default: return safety::RiskLevel::Medium;
  }
}

namespace {

PiiQueryResult finished(Results& results) {
  PiiQueryResult out = std::move(results.out);
  out.accesses_pii = !out.pii_columns.empty();
  for (const auto& c : out.pii_columns) out.risk_level = std::max(out.risk_level, query_risk(c.classification));
  return out;
}

}  // namespace

namespace {
// Routine bodies read where they are called, within one outermost check: a text of routines that
// call each other many times over is bounded, and past the bound a call cannot be judged.
constexpr int kRoutineBodyReads = 64;
thread_local int routine_body_reads = 0;
thread_local int routine_readers = 0;
}  // namespace

RoutineReads::RoutineReads() {
  if (routine_readers++ == 0) routine_body_reads = 0;
}
RoutineReads::~RoutineReads() { --routine_readers; }
// Outside every check nothing bounds the reads, so none is taken.
bool RoutineReads::take() { return routine_readers > 0 && routine_body_reads++ < kRoutineBodyReads; }

namespace {
// What the bodies of the routines a text makes change of the text's routines when they run, which
// may be at any point of the text: the renames and moves (each with its statement), and whether
// any body makes, replaces, drops or moves a routine.
struct BodyChanges {
  std::vector<std::pair<front::RoutineMoved, std::string>> moves;
  bool any = false;
};
template <class Statements>
BodyChanges body_changes(const Statements& statements, gsp::Dialect d) {
  BodyChanges out;
  for (const auto& s : statements) {
    const auto* o = s.template as<gsp::OtherStatement>();
    if (!o) continue;
    for (const front::CreatedRoutine& made : front::routines_created(o->keyword, o->rest, d)) {
      if (!made.body) continue;
      const auto inner = gsp::parse_statements(*made.body, d);
      if (!inner) continue;
      for (const auto& b : *inner) {
        const std::string sql = gsp::to_sql(b);
        if (base::to_lower_full(sql.substr(0, 5)) == "drop ") out.any = true;
        const auto* c = b.template as<gsp::OtherStatement>();
        if (!c) continue;
        if (!front::routines_created(c->keyword, c->rest, d).empty()) out.any = true;
        if (auto moved = front::routine_moved(c->keyword, c->rest, d)) {
          out.any = true;
          out.moves.emplace_back(std::move(*moved), sql);
        }
      }
    }
  }
  return out;
}

// Whether lowered text may call one of `names` (lower case): a name as a word, then blanks or
// quotes, then '('.
bool calls_any(std::string_view low, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    if (name.empty()) return false;
    for (std::size_t at = low.find(name); at != std::string_view::npos; at = low.find(name, at + 1)) {
      std::size_t end = at + name.size();
      while (end < low.size() && (low[end] == ' ' || (low[end] >= '\t' && low[end] <= '\r') || low[end] == '"' || low[end] == '`')) ++end;
      if ((at == 0 || !word_char(low[at - 1])) && end < low.size() && low[end] == '(') return true;
    }
    return false;
  });
}
}  // namespace

std::vector<UnshownRead> unshown_reads(front::Front& input) {
  const gsp::Dialect d = gsp::dialect_for_queries(input.schema().dialect);
  const std::string_view run = lineage::access::access_reading(input).text;
  std::vector<UnshownRead> out;
  std::vector<front::CreatedRoutine> routines;
  BodyReads read_bodies;
  // Statements in the order written, so that an EXECUTE finds the PREPARE before it; calls also
  // in the queries that statements kept whole run (a cursor's, a COPY's).
  const front::Reading& written = input.read(input.interval_text(), d);
  std::string makings;
  if (const front::Reading& r = written ? written : input.read(run, d)) {
    // A body that makes, drops, replaces or renames routines may have run before any call: every
    // body a name had may stand, and a routine it renames may be the one a name runs.
    const BodyChanges changes = body_changes(*r, d);
    read_bodies.undoable = front::rolls_back(*r, d) || changes.any;
    UnshownReads walk(out, routines, read_bodies, d, true, false);
    for (const auto& s : *r) gsp::walk(s, walk);
    for (const auto& [moved, statement] : changes.moves) walk.apply_move_at_end(moved, statement);
    makings = walk.makings();
  }
  if (const front::Reading& r = input.read(run, d)) {
    UnshownReads walk(out, routines, read_bodies, d, false, true);
    for (const auto& s : *r) gsp::walk(s, walk);
  }
  // A body that names its callees where it runs may run, by a name, any body the name has at any
  // point of the text, also one replaced, dropped or renamed into it later: it is read after all
  // of the text's makings, and after a rollback, under which every body a name had may stand. A
  // body only made keeps its place among the makings, which tells what a call in this text ran.
  // A body that calls no name the text makes is read as it was.
  std::vector<std::string> names;
  for (const front::CreatedRoutine& r : routines) names.push_back(base::to_lower_full(r.name));
  for (UnshownRead& u : out) {
    if (!u.late_bound || u.made_only || !u.text || u.before > u.text->size() || u.before > makings.size()) continue;
    std::string body = u.text->substr(u.before);
    if (!calls_any(base::to_lower_full(body), names)) continue;
    // The makings keep their length, where the body's own makings start.
    u.text = "ROLLBACK;\n" + makings + body;
    u.before = makings.size();
  }
  // A body made and never run is read by a later text only where a routine standing at the text's
  // end has it: one replaced, dropped, renamed away, or whose making the server refused, is read by
  // none.
  std::set<std::size_t> standing;
  for (std::size_t k = 0; k < routines.size() && k < read_bodies.of_routine.size(); ++k) {
    const front::CreatedRoutine& r = routines[k];
    if (r.dropped || !read_bodies.of_routine[k]) continue;
    const auto called = front::routines_called(routines, r.name, r.procedure, r.schema);
    if (std::find(called.begin(), called.end(), &r) != called.end()) standing.insert(*read_bodies.of_routine[k]);
  }
  std::vector<UnshownRead> kept;
  for (std::size_t k = 0; k < out.size(); ++k)
    if (!out[k].made_only || standing.contains(k)) kept.push_back(std::move(out[k]));
  // A table whose columns an alias renames (t AS c(a, b, z)) is matched by names the schema does
  // not give: a pattern cannot be told against it.
  if (std::any_of(kept.begin(), kept.end(), [](const UnshownRead& u) { return u.pattern.has_value(); }))
    if (const front::Reading& r = input.read(run, d)) {
      struct Renames final : gsp::Visitor {
        bool found = false;
        gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
          if (const auto* n = t.as<gsp::NamedTable>(); n && n->alias && !n->alias->columns.empty()) found = true;
          return gsp::WalkControl::Continue;
        }
      } renames;
      for (const auto& s : *r) gsp::walk(s, renames);
      if (renames.found)
        for (UnshownRead& u : kept) u.pattern.reset();
    }
  return kept;
}

namespace {

// The names (the last part, in lower case: they are sought in lowered text) of the functions the
// text makes, as `d` reads it, and those it gives them.
std::vector<std::string> made_functions(front::Front& input, gsp::Dialect d) {
  std::vector<std::string> out;
  const front::Reading& r = input.read(input.interval_text(), d);
  if (!r) return out;
  for (const auto& s : *r) {
    const auto* o = s.as<gsp::OtherStatement>();
    if (!o) continue;
    if (auto made = front::routine_created(o->keyword, o->rest, d); made && !made->procedure && !made->name.empty())
      out.push_back(base::to_lower_full(last_piece(made->name)));
    else if (auto moved = front::routine_moved(o->keyword, o->rest, d); moved && moved->procedure != true &&
             std::find(out.begin(), out.end(), base::to_lower_full(last_piece(moved->name))) != out.end())
      out.push_back(base::to_lower_full(last_piece(moved->to_name)));
  }
  return out;
}

}  // namespace

namespace {

// The text with each name in brackets ([x]) written in double quotes, which name it alike, where
// the schema's dialect reads brackets as names and the reading of its queries does not; nothing
// where none stands.
std::optional<std::string> brackets_as_quotes(std::string_view sql, SqlDialect dialect) {
  const gsp::Dialect queries = gsp::dialect_for_queries(dialect), own = gsp::dialect_for_ddl(dialect);
  if (gsp::settings(queries).bracket_identifier || !gsp::settings(own).bracket_identifier) return std::nullopt;
  const auto tokens = gsp::tokenize(sql, own);
  if (!tokens) return std::nullopt;
  std::string out;
  std::size_t from = 0;
  for (const gsp::Token& t : *tokens) {
    if (t.kind != gsp::TokenKind::Word || t.quote != '[') continue;
    std::string quoted = "\"";
    for (const char c : gsp::token_value(t, own)) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    out.append(sql.substr(from, t.offset - from)).append(quoted).push_back('"');
    from = t.offset + t.text.size();
  }
  if (from == 0) return std::nullopt;
  return out.append(sql.substr(from));
}

}  // namespace

PiiQueryResult check_query_pii(std::string_view sql, const schema::SchemaDefinition& schema) {
  // What the engine runs is judged: a MySQL executable comment is text it runs.
  const gsp::Dialect d = gsp::dialect_for_queries(schema.dialect);
  auto opened = gsp::open_executable_comments(sql, d);
  if (auto quoted = brackets_as_quotes(opened ? std::string_view(*opened) : sql, schema.dialect)) opened = std::move(quoted);
  // A PIVOT written as a statement is read as the query whose reads are the same.
  if (auto pivots = front::pivot_statements_as_queries(opened ? std::string_view(*opened) : sql, d))
    opened = std::move(pivots);
  front::Front input(opened ? std::string_view(*opened) : sql, &schema);
  return check_query_pii(input);
}

namespace {
PiiQueryResult check_read(front::Front& input, const Renames* renames);
}  // namespace

namespace {

// The text with the words between CREATE and VIEW that say how the view runs, not what it reads,
// blanked (ALGORITHM = MERGE, DEFINER = user, SQL SECURITY INVOKER), so that the view reads as any
// other, and a recursive view written as the WITH RECURSIVE query it is: CREATE RECURSIVE VIEW
// v (c) AS q is CREATE VIEW v AS WITH RECURSIVE v (c) AS (q) SELECT c FROM v. Nothing when no
// statement has any.
std::optional<std::string> without_view_options(std::string_view sql, gsp::Dialect d) {
  const auto tokens = gsp::tokenize(sql, d);
  if (!tokens) return std::nullopt;
  const auto& t = *tokens;
  const auto word = [&](std::size_t i, std::string_view w) {
    return i < t.size() && t[i].kind == gsp::TokenKind::Word && !t[i].quote && base::to_lower_full(t[i].text) == w;
  };
  const auto end_of = [&](std::size_t i) { return t[i].offset + t[i].text.size(); };
  const auto text = [&](std::size_t from, std::size_t to) {  // tokens [from, to] as written
    return std::string(sql.substr(t[from].offset, end_of(to) - t[from].offset));
  };
  struct Edit {
    std::size_t at, size;
    std::string with;
  };
  std::vector<Edit> edits;
  for (std::size_t at = 0; at < t.size(); ++at) {
    if (!word(at, "create") || (at > 0 && !t[at - 1].is_punct(';'))) continue;
    std::size_t i = at + 1;
    if (word(i, "or") && word(i + 1, "replace")) i += 2;
    bool recursive = false;
    std::vector<std::size_t> blanked;
    for (;;) {
      if ((word(i, "algorithm") || word(i, "definer")) && i + 1 < t.size() && t[i + 1].is_op("=")) {
        blanked.push_back(i);
        i += 2;
        while (i < t.size() && t[i].kind != gsp::TokenKind::Eof && !word(i, "sql") && !word(i, "view") &&
               !word(i, "algorithm") && !t[i].is_punct(';'))
          ++i;
        blanked.push_back(i - 1);
      } else if (word(i, "sql") && word(i + 1, "security")) {
        blanked.insert(blanked.end(), {i, i + 2});
        i += 3;
      } else if (word(i, "recursive")) {
        blanked.insert(blanked.end(), {i, i});
        recursive = true;
        ++i;
      } else if (word(i, "temp") || word(i, "temporary")) {
        ++i;
      } else {
        break;
      }
    }
    if (blanked.empty() || !word(i, "view")) continue;
    for (std::size_t k = 0; k < blanked.size(); k += 2)
      edits.push_back({t[blanked[k]].offset, end_of(blanked[k + 1]) - t[blanked[k]].offset, ""});
    if (!recursive) continue;
    // The name, its column list, AS, and the query up to the end of the statement.
    std::size_t j = i + 1;
    while (j + 2 < t.size() && t[j].kind == gsp::TokenKind::Word && t[j + 1].is_punct('.')) j += 2;
    if (j + 1 >= t.size() || t[j].kind != gsp::TokenKind::Word || !t[j + 1].is_punct('(')) continue;
    std::size_t close = j + 1;
    while (close < t.size() && !t[close].is_punct(')') && t[close].kind != gsp::TokenKind::Eof) ++close;
    if (close >= t.size() || close == j + 2 || !t[close].is_punct(')') || !word(close + 1, "as")) continue;
    std::size_t last = close + 2;
    for (int depth = 0; last < t.size() && t[last].kind != gsp::TokenKind::Eof; ++last) {
      if (t[last].is_punct('(')) ++depth;
      else if (t[last].is_punct(')')) --depth;
      else if (depth == 0 && t[last].is_punct(';')) break;
    }
    if (last <= close + 2) continue;
    // The query names itself by the last part of the view's name.
    const std::string view = text(j, j), columns = text(j + 2, close - 1);
    edits.push_back({t[j + 1].offset, end_of(close + 1) - t[j + 1].offset,
                     " AS WITH RECURSIVE " + view + " (" + columns + ") AS ("});
    edits.push_back({end_of(last - 1), 0, ") SELECT " + columns + " FROM " + view});
  }
  if (edits.empty()) return std::nullopt;
  std::string out(sql);
  for (auto e = edits.rbegin(); e != edits.rend(); ++e) out.replace(e->at, e->size, e->with);
  return out;
}

}  // namespace

namespace {

PiiQueryResult check_renamed(front::Front& input);

// The text of the first `count` of a text's `total` statements, cut at the semicolon that ends
// the last of them; none where its semicolons do not part it into that many statements.
std::optional<std::string> statements_before(std::string_view sql, gsp::Dialect d, std::size_t count,
                                             std::size_t total) {
  const auto texts = front::statement_texts(sql, d, total);
  if (!texts || count == 0 || count > texts->size()) return std::nullopt;
  const std::string_view last = (*texts)[count - 1];
  return std::string(sql.substr(0, static_cast<std::size_t>(last.data() + last.size() - sql.data())));
}

// The reads of a text that changes the schema its later bare names reach: each statement read
// against the schema of each scope in force at it, the columns reported by the given schema's keys.
// A change to a scope no constant names, or one that changes how the rest of the text is lexed,
// cannot be judged.
std::optional<PiiQueryResult> check_scoped(front::Front& input) {
  const schema::SchemaDefinition& given = input.schema();
  const gsp::Dialect d = gsp::dialect_for_queries(given.dialect);
  const front::Reading& written = input.read(input.interval_text(), d);
  if (!written) return std::nullopt;
  const front::ScopesInForce track = front::scopes_in_force(*written, d, &given);
  if (track.unjudged)
    return unjudged_result("Cannot be judged: the statements after " + *track.unjudged + " read names it moves",
                           given, *track.unjudged);
  if (!track.moved()) return std::nullopt;
  const auto take = [](Results& merged, const PiiQueryResult& r) {
    for (const auto& c : r.pii_columns) {
      if (c.query_targets.empty()) merged.report(c.table, c.column, std::nullopt);
      for (const auto& t : c.query_targets) merged.report(c.table, c.column, t);
    }
  };
  const auto read_in = [&](const std::string& scope, std::string_view text) {
    if (scope.empty()) {
      front::Front plain(text, &given);
      return check_renamed(plain);
    }
    const schema::SchemaDefinition there = front::scoped_schema(given, scope);
    front::Front after(text, &there);
    return check_renamed(after);
  };
  if (const auto parted = front::texts_by_scope(input.interval_text(), *written, d, track)) {
    Results exact{given, {}, {}};
    bool read = true;
    for (const auto& part : *parted) {
      if (part.settles) continue;
      for (const bool as_given : {false, true}) {
        if (as_given && (part.schema.empty() || front::bare_keys_placed(given))) continue;
        const PiiQueryResult r = read_in(as_given ? std::string() : part.schema, part.text);
        read = read && !r.parse_error;
        if (read) take(exact, r);
      }
      if (!read) break;
    }
    if (read) return finished(exact);
  }
  Results merged{given, {}, {}};
  // A text that makes or renames relations across its changes of scope: the whole text is read
  // against the schema as given and against each scope named, so that nothing a statement in one
  // scope does to a name is missed by a read in another.
  std::vector<std::string> scopes;
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < track.at.size(); ++i)
    for (const auto& one : track.at[i])
      for (const auto& scope : one) {
        if (scope.empty()) continue;
        if (!first) first = i == 0 ? 0 : i - 1;
        if (std::find(scopes.begin(), scopes.end(), scope) == scopes.end()) scopes.push_back(scope);
      }
  // Each scope reads the whole text again: past a few, a text of many scopes costs its square.
  constexpr std::size_t kScopesRead = 16;
  if (scopes.size() > kScopesRead)
    return unjudged_result("Cannot be judged: the text moves its names through more than " +
                               std::to_string(kScopesRead) + " schemas",
                           given, "SET search_path");
  {
    PiiQueryResult plain = read_in({}, input.sql());
    if (plain.parse_error) {
      // Where later statements name tables only a scope holds, the statements before the first
      // change are read alone.
      const auto before = statements_before(input.interval_text(), d, *first + 1, written->size());
      plain = read_in({}, before ? std::string_view(*before) : input.interval_text());
      if (plain.parse_error) return plain;
    }
    take(merged, plain);
  }
  for (const auto& scope : scopes) {
    const PiiQueryResult r = read_in(scope, input.sql());
    if (r.parse_error) return r;
    take(merged, r);
  }
  return finished(merged);
}

}  // namespace

PiiQueryResult check_query_pii(front::Front& input) {
  if (const auto plain = without_view_options(input.sql(), gsp::dialect_for_queries(input.schema().dialect))) {
    front::Front view(*plain, &input.schema());
    return check_query_pii(view);
  }
  if (auto scoped = check_scoped(input)) return std::move(*scoped);
  return check_renamed(input);
}

namespace {

// A relation or column the text renames is read under its new name by the statements after: they
// are read against the schema the renames leave, and each read is the given schema's column.
PiiQueryResult check_renamed(front::Front& input) {
  if (const auto renamed = renames_of(input)) {
    front::Front after(input.sql(), &renamed->schema);
    return check_read(after, &*renamed);
  }
  return check_read(input, nullptr);
}

}  // namespace

namespace {

PiiQueryResult check_read(front::Front& input, const Renames* renames) {
  const RoutineReads bound;
  const std::string_view sql = input.sql();
  const schema::SchemaDefinition& schema = input.schema();
  const schema::SchemaDefinition& given = renames ? *renames->given : schema;
  if (base::trim_white_space(sql).empty()) return error_result("Syntax error: Empty SQL statement");

  // The readings the check makes: the schema's dialect, generic, and the generic, PostgreSQL,
  // DuckDB chain of the walkers, of the text as given and of its prepared forms.
  const gsp::Dialect dialect = gsp::dialect_for_queries(schema.dialect);
  const std::string_view normalised = input.interval_text();
  const auto& printed = input.without_filters();
  const auto& checked = input.read(printed ? std::string_view(*printed) : normalised, dialect);
  if (!checked) return unjudged_result("Syntax error: sql parser error: " + checked.error().message, given, std::nullopt);

  const Resolver r = walker_resolver(input);
  std::set<std::string> count_aliases;
  if (const auto& generic = input.read(normalised, gsp::Dialect::Generic))
    for (const auto& s : *generic)
      if (const auto* q = s.as<gsp::Query>()) r.count_aliases_in_query(*q, count_aliases);

  const front::Reading& statements = walker_reading(input);
  TripleSet in_exists, visible;
  if (statements)
    for (const auto& s : *statements)
      if (const auto* q = s.as<gsp::Query>()) {
        r.exists_projections_in_query(*q, in_exists);
        r.visible_projections_in_query(*q, visible);
      }

  Results results{schema, {}, {}, renames};

  // What a query run from a literal text reads is that text's reads, and a relation named by one
  // is read whole; any other such read cannot be judged, and the text is refused.
  for (const auto& u : unshown_reads(input)) {
    if (u.made_only) continue;
    const std::string refused = "Cannot be judged: " + u.name + " reads what the text does not show";
    if (u.reads == TextReads::Everything || !u.text) return unjudged_result(refused, given, u.name);
    if (u.reads == TextReads::Table) {
      if (const auto t = lineage::access::lookup_table(schema, *u.text))
        for (const auto& c : t->table->columns) results.report(*t->key, c.name, u.name);
      continue;
    }
    // A body of no statements (BEGIN END, a block of declarations read as none) reads nothing.
    if (const auto none = gsp::parse_statements(*u.text, dialect); none && none->empty()) continue;
    if (u.body && !RoutineReads::take()) return unjudged_result(refused, given, u.name);
    const PiiQueryResult inner = vernatic::maybe_grow([&] {
      const auto opened = gsp::open_executable_comments(*u.text, dialect);
      front::Front text(opened ? std::string_view(*opened) : std::string_view(*u.text), &schema);
      // A body may set the scope its names are read in (a routine's SET search_path).
      return renames ? check_read(text, renames) : check_query_pii(text);
    });
    if (inner.parse_error) return unjudged_result(refused, given, u.name);
    for (const auto& c : inner.pii_columns) results.report(c.table, c.column, u.name);
  }

  // Reads through the access analysis, less what the query visibly masks, counts or reads only
  // inside an EXISTS select list.
  Definitions expressions, inner;
  // As the access analysis reads the text: SET @v = e there is SELECT @v := e, a statement
  // prepared from a literal the query it holds.
  const front::Reading& run = input.read(lineage::access::access_reading(input).text, dialect);
  if (const front::Reading& parsed = run ? run : input.statements(dialect))
    for (const auto& s : *parsed)
      if (const auto* q = statement_query(s)) {
        // An INSERT's outputs are named by the columns they fill, as the access analysis names them.
        std::vector<std::string> targets;
        if (const auto* i = s.as<gsp::Insert>()) {
          for (const auto& col : i->columns) targets.push_back(col.value);
          if (const auto key = front::find_read_table(schema, i->table); key && targets.empty())
            for (const auto& col : key->table->columns) targets.push_back(col.name);
        }
        top_level_expressions(q->body, expressions, targets);
        nested_definitions(*q, inner);
        // A relation the text makes or fills is read later under its columns' names, as a derived
        // table is.
        std::vector<std::string> renames;
        if (const auto* c = s.as<gsp::CreateTable>())
          for (const auto& col : c->columns) renames.push_back(col.name.value);
        if (const auto* v = s.as<gsp::CreateView>())
          for (const auto& col : v->columns) renames.push_back(col.value);
        if (const auto* i = s.as<gsp::Insert>(); i && !front::find_read_table(schema, i->table))
          renames = targets;
        if (s.as<gsp::CreateTable>() || s.as<gsp::CreateView>() || !renames.empty())
          top_level_expressions(q->body, inner, row_names(*q, std::move(renames)));
      }
  if (run) {
    VariableDefinitions walk(inner);
    for (const auto& s : *run) gsp::walk(s, walk);
  }
  const auto edges = lineage::access::walk_statement(input);
  std::map<std::string, std::set<std::pair<std::string, std::string>>> explicit_outputs;
  for (const auto& e : edges)
    if (e.edge.lineage_type == lineage::LineageType::Direct)
      explicit_outputs[normalise(e.edge.target)].emplace(base::to_lower_full(e.table), base::to_lower_full(e.column));
  // The names such a column goes by in the queries around it (e for SELECT email e).
  // A row a derived table's or WITH query's output takes whole (to_json(c) AS j) carries each of its
  // columns raw under the row's name (c).
  std::map<std::pair<std::string, std::string>, std::set<std::string>> passed_as, passed_in_row;
  for (const auto& e : edges)
    if (e.edge.lineage_type != lineage::LineageType::Direct && e.edge.lens_type == lineage::LensType::Alias)
      for (const auto& step : e.edge.lens_code) {
        const std::pair key{base::to_lower_full(e.table), base::to_lower_full(e.column)};
        const std::string name = normalise(last_piece(step.expression));
        passed_as[key].insert(name);
        if (step.step_type == "row") passed_in_row[key].insert(name);
      }
  const auto names_in = [](std::string_view text, const std::set<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return occurs_as_word(text, n); });
  };
  // Masked when some expression of the output masks the column and every one that names it
  // does: under masking calls alone, as a mask the module suggests, or given up for a constant
  // that says so. One branch's mask hides nothing of another branch's raw column.
  // A function the text makes is what the text says it is: a mask of that name may return its
  // argument (CREATE FUNCTION md5(text) ... RETURN $1), so nothing that calls one masks.
  const std::vector<std::string> made = made_functions(input, dialect);
  const auto calls_made = [&](std::string_view low) { return calls_any(low, made); };
  const auto masks = [&](const std::string& x, const std::string& column, const std::set<std::string>& names) {
    const std::string low = base::to_lower_full(x);
    if (calls_made(low)) return false;
    if (contains_any(low, kMaskingCalls) && (names.empty() || !names_in(outside_masking_calls(low), names)))
      return true;
    if (safety::is_masking_expression(x, last_piece(column), schema.dialect)) return true;
    return (names.empty() || !names_in(low, names)) && contains_any(low, kMaskedWords);
  };
  struct Traced {
    std::set<std::string> raw_names, masked_names;
  };
  const auto trace = [&](const lineage::access::AccessEdge& e) {
    const std::string ref = normalise(last_piece(e.column));
    std::set<std::string> refs;
    if (!ref.empty()) refs.insert(ref);
    if (auto p = passed_as.find({base::to_lower_full(e.table), base::to_lower_full(e.column)}); p != passed_as.end())
      refs.insert(p->second.begin(), p->second.end());
    refs.erase("");
    // The names under which the raw value travels: the column's own, and each name a derived
    // table or WITH query passes it by where some definition of that name gives it unmasked;
    // the others carry it masked (SELECT e FROM (SELECT md5(email) e ...)).
    // A name a derived table's or WITH query's column list gives a definition that names one of
    // these goes with them (h for WITH p (h) AS (SELECT md5(ssn) ...)). Past kMaxDefinitions names
    // every one is taken as raw, so that the search stays short.
    const bool traced = inner.size() <= kMaxDefinitions;
    for (bool grew = traced; grew;) {
      grew = false;
      for (const auto& [n, defined] : inner)
        if (!refs.contains(n) && std::any_of(defined.begin(), defined.end(), [&](const std::string& x) {
              return names_in(base::to_lower_full(x), refs);
            })) {
          refs.insert(n);
          grew = true;
        }
    }
    Traced t;
    const auto rows = passed_in_row.find({base::to_lower_full(e.table), base::to_lower_full(e.column)});
    for (const auto& n : refs)
      if (n == ref || !traced || !inner.contains(n) || (rows != passed_in_row.end() && rows->second.contains(n)))
        t.raw_names.insert(n);
    for (bool grew = traced; grew;) {
      grew = false;
      for (const auto& n : refs) {
        if (t.raw_names.contains(n)) continue;
        const auto& defined = inner.at(n);
        if (std::any_of(defined.begin(), defined.end(), [&](const std::string& x) {
              return !masks(x, e.column, t.raw_names) && names_in(base::to_lower_full(x), t.raw_names);
            })) {
          t.raw_names.insert(n);
          grew = true;
        }
      }
    }
    for (const auto& n : refs)
      if (!t.raw_names.contains(n)) t.masked_names.insert(n);
    return t;
  };
  for (const auto& e : edges) {
    const bool secondary = e.edge.lineage_type != lineage::LineageType::Direct;
    // A derived table's or CTE's column is judged by what the queries around it make of it: where it
    // reaches an output, by that output (md5(x.e) over SELECT email e masks it); where nothing uses it
    // (a star's other columns), it is no read. A read of its own there is an edge of its own kind.
    if (secondary && e.edge.lens_type == lineage::LensType::Alias) continue;
    // Read only for a count inside a nested query: the number it gives is no value of the column.
    if (secondary && !e.edge.lens_code.empty() &&
        std::all_of(e.edge.lens_code.begin(), e.edge.lens_code.end(),
                    [](const LensStep& step) { return step.step_type == lineage::access::kCountedStep; }))
      continue;
    // A read through such names alone reads what they carry: a condition on a masked one
    // compares the mask (WHERE h = 'abc' over md5(email) AS h).
    if (secondary && !e.edge.lens_code.empty()) {
      const Traced t = trace(e);
      if (std::all_of(e.edge.lens_code.begin(), e.edge.lens_code.end(), [&](const LensStep& step) {
            const std::string n = normalise(step.expression);
            return step.step_type == "through" && t.masked_names.contains(n) && !t.raw_names.contains(n);
          }))
        continue;
    }
    const std::string output = normalise(e.edge.target);
    // A plain output is judged too: its name may be a derived table's masked column.
    if (!secondary) {
      if (auto it = expressions.find(output); it != expressions.end()) {
        const Traced t = trace(e);
        const auto& raw_names = t.raw_names;
        const auto& masked_names = t.masked_names;
        bool masked = false, raw = false;
        for (const auto& x : it->second) {
          const std::string low = base::to_lower_full(x);
          const bool m = masks(x, e.column, raw_names) || (!names_in(low, raw_names) && names_in(low, masked_names));
          masked = masked || m;
          raw = raw || (!m && names_in(low, raw_names));
        }
        if (masked && !raw) continue;
      }
    }
    if (count_aliases.contains(output)) continue;
    const ProjectionTriple triple{base::to_lower_full(e.table), base::to_lower_full(e.column), output};
    if (in_exists.contains(triple) && !visible.contains(triple)) continue;
    for (const auto& column : results.pii_columns(e.table, e.column)) {
      std::string target = e.edge.target;
      if (secondary)
        if (auto it = explicit_outputs.find(output);
            it != explicit_outputs.end() && !it->second.contains({std::get<0>(triple), std::get<1>(triple)}))
          target = column.column->name;
      results.record(column.table, *column.column, column.verdict, target);
    }
  }

  // The condition of a single-table SELECT, by the names it writes; a CTE of the name is no table.
  const Resolver generic_names = resolver_of(input, gsp::Dialect::Generic);
  const auto names_a_table = [&](const gsp::Select& s) {
    const front::Frame* level = generic_names.frame(s);
    return level && level->relations.size() == 1 && level->relations.front().kind == front::Relation::Kind::Table;
  };
  if (const auto& generic = input.statements(gsp::Dialect::Generic); generic && generic->size() == 1)
    if (const auto* q = generic->front().as<gsp::Query>())
      if (const auto* s = q->body.as<gsp::Select>();
          s && s->selection && s->from.size() == 1 && s->from[0].joins.empty() && names_a_table(*s))
        if (const auto* t = s->from[0].relation.as<gsp::NamedTable>()) {
          const std::string name = gsp::to_sql(t->name);
          std::set<std::string> names = {normalise(name), normalise(last_piece(name))};
          if (t->alias) names.insert(normalise(t->alias->name.value));
          std::vector<std::string> columns;
          expr_column_names(*s->selection, names, columns);
          std::sort(columns.begin(), columns.end());
          columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
          for (const auto& c : columns) results.report(name, c, "WHERE predicate");
          for (const auto& p : generic_names.expr_sources(*s->selection, generic_names.frame(*s)))
            results.report(p.table, p.column, "WHERE predicate");
        }

  for (const auto& p : collect_pii_accesses(input)) results.report(p.table, p.column, "aggregate FILTER predicate");

  if (statements) {
    Sources windows;
    for (const auto& s : *statements)
      if (const auto* q = s.as<gsp::Query>()) r.window_sources_in_query(*q, windows);
    for (const auto& p : windows) results.report(p.table, p.column, "window clause");
    // A written table is the one its name reaches where the statement runs (after a change of
    // scope, the scope's), as a read of it is.
    const Writes writes{schema, [&](std::string_view t, std::string_view c, std::string_view how) {
                          gsp::ObjectName written;
                          for (auto& part : front::name_parts(t))
                            written.parts.push_back(gsp::Ident{std::move(part.value), part.quoted ? '"' : '\0'});
                          const auto reached = front::find_read_tables(schema, written);
                          if (reached.empty()) return results.report(t, c, std::string(how));
                          for (const auto& r : reached) results.report(*r.key, c, std::string(how));
                        }};
    check_writes_run(input, statements, dialect, writes);
  }

  return finished(results);
}

}  // namespace

// A column written under a name the text's renames gave is the given schema's column it holds.
std::vector<lineage::access::ColumnAccess> written_columns(front::Front& input) {
  std::vector<lineage::access::ColumnAccess> out;
  const front::Reading& statements = walker_reading(input);
  if (!statements) return out;
  const auto renamed = renames_of(input);
  const schema::SchemaDefinition& schema = renamed ? renamed->schema : input.schema();
  const Writes writes{schema, [&](std::string_view t, std::string_view c, std::string_view) {
                        const auto found = lineage::access::lookup_column(schema, t, c);
                        if (!found) return;
                        if (!renamed) return out.push_back({*found->first.key, found->second->name});
                        for (const auto& [table, column] : renamed->origins_of(*found->first.key, found->second->name))
                          out.push_back({table, column});
                      }};
  check_writes_run(input, statements, gsp::dialect_for_queries(schema.dialect), writes);
  return out;
}

std::optional<RenamedSchema> renamed_schema(front::Front& input) {
  auto renamed = renames_of(input, true);
  if (!renamed) return std::nullopt;
  auto held = std::make_shared<const Renames>(std::move(*renamed));
  return RenamedSchema{held->schema, [held](std::string_view table, std::string_view column) {
                         std::vector<lineage::access::ColumnAccess> out;
                         for (const auto& [t, c] : held->origins_of(table, column)) out.push_back({t, c});
                         return out;
                       }};
}

std::vector<std::string> tables_held(front::Front& input, std::string_view name) {
  const auto renamed = renames_of(input);
  if (!renamed) return {};
  const auto t = front::find_table(renamed->schema, name);
  if (!t) return {};
  std::set<std::string> out;
  const std::string lower = base::to_lower_full(*t->key);
  for (const auto& [at, what] : renamed->held)
    if (at.first == lower)
      for (const auto& c : what) out.insert(c.first);
  if (const auto it = renamed->live.find(*t->key); it != renamed->live.end())
    for (const auto& [column, what] : it->second)
      for (const auto& c : what) out.insert(c.first);
  return {out.begin(), out.end()};
}

std::vector<lineage::access::ColumnAccess> generated_sources(const schema::SchemaDefinition& schema,
                                                             const lineage::access::ColumnAccess& column) {
  std::vector<lineage::access::ColumnAccess> out;
  const auto table = schema.tables.find(column.table);
  if (table == schema.tables.end()) return out;
  const auto& columns = table->second.columns;
  std::vector<std::string_view> pending{column.column};
  std::set<std::string> seen{base::to_lower_full(column.column)};
  while (!pending.empty()) {
    const std::string_view name = pending.back();
    pending.pop_back();
    const auto it = std::find_if(columns.begin(), columns.end(), [&](const schema::ColumnDef& c) { return equals_ascii_ci(c.name, name); });
    if (it == columns.end() || !it->generated_as) continue;
    const std::string text = base::to_lower_full(*it->generated_as);
    for (const auto& c : columns)
      if (const std::string lower = base::to_lower_full(c.name); occurs_as_word(text, lower) && seen.insert(lower).second) {
        out.push_back({column.table, c.name});
        pending.push_back(c.name);
      }
  }
  return out;
}

}  // namespace quorlane::pii
