// The data-changing statements: INSERT (with its conflict, OUTPUT and RETURNING clauses and the
// multi-table forms), UPDATE, DELETE, MERGE and its WHEN clauses, TRUNCATE, INTO, and the
// optimizer hint comment that these statements and SELECT share.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/generator/internal.hpp"
#include "sql/stack.hpp"

namespace vernatic {

namespace {


bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !is_blank(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// A deep copy of a record that holds nodes.
template <typename T>
T copy_of(const T& source) {
  T out;
  CloneWork work;
  clone_val(source, out, work);
  drain_clone(work);
  return out;
}

// Raw hint text split at its top-level parenthesised hints; text that holds none stays one hint
// (and `pieces` is then off: such a text is never spread over lines).
std::vector<std::string> split_raw_hint(std::string_view raw, bool& pieces_found) {
  pieces_found = false;
  std::vector<std::string> pieces;
  std::string piece;
  long depth = 0;
  std::size_t rest = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (depth == 0 && (c == ' ' || c == '\t' || c == '\n' || c == ',')) continue;
    piece += c;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) {
        pieces.emplace_back(trim(piece));
        piece.clear();
        rest = i + 1;
      }
    }
  }
  if (pieces.empty()) return {std::string(trim(raw))};
  pieces_found = true;
  const std::string_view tail = raw.substr(rest);
  if (trim(tail).empty()) return pieces;
  // Words after the last hint: a stray word that is no plain hint name makes the text one hint,
  // so that nothing of it is lost.
  const auto words = split_words(tail);
  if (words.size() > 1) {
    for (std::string_view w : words) {
      if (w.find('(') != std::string_view::npos) continue;
      for (char c : w)
        if (!((c >= 'A' && c <= 'Z') || c == '_')) {
          pieces_found = false;
          return {std::string(trim(raw))};
        }
    }
  }
  return pieces;
}

// A parenthesised hint too long for one line, one argument word per line.
std::string spread_hint(const std::string& piece, std::size_t width) {
  const std::size_t open = piece.find('(');
  if (open == std::string::npos || piece.back() != ')') return piece;
  const auto words = split_words(std::string_view(piece).substr(open + 1, piece.size() - open - 2));
  std::size_t total = 0;
  for (std::string_view w : words) total += w.size();
  if (words.empty() || total + words.size() - 1 <= width) return piece;
  std::string out = piece.substr(0, open) + "(\n";
  for (std::string_view w : words) {
    out += "    ";
    out += w;
    out += '\n';
  }
  return out + "  )";
}

const Identifier* identifier_name(const Expression& e) {
  if (const auto* id = e.get_if<Kind::Identifier>()) return id;
  if (const auto* t = e.get_if<Kind::Table>()) return &t->name;
  return nullptr;
}

bool is_true(const std::optional<Expression>& e) {
  const BooleanLiteral* b = e ? e->get_if<Kind::Boolean>() : nullptr;
  return b && b->value;
}

bool is_var(const Expression& e, std::string_view text) {
  const Var* v = e.get_if<Kind::Var>();
  return v && v->this_ == text;
}

Expression true_condition() { return Expression::make<Kind::Boolean>(BooleanLiteral{true}); }

bool same_name(const Identifier& a, const Identifier& b) {
  return a.name == b.name && a.quoted == b.quoted && a.trailing_comments() == b.trailing_comments() && a.span() == b.span();
}

// MySQL's DELETE FROM t USING t, s lists the target among the sources, which PostgreSQL's form,
// the sources besides the target, never does.
bool names_delete_target(const Delete& x) {
  const std::optional<Identifier>& alias = x.alias ? x.alias : x.table.alias;
  const std::string_view own = alias ? std::string_view(alias->name) : std::string_view(x.table.name.name);
  for (const TableRef& t : x.using_) {
    const std::string_view name = t.alias ? std::string_view(t.alias->name) : std::string_view(t.name.name);
    if (!t.name.name.empty() && generator::name_is(name, own)) return true;
  }
  return false;
}

// A FROM item that is the UPDATE's own target: the same table under the same alias.
bool is_update_target(const Expression& item, const TableRef& target) {
  const TableRef* t = item.get_if<Kind::Table>();
  if (!t) return false;
  auto name_of = [](const std::optional<Identifier>& id) { return id ? id->name.str() : std::string(); };
  return t->name.name == target.name.name && name_of(t->schema) == name_of(target.schema) &&
         name_of(t->catalog) == name_of(target.catalog) && name_of(t->alias) == name_of(target.alias);
}

// ---- the conversions between the upsert forms, UPDATE ... JOIN and DELETE ... USING

// Calls f on every node of the tree, itself first; its own stack, so any depth is walked. f
// returns false to leave a node's children out.
template <typename F>
void each_node(const Expression& root, F&& f) {
  std::vector<const Expression*> stack{&root};
  while (!stack.empty()) {
    const Expression* e = stack.back();
    stack.pop_back();
    if (!f(*e)) continue;
    for_each_child(*e, [&](const Expression& child) { stack.push_back(&child); });
  }
}

// Replaces, in a tree, each node that `replace` gives a replacement for (its children then
// stay unseen); its own stack, as each_node.
template <typename F>
void replace_nodes(Expression& root, F&& replace) {
  if (std::optional<Expression> r = replace(static_cast<const Expression&>(root))) {
    root = std::move(*r);
    return;
  }
  std::vector<Expression*> stack{&root};
  while (!stack.empty()) {
    Expression* e = stack.back();
    stack.pop_back();
    for_each_child(*e, [&](Expression& child) {
      if (std::optional<Expression> r = replace(static_cast<const Expression&>(child)))
        child = std::move(*r);
      else
        stack.push_back(&child);
    });
  }
}

// MySQL's VALUES(c) in ON DUPLICATE KEY UPDATE: the value the row would have been inserted with.
const Expression* inserted_value_column(const Expression& e) {
  const std::vector<Expression>* args = nullptr;
  if (const Function* f = e.get_if<Kind::Function>(); f && generator::name_is(f->name, "VALUES")) {
    args = &f->args;
  } else if (const Anonymous* a = e.get_if<Kind::Anonymous>()) {
    const Identifier* id = a->this_.get_if<Kind::Identifier>();
    const Var* v = a->this_.get_if<Kind::Var>();
    if ((id && generator::name_is(id->name, "VALUES")) || (v && generator::name_is(v->this_, "VALUES")))
      args = &a->expressions;
  }
  if (!args || args->size() != 1) return nullptr;
  const Expression& arg = args->front();
  if (const Column* c = arg.get_if<Kind::Column>(); c && !c->table()) return &arg;
  return arg.is(Kind::Identifier) ? &arg : nullptr;
}

// ON CONFLICT's excluded.c: the same value.
bool is_excluded_column(const Expression& e) {
  const Column* c = e.get_if<Kind::Column>();
  return c && c->table() && !c->table()->quoted && generator::name_is(c->table()->name, "EXCLUDED");
}

// The column a SET entry assigns and the qualifier it names it with (empty when none); false
// for another kind of target.
bool set_target(const Expression& target, std::string& column, std::string& qualifier) {
  if (const Identifier* id = target.get_if<Kind::Identifier>()) {
    column = id->name.str();
    qualifier.clear();
    return true;
  }
  if (const Column* c = target.get_if<Kind::Column>()) {
    column = c->name.name.str();
    qualifier = c->table() ? c->table()->name.str() : std::string();
    return true;
  }
  return false;
}

// Whether a SET value reads one of `names` from the row being changed: a column of that name
// anywhere in it, left alone what names the inserted row. Read widely: a name inside a subquery
// counts too, which can only refuse more.
bool reads_any(const Expression& value, const std::vector<std::string>& names) {
  if (names.empty()) return false;
  bool found = false;
  each_node(value, [&](const Expression& e) {
    if (found || inserted_value_column(e) || is_excluded_column(e)) return false;
    const Identifier* id = e.get_if<Kind::Identifier>();
    if (const Column* c = e.get_if<Kind::Column>()) id = &c->name;
    if (id)
      for (const std::string& n : names)
        if (generator::name_is(id->name, n)) found = true;
    return !found;
  });
  return found;
}

// Whether one SET entry reads a column that an entry before it sets. MySQL gives such a read
// the value just set, the others the value the row had: the two differ.
template <typename Entries, typename Split>
bool reads_earlier_assignment(const Entries& entries, Split&& split) {
  std::vector<std::string> earlier;
  for (const auto& entry : entries) {
    std::string column;
    const Expression* value = split(entry, column);
    if (value && reads_any(*value, earlier)) return true;
    earlier.push_back(std::move(column));
  }
  return false;
}

