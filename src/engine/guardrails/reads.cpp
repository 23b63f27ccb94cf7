#include "engine/guardrails/reads.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include <re2/re2.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/front/kept.hpp"
#include "engine/front/settings.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/token.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/guardrails/names.hpp"
#include "engine/pii/query.hpp"
#include "engine/pii/walker.hpp"
#include "sql/stack.hpp"
#include "engine/safety/lexer.hpp"
#include "engine/sqlbridge/extract.hpp"
#include "engine/validate/names.hpp"

namespace quorlane::guardrails {

namespace {

// The calls whose reads a query does not show (they run a query given as text, read a table,
// schema, cursor or database named by one, or read the server's files, which hold every table's
// data): a policy that restricts reads refuses a query calling one.
constexpr std::string_view kTextQueries[] = {
#define QL_TEXT_QUERY_CALL(name, reads, argument) name,
#define QL_FILE_CALL(name, writes) name,
#include "engine/safety/scan_names.def"
};

// The calls that change the server's state, taking a lock or waiting on one among them: a
// policy that allows only reads refuses a query calling one.
// Where only a call given an argument changes anything, a call without one reads; a lock taken
// without waiting is a job queue's filter of its rows, which a policy of reads lets pass.
enum class StateGiven : std::uint8_t { Anything, Argument, Constant };
struct StateCall {
  std::string_view name;
  StateGiven given;
};
constexpr StateCall kStateCalls[] = {
#define QL_STATE_CALL(name, waits, given) {name, StateGiven::given},
#include "engine/safety/scan_names.def"
};
// The file calls that write a file or the database (lo_import makes a large object).
constexpr std::string_view kFileWrites[] = {
#define QL_FILE_CALL(name, writes) writes ? std::string_view(name) : std::string_view(),
#include "engine/safety/scan_names.def"
};

void add_once(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// The call's name, its last name part in lower case, noted in `texts` when it is one of
// kTextQueries and in `states` when it is one of kStateCalls (`given_argument` false where the
// call has none; a reading that does not tell takes it as given one).
void note_call(std::string_view name, std::vector<std::string>& texts, std::vector<std::string>* states,
               bool given_argument = true) {
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  std::string lower = base::to_lower_full(name);
  if (states && std::any_of(std::begin(kStateCalls), std::end(kStateCalls), [&](const StateCall& row) {
        return row.name == lower && row.given != StateGiven::Constant &&
               (given_argument || row.given == StateGiven::Anything);
      }))
    add_once(*states, lower);
  if (states && std::find(std::begin(kFileWrites), std::end(kFileWrites), lower) != std::end(kFileWrites))
    add_once(*states, lower);
  if (std::find(std::begin(kTextQueries), std::end(kTextQueries), lower) != std::end(kTextQueries))
    add_once(texts, std::move(lower));
}

class Calls final : public gsp::Visitor {
 public:
  Calls(std::vector<std::string>& texts, std::vector<std::string>* states) : texts_(texts), states_(states) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* f = e.as<gsp::FunctionCall>())
      if (const auto* last = f->name.last())
        note_call(last->value, texts_, states_,
                  f->args.kind != gsp::FunctionArguments::Kind::List || !f->args.list.args.empty());
    return gsp::WalkControl::Continue;
  }
  // SELECT INTO makes a table of the rows it reads, or sets session variables that keep them
  // for the session's later statements, as set_config does.
  void enter_select(const gsp::Select& s) override {
    if (states_ && s.into) add_once(*states_, "SELECT INTO");
  }
  // A row lock writes to the rows it takes, as a policy of reads alone was written to keep out.
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    if (states_)
      for (const auto& lock : q.locks) add_once(*states_, std::string(base::trim_white_space(lock.text)));
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (const auto* f = t.as<gsp::FunctionFactor>()) {
      if (const auto* last = f->name.last()) note_call(last->value, texts_, states_, !f->args.empty());
    } else if (const auto* n = t.as<gsp::NamedTable>(); n && n->args) {
      if (const auto* last = n->name.last()) note_call(last->value, texts_, states_);
    }
    return gsp::WalkControl::Continue;
  }

 private:
  std::vector<std::string>& texts_;
  std::vector<std::string>* states_;
};

// The schemas whose routines are the server's own: a call qualified by one is the dialect's.
constexpr std::string_view kCatalogSchemas[] = {
#define QL_CATALOG_SCHEMA(name) name,
#include "engine/safety/scan_names.def"
};

}  // namespace

bool routine_of_the_dialect(const gsp::ObjectName& name, SqlDialect dialect) {
  if (name.parts.empty()) return true;
  if (name.parts.size() == 1) return validate::function_known(name.parts.back().value, dialect);
  const std::string schema = base::ascii_lower(name.parts[name.parts.size() - 2].value);
  return std::find(std::begin(kCatalogSchemas), std::end(kCatalogSchemas), schema) != std::end(kCatalogSchemas) &&
         validate::function_known(name.parts.back().value, dialect);
}

namespace {

// A FROM item of a schema table, by the name its row goes by: the table's key, the names given
// by position, and whether an alias names it.
struct Row {
  std::string key;
  std::vector<std::string> renamed;
  bool aliased = false;
};

// The calls of routines neither the dialect nor the text makes, each once: one made before the
// text may read anything, and the text cannot show what. A call of one the text makes reads what
// its body reads, which the reading of bodies judges.
class UnknownRoutines final : public gsp::Visitor {
 public:
  UnknownRoutines(SqlDialect dialect, const std::vector<std::string>& made, const schema::SchemaDefinition* schema,
                  std::vector<std::string>& out)
      : dialect_(dialect), made_(made), schema_(schema), out_(out) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* f = e.as<gsp::FunctionCall>()) note(f->name);
    // (e).f() calls f on e's value, as f(e) does.
    if (const auto* m = e.as<gsp::MethodCall>())
      for (const auto& call : m->chain) note(call.name);
    // Where a table's name is its whole row, a field no column of that row has (q.g, s.q.g,
    // (q).g) is a call of a routine on the row.
    if (const auto* c = e.as<gsp::CompoundIdentifier>(); c && rows_ && c->parts.size() >= 2)
      if (const Row* row = row_named(std::span(c->parts).first(c->parts.size() - 1)))
        note_field(*row, c->parts.back().value);
    if (const auto* fa = e.as<gsp::CompoundFieldAccess>(); fa && schema_ && rows_ && !fa->chain.empty() &&
                                                            fa->chain.front().kind == gsp::AccessElement::Kind::Dot) {
      // Only the first field is of the row; a field of a composite value that is no table's row
      // ((ROW(1, 2)).f1, (json_each(j)).key, a derived table's column) is that value's field.
      const gsp::Expr* root = fa->root.get();
      while (root && root->as<gsp::Nested>()) root = root->as<gsp::Nested>()->expr.get();
      const Row* row = nullptr;
      if (const auto* i = root ? root->as<gsp::Identifier>() : nullptr) row = row_named(std::span(&i->ident, 1));
      if (const auto* ci = root ? root->as<gsp::CompoundIdentifier>() : nullptr) row = row_named(ci->parts);
      const bool value = root && (root->as<gsp::Identifier>() || root->as<gsp::CompoundIdentifier>() ||
                                  root->as<gsp::FunctionCall>() || root->as<gsp::MethodCall>() ||
                                  root->as<gsp::Tuple>() || root->as<gsp::Subquery>() || root->as<gsp::Cast>() ||
                                  root->as<gsp::CompoundFieldAccess>());
      if (row) note_field(*row, fa->chain.front().field.value);
      else if (!value && schema::tables_with_column(*schema_, fa->chain.front().field.value).empty())
        note_field(Row{}, fa->chain.front().field.value);
    }
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (const auto* f = t.as<gsp::FunctionFactor>()) {
      note(f->name);
    } else if (const auto* n = t.as<gsp::NamedTable>(); n && n->args) {
      note(n->name);
    }
    return gsp::WalkControl::Continue;
  }

 private:
  void note(const gsp::ObjectName& name) {
    if (name.parts.empty()) return;
    const std::string last = base::ascii_lower(name.parts.back().value);
    if (std::find(made_.begin(), made_.end(), last) != made_.end()) return;
    // A call qualified by a column (name.upper(), u.email.lower()) is a call on that column's value
    // where the dialect has such calls, and one in a schema of no table's column's name elsewhere:
    // the routine is the one its own name finds.
    const bool on_column = name.parts.size() >= 2 && schema_ &&
                           !schema::tables_with_column(*schema_, name.parts[name.parts.size() - 2].value).empty();
    gsp::ObjectName bare;
    if (on_column) bare.parts.push_back(name.parts.back());
    if (routine_of_the_dialect(on_column ? bare : name, dialect_)) return;
    add_once(out_, last);
  }
  void note_field(const Row& row, std::string_view field) {
    const std::string lowered = base::ascii_lower(field);
    if (std::find(made_.begin(), made_.end(), lowered) != made_.end()) return;
    if (!row.key.empty()) {
      const auto columns = schema::table_column_names(*schema_, row.key);
      const auto named = [&](std::string_view n) { return same_name(n, field); };
      if (!columns || std::any_of(columns->begin(), columns->end(), named) ||
          std::any_of(row.renamed.begin(), row.renamed.end(), named))
        return;
    }
    add_once(out_, lowered);
  }
  // The row of the FROM item that `parts` name: its alias or its table's last name, or the table's
  // qualified name where it stands without an alias.
  const Row* row_named(std::span<const gsp::Ident> parts) const {
    if (!rows_ || parts.empty()) return nullptr;
    if (parts.size() == 1) {
      const auto row = rows_->find(base::ascii_lower(parts.front().value));
      return row == rows_->end() ? nullptr : &row->second;
    }
    std::string dotted;
    for (const auto& p : parts) dotted += (dotted.empty() ? "" : ".") + p.value;
    const auto table = lineage::access::lookup_table(*schema_, dotted);
    if (!table) return nullptr;
    const auto row = rows_->find(base::ascii_lower(parts.back().value));
    return row != rows_->end() && row->second.key == *table->key && !row->second.aliased ? &row->second : nullptr;
  }
  SqlDialect dialect_;
  const std::vector<std::string>& made_;
  const schema::SchemaDefinition* schema_;
  std::vector<std::string>& out_;

 public:
  // Where the dialect calls a routine by a field of a table's row.
  const std::map<std::string, Row, std::less<>>* rows_ = nullptr;
};