// The first column an upsert can set to itself: a plain conflict key, else the first column of
// the column list; null when there is none.
const Identifier* noop_column(const Insert& x, const OnConflict* c) {
  if (c && c->conflict_keys) {
    if (const Tuple* t = c->conflict_keys->get_if<Kind::Tuple>(); t && !t->expressions.empty()) {
      const Expression& k = t->expressions.front();
      if (const Identifier* id = k.get_if<Kind::Identifier>()) return id;
      if (const Column* col = k.get_if<Kind::Column>(); col && !col->table()) return &col->name;
    }
  }
  return x.columns.empty() ? nullptr : &x.columns.front();
}

Expression and_of(Expression left, Expression right) {
  BinaryOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  return Expression::make<Kind::And>(std::move(op));
}

// A condition as one operand of AND: OR and XOR bind less tightly.
Expression and_operand(const Expression& e) {
  if (!e.is(Kind::Or) && !e.is(Kind::Xor)) return e.clone();
  Paren p;
  p.this_ = e.clone();
  return Expression::make<Kind::Paren>(std::move(p));
}

}  // namespace

// ---------------------------------------------------------------- optimizer hints

GenStatus Generator::generate_hints(const std::vector<HintExpression>& hints) {
  if (!facts().optimizer_hints || hints.empty()) return {};
  const bool pretty = config().pretty;
  const std::size_t width = config().max_text_width;
  std::vector<std::string> texts;
  for (const HintExpression& h : hints) {
    if (const auto* id = h.get_if<HintExpression::Identifier>()) {
      texts.push_back(id->_0);
    } else if (const auto* f = h.get_if<HintExpression::Function>()) {
      std::vector<std::string> args;
      std::size_t total = 0;
      for (const Expression& a : f->args) {
        Generator g = with_config(config_);
        QL_GEN_TRY(g.generate_subexpression(a));
        total += g.output.size();
        args.push_back(std::move(g.output));
      }
      std::string text = f->name + "(";
      if (pretty && !args.empty() && total + args.size() - 1 > width) {
        text += '\n';
        for (const std::string& a : args) text += "    " + a + "\n";
        text += "  ";
      } else {
        for (std::size_t i = 0; i < args.size(); ++i) text += (i ? " " : "") + args[i];
      }
      texts.push_back(text + ")");
    } else if (const auto* r = h.get_if<HintExpression::Raw>()) {
      bool pieces_found = false;
      auto pieces = split_raw_hint(r->_0, pieces_found);
      for (std::string& p : pieces) texts.push_back(pretty && pieces_found ? spread_hint(p, width) : std::move(p));
    }
  }
  output += " /*+ ";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) output += pretty ? std::string_view("\n  ") : facts().hint_separator;
    output += texts[i];
  }
  output += " */";
  return {};
}

// ---------------------------------------------------------------- INSERT

GenStatus Generator::visit_Insert(const Insert& x) {
  // Without OR words, IGNORE becomes the target's own skipping of a row that breaks a unique key,
  // ABORT (what every engine does anyway) is dropped and the other words are refused.
  const InsertOrIgnoreForm or_form = facts().insert_or_ignore_form;
  // A target with no clause for a row that breaks a unique key has no way to skip or replace it.
  if (!facts().upsert_clause && !x.directory && writes_for_a_dialect()) {
    if (x.ignore) return refuse("INSERT IGNORE");
    if (x.conflict_action && !generator::name_is(*x.conflict_action, "ABORT"))
      return refuse("INSERT OR " + *x.conflict_action);
  }
  // The target's REPLACE INTO removes the rows in the way and inserts, as OR REPLACE does.
  const bool replace_verb = x.conflict_action && generator::name_is(*x.conflict_action, "REPLACE") &&
                            !x.on_conflict && or_form == InsertOrIgnoreForm::DuplicateKeyNoop &&
                            dialect_semantics(config_->dialect).replace_into;
  const bool or_words =
      x.conflict_action &&
      (or_form == InsertOrIgnoreForm::OrWords ||
       (or_form == InsertOrIgnoreForm::OrIgnoreOrReplace &&
        (generator::name_is(*x.conflict_action, "IGNORE") || generator::name_is(*x.conflict_action, "REPLACE"))));
  bool skip_conflicts = false;
  if (x.conflict_action && !or_words && !replace_verb) {
    const std::string& word = *x.conflict_action;
    if (generator::name_is(word, "IGNORE")) {
      if (x.on_conflict) return refuse("INSERT OR IGNORE with an upsert clause");
      // The no-op update needs a column to name.
      if (or_form == InsertOrIgnoreForm::DuplicateKeyNoop && x.columns.empty())
        return refuse("INSERT OR IGNORE without a column list");
      skip_conflicts = true;
    } else if (!generator::name_is(word, "ABORT")) {
      return refuse("INSERT OR " + word);
    }
  }
  // MySQL's INSERT IGNORE is the target's skipping of the rows that break a unique key: failures of
  // NOT NULL or a type stay errors there, where MySQL would store a default or a clipped value.
  const bool ignore_as_do_nothing =
      x.ignore && facts().insert_ignore_form == InsertIgnoreForm::OnConflictDoNothing;
  if (ignore_as_do_nothing && x.on_conflict) return refuse("INSERT IGNORE with an upsert clause");
  if (or_words && generator::name_is(*x.conflict_action, "REPLACE")) {
    // The target's REPLACE updates the row in the way: only the listed columns, and of several
    // rows with one key it keeps the first where a new row replaces the one before.
    if (!facts().insert_or_replace_columns && !x.columns.empty())
      return refuse("INSERT OR REPLACE with a column list");
    if (facts().upsert_updates_once && (x.query || x.values.size() > 1))
      return refuse("INSERT OR REPLACE of more than one row");
  }
  // A target with no clause for a row that breaks a unique key would insert it, or fail, as it stands.
  if (const OnConflict* c = x.on_conflict ? x.on_conflict->get_if<Kind::OnConflict>() : nullptr;
      c && !facts().upsert_clause && writes_for_a_dialect())
    return refuse(c->duplicate ? "ON DUPLICATE KEY UPDATE" : "INSERT ... ON CONFLICT");
  const OnConflict* upsert =
      x.on_conflict && facts().upsert_clause ? x.on_conflict->get_if<Kind::OnConflict>() : nullptr;
  if (upsert && !upsert->others.empty() && !facts().upsert_clauses_follow) return refuse("a second ON CONFLICT clause");
  if (upsert) QL_GEN_TRY(check_upsert(x, *upsert));
  InsertQuery query{nullptr, facts().upsert_query_needs_where && x.query && (upsert || ignore_as_do_nothing)};
  const auto query_has_with = [&] {
    if (const Select* s = x.query->get_if<Kind::Select>()) return s->with.has_value();
    if (const Union* u = x.query->get_if<Kind::Union>()) return u->with.has_value();
    return true;
  };
  if (x.with && x.query && facts().insert_with_in_query && !query_has_with()) {
    query.inner_with = &*x.with;
  } else if (x.with) {
    QL_GEN_TRY(generate_with_clause(*x.with));
    sp();
  } else if (facts().insert_with_in_front && x.query) {
    const Select* s = x.query->get_if<Kind::Select>();
    if (s && s->with) {
      QL_GEN_TRY(generate_with_clause(*s->with));
      sp();
      query.moved = s;
    }
  }
  write_comments_before(x.leading_comments);
  if (x.directory) return write_insert_directory(x, query);
  QL_GEN_TRY(write_insert_verb(x, or_words, ignore_as_do_nothing, replace_verb));
  QL_GEN_TRY(write_insert_target(x));
  QL_GEN_TRY(write_insert_rows(x, query));
  QL_GEN_TRY(write_insert_conflicts(x, upsert, ignore_as_do_nothing ||
                                                   (skip_conflicts && or_form == InsertOrIgnoreForm::OnConflictDoNothing),
                                    skip_conflicts && or_form == InsertOrIgnoreForm::DuplicateKeyNoop));
  QL_GEN_TRY(write_returning(x.returning, facts().insert_returning, "INSERT ... RETURNING"));
  return {};
}

// The source query, without the WITH written in front.
GenStatus Generator::write_insert_query(const Insert& x, const InsertQuery& q) {
  if (q.inner_with) {
    QL_GEN_TRY(generate_with_clause(*q.inner_with));
    sp();
  }
  const Select* s = x.query->get_if<Kind::Select>();
  if (q.needs_where && !s) {
    kw("SELECT * FROM");
    sp();
    QL_GEN_TRY(parens([&] { return generate_subexpression(*x.query); }));
    sp_kw("WHERE TRUE");
    return {};
  }
  const bool add_where = q.needs_where && s->from && !s->where_clause;
  if (!q.moved && !add_where) return generate_subexpression(*x.query);
  Expression copy = x.query->clone();
  Select& c = copy.get<Kind::Select>();
  if (q.moved) c.with.reset();
  if (add_where) c.where_clause = Where{true_condition()};
  return generate_select(c);
}