// The names the FROM items of schema tables go by (an alias, else the table's last name part),
// lower case, with the table's key: `q.f` with f no column of q's table calls f on q's row.
class TableRows final : public gsp::Visitor {
 public:
  explicit TableRows(const schema::SchemaDefinition& schema) : schema_(schema) {}
  std::map<std::string, Row, std::less<>> rows;
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    const auto* n = t.as<gsp::NamedTable>();
    if (!n || n->args || n->name.parts.empty()) return gsp::WalkControl::Continue;
    if (const auto table = lineage::access::lookup_table(schema_, gsp::to_sql(n->name))) {
      Row row{*table->key, {}, n->alias.has_value()};
      // Names given by position rename the first columns; a field of either name is a column.
      if (n->alias)
        for (const auto& c : n->alias->columns) row.renamed.push_back(c.name.value);
      rows.emplace(base::ascii_lower(n->alias ? n->alias->name.value : n->name.parts.back().value), std::move(row));
    }
    return gsp::WalkControl::Continue;
  }

 private:
  const schema::SchemaDefinition& schema_;
};

// The names (lower case) of the routines the text's statements make, and of the macros.
std::vector<std::string> routines_made(const front::Statements& statements, gsp::Dialect d) {
  std::vector<std::string> out;
  for (const auto& s : statements)
    if (const auto* o = s.as<gsp::OtherStatement>())
      for (const auto& r : front::routines_created(o->keyword, o->rest, d)) {
        add_once(out, base::ascii_lower(r.name));
        for (const auto& other : r.overloads) add_once(out, base::ascii_lower(other.name));
      }
  return out;
}

void note_unknown_routines(const front::Statements& statements, const front::Statements& made_in, gsp::Dialect d,
                           const schema::SchemaDefinition& schema, std::vector<std::string>& out) {
  const std::vector<std::string> made = routines_made(made_in, d);
  UnknownRoutines calls(schema.dialect, made, &schema, out);
  const bool row_calls = validate::binding_options(schema.dialect).whole_row_names;
  for (const auto& s : statements) {
    TableRows rows(schema);
    if (row_calls) gsp::walk(s, rows);
    calls.rows_ = row_calls ? &rows.rows : nullptr;
    gsp::walk(s, calls);
  }
}

// The row locks a text takes and the server files it writes (INTO OUTFILE / DUMPFILE), as its
// dialect's lexer reads it (strings and comments are no clause): for a text only the SQL engine
// reads, which names no clause.
void note_lexical_changes(std::string_view sql, SqlDialect dialect, std::vector<std::string>& states) {
  const safety::Lexed r = safety::lex(sql, safety::lex_dialect(dialect));
  const auto word = [&](std::size_t i, std::string_view w) {
    return i < r.code.size() && r.code_token(i).kind == safety::Tok::Word && safety::spells(r, r.code_token(i), w);
  };
  for (std::size_t i = 0; i < r.code.size(); ++i) {
    if (word(i, "lock") && word(i + 1, "in") && word(i + 2, "share") && word(i + 3, "mode")) add_once(states, "LOCK IN SHARE MODE");
    if (word(i, "into") && word(i + 1, "outfile")) add_once(states, "INTO OUTFILE");
    if (word(i, "into") && word(i + 1, "dumpfile")) add_once(states, "INTO DUMPFILE");
    if (!word(i, "for")) continue;
    std::size_t k = i + 1;
    if (word(k, "no") && word(k + 1, "key")) k += 2;
    else if (word(k, "key")) ++k;
    if (word(k, "update")) add_once(states, "FOR UPDATE");
    if (word(k, "share")) add_once(states, "FOR SHARE");
  }
}

// Every name the dialect's lexer reads just before a '(' taken as a call: where only the SQL
// engine reads the text, a call inside what it reads as no expression (xmltable's PASSING) is
// still made.
void note_lexical_calls(std::string_view sql, SqlDialect dialect, std::vector<std::string>& texts) {
  const safety::Lexed r = safety::lex(sql, safety::lex_dialect(dialect));
  for (std::size_t i = 0; i + 1 < r.code.size(); ++i) {
    const auto& t = r.code_token(i);
    const auto& next = r.code_token(i + 1);
    if (next.kind != safety::Tok::Punct || r.text(next) != "(") continue;
    std::string_view name = r.text(t);
    if (t.kind == safety::Tok::QuotedName && name.size() >= 2) name = name.substr(1, name.size() - 2);
    else if (t.kind != safety::Tok::Word) continue;
    note_call(name, texts, nullptr);
  }
}

// Session variables set with := (SELECT @n := ...), as the dialect's lexer reads the text: they
// keep what they took for the session's later statements.
void note_variable_assignments(std::string_view sql, SqlDialect dialect, std::vector<std::string>& states) {
  const safety::Lexed r = safety::lex(sql, safety::lex_dialect(dialect));
  for (std::size_t i = 0; i + 1 < r.code.size(); ++i) {
    const std::string_view name = r.text(r.code_token(i));
    const auto& next = r.code_token(i + 1);
    if (r.code_token(i).kind == safety::Tok::Param && name.starts_with("@") && !name.starts_with("@@") &&
        next.kind == safety::Tok::Operator && r.text(next) == ":=")
      add_once(states, ":= on a session variable");
  }
}