// INSERT OVERWRITE [LOCAL] DIRECTORY path with its row format and storage, then the query.
GenStatus Generator::write_insert_directory(const Insert& x, const InsertQuery& q) {
  const DirectoryInsert& d = *x.directory;
  kw("INSERT OVERWRITE");
  if (d.local) sp_kw("LOCAL");
  sp_kw_sp("DIRECTORY");
  write_string_literal(d.path);
  if (d.row_format) {
    const RowFormat& r = *d.row_format;
    sp_kw("ROW FORMAT");
    if (r.delimited) sp_kw("DELIMITED");
    const std::pair<const std::optional<std::string>*, std::string_view> parts[] = {
        {&r.fields_terminated_by, "FIELDS TERMINATED BY"},
        {&r.collection_items_terminated_by, "COLLECTION ITEMS TERMINATED BY"},
        {&r.map_keys_terminated_by, "MAP KEYS TERMINATED BY"},
        {&r.lines_terminated_by, "LINES TERMINATED BY"},
        {&r.null_defined_as, "NULL DEFINED AS"},
    };
    for (const auto& part : parts) {
      if (!*part.first) continue;
      sp_kw(part.second);
      sp();
      write_string_literal(**part.first);
    }
  }
  if (d.stored_as) {
    sp_kw_sp("STORED AS");
    kw(*d.stored_as);
  }
  if (x.query) {
    sp();
    QL_GEN_TRY(write_insert_query(x, q));
  }
  return {};
}

// The statement's verb: INSERT INTO, REPLACE INTO, the target's overwrite words, INSERT OR word
// or INSERT IGNORE.
GenStatus Generator::write_insert_verb(const Insert& x, bool or_words, bool ignore_as_do_nothing,
                                       bool replace_verb) {
  if (x.is_replace || replace_verb) {
    if (!dialect_semantics(config_->dialect).replace_into && writes_for_a_dialect()) return refuse("REPLACE INTO");
    kw("REPLACE INTO");
  } else if (x.overwrite) {
    kw("INSERT");
    if (x.hint) QL_GEN_TRY(generate_hints(x.hint->expressions));
    // The overwrite words are the target's own spelling, upper case whatever the keyword case.
    for (char c : config().insert_overwrite) output += generator::ascii_upper(c);
  } else if (or_words) {
    kw("INSERT OR");
    sp_kw(*x.conflict_action);
    sp_kw("INTO");
  } else if (x.ignore && !ignore_as_do_nothing) {
    kw("INSERT IGNORE INTO");
  } else {
    kw("INSERT");
    if (x.hint) QL_GEN_TRY(generate_hints(x.hint->expressions));
    sp_kw("INTO");
  }
  return {};
}

// The table or function written to, with its alias, partitions, settings and columns.
GenStatus Generator::write_insert_target(const Insert& x) {
  if (x.function_target) {
    sp_kw_sp("FUNCTION");
    QL_GEN_TRY(generate_subexpression(*x.function_target));
  } else {
    sp();
    QL_GEN_TRY(generate_table(x.table));
  }
  if (x.alias) {
    sp();
    if (x.alias_explicit_as) {
      kw("AS");
      sp();
    }
    QL_GEN_TRY(generate_identifier(*x.alias));
  }
  if (x.if_exists) sp_kw("IF EXISTS");
  if (x.replace_where) {
    sep_kw("REPLACE WHERE");
    sp();
    QL_GEN_TRY(generate_subexpression(*x.replace_where));
  }
  if (!x.partition.empty()) {
    sp_kw("PARTITION");
    QL_GEN_TRY(parens([&] {
      return list(x.partition, ", ", [&](const auto& entry) -> GenStatus {
        QL_GEN_TRY(generate_identifier(entry.first));
        if (!entry.second) return {};
        output += " = ";
        return generate_subexpression(*entry.second);
      });
    }));
  }
  QL_GEN_TRY(generator::write_keyword_clause(*this, "PARTITION BY", x.partition_by));
  if (!x.settings.empty()) {
    sp_kw_sp("SETTINGS");
    QL_GEN_TRY(expressions(x.settings));
  }
  if (!x.columns.empty()) {
    if (!(x.alias && x.alias_explicit_as)) sp();
    QL_GEN_TRY(parens([&] { return list(x.columns, ", ", [&](const Identifier& c) { return generate_identifier(c); }); }));
  }
  if (x.output) QL_GEN_TRY(generate_output_clause(*x.output));
  if (x.by_name) sp_kw("BY NAME");

  return {};
}

// The rows: DEFAULT VALUES, the query or the VALUES lists, or TABLE source.
GenStatus Generator::write_insert_rows(const Insert& x, const InsertQuery& q) {
  if (x.default_values && !facts().default_values_clause) {
    output += " () ";
    kw("VALUES");
    output += " ()";
  } else if (x.default_values) {
    sp_kw("DEFAULT VALUES");
  } else if (x.query) {
    write_bare_break();
    QL_GEN_TRY(write_insert_query(x, q));
  } else if (!x.values.empty()) {
    auto row = [&](const std::vector<Expression>& values) { return parens([&] { return expressions(values); }); };
    if (!config().pretty) {
      sp_kw("VALUES");
      bool first = true;
      for (const auto& values : x.values) {
        if (!first) output += ',';
        first = false;
        sp();
        QL_GEN_TRY(row(values));
      }
    } else {
      output += '\n';
      kw("VALUES");
      output += '\n';
      IndentScope indent(*this);
      bool first = true;
      for (const auto& values : x.values) {
        if (!first) output += ",\n";
        first = false;
        write_indent();
        QL_GEN_TRY(row(values));
      }
    }
  }
  QL_GEN_TRY(generator::write_keyword_clause(*this, "TABLE", x.source));
  if (x.source_alias) {
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_identifier(*x.source_alias));
  }
  return {};
}

// What a row that breaks a unique key does: the upsert clause, ON CONFLICT DO NOTHING, or an
// update of a column to itself where the target skips such rows by no clause of its own.
GenStatus Generator::write_insert_conflicts(const Insert& x, const OnConflict* upsert, bool do_nothing,
                                            bool update_to_itself) {
  if (upsert) {
    sp();
    QL_GEN_TRY(write_upsert(x, *upsert));
  } else if (x.on_conflict && facts().upsert_clause) {
    sp();
    QL_GEN_TRY(generate_subexpression(*x.on_conflict));
  }
  if (do_nothing) sp_kw("ON CONFLICT DO NOTHING");
  if (update_to_itself) {
    // Setting a column to itself leaves the row as it was; NOT NULL and CHECK failures stay
    // errors, where MySQL's INSERT IGNORE would write defaults or clipped values instead.
    // After a query the column may also name one of the query's: the table's name settles it (its
    // schema would make a name of three parts, which MySQL reads otherwise).
    auto column = [&]() -> GenStatus {
      if (x.query) {
        QL_GEN_TRY(generate_identifier(x.table.name));
        output += '.';
      }
      return generate_identifier(x.columns.front());
    };
    sp_kw_sp("ON DUPLICATE KEY UPDATE");
    QL_GEN_TRY(column());
    output += " = ";
    QL_GEN_TRY(column());
  }
  return {};
}

GenStatus Generator::visit_MultitableInserts(const MultitableInserts& m) {
  const bool pretty = config().pretty;
  auto line_break = [&] {
    output += '\n';
    write_indent();
  };
  for (const std::string& c : m.leading_comments) {
    write_comment(c);
    if (pretty)
      line_break();
    else
      sp();
  }
  kw("INSERT");
  if (m.overwrite) sp_kw("OVERWRITE");
  sp();
  output += m.kind;
  {
    std::optional<IndentScope> indent;
    if (pretty) indent.emplace(*this);
    for (const Expression& branch : m.expressions) {
      if (pretty)
        line_break();
      else
        sp();
      QL_GEN_TRY(generate_subexpression(branch));
    }
  }
  if (m.source) {
    if (pretty)
      line_break();
    else
      sp();
    QL_GEN_TRY(generate_subexpression(*m.source));
  }
  return {};
}