// The kinds of object a right is given on that are no table.
constexpr std::string_view kNotTables[] = {"SCHEMA",   "DATABASE", "FUNCTION", "PROCEDURE",  "ROUTINE", "SEQUENCE",
                                           "TYPE",     "DOMAIN",   "LANGUAGE", "LARGE",      "FOREIGN", "TABLESPACE",
                                           "PARAMETER", "SERVER"};

// The tables a GRANT or REVOKE gives or takes rights on, from its text after the verb: the names
// after ON [TABLE] up to TO or FROM. A role given to a role names none; ALL TABLES IN SCHEMA s and
// db.* name every table, and so does a text that does not lex.
void note_rights(std::string_view text, gsp::Dialect d, std::vector<std::string>& out) {
  const auto tokens = gsp::tokenize(text, d);
  if (!tokens) return add_once(out, std::string(kEveryTable));
  const std::vector<gsp::Token>& t = *tokens;
  const auto upper = [&](std::size_t i) {
    return i < t.size() && t[i].kind == gsp::TokenKind::Word && !t[i].quote ? base::ascii_upper(t[i].text)
                                                                            : std::string();
  };
  const auto end = [&](std::size_t i) { return i >= t.size() || t[i].kind == gsp::TokenKind::Eof; };
  std::size_t i = 0;
  for (int depth = 0; !end(i); ++i) {
    if (t[i].is_punct('(')) ++depth;
    else if (t[i].is_punct(')')) --depth;
    else if (depth == 0 && upper(i) == "ON") break;
  }
  if (end(i)) return;
  ++i;
  if (upper(i) == "ALL") {
    if (upper(i + 1) == "TABLES") add_once(out, std::string(kEveryTable));
    return;
  }
  if (upper(i) == "TABLE") ++i;
  else if (std::find(std::begin(kNotTables), std::end(kNotTables), upper(i)) != std::end(kNotTables)) return;
  std::string name;
  bool every = false;
  const auto flush = [&] {
    if (every) add_once(out, std::string(kEveryTable));
    else if (!name.empty()) add_once(out, name);
    name.clear();
    every = false;
  };
  for (; !end(i) && upper(i) != "TO" && upper(i) != "FROM"; ++i) {
    if (t[i].is_punct(',')) flush();
    else if (t[i].is_op("*")) every = true;
    else if (t[i].is_punct('.')) name += '.';
    else if (t[i].kind == gsp::TokenKind::Word) name += gsp::token_value(t[i], d);
  }
  flush();
}

// The tables a change of the schema or of rights names, whatever it does to them.
void note_changed_tables(const gsp::Statement& s, gsp::Dialect d, std::vector<std::string>& out) {
  const auto add = [&](const gsp::ObjectName& n) { add_once(out, front::dotted(n)); };
  if (const auto* x = s.as<gsp::Drop>()) {
    switch (x->object) {
      case gsp::ObjectKind::Table:
      case gsp::ObjectKind::View:
      case gsp::ObjectKind::MaterializedView:
        for (const auto& n : x->names) add(n);
        break;
      case gsp::ObjectKind::Schema:
      case gsp::ObjectKind::Database: add_once(out, std::string(kEveryTable)); break;
      default: break;
    }
    if (x->on_table) add(*x->on_table);
  } else if (const auto* a = s.as<gsp::AlterTable>()) {
    add(a->name);
    for (const auto& action : a->actions)
      if (!action.table_name.parts.empty()) add(action.table_name);
  } else if (const auto* tr = s.as<gsp::Truncate>()) {
    for (const auto& n : tr->tables) add(n);
  } else if (const auto* r = s.as<gsp::RenameTable>()) {
    for (const auto& [from, to] : r->pairs) add(from), add(to);
  } else if (const auto* i = s.as<gsp::CreateIndex>()) {
    add(i->table);
  } else if (const auto* c = s.as<gsp::CreateTable>()) {
    add(c->name);
    if (c->like) add(*c->like);
    for (const auto& l : c->like_elements) add(l.table);
  } else if (const auto* v = s.as<gsp::CreateView>()) {
    add(v->name);
  } else if (const auto* av = s.as<gsp::AlterView>()) {
    add(av->name);
  } else if (const auto* g = s.as<gsp::Grant>()) {
    note_rights(g->text, d, out);
  } else if (const auto* rv = s.as<gsp::Revoke>()) {
    note_rights(rv->text, d, out);
  }
}