GenStatus Generator::visit_ConditionalInsert(const ConditionalInsert& c) {
  if (c.else_) {
    kw("ELSE");
    sp();
  } else if (c.expression) {
    kw("WHEN");
    sp();
    QL_GEN_TRY(generate_subexpression(*c.expression));
    sp_kw_sp("THEN");
  }
  const Insert* body = c.this_.get_if<Kind::Insert>();
  if (!body) return generate_subexpression(c.this_);
  kw("INTO");
  sp();
  QL_GEN_TRY(generate_table(body->table));
  if (!body->columns.empty()) {
    sp();
    QL_GEN_TRY(parens([&] { return list(body->columns, ", ", [&](const Identifier& i) { return generate_identifier(i); }); }));
  }
  if (!body->values.empty()) {
    sp_kw("VALUES");
    bool first = true;
    for (const auto& row : body->values) {
      if (!first) output += ',';
      first = false;
      sp();
      QL_GEN_TRY(parens([&] { return expressions(row); }));
    }
  }
  return {};
}

// A text between single quotes with its quotes doubled, whatever the target's escapes.
GenStatus Generator::visit_OnConflict(const OnConflict& c) {
  if (!facts().upsert_clause) return {};
  if (c.duplicate) {
    kw("ON DUPLICATE KEY UPDATE");
    if (!c.expressions.empty()) {
      sp();
      QL_GEN_TRY(expressions(c.expressions));
    }
    return {};
  }
  kw("ON CONFLICT");
  QL_GEN_TRY(generator::write_keyword_clause(*this, "ON CONSTRAINT", c.constraint));
  if (c.conflict_keys) {
    QL_GEN_TRY(parens([&]() -> GenStatus {
      if (const Tuple* t = c.conflict_keys->get_if<Kind::Tuple>()) return expressions(t->expressions);
      return generate_subexpression(*c.conflict_keys);
    }));
  }
  QL_GEN_TRY(generator::write_keyword_clause(*this, "WHERE", c.index_predicate));
  if (c.action) {
    const Identifier* id = c.action->get_if<Kind::Identifier>();
    if (id && generator::name_is(id->name, "NOTHING")) {
      sp_kw("DO NOTHING");
    } else if (const Tuple* t = c.action->get_if<Kind::Tuple>()) {
      sp_kw_sp("DO UPDATE SET");
      QL_GEN_TRY(expressions(t->expressions));
    } else {
      sp_kw_sp("DO");
      QL_GEN_TRY(generate_subexpression(*c.action));
    }
  }
  QL_GEN_TRY(generator::write_keyword_clause(*this, "WHERE", c.where_));
  for (const Expression& other : c.others) {
    sp();
    QL_GEN_TRY(generate_subexpression(other));
  }
  return {};
}

// Refusals of an upsert clause the target writes in its other form, before anything is written.
GenStatus Generator::check_upsert(const Insert& x, const OnConflict& c) const {
  if (!facts().upsert_set_takes_default) {
    const std::vector<Expression>* sets = c.duplicate ? &c.expressions : nullptr;
    if (!sets && c.action)
      if (const Tuple* t = c.action->get_if<Kind::Tuple>()) sets = &t->expressions;
    if (sets)
      for (const Expression& item : *sets)
        if (const BinaryOp* eq = item.get_if<Kind::Eq>())
          if (const Var* v = eq->right.get_if<Kind::Var>(); v && generator::name_is(v->this_, "DEFAULT"))
            return refuse("DEFAULT in an upsert's SET");
  }
  if (facts().upsert_set_refuses_queries) {
    const auto has_query = [](const Expression& root) {
      bool found = false;
      const auto visit = [&](auto& self, const Expression& e) -> void {
        if (found) return;
        if (e.is(Kind::Subquery) || e.is(Kind::Exists) || e.is(Kind::Select)) found = true;
        else for_each_child(e, [&](const Expression& child) { maybe_grow([&] { self(self, child); }); });
      };
      visit(visit, root);
      return found;
    };
    const Tuple* set = c.action ? c.action->get_if<Kind::Tuple>() : nullptr;
    const std::vector<Expression>* items = c.duplicate ? &c.expressions : set ? &set->expressions : nullptr;
    bool query = c.where_ && has_query(*c.where_);
    if (items)
      for (const Expression& a : *items) query = query || has_query(a);
    if (query) return refuse("a query in an upsert's SET or WHERE");
  }
  auto value_of = [](const Expression& a, std::string& column) -> const Expression* {
    const BinaryOp* eq = a.get_if<Kind::Eq>();
    std::string qualifier;
    if (!eq || !set_target(eq->left, column, qualifier)) return nullptr;
    return &eq->right;
  };
  if (c.duplicate) {
    const DuplicateKeyUpdateForm form = facts().duplicate_key_update_form;
    if (form == DuplicateKeyUpdateForm::Kept) return {};
    // Named, the key is the one a conflict can be on.
    if (form == DuplicateKeyUpdateForm::Refused && !c.conflict_keys) return refuse("ON DUPLICATE KEY UPDATE");
    // A row alias names the inserted row, which ON CONFLICT calls excluded.
    if (x.source_alias) return refuse("ON DUPLICATE KEY UPDATE with a row alias");
    if (facts().upsert_updates_once && (x.query || x.values.size() > 1))
      return refuse("ON DUPLICATE KEY UPDATE of more than one row");
    for (const Expression& a : c.expressions) {
      std::string column, qualifier;
      const BinaryOp* eq = a.get_if<Kind::Eq>();
      if (!eq || !set_target(eq->left, column, qualifier)) return refuse("ON DUPLICATE KEY UPDATE of this form");
      const bool own = qualifier.empty() || generator::name_is(qualifier, x.table.name.name) ||
                       (x.alias && generator::name_is(qualifier, x.alias->name));
      if (!own) return refuse("ON DUPLICATE KEY UPDATE of another table's column");
      // A value reading the row the query gives from its own tables (INSERT ... SELECT ... FROM s ...
      // UPDATE q = s.q): the other form's clause sees only the table's row and the inserted one, whose
      // value is s.q cast to the column's type, not s.q.
      if (!x.query) continue;
      bool other = false;
      each_node(eq->right, [&](const Expression& e) {
        if (other || e.is(Kind::Subquery) || e.is(Kind::Select) || e.is(Kind::Exists)) return false;
        const Column* col = e.get_if<Kind::Column>();
        const Identifier* table = col && col->table() ? &*col->table() : nullptr;
        other = table && !generator::name_is(table->name, x.table.name.name) &&
                !(x.alias && generator::name_is(table->name, x.alias->name));
        return !other;
      });
      if (other) return refuse("ON DUPLICATE KEY UPDATE reading a column of the query's rows");
    }
    // A value reading a column an item before it sets was written as that item's value where the
    // source assigns left to right.
    return {};
  }
  if (facts().on_conflict_form != OnConflictForm::DuplicateKeyUpdate) return {};
  if (c.index_predicate || c.where_) return refuse("ON CONFLICT ... WHERE");
  // The target reads an alias of the table as one of the inserted row.
  if (x.alias) return refuse("ON CONFLICT with a table alias");
  const Tuple* set = c.action ? c.action->get_if<Kind::Tuple>() : nullptr;
  if (!set) {
    if (!noop_column(x, &c)) return refuse("ON CONFLICT DO NOTHING without a column list");
    return {};
  }
  for (const Expression& a : set->expressions) {
    std::string column;
    if (!value_of(a, column)) return refuse("ON CONFLICT DO UPDATE of this form");
  }
  if (reads_earlier_assignment(set->expressions, value_of))
    return refuse("ON CONFLICT DO UPDATE reading a column it sets before");
  return {};
}

// An upsert clause in the target's form, once check_upsert let it pass.
GenStatus Generator::write_upsert(const Insert& x, const OnConflict& c) {
  // After a query a bare name may also be one of the query's: the table's name settles it (its
  // schema would make a name of three parts, which MySQL reads otherwise).
  auto target_column = [&](const Identifier& column) -> GenStatus {
    if (x.query) {
      QL_GEN_TRY(generate_identifier(x.table.name));
      output += '.';
    }
    return generate_identifier(column);
  };
  auto column_of = [](const Expression& target) -> const Identifier& {
    if (const Column* col = target.get_if<Kind::Column>()) return col->name;
    return target.get<Kind::Identifier>();
  };
  if (c.duplicate && facts().duplicate_key_update_form != DuplicateKeyUpdateForm::Kept) {
    if (const Tuple* keys = c.conflict_keys ? c.conflict_keys->get_if<Kind::Tuple>() : nullptr) {
      kw("ON CONFLICT");
      sp();
      QL_GEN_TRY(parens([&] { return expressions(keys->expressions); }));
      sp_kw("DO UPDATE SET");
    } else {
      kw("ON CONFLICT DO UPDATE SET");
    }
    sp();
    return list(c.expressions, ", ", [&](const Expression& a) -> GenStatus {
      const BinaryOp& eq = a.get<Kind::Eq>();
      QL_GEN_TRY(generate_identifier(column_of(eq.left)));
      output += " = ";
      Expression value = eq.right.clone();
      replace_nodes(value, [](const Expression& e) -> std::optional<Expression> {
        const Expression* inserted = inserted_value_column(e);
        if (!inserted) return std::nullopt;
        Column col;
        col.name = inserted->is(Kind::Column) ? inserted->get<Kind::Column>().name : inserted->get<Kind::Identifier>();
        Identifier excluded;
        excluded.name = "excluded";
        col.set_table(std::move(excluded));
        return Expression::make<Kind::Column>(std::move(col));
      });
      return generate_subexpression(value);
    });
  }
  if (c.duplicate || facts().on_conflict_form != OnConflictForm::DuplicateKeyUpdate)
    return generate_subexpression(*x.on_conflict);
  kw("ON DUPLICATE KEY UPDATE");
  sp();
  const Tuple* set = c.action ? c.action->get_if<Kind::Tuple>() : nullptr;
  if (!set) {
    // Setting a column to itself leaves the row as it was.
    const Identifier& column = *noop_column(x, &c);
    QL_GEN_TRY(target_column(column));
    output += " = ";
    return target_column(column);
  }
  return list(set->expressions, ", ", [&](const Expression& a) -> GenStatus {
    const BinaryOp& eq = a.get<Kind::Eq>();
    QL_GEN_TRY(target_column(column_of(eq.left)));
    output += " = ";
    Expression value = eq.right.clone();
    replace_nodes(value, [](const Expression& e) -> std::optional<Expression> {
      if (!is_excluded_column(e)) return std::nullopt;
      Column col;
      col.name = e.get<Kind::Column>().name;
      Function f;
      f.name = "VALUES";
      f.args.push_back(Expression::make<Kind::Column>(std::move(col)));
      return Expression::make<Kind::Function>(std::move(f));
    });
    return generate_subexpression(value);
  });
}

GenStatus Generator::visit_OnCondition(const OnCondition& c) {
  bool written = false;
  auto entry = [&](const std::optional<Expression>& value, std::string_view keyword) -> GenStatus {
    if (!value) return {};
    if (written) sp();
    written = true;
    QL_GEN_TRY(generate_subexpression(*value));
    sp_kw(keyword);
    return {};
  };
  QL_GEN_TRY(entry(c.empty, "ON EMPTY"));
  QL_GEN_TRY(entry(c.error, "ON ERROR"));
  return entry(c.null, "ON NULL");
}

GenStatus Generator::visit_Returning(const Returning& r) {
  kw(facts().returning_keyword);
  sp();
  QL_GEN_TRY(expressions(r.expressions));
  QL_GEN_TRY(generator::write_keyword_clause(*this, "INTO", r.into));
  return {};
}

// A target whose statement of this kind returns no rows refuses the clause rather than writing a
// text it reads as an error.
GenStatus Generator::write_returning(const std::vector<Expression>& items, bool taken, const char* construct) {
  if (items.empty()) return {};
  if (!taken) return refuse(construct);
  sp_kw_sp("RETURNING");
  return expressions(items);
}

GenStatus Generator::generate_output_clause(const OutputClause& o) {
  sp_kw_sp("OUTPUT");
  QL_GEN_TRY(expressions(o.columns));
  QL_GEN_TRY(generator::write_keyword_clause(*this, "INTO", o.into_table));
  return {};
}

GenStatus Generator::visit_IntoClause(const IntoClause& i) {
  kw("INTO");
  if (i.temporary) sp_kw("TEMPORARY");
  if (i.unlogged) sp_kw("UNLOGGED");
  QL_GEN_TRY(sp_value(i.this_));
  if (!i.expressions.empty()) {
    sp();
    QL_GEN_TRY(parens([&] { return expressions(i.expressions); }));
  }
  return {};
}

// ---------------------------------------------------------------- UPDATE

// What a row that breaks a constraint does. ABORT, undoing the statement, is what every other
// target does anyway; FAIL keeps the rows before it and ROLLBACK ends the transaction, which no
// other target's UPDATE can say.
GenStatus Generator::write_update_conflict(const std::string& word) {
  if (facts().update_or_conflict_words) {
    sp_kw("OR");
    sp_kw(word);
    return {};
  }
  if (word == "IGNORE" && facts().update_ignore) {
    sp_kw("IGNORE");
    return {};
  }
  if (word == "ABORT") return {};
  return refuse("UPDATE OR " + word);
}

// Comments, WITH, UPDATE and its words, and the table: what every form of UPDATE starts with.
GenStatus Generator::write_update_head(const Update& x) {
  write_comments_before(x.leading_comments);
  if (x.with) {
    QL_GEN_TRY(generate_with_clause(*x.with));
    sp();
  }
  kw("UPDATE");
  if (x.hint) QL_GEN_TRY(generate_hints(x.hint->expressions));
  if (x.conflict_action) QL_GEN_TRY(write_update_conflict(*x.conflict_action));
  QL_GEN_TRY(write_dml_top(x.limit ? &*x.limit : nullptr));
  sp();
  QL_GEN_TRY(generate_table(x.table));
  return {};
}

GenStatus Generator::write_update_joins_as_from(const Update& x) {
  if (x.from_clause || x.order_by || x.limit) return refuse("UPDATE ... JOIN with FROM, ORDER BY or LIMIT");
  for (const Join& j : x.table_joins) {
    // Only an inner join keeps the rows that a WHERE over the tables keeps.
    const bool inner = j.kind == JoinKind::Inner || j.kind == JoinKind::Cross || j.kind == JoinKind::Straight;
    if (!inner || !j.using_.empty() || j.join_hint || j.match_condition || j.nesting_group ||
        j.this_.is(Kind::JoinedTable))
      return refuse("UPDATE ... JOIN other than an inner join ON a condition");
  }
  // Each SET target names a column of the first table; the target's name or alias before it goes.
  const std::string& own = x.table.alias ? x.table.alias->name.str() : x.table.name.name.str();
  std::vector<Identifier> columns;
  columns.reserve(x.set.size());
  for (const auto& [target, value] : x.set) {
    const std::string_view name = target.name;
    const std::size_t dot = name.rfind('.');
    Identifier column = target;
    if (dot != std::string_view::npos) {
      const std::string_view qualifier = name.substr(0, dot);
      if (target.quoted || qualifier.find('.') != std::string_view::npos || !generator::name_is(qualifier, own))
        return refuse("UPDATE ... JOIN setting a column of another table");
      column.name = std::string(name.substr(dot + 1));
    }
    columns.push_back(std::move(column));
  }
  std::size_t at = 0;
  auto value_of = [&](const auto& entry, std::string& column) -> const Expression* {
    column = columns[at++].name.str();
    return &entry.second;
  };
  if (reads_earlier_assignment(x.set, value_of)) return refuse("UPDATE ... JOIN reading a column it sets before");

  QL_GEN_TRY(write_update_head(x));
  sp_kw_sp("SET");
  for (std::size_t i = 0; i < x.set.size(); ++i) {
    if (i) output += ", ";
    QL_GEN_TRY(generate_identifier(columns[i]));
    output += " = ";
    QL_GEN_TRY(generate_subexpression(x.set[i].second));
  }
  sp_kw_sp("FROM");
  bool first = true;
  for (const TableRef& t : x.extra_tables) {
    if (!first) output += ", ";
    first = false;
    QL_GEN_TRY(generate_table(t));
  }
  std::optional<Expression> condition;
  auto add_condition = [&](const Expression& e) {
    condition = condition ? and_of(std::move(*condition), and_operand(e)) : and_operand(e);
  };
  for (const Join& j : x.table_joins) {
    if (!first) output += ", ";
    first = false;
    QL_GEN_TRY(generate_subexpression(j.this_));
    if (j.on) add_condition(*j.on);
  }
  if (x.where_clause) add_condition(x.where_clause->this_);
  if (condition) {
    sp_kw_sp("WHERE");
    QL_GEN_TRY(generate_subexpression(*condition));
  }
  QL_GEN_TRY(write_returning(x.returning, facts().update_returning, "UPDATE ... RETURNING"));
  return {};
}

// Whether the target writes the row limit (and order) of an UPDATE or DELETE: as LIMIT, or as
// TOP (n) where no order is asked. A LIMIT that takes no query takes no TOP ((SELECT ...)).
bool Generator::dml_limit_written(const Expression* limit, bool ordered) const {
  if (!limit && !ordered) return true;
  const DialectSemantics& s = dialect_semantics(config_->dialect);
  if (limit && limit->is(Kind::Subquery) && !s.limit_takes_query && !s.dml_top) return false;
  return s.dml_limit || (s.dml_top && !ordered);
}