void add_all(std::vector<std::string>& list, const std::vector<std::string>& items) {
  for (const auto& item : items) add_once(list, item);
}

void add_reads(QueryReads& out, const QueryReads& reads) {
  out.columns.insert(out.columns.end(), reads.columns.begin(), reads.columns.end());
  out.columns = sorted_accesses(std::move(out.columns));
  add_all(out.tables, reads.tables);
  add_all(out.text_queries, reads.text_queries);
  add_all(out.state_calls, reads.state_calls);
  add_all(out.changed_tables, reads.changed_tables);
}

// The given schema's key of a table a scoped schema keys (front::scoped_schema keys a bare key by
// the schema it is in).
std::string given_key(const schema::SchemaDefinition& given, const std::string& key) {
  if (given.tables.contains(key)) return key;
  for (const auto& [bare, table] : given.tables)
    if (key.size() > bare.size() && key.ends_with(bare) && key[key.size() - bare.size() - 1] == '.') return bare;
  return key;
}

// What a text reads whose statements may set the scope its names are read in (a routine's body
// run under its SET search_path): a part under a scope is read against the schema that scope
// leaves, and its tables are named by the given schema's keys.
QueryReads scoped_reads(front::Front& input) {
  const schema::SchemaDefinition& schema = input.schema();
  const gsp::Dialect d = gsp::dialect_for_queries(schema.dialect);
  const front::Reading& written = input.read(input.interval_text(), d);
  if (!written) return query_reads(input);
  const front::ScopesInForce track = front::scopes_in_force(*written, d, &schema);
  if (track.unjudged || !track.moved()) return query_reads(input);
  const auto parts = front::texts_by_scope(input.interval_text(), *written, d, track);
  if (!parts || parts->size() < 2) return query_reads(input);
  QueryReads out;
  out.read = true;
  for (const auto& part : *parts) {
    if (part.settles) continue;
    if (part.schema.empty() || !front::bare_keys_placed(schema)) {
      front::Front text(part.text, &schema);
      const QueryReads reads = query_reads(text);
      if (!reads.read) return reads;
      add_reads(out, reads);
    }
    if (part.schema.empty()) continue;
    const schema::SchemaDefinition there = front::scoped_schema(schema, part.schema);
    front::Front text(part.text, &there);
    QueryReads reads = query_reads(text);
    if (!reads.read) return reads;
    for (auto& c : reads.columns) c.table = given_key(schema, c.table);
    std::vector<std::string> tables;
    for (const auto& name : reads.tables) {
      const auto it = reads.reached.find(name);
      if (it == reads.reached.end() || it->second.empty()) return {};
      for (const std::string* k : it->second) add_once(tables, given_key(schema, *k));
    }
    reads.tables = std::move(tables);
    add_reads(out, reads);
  }
  return out;
}

// Inside a routine's body, the length of the makings written before it, so that it may call them:
// what those read, uncalled, the text around it judged. A making the body itself holds is judged.
thread_local std::size_t makings_before_body = 0;