// TOP (n) after the verb, where the target spells the row limit of a change so.
GenStatus Generator::write_dml_top(const Expression* limit) {
  if (!limit || !dml_limit_as_top()) return {};
  sp_kw("TOP");
  output += " (";
  QL_GEN_TRY(generate_subexpression(*limit));
  output += ')';
  return {};
}

bool Generator::dml_limit_as_top() const {
  const DialectSemantics& s = dialect_semantics(config_->dialect);
  return writes_for_a_dialect() && s.dml_top && !s.dml_limit;
}

GenStatus Generator::visit_Update(const Update& x) {
  if (writes_for_a_dialect() && !dml_limit_written(x.limit ? &*x.limit : nullptr, x.order_by.has_value()))
    return refuse("UPDATE with ORDER BY or LIMIT");
  if (!facts().values_take_default)
    for (const auto& entry : x.set)
      if (const Var* v = entry.second.get_if<Kind::Var>(); v && generator::name_is(v->this_, "DEFAULT"))
        return refuse("DEFAULT in UPDATE ... SET");
  if (facts().update_joins_as_from && (!x.table_joins.empty() || !x.extra_tables.empty()))
    return write_update_joins_as_from(x);
  const UpdateFromForm form = facts().update_from_form;
  const bool folded = form == UpdateFromForm::Joins && x.from_clause.has_value();
  std::vector<std::pair<Identifier, const Expression*>> set;
  set.reserve(x.set.size());
  for (const auto& [column, value] : x.set) set.emplace_back(column, &value);
  if (!facts().update_set_qualified) {
    // A target naming the updated table is its bare column there.
    const std::string& own = x.table.alias ? x.table.alias->name : x.table.name.name;
    for (auto& entry : set) {
      const std::size_t dot = entry.first.name.rfind('.');
      if (dot != std::string::npos && generator::name_is(std::string_view(entry.first.name).substr(0, dot), own))
        entry.first.name.erase(0, dot + 1);
    }
  }
  std::vector<Join> folded_joins;
  if (folded) {
    // The FROM items become joins on TRUE, and the SET targets name the target table.
    const std::string& qualifier = x.table.alias ? x.table.alias->name : x.table.name.name;
    for (auto& entry : set)
      if (entry.first.name.find('.') == std::string::npos) entry.first.name = qualifier + "." + entry.first.name;
    for (const Expression& item : x.from_clause->expressions) {
      // T-SQL names the target again in FROM: joining it to itself would make a second copy.
      if (is_update_target(item, x.table)) continue;
      Join j;
      j.this_ = item.clone();
      j.on = true_condition();
      j.kind = JoinKind::Inner;
      folded_joins.push_back(std::move(j));
    }
    for (const Join& fj : x.from_joins) {
      Join j = copy_of(fj);
      if (!j.on && j.using_.empty()) j.on = true_condition();
      folded_joins.push_back(std::move(j));
    }
  }
  auto write_from = [&]() -> GenStatus {
    if (x.from_clause) {
      sp_kw_sp("FROM");
      QL_GEN_TRY(expressions(x.from_clause->expressions));
    }
    for (const Join& j : x.from_joins) QL_GEN_TRY(generate_join(j));
    return {};
  };

  QL_GEN_TRY(write_update_head(x));
  for (const TableRef& t : x.extra_tables) {
    output += ", ";
    QL_GEN_TRY(generate_table(t));
  }
  for (const Join& j : x.table_joins) QL_GEN_TRY(generate_join(j));
  for (const Join& j : folded_joins) QL_GEN_TRY(generate_join(j));
  if (form == UpdateFromForm::BeforeSet) QL_GEN_TRY(write_from());
  sp_kw_sp("SET");
  QL_GEN_TRY(list(set, ", ", [&](const auto& entry) -> GenStatus {
    QL_GEN_TRY(generate_identifier(entry.first));
    output += " = ";
    return generate_subexpression(*entry.second);
  }));
  if (x.output) QL_GEN_TRY(generate_output_clause(*x.output));
  if (form == UpdateFromForm::AfterSet || (form == UpdateFromForm::Joins && !folded)) QL_GEN_TRY(write_from());
  if (x.where_clause) {
    sp_kw_sp("WHERE");
    QL_GEN_TRY(generate_subexpression(x.where_clause->this_));
  }
  QL_GEN_TRY(write_returning(x.returning, facts().update_returning, "UPDATE ... RETURNING"));
  if (x.order_by) {
    sp();
    QL_GEN_TRY(generate_order_by(*x.order_by));
  }
  if (!dml_limit_as_top()) QL_GEN_TRY(generator::write_keyword_clause(*this, "LIMIT", x.limit));
  return {};
}

// ---------------------------------------------------------------- DELETE

// WITH, comments, DELETE and its hints: what every form of DELETE starts with.
GenStatus Generator::write_delete_head(const Delete& x) {
  if (x.with) {
    QL_GEN_TRY(generate_with_clause(*x.with));
    sp();
  }
  write_comments_before(x.leading_comments);
  kw("DELETE");
  if (x.hint) QL_GEN_TRY(generate_hints(x.hint->expressions));
  return write_dml_top(x.limit ? &*x.limit : nullptr);
}

GenStatus Generator::visit_Delete(const Delete& x) {
  if (writes_for_a_dialect()) {
    if (!dml_limit_written(x.limit ? &*x.limit : nullptr, x.order_by.has_value()))
      return refuse("DELETE with ORDER BY or LIMIT");
    // Joins after USING join its tables, which every target with USING reads.
    if ((!x.tables.empty() || (x.using_.empty() && !x.joins.empty())) && !dialect_semantics(config_->dialect).delete_joins)
      return refuse("DELETE of joined tables");
  }
  if (facts().delete_using_form != DeleteUsingForm::Kept && x.tables.empty() && !x.using_.empty() &&
      !names_delete_target(x))
    return write_delete_using(x);
  QL_GEN_TRY(write_delete_head(x));
  auto tables = [&](const std::vector<TableRef>& ts) {
    return list(ts, ", ", [&](const TableRef& t) { return generate_table(t); });
  };
  const bool targets_first = !x.tables.empty() && !x.tables_from_using;
  if (targets_first) {
    sp();
    QL_GEN_TRY(tables(x.tables));
    if (x.output) QL_GEN_TRY(generate_output_clause(*x.output));
    sp_kw_sp("FROM");
    QL_GEN_TRY(generate_table(x.table));
  } else if (!x.tables.empty()) {
    sp_kw_sp("FROM");
    QL_GEN_TRY(tables(x.tables));
  } else {
    if (!(x.no_from && facts().delete_from_optional)) sp_kw("FROM");
    sp();
    QL_GEN_TRY(generate_table(x.table));
  }
  if (x.on_cluster) {
    sp_kw_sp("ON CLUSTER");
    QL_GEN_TRY(generate_subexpression(x.on_cluster->this_));
  }
  if (x.force_index) {
    sp_kw("FORCE INDEX");
    output += " (";
    output += *x.force_index;
    output += ')';
  }
  if (x.alias) {
    sp();
    if (x.alias_explicit_as || facts().delete_alias_as) {
      kw("AS");
      sp();
    }
    QL_GEN_TRY(generate_identifier(*x.alias));
  }
  auto write_using = [&]() -> GenStatus {
    if (x.using_.empty()) return {};
    sp_kw("USING");
    sp();
    return write_delete_sources(x.using_);
  };
  // Joins read after USING join its tables; they stand before it only without one.
  if (!x.tables_from_using && x.using_.empty()) {
    for (const Join& j : x.joins) QL_GEN_TRY(generate_join(j));
  } else {
    QL_GEN_TRY(write_using());
    for (const Join& j : x.joins) QL_GEN_TRY(generate_join(j));
  }
  if (x.output && !targets_first) QL_GEN_TRY(generate_output_clause(*x.output));
  if (x.where_clause) {
    sp_kw_sp("WHERE");
    QL_GEN_TRY(generate_subexpression(x.where_clause->this_));
  }
  if (x.order_by) {
    sp();
    QL_GEN_TRY(generate_order_by(*x.order_by));
  }
  if (!dml_limit_as_top()) QL_GEN_TRY(generator::write_keyword_clause(*this, "LIMIT", x.limit));
  if (!x.returning.empty() && facts().delete_returning_one_table && (!x.tables.empty() || !x.joins.empty()))
    return refuse("DELETE of joined tables with RETURNING");
  QL_GEN_TRY(write_returning(x.returning, facts().delete_returning, "DELETE ... RETURNING"));
  return {};
}

// The USING entries of DELETE, comma-separated.
GenStatus Generator::write_delete_sources(const std::vector<TableRef>& sources) {
  bool first = true;
  for (const TableRef& t : sources) {
    if (!first) output += ", ";
    first = false;
    if (t.hints.empty() || !t.name.name.empty()) {
      QL_GEN_TRY(generate_table(t));
      continue;
    }
    // A USING entry that is not a table name (a function or a subquery) rides in the hints.
    QL_GEN_TRY(generate_subexpression(t.hints.front()));
    if (!t.alias) continue;
    sp();
    if (t.alias_explicit_as) {
      kw("AS");
      sp();
    }
    QL_GEN_TRY(generate_identifier(*t.alias));
    if (!t.column_aliases.empty())
      QL_GEN_TRY(parens([&] {
        return list(t.column_aliases, ", ", [&](const Identifier& c) { return generate_identifier(c); });
      }));
  }
  return {};
}

GenStatus Generator::write_delete_using(const Delete& x) {
  const DeleteUsingForm form = facts().delete_using_form;
  if (x.order_by || x.limit || x.output) return refuse("DELETE ... USING with ORDER BY, LIMIT or OUTPUT");
  if (form == DeleteUsingForm::TargetsFrom && !x.returning.empty()) return refuse("DELETE ... USING with RETURNING");
  const std::optional<Identifier>& alias = x.alias ? x.alias : x.table.alias;
  QL_GEN_TRY(write_delete_head(x));
  if (form == DeleteUsingForm::TargetsFrom) {
    // A target with an alias is named by it alone.
    sp();
    if (alias) {
      QL_GEN_TRY(generate_identifier(*alias));
    } else {
      QL_GEN_TRY(generate_table(x.table));
    }
  }
  sp_kw_sp("FROM");
  QL_GEN_TRY(generate_table(x.table));
  if (x.alias) {
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_identifier(*x.alias));
  }
  // The USING sources, their joins and the condition, in either form.
  const auto sources_and_condition = [&]() -> GenStatus {
    QL_GEN_TRY(write_delete_sources(x.using_));
    for (const Join& j : x.joins) QL_GEN_TRY(generate_join(j));
    if (x.where_clause) {
      sp_kw_sp("WHERE");
      QL_GEN_TRY(generate_subexpression(x.where_clause->this_));
    }
    return {};
  };
  if (form == DeleteUsingForm::TargetsFrom) {
    output += ", ";
    return sources_and_condition();
  }
  // A row goes when some row of the sources meets the condition: once, however many do.
  // Spelled as an EXISTS condition is, so that the text reads back to itself.
  sp_kw_sp("WHERE");
  kw("EXISTS");
  QL_GEN_TRY(parens([&]() -> GenStatus {
    kw("SELECT 1 FROM");
    sp();
    return sources_and_condition();
  }));
  QL_GEN_TRY(write_returning(x.returning, facts().delete_returning, "DELETE ... RETURNING"));
  return {};
}

// ---------------------------------------------------------------- MERGE

Expression Generator::strip_merge_target_qualifier(const std::vector<std::string>& names, const Expression& e) {
  auto matches = [&](const std::string& name) {
    for (const std::string& n : names)
      if (generator::name_is(n, name)) return true;
    return false;
  };
  if (const Column* c = e.get_if<Kind::Column>(); c && c->table() && matches(c->table()->name)) {
    Expression copy = e.clone();
    copy.get<Kind::Column>().set_table(std::nullopt);
    return copy;
  }
  if (const DotAccess* d = e.get_if<Kind::Dot>()) {
    const Identifier* left = d->this_.get_if<Kind::Identifier>();
    if (left && matches(left->name)) return Expression::make<Kind::Identifier>(Identifier(d->field));
  }
  return e.clone();
}

GenStatus Generator::visit_Merge(const Merge& m) {
  if (!facts().merge_statement) return refuse("MERGE");
  if (m.with_) {
    if (const With* w = m.with_->get_if<Kind::With>())
      QL_GEN_TRY(generate_with_clause(*w));
    else
      QL_GEN_TRY(generate_subexpression(*m.with_));
    sp();
  }
  kw("MERGE INTO");
  sp();
  const Alias* aliased = m.this_.get_if<Kind::Alias>();
  if (aliased && facts().merge_target_alias_bare) {
    QL_GEN_TRY(generate_subexpression(aliased->this_));
    sp();
    QL_GEN_TRY(generate_identifier(aliased->alias));
  } else {
    QL_GEN_TRY(generate_subexpression(m.this_));
  }
  sep_kw("USING");
  sp();
  QL_GEN_TRY(generate_subexpression(m.using_));
  if (m.on) {
    sep_kw("ON");
    sp();
    QL_GEN_TRY(generate_subexpression(*m.on));
  }
  if (m.using_cond) {
    sp_kw_sp("USING");
    QL_GEN_TRY(parens([&]() -> GenStatus {
      if (const Tuple* t = m.using_cond->get_if<Kind::Tuple>()) return expressions(t->expressions);
      return generate_subexpression(*m.using_cond);
    }));
  }
  std::vector<std::string> names;
  if (const Identifier* id = identifier_name(m.this_)) {
    names.push_back(id->name);
  } else if (aliased) {
    if (const Identifier* inner = identifier_name(aliased->this_)) names.push_back(inner->name);
    names.push_back(aliased->alias.name);
  }
  {
    // A MERGE inside a WHEN clause starts from no names and gives the outer ones back.
    ScopedValue<std::vector<std::string>> qualifiers(context_.merge_target_qualifiers, names);
    ScopedValue<std::vector<std::string>> scope(context_.merge_target_names,
                                                facts().merge_unqualified_targets ? std::move(names)
                                                                                  : std::vector<std::string>{});
    if (m.whens) {
      write_separator();
      QL_GEN_TRY(generate_subexpression(*m.whens));
    }
  }
  if (m.returning) {
    write_separator();
    QL_GEN_TRY(generate_subexpression(*m.returning));
  }
  return {};
}

GenStatus Generator::visit_Whens(const Whens& w) {
  bool first = true;
  for (const Expression& e : w.expressions) {
    if (!first) write_separator();
    first = false;
    QL_GEN_TRY(generate_subexpression(e));
  }
  return {};
}

GenStatus Generator::write_merge_target_column(const Expression& e) {
  if (context_.merge_target_names.empty()) return generate_subexpression(e);
  const Expression stripped = strip_merge_target_qualifier(context_.merge_target_names, e);
  return generate_subexpression(stripped);
}

namespace {

// The WHERE after a WHEN clause's action, and the DELETE WHERE after an UPDATE.
struct ActionConditions {
  const Expression* where = nullptr;
  const Expression* delete_where = nullptr;
};

ActionConditions action_conditions(const When& w) {
  ActionConditions out;
  const Tuple* t = w.then.get_if<Kind::Tuple>();
  if (!t || t->expressions.empty()) return out;
  bool after_delete = false;
  for (std::size_t i = 1; i < t->expressions.size(); ++i) {
    const Expression& e = t->expressions[i];
    if (is_var(e, "DELETE")) after_delete = true;
    if (const Where* wh = e.get_if<Kind::Where>()) (after_delete ? out.delete_where : out.where) = &wh->this_;
  }
  return out;
}

// The condition with each target column an assignment sets replaced by the value it is set to:
// null where a value cannot be read twice (a query in it).
std::optional<Expression> after_assignments(const Expression& condition, const Tuple& sets,
                                            const std::vector<std::string>& qualifiers) {
  const auto qualified_by_target = [&](const Column& c) {
    if (!c.table()) return true;
    return std::any_of(qualifiers.begin(), qualifiers.end(),
                       [&](const std::string& n) { return generator::name_is(n, c.table()->name); });
  };
  const auto value_of = [&](const Column& c) -> const Expression* {
    if (!qualified_by_target(c)) return nullptr;
    for (const Expression& a : sets.expressions) {
      const BinaryOp* eq = a.get_if<Kind::Eq>();
      const Identifier* target = nullptr;
      if (eq) {
        if (const Column* col = eq->left.get_if<Kind::Column>()) target = &col->name;
        else target = eq->left.get_if<Kind::Identifier>();
      }
      if (target && generator::name_is(target->name, c.name.name)) return &eq->right;
    }
    return nullptr;
  };
  Expression out = condition.clone();
  std::vector<Expression*> work{&out};
  bool repeatable = true;
  while (!work.empty()) {
    Expression* e = work.back();
    work.pop_back();
    if (const Column* c = e->get_if<Kind::Column>()) {
      if (const Expression* v = value_of(*c)) {
        std::vector<const Expression*> scan{v};
        while (!scan.empty()) {
          const Expression* x = scan.back();
          scan.pop_back();
          if (x->is(Kind::Subquery) || x->is(Kind::Select)) repeatable = false;
          gather_children(*x, scan);
        }
        Paren p;
        p.this_ = v->clone();
        *e = Expression::make<Kind::Paren>(std::move(p));
        continue;
      }
    }
    for_each_child(*e, [&](Expression& child) { work.push_back(&child); });
  }
  if (!repeatable) return std::nullopt;
  return out;
}

}  // namespace