// The columns a pattern picks (COLUMNS('s.*')) among those of the tables the text reads, matched
// anywhere in the name as the engine matches them, and letter case aside, which picks more than it
// does, never less; false where it cannot be told (a pattern that does not compile, a table the
// schema does not hold).
bool columns_matched(const schema::SchemaDefinition& schema, const std::string& pattern, QueryReads& out) {
  re2::RE2::Options options(re2::RE2::Quiet);
  options.set_case_sensitive(false);
  const re2::RE2 re(pattern, options);
  if (!re.ok()) return false;
  std::vector<ColumnAccess> picked;
  for (const auto& name : out.tables) {
    const auto t = lineage::access::lookup_table(schema, name);
    if (!t) return false;
    for (const auto& c : t->table->columns)
      if (re2::RE2::PartialMatch(c.name, re)) picked.push_back({*t->key, c.name});
  }
  out.columns.insert(out.columns.end(), picked.begin(), picked.end());
  out.columns = sorted_accesses(std::move(out.columns));
  return true;
}

// What the calls and statements whose reads the text does not show read: a query given as a
// literal reads what that query reads, a relation named by one is read whole; any other cannot
// be judged, and is noted among the text queries.
void judge_unshown_reads(front::Front& input, QueryReads& out) {
  const schema::SchemaDefinition& schema = input.schema();
  for (const auto& u : pii::unshown_reads(input)) {
    if (u.made_only && u.before < makings_before_body) continue;
    if (u.pattern && columns_matched(schema, *u.pattern, out)) continue;
    if (u.text && u.reads == safety::TextReads::Table) {
      if (const auto t = lineage::access::lookup_table(schema, *u.text)) {
        add_once(out.tables, *t->key);
        for (const auto& c : t->table->columns) out.columns.push_back({*t->key, c.name});
        out.columns = sorted_accesses(std::move(out.columns));
        continue;
      }
    } else if (u.text && u.reads == safety::TextReads::Query && (!u.body || pii::RoutineReads::take())) {
      front::Front inner(*u.text, &schema);
      struct Entered {
        std::size_t outer;
        explicit Entered(std::size_t before) : outer(makings_before_body) { makings_before_body = before; }
        ~Entered() { makings_before_body = outer; }
      } entered(u.body ? u.before : 0);
      const QueryReads reads = vernatic::maybe_grow([&] { return scoped_reads(inner); });
      if (reads.read) {
        add_reads(out, reads);
        continue;
      }
    }
    add_once(out.text_queries, u.name);
  }
}

}  // namespace

std::vector<std::string> text_query_calls(const front::Statements& statements, gsp::Dialect d,
                                          const schema::SchemaDefinition* schema) {
  std::vector<std::string> out;
  Calls calls(out, nullptr);
  for (const auto& s : statements) gsp::walk(s, calls);
  note_name_scope_changes(statements, d, schema, out);
  if (schema) note_unknown_routines(statements, statements, d, *schema, out);
  return out;
}

void note_name_scope_changes(const front::Statements& statements, gsp::Dialect d,
                             const schema::SchemaDefinition* schema, std::vector<std::string>& out) {
  // The last statement's change reaches no statement of the text.
  for (std::size_t i = 0; i + 1 < statements.size(); ++i)
    if (auto change = front::name_scope_change(statements[i], d, schema)) add_once(out, std::move(*change));
}

QueryReads query_reads(front::Front& input) {
  const pii::RoutineReads bound;
  QueryReads out;
  const schema::SchemaDefinition& schema = input.schema();
  const gsp::Dialect dialect = gsp::dialect_for_queries(schema.dialect);
  const lineage::access::AccessReading reading = lineage::access::access_reading(input);
  if (const front::Reading& r = input.read(reading.text, dialect)) {
    out.read = true;
    out.columns = rule_accesses(input);
    if (const front::Scopes* scopes = input.scopes_of(reading.text, dialect, front::ScopeStyle::Tables))
      for (const front::Relation* t : scopes->tables()) {
        out.tables.push_back(t->name);
        auto& keys = out.reached[t->name];
        for (const std::string* k : t->reached)
          if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
      }
    std::vector<std::string> calls_named;
    Calls calls(calls_named, &out.state_calls);
    for (const auto& s : *r) {
      gsp::walk(s, calls);
      note_changed_tables(s, dialect, out.changed_tables);
    }
    note_variable_assignments(input.sql(), schema.dialect, out.state_calls);
    judge_unshown_reads(input, out);
    // The statements as written: the reading of the queries they run has a SET's assignments as
    // a query, and no SET.
    const front::Reading& written = input.read(input.interval_text(), dialect);
    note_name_scope_changes(written ? *written : *r, dialect, &schema, out.text_queries);
    note_unknown_routines(*r, written ? *written : *r, dialect, schema, out.text_queries);
    return out;
  }
  // The SQL engine's reading: the tables it names, and each column it references from every
  // one of them that has a column of that name.
  auto meta = sqlbridge::metadata_on_thread(input.sql(), schema.dialect);
  if (!meta) return out;
  out.tables = meta->tables;
  std::vector<ColumnAccess> columns;
  for (const auto& c : meta->columns) {
    bool held = false;
    for (const auto& t : meta->tables)
      if (auto found = lineage::access::lookup_column(schema, t, c)) {
        columns.push_back({*found->first.key, found->second->name});
        held = true;
      }
    // A name it takes for a column that no table it names holds, but that names a table of the
    // schema, reads that table whole: a whole-row reference, or the source of a pivot written as a
    // statement (PIVOT t ON ...), which the reading takes for a column.
    if (held) continue;
    if (const auto table = lineage::access::lookup_table(schema, c)) {
      add_once(out.tables, *table->key);
      for (const auto& col : table->table->columns) columns.push_back({*table->key, col.name});
    }
  }
  // A star it cannot expand reads every column of every table named, and so do a natural join, a
  // pivot and COLUMNS(...); over a table the schema does not hold, what it reads cannot be told,
  // and the text is not judged. A reading that cannot tell takes it as a star.
  const auto unnamed = sqlbridge::reads_unnamed_on_thread(input.sql(), schema.dialect);
  if (!unnamed || *unnamed)
    for (const auto& t : meta->tables) {
      const auto table = lineage::access::lookup_table(schema, t);
      if (!table) return out;
      for (const auto& c : table->table->columns) columns.push_back({*table->key, c.name});
    }
  out.read = true;
  out.columns = sorted_accesses(std::move(columns));
  for (const auto& f : meta->functions) note_call(f, out.text_queries, &out.state_calls);
  note_lexical_calls(input.sql(), schema.dialect, out.text_queries);
  judge_unshown_reads(input, out);
  note_lexical_changes(input.sql(), schema.dialect, out.state_calls);
  note_variable_assignments(input.sql(), schema.dialect, out.state_calls);
  return out;
}

std::vector<ColumnAccess> rule_accesses(front::Front& input) {
  auto list = lineage::access::analyze_access(input);
  auto filters = pii::collect_pii_accesses(input);
  list.insert(list.end(), std::make_move_iterator(filters.begin()), std::make_move_iterator(filters.end()));
  return sorted_accesses(read_through_generated(input.schema(), std::move(list)));
}

std::vector<ColumnAccess> read_through_generated(const schema::SchemaDefinition& schema, std::vector<ColumnAccess> list) {
  for (std::size_t i = 0, n = list.size(); i < n; ++i)
    for (auto& source : pii::generated_sources(schema, list[i])) list.push_back(std::move(source));
  return list;
}

std::vector<ColumnAccess> sorted_accesses(std::vector<ColumnAccess> list) {
  std::stable_sort(list.begin(), list.end(), [](const ColumnAccess& a, const ColumnAccess& b) {
    return a.table != b.table ? a.table < b.table : a.column < b.column;
  });
  std::vector<ColumnAccess> out;
  for (auto& a : list)
    if (out.empty() || !same_name(out.back().table, a.table) || !same_name(out.back().column, a.column))
      out.push_back(std::move(a));
  return out;
}

}  // namespace quorlane::guardrails