// A WHEN clause whose action has conditions of its own, for a target whose actions take none: the
// WHERE joins the clause's condition, and UPDATE's DELETE WHERE becomes a DELETE clause before it
// for the rows the update would reach whose updated values meet it.
GenStatus Generator::write_when_with_action_conditions(const When& w) {
  const ActionConditions conditions = action_conditions(w);
  const Tuple& action = w.then.get<Kind::Tuple>();
  const auto joined = [&](std::optional<Expression> extra) {
    std::optional<Expression> out;
    for (const Expression* c : {w.condition ? &*w.condition : nullptr, conditions.where}) {
      if (!c) continue;
      out = out ? and_of(std::move(*out), and_operand(*c)) : and_operand(*c);
    }
    if (extra) out = out ? and_of(std::move(*out), and_operand(*extra)) : and_operand(*extra);
    return out;
  };
  if (conditions.delete_where) {
    const Tuple* sets = action.expressions.size() > 1 ? action.expressions[1].get_if<Kind::Tuple>() : nullptr;
    std::optional<Expression> after =
        sets ? after_assignments(*conditions.delete_where, *sets, context_.merge_target_qualifiers) : std::nullopt;
    if (!after) return refuse("MERGE UPDATE ... DELETE WHERE");
    When deleting;
    deleting.matched = w.matched ? std::optional<Expression>(w.matched->clone()) : std::nullopt;
    deleting.condition = joined(std::move(after));
    deleting.then = Expression::make<Kind::Var>(Var{"DELETE"});
    QL_GEN_TRY(visit_When(deleting));
    write_separator();
  }
  When plain;
  plain.matched = w.matched ? std::optional<Expression>(w.matched->clone()) : std::nullopt;
  plain.source = w.source ? std::optional<Expression>(w.source->clone()) : std::nullopt;
  plain.condition = joined(std::nullopt);
  std::vector<Expression> kept;
  for (const Expression& e : action.expressions) {
    if (is_var(e, "DELETE") && !kept.empty()) break;
    if (!e.is(Kind::Where)) kept.push_back(e.clone());
  }
  Tuple t;
  t.expressions = std::move(kept);
  plain.then = Expression::make<Kind::Tuple>(std::move(t));
  return visit_When(plain);
}

GenStatus Generator::visit_When(const When& w) {
  if (is_true(w.source) && !facts().merge_not_matched_by_source) return refuse("WHEN NOT MATCHED BY SOURCE");
  if (!facts().merge_action_where) {
    const ActionConditions conditions = action_conditions(w);
    if (conditions.where || conditions.delete_where) return write_when_with_action_conditions(w);
  }
  kw("WHEN");
  sp_kw(is_true(w.matched) ? "MATCHED" : "NOT MATCHED");
  if (config().merge_matched_by_qualifier && w.source) {
    const BooleanLiteral* b = w.source->get_if<Kind::Boolean>();
    if (!(b && !b->value)) sp_kw("BY SOURCE");
  }
  QL_GEN_TRY(generator::write_keyword_clause(*this, "AND", w.condition));
  sp_kw_sp("THEN");
  const Tuple* t = w.then.get_if<Kind::Tuple>();
  const bool action_tuple = t && !t->expressions.empty() &&
                            (is_var(t->expressions[0], "INSERT") || is_var(t->expressions[0], "UPDATE") ||
                             is_var(t->expressions[0], "DELETE"));
  if (!action_tuple) {
    if (is_var(w.then, "INSERT") || is_var(w.then, "UPDATE") || is_var(w.then, "DELETE") ||
        is_var(w.then, "DO NOTHING")) {
      kw(w.then.get<Kind::Var>().this_);
      return {};
    }
    return generate_subexpression(w.then);
  }
  const std::vector<Expression>& e = t->expressions;
  const std::size_t n = e.size();
  auto where_at = [&](std::size_t i) -> GenStatus {
    if (i < n) {
      if (const Where* wh = e[i].get_if<Kind::Where>()) {
        sp();
        return generate_where(*wh);
      }
    }
    return {};
  };
  const std::string& action = e[0].get<Kind::Var>().this_;
  kw(action);
  if (action == "DELETE") return where_at(1);
  if (n == 1) return {};
  if (e[1].is(Kind::Star)) {
    // Every column of the source: UPDATE SET * (a bare UPDATE * reads nowhere) and INSERT *.
    if (action == "UPDATE") sp_kw("SET");
    output += " *";
    return n >= 3 ? where_at(2) : GenStatus{};
  }
  if (action == "INSERT") {
    std::size_t p = 1;
    if (n >= 3) {
      if (const Tuple* cols = e[1].get_if<Kind::Tuple>()) {
        sp();
        QL_GEN_TRY(parens([&] {
          return list(cols->expressions, ", ", [&](const Expression& c) { return write_merge_target_column(c); });
        }));
        p = 2;
      }
    }
    if (p == n) return {};
    if (e[p].is(Kind::Where)) return where_at(p);
    if (!is_var(e[p], "ROW")) sp_kw("VALUES");
    sp();
    if (const Tuple* row = e[p].get_if<Kind::Tuple>())
      QL_GEN_TRY(parens([&] { return expressions(row->expressions); }));
    else
      QL_GEN_TRY(generate_subexpression(e[p]));
    return where_at(p + 1);
  }
  // UPDATE
  sp_kw("SET");
  const bool pretty = config().pretty;
  {
    std::optional<IndentScope> indent;
    if (pretty) {
      output += '\n';
      indent.emplace(*this);
      write_indent();
    } else {
      sp();
    }
    auto assignment = [&](const Expression& a) -> GenStatus {
      const BinaryOp* eq = a.get_if<Kind::Eq>();
      if (!eq || context_.merge_target_names.empty()) return generate_subexpression(a);
      QL_GEN_TRY(write_merge_target_column(eq->left));
      output += " = ";
      return generate_subexpression(eq->right);
    };
    if (const Tuple* set = e[1].get_if<Kind::Tuple>()) {
      bool first = true;
      for (const Expression& a : set->expressions) {
        if (!first) {
          output += ',';
          if (pretty) {
            output += '\n';
            write_indent();
          } else {
            sp();
          }
        }
        first = false;
        QL_GEN_TRY(assignment(a));
      }
    } else {
      QL_GEN_TRY(generate_subexpression(e[1]));
    }
  }
  for (std::size_t i = 2; i < n; ++i) {
    if (is_var(e[i], "DELETE")) {
      sp_kw("DELETE");
    } else {
      QL_GEN_TRY(where_at(i));
    }
  }
  return {};
}

// ---------------------------------------------------------------- TRUNCATE

GenStatus Generator::visit_Truncate(const Truncate& x) {
  kw(x.target == TruncateTarget::Database ? "TRUNCATE DATABASE" : "TRUNCATE TABLE");
  if (x.if_exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(generate_table(x.table));
  if (x.on_cluster) {
    sp_kw_sp("ON CLUSTER");
    QL_GEN_TRY(generate_subexpression(x.on_cluster->this_));
  }
  const bool stars = facts().truncate_table_stars;
  std::size_t start = 0;
  // The reader keeps the star of the first table as a copy of that table with the star set.
  if (!x.extra_tables.empty() && x.extra_tables[0].star && same_name(x.extra_tables[0].table.name, x.table.name)) {
    if (stars) output += '*';
    start = 1;
  }
  for (std::size_t i = start; i < x.extra_tables.size(); ++i) {
    output += ", ";
    QL_GEN_TRY(generate_table(x.extra_tables[i].table));
    if (stars && x.extra_tables[i].star) output += '*';
  }
  if (x.identity) sp_kw(*x.identity == TruncateIdentity::Restart ? "RESTART IDENTITY" : "CONTINUE IDENTITY");
  if (x.cascade) sp_kw("CASCADE");
  if (x.restrict) sp_kw("RESTRICT");
  QL_GEN_TRY(sp_value(x.partition));
  return {};
}

GenStatus Generator::visit_TruncateTable(const TruncateTable& x) {
  kw("TRUNCATE TABLE");
  sp();
  return expressions(x.expressions);
}

}  // namespace vernatic
