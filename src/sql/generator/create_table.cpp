// CREATE TABLE: the statement forms and head, the column and constraint list, the PARTITION OF
// form and every trailing clause; the table option and property lists.
#include <algorithm>

#include "sql/generator/internal.hpp"
#include "sql/generator/mappings.hpp"

namespace vernatic {

namespace {

// The length test comes first because the loop indexes b by positions in a.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (generator::ascii_lower(a[i]) != generator::ascii_lower(b[i])) return false;
  return true;
}

// The size test keeps a string shorter than the prefix from being compared at all; an equal string
// counts as a match.
bool istarts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// The bound is a sum, not s.size() - part.size(), which would wrap around for a part longer than
// s. An empty part is found in any string.
bool icontains(std::string_view s, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= s.size(); ++i)
    if (iequals(s.substr(i, part.size()), part)) return true;
  return false;
}

// Makes the form in which key and column names are compared and stored in the inline key set.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = generator::ascii_lower(c);
  return out;
}

// Table modifiers that only Teradata reads: SET and MULTISET tables and volatile tables.
bool is_teradata_modifier(std::string_view m) {
  // A modifier may hold several words. The blank in "SET " makes the test match a whole first
  // word, so text that merely begins with those letters is not taken, while VOLATILE counts
  // wherever it stands.
  return iequals(m, "SET") || iequals(m, "MULTISET") || iequals(m, "VOLATILE") || icontains(m, "VOLATILE") ||
         istarts_with(m, "SET ") || istarts_with(m, "MULTISET ");
}

// Has no default label, so a compiler can warn when a new kind lacks its case; the return after
// the switch answers for values outside the enumeration.
std::string_view teradata_index_keyword(TeradataIndexKind k) {
  switch (k) {
    case TeradataIndexKind::NoPrimary: return "NO PRIMARY INDEX";
    case TeradataIndexKind::Primary: return "PRIMARY INDEX";
    case TeradataIndexKind::PrimaryAmp: return "PRIMARY AMP INDEX";
    case TeradataIndexKind::Unique: return "UNIQUE INDEX";
    case TeradataIndexKind::UniquePrimary: return "UNIQUE PRIMARY INDEX";
    case TeradataIndexKind::Secondary: return "INDEX";
  }
  return "INDEX";
}

// A deep copy for nodes that are held by const reference but must be owned by a new Expression.
// The clone may leave work queued, so the queue is drained before the copy is returned. T must be
// default constructible.
template <typename T>
T copy_of(const T& v) {
  CloneWork work;
  T out;
  clone_val(v, out, work);
  drain_clone(work);
  return out;
}

}  // namespace

// Column definitions and rollups belong to the column and property writers. Where one is not part of
// the generator, the node goes through the dispatcher, whose refusal names the missing kind.
template <typename G>
GenStatus column_def_through(G& g, const ColumnDef& c) {
  // The test has to sit in a template: with G dependent, a missing member makes the condition
  // false, while in ordinary code it would be a compile error.
  if constexpr (requires { g.generate_column_def(c); }) {
    return g.generate_column_def(c);
  } else {
    // The node owns a copy of the definition and lives until the dispatcher returns.
    const Expression node = Expression::make<Kind::ColumnDef>(copy_of(c));
    return g.generate_subexpression(node);
  }
}

// Works like the column helper above, but the direct writer takes just the expression list, while
// the fallback wraps a copy of the whole property.
template <typename G>
GenStatus rollup_through(G& g, const RollupProperty& r) {
  if constexpr (requires { g.generate_rollup(r.expressions); }) {
    return g.generate_rollup(r.expressions);
  } else {
    const Expression node = Expression::make<Kind::RollupProperty>(copy_of(r));
    return g.generate_subexpression(node);
  }
}

// The column lists of this file all go through here, so the choice between direct writer and
// dispatcher is made in one place.
GenStatus Generator::write_column_def(const ColumnDef& c) { return column_def_through(*this, c); }

GenStatus Generator::visit_CreateTable(const CreateTable& t) {
  // A query-made table that is not external keeps the target's ordinary quotes.
  const bool external = t.table_modifier && iequals(*t.table_modifier, "EXTERNAL");
  // Under ddl_hive_quoting, a table without a query or an EXTERNAL one turns the setting on, and a
  // plain CREATE TABLE ... AS turns it off. Other dialects pass on the value already in force. The
  // result must be held in a named variable, so that it lasts through the whole statement.
  auto scope = athena_ddl_scope(facts_->ddl_hive_quoting ? external || !t.as_select : context_.athena_ddl);
  return write_create_table(t);
}

// Tries the special forms in a fixed order, each returning when done: SELECT INTO, USING TEMPLATE,
// clone, PARTITION OF. What remains is the ordinary form: head, element list, tail.
GenStatus Generator::write_create_table(const CreateTable& t) {
  // Must come before the head, because this form has no CREATE and writes its own WITH clause.
  if (facts_->ctas_as_select_into && t.as_select) return write_select_into_table(t);
  QL_GEN_TRY(write_create_table_head(t));
  if (t.using_template) {
    sp_kw_sp("USING TEMPLATE");
    return generate_subexpression(*t.using_template);
  }
  if (t.clone_source) {
    // Where the source table is named by AS, the table's own options follow it and must not be lost.
    if (facts_->clone_as_source_table) {
      sp_kw_sp("AS");
      QL_GEN_TRY(generate_table(*t.clone_source));
      return generate_create_table_tail(t);
    }
    // The order sets precedence: a copy is written as COPY where the target has that keyword, and
    // otherwise falls through to the shallow, deep or plain clone spelling.
    if (t.is_copy && config_->table_copy_keyword) {
      sp_kw("COPY");
    } else if (t.shallow_clone) {
      sp_kw("SHALLOW CLONE");
    } else if (t.deep_clone) {
      sp_kw("DEEP CLONE");
    } else {
      sp_kw("CLONE");
    }
    sp();
    QL_GEN_TRY(generate_table(*t.clone_source));
    if (t.clone_at_clause) {
      sp();
      QL_GEN_TRY(generate_subexpression(*t.clone_at_clause));
    }
    return {};
  }
  if (t.partition_of) return generate_partition_of_body(t);
  // Remembers where the head ended; an unchanged size after the next two calls shows that neither
  // wrote anything.
  const std::size_t after_head = output.size();
  QL_GEN_TRY(generate_create_table_elements(t));
  QL_GEN_TRY(generate_create_table_tail(t));
  // A table of no columns with nothing after its name: CREATE TABLE t alone does not read back,
  // its empty column list does. Options after the name read back alone, and a "(" after them
  // would be read as their last value's arguments.
  const bool options_end_head = facts_->teradata_table_options && !t.teradata_post_name_options.empty();
  // A table t with no columns, options or query becomes CREATE TABLE t (). If the element writer
  // already wrote the empty list, the size has grown and no second pair is added.
  if (output.size() == after_head && !options_end_head) output += " ()";
  return {};
}

// A dialect without CREATE TABLE ... AS reads SELECT * INTO t FROM (query) AS temp.
GenStatus Generator::write_select_into_table(const CreateTable& t) {
  if (t.with_cte) {
    QL_GEN_TRY(generate_with_clause(*t.with_cte));
    sp();
  }
  kw("SELECT");
  output += " * ";
  kw("INTO");
  sp();
  // The # prefix marks a temporary table by its name, as in SELECT * INTO #t FROM (...) AS temp,
  // since there is no CREATE to carry a keyword.
  if (t.temporary) output += '#';
  QL_GEN_TRY(generate_table(t.name));
  sp_kw("FROM");
  output += " (";
  // The tree is const here, so a clone is given to the aliasing step. The projections need names
  // because the new table takes its column names from this derived table.
  const Expression query = generator::alias_select_projections(t.as_select->clone());
  QL_GEN_TRY(generate_subexpression(query));
  output += ") ";
  kw("AS");
  output += " temp";
  return {};
}

// Writes everything up to the table name and the options bound to it. A WITH clause goes ahead of
// CREATE, and the leading comments stand between the two.
GenStatus Generator::write_create_table_head(const CreateTable& t) {
  if (t.with_cte) {
    QL_GEN_TRY(generate_with_clause(*t.with_cte));
    sp();
  }
  write_comments_before(t.leading_comments);
  kw("CREATE");
  if (t.or_replace) sp_kw("OR REPLACE");
  if (t.temporary) sp_kw(facts_->temporary_table_keyword);
  bool table_word = true;
  if (t.table_modifier) {
    const std::string_view m = *t.table_modifier;
    // A modifier the target lacks is dropped without an error: Teradata's and TRANSIENT each
    // depend on a dialect fact. Others, such as EXTERNAL, are written for any target.
    bool written = true;
    if (is_teradata_modifier(m)) {
      written = facts_->teradata_table_options;
    } else if (iequals(m, "TRANSIENT")) {
      written = facts_->transient_tables;
    }
    if (written) {
      sp_kw(m);
      // DICTIONARY takes the place of the word TABLE, giving CREATE DICTIONARY name.
      if (iequals(m, "DICTIONARY")) table_word = false;
    }
  }
  if (table_word) sp_kw("TABLE");
  if (t.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(generate_table(t.name));
  if (t.uuid) {
    sp_kw_sp("UUID");
    write_string_literal(*t.uuid);
  }
  if (t.on_cluster) {
    sp_kw_sp("ON CLUSTER");
    QL_GEN_TRY(generate_subexpression(t.on_cluster->this_));
  }
  // These options follow the name after a comma, as in CREATE TABLE t, NO FALLBACK, and are
  // written as stored.
  if (facts_->teradata_table_options) {
    for (const std::string& o : t.teradata_post_name_options) {
      output += ", ";
      output += o;
    }
  }
  if (t.copy_grants) sp_kw("COPY GRANTS");
  return {};
}

// Settles which primary keys move into their column before any column is written. With inlining
// on, columns (id INT) and constraint PRIMARY KEY (ID) put "id" in the set and take the constraint
// out of the list.
GenStatus Generator::generate_create_table_elements(const CreateTable& t) {
  auto& inline_keys = context_.inline_primary_key_columns;
  // The set lives in the context and outlasts this call, so keys of an earlier table must be
  // cleared even when this dialect inlines none.
  inline_keys.clear();
  // Returns the key's column, or null for a named key, a key over several columns or another kind
  // of constraint; those stay in the table's list.
  auto single_unnamed_key = [](const TableConstraint& c) -> const Identifier* {
    const auto* pk = c.get_if<TableConstraint::PrimaryKey>();
    return pk && !pk->name && pk->columns.size() == 1 ? &pk->columns.front() : nullptr;
  };
  if (facts_->inline_single_primary_key) {
    for (const TableConstraint& c : t.constraints) {
      const Identifier* key = single_unnamed_key(c);
      if (!key) continue;
      std::string name = lower_ascii(key->name);
      // A key that matches no declared column is not inlined, so its constraint is kept and not
      // lost. The break also matters because name has been moved from.
      for (const ColumnDef& col : t.columns) {
        if (lower_ascii(col.name.name) == name) {
          inline_keys.insert(std::move(name));
          break;
        }
      }
    }
  }
  // Pointers into t.constraints, in their original order; t outlives them, so nothing is copied.
  std::vector<const TableConstraint*> kept;
  for (const TableConstraint& c : t.constraints) {
    const Identifier* key = single_unnamed_key(c);
    if (key && !inline_keys.empty() && inline_keys.count(lower_ascii(key->name))) continue;
    kept.push_back(&c);
  }
  auto constraint = [this](const TableConstraint* c) { return generate_table_constraint(*c); };

  if (!t.columns.empty()) return write_element_list(t.columns, kept);
  if (kept.empty()) {
    if (t.empty_element_list) output += " ()";
    return {};
  }
  // The list is not empty here, so neither flag can be true for want of items. A mix of LIKE and
  // tags makes both false and gets brackets.
  bool all_like = true;
  bool all_tags = true;
  for (const TableConstraint* c : kept) {
    all_like = all_like && c->is<TableConstraint::Like>();
    all_tags = all_tags && c->is<TableConstraint::Tags>();
  }
  // A list of LIKE items alone goes without brackets unless the dialect asks for them; a list of
  // tags alone always does.
  const bool bare = all_like ? !facts_->table_like_in_parens : all_tags;
  if (bare) {
    sp();
    return list(kept, ", ", constraint);
  }
  return write_element_list({}, kept);
}

// Columns and constraints share one comma-separated list. The first constraint takes a leading
// comma if a column came before it, so a list of constraints alone starts cleanly. Pretty mode
// puts one element on a line.
GenStatus Generator::write_element_list(const std::vector<ColumnDef>& columns,
                                        const std::vector<const TableConstraint*>& constraints) {
  if (!config_->pretty) {
    output += " (";
    QL_GEN_TRY(list(columns, ", ", [this](const ColumnDef& c) { return write_column_def(c); }));
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      if (i > 0 || !columns.empty()) output += ", ";
      QL_GEN_TRY(generate_table_constraint(*constraints[i]));
    }
    output += ')';
    return {};
  }
  output += " (\n";
  {
    IndentScope in(*this);
    // One flag serves both loops, so the comma between the last column and the first constraint
    // needs no case of its own.
    bool first = true;
    for (const ColumnDef& c : columns) {
      if (!first) output += ",\n";
      first = false;
      write_indent();
      QL_GEN_TRY(write_column_def(c));
    }
    for (const TableConstraint* c : constraints) {
      if (!first) output += ",\n";
      first = false;
      write_indent();
      QL_GEN_TRY(generate_table_constraint(*c));
    }
  }
  output += "\n)";
  return {};
}

// Writes what follows the head of a partition: parent, optional element list, bound, properties.
// It returns without the ordinary tail, so t.properties is the one trailing list written for this
// form.
GenStatus Generator::generate_partition_of_body(const CreateTable& t) {
  sp();
  // Shared by both branches, because the list stands between the parent and the bound. With no
  // columns or constraints it writes nothing, not even an empty pair of brackets.
  auto element_list = [this, &t]() -> GenStatus {
    if (t.columns.empty() && t.constraints.empty()) return {};
    output += " (";
    QL_GEN_TRY(list(t.columns, ", ", [this](const ColumnDef& c) { return write_column_def(c); }));
    for (std::size_t i = 0; i < t.constraints.size(); ++i) {
      if (i > 0 || !t.columns.empty()) output += ", ";
      QL_GEN_TRY(generate_table_constraint(t.constraints[i]));
    }
    output += ')';
    return {};
  };
  if (const auto* p = t.partition_of->get_if<Kind::PartitionedOfProperty>()) {
    kw("PARTITION OF");
    sp();
    QL_GEN_TRY(generate_subexpression(p->this_));
    QL_GEN_TRY(element_list());
    sp();
    // Any expression other than a bound specification is taken to mean the DEFAULT partition, and
    // its content is not looked at.
    if (p->expression.is(Kind::PartitionBoundSpec)) {
      kw("FOR VALUES");
      sp();
      QL_GEN_TRY(generate_subexpression(p->expression));
    } else {
      kw("DEFAULT");
    }
  } else {
    // Another kind of node writes its own text in full, and the element list follows it.
    QL_GEN_TRY(generate_subexpression(*t.partition_of));
    QL_GEN_TRY(element_list());
  }
  for (const Expression& p : t.properties) {
    sp();
    QL_GEN_TRY(generate_subexpression(p));
  }
  return {};
}

// A Properties node of a table: TBLPROPERTIES, PROPERTIES or OPTIONS by the target.
GenStatus Generator::write_table_properties_node(const Properties& p, bool late) {
  // PROPERTIES holds in both positions. TBLPROPERTIES holds just for the early position; a late
  // node, or any other keyword, is written as OPTIONS.
  const std::string_view form = facts_->table_properties_keyword;
  if (form == "PROPERTIES") return generate_properties_list(p.expressions);
  if (form == "TBLPROPERTIES" && !late) return generate_tblproperties_list(p.expressions);
  return generate_options_list(p.expressions);
}

namespace {

// WITHOUT ROWID and STRICT: storage choices only some engines know; elsewhere nothing stands for them.
bool is_rowid_table_option(const Expression& p) {
  // The text is compared exactly, case included, so the option must be stored in this upper-case
  // spelling.
  const Var* v = p.get_if<Kind::Var>();
  return v && (v->this_ == "WITHOUT ROWID" || v->this_ == "STRICT");
}

// NO PRIMARY INDEX: a choice of the targets that distribute rows by a primary index.
bool is_no_primary_index_option(const Expression& p) {
  // The property writer uses this to drop the option, together with index items, for targets
  // without Teradata's table options.
  const Var* v = p.get_if<Kind::Var>();
  return v && v->this_ == "NO PRIMARY INDEX";
}

}  // namespace

// The columns a table is partitioned by, declared apart from its own.
GenStatus Generator::write_partition_columns_clause(const std::vector<ColumnDef>& columns) {
  const char* s = config_->pretty ? "\n" : " ";
  output += s;
  kw("WITH PARTITION COLUMNS");
  output += " (";
  if (!config_->pretty) {
    QL_GEN_TRY(list(columns, ", ", [this](const ColumnDef& c) { return write_column_def(c); }));
  } else {
    output += '\n';
    {
      IndentScope in(*this);
      // The separator ends with the line break and the callback adds the indent, so the first
      // column is indented like the rest.
      QL_GEN_TRY(list(columns, ",\n", [this](const ColumnDef& c) {
        write_indent();
        return write_column_def(c);
      }));
    }
    output += '\n';
  }
  output += ')';
  return {};
}

// A table's WITH (key=value, ...) parameters.
void Generator::write_with_properties_clause(const std::vector<std::pair<std::string, std::string>>& properties) {
  // Snowflake writes a table's parameters after its columns as they are, whatever the table.
  const bool bare = facts_->bare_iceberg_with_properties;
  // The bare form has neither WITH, brackets nor commas: pairs a=1 and b=2 give a=1 b=2, against
  // WITH (a=1, b=2) in the other form. Values are written as stored in all three layouts, so any
  // quotes must already be in them.
  if (bare) {
    for (const auto& [key, value] : properties) {
      sp();
      output += key;
      output += '=';
      output += value;
    }
  } else if (!config_->pretty) {
    sp_kw("WITH");
    output += " (";
    bool first = true;
    for (const auto& [key, value] : properties) {
      if (!first) output += ", ";
      first = false;
      output += key;
      output += '=';
      output += value;
    }
    output += ')';
  } else {
    output += '\n';
    kw("WITH");
    output += " (\n";
    {
      IndentScope in(*this);
      bool first = true;
      for (const auto& [key, value] : properties) {
        if (!first) output += ",\n";
        first = false;
        write_indent();
        output += key;
        output += '=';
        output += value;
      }
    }
    output += "\n)";
  }
}

// The table's properties, options and storage items after its columns; the comment is written
// apart where it must come first or after the query.
GenStatus Generator::write_table_property_items(const CreateTable& t, bool comment_late, bool hold_comments) {
  const char* s = config_->pretty ? "\n" : " ";
  bool after_rowid_option = false;
  for (const Expression& p : t.properties) {
    // The tail writes the comment itself in two cases: before these items when it isn't late, and
    // after the query when it is held. It is written here just when it comes late and there is no
    // query.
    if (p.is(Kind::SchemaCommentProperty) && (!comment_late || hold_comments)) continue;
    const bool rowid_option = is_rowid_table_option(p);
    if (rowid_option && !facts_->rowid_table_options) continue;
    // Primary and secondary index items of the table's options: where the target has no such
    // items, its own key constraints stand for them.
    if ((p.is(Kind::Index) || is_no_primary_index_option(p)) && !facts_->teradata_table_options) continue;
    // Neighbouring options are joined by a comma, as in WITHOUT ROWID, STRICT. The flag follows
    // the last item written, so another property between them removes the comma, while a skipped
    // item leaves the flag alone.
    if (rowid_option && after_rowid_option) output += ',';
    after_rowid_option = rowid_option;
    output += s;
    if (const auto* props = p.get_if<Kind::Properties>()) {
      QL_GEN_TRY(write_table_properties_node(*props, false));
    } else {
      QL_GEN_TRY(generate_subexpression(p));
    }
  }
  // These items pass late as true, which turns a TBLPROPERTIES target to OPTIONS.
  for (const Expression& p : t.post_table_properties) {
    if (const auto* v = p.get_if<Kind::WithSystemVersioningProperty>()) {
      sp_kw("WITH");
      output += '(';
      QL_GEN_TRY(generate_system_versioning_options(*v));
      output += ')';
    } else if (const auto* props = p.get_if<Kind::Properties>()) {
      sp();
      QL_GEN_TRY(write_table_properties_node(*props, true));
    } else {
      sp();
      QL_GEN_TRY(generate_subexpression(p));
    }
  }
  if (facts_->rollup_clause && t.rollup) {
    sp();
    QL_GEN_TRY(rollup_through(*this, *t.rollup));
  }
  for (const auto& [key, value] : t.mysql_table_options) {
    const bool comment = key == "COMMENT";
    // Without MySQL's table options, COMMENT alone can still pass, if the dialect allows it. The
    // key must be exactly COMMENT in upper case.
    if (!facts_->mysql_table_options && !(comment && facts_->comment_table_option)) continue;
    if (facts_->table_options_on_new_lines && config_->pretty) {
      output += '\n';
      write_indent();
    } else {
      sp();
    }
    kw(key);
    // Most keys take an equals sign, as in ENGINE=InnoDB. COMMENT takes a blank instead unless
    // comment_property_equals is set. The value is written as stored, quotes included.
    output += comment && !config_->comment_property_equals ? " " : "=";
    output += value;
  }
  return {};
}

// What follows AS: the query and the options that only a table made from one has.
GenStatus Generator::write_as_select_tail(const CreateTable& t) {
  sp_kw_sp("AS");
  // A SELECT of nothing reads only where the statement ends, never before a ")".
  const Select* bare = t.as_select->get_if<Kind::Select>();
  const bool brackets = t.as_select_parenthesized && !(bare && bare->expressions.empty());
  if (brackets) output += '(';
  QL_GEN_TRY(generate_subexpression(*t.as_select));
  if (brackets) output += ')';
  // The flag has three states: unset writes nothing, true gives WITH DATA and false gives WITH NO
  // DATA.
  if (t.with_data) {
    sp_kw("WITH");
    if (!*t.with_data) sp_kw("NO");
    sp_kw("DATA");
  }
  // Continues the data clause, as in WITH DATA AND NO STATISTICS, and so must directly follow it.
  if (t.with_statistics) {
    sp_kw("AND");
    if (!*t.with_statistics) sp_kw("NO");
    sp_kw("STATISTICS");
  }
  // Index definitions come after the data clause, as in UNIQUE PRIMARY INDEX ix (a, b). Names and
  // columns are stored text and are not quoted again.
  for (const TeradataIndex& ix : t.teradata_indexes) {
    sp_kw(teradata_index_keyword(ix.kind));
    if (ix.name) {
      sp();
      output += *ix.name;
    }
    if (!ix.columns.empty()) {
      output += " (";
      bool first = true;
      for (const std::string& c : ix.columns) {
        if (!first) output += ", ";
        first = false;
        output += c;
      }
      output += ')';
    }
  }
  return {};
}

// Writes the clauses in a fixed order that readers of SQL depend on: ON, partition columns,
// connection, early comment, WITH parameters, other properties, INHERITS, then the query with what
// follows it. An absent clause writes nothing, which lets the caller detect an empty tail.
GenStatus Generator::generate_create_table_tail(const CreateTable& t) {
  const char* s = config_->pretty ? "\n" : " ";
  if (t.on_property) {
    sp_kw_sp("ON");
    QL_GEN_TRY(generate_subexpression(t.on_property->this_));
  }
  if (!t.with_partition_columns.empty()) QL_GEN_TRY(write_partition_columns_clause(t.with_partition_columns));
  if (t.with_connection) {
    output += s;
    kw("WITH CONNECTION");
    sp();
    QL_GEN_TRY(generate_table(*t.with_connection));
  }
  // The comment goes first everywhere but where it must follow the query.
  const bool comment_late = facts_->comment_property_after_query;
  if (!comment_late) {
    for (const Expression& p : t.properties) {
      if (!p.is(Kind::SchemaCommentProperty)) continue;
      output += s;
      QL_GEN_TRY(generate_subexpression(p));
    }
  }
  if (!t.with_properties.empty()) write_with_properties_clause(t.with_properties);
  // A late comment waits only if there is a query to wait for; otherwise the property writer puts
  // it in its usual place in the list.
  const bool hold_comments = comment_late && t.as_select;
  QL_GEN_TRY(write_table_property_items(t, comment_late, hold_comments));
  // A table that names its own format keeps it alone: a second USING does not read back.
  const auto names_format = [&t] {
    return std::any_of(t.properties.begin(), t.properties.end(),
                       [](const Expression& p) { return p.is(Kind::FileFormatProperty); });
  };
  // A temporary table made from a query gets no format here, nor does one whose properties already
  // name a format.
  if (t.temporary && facts_->temporary_table_using_parquet && !t.as_select && !names_format()) sp_kw("USING PARQUET");
  if (!t.inherits.empty()) {
    sp_kw("INHERITS");
    output += " (";
    QL_GEN_TRY(list(t.inherits, ", ", [this](const TableRef& r) { return generate_table(r); }));
    output += ')';
  }
  // A lambda because the clause has two possible places: at the end of a table without a query, or
  // after the query and its data and index clauses.
  auto on_commit = [this, &t] {
    if (!t.on_commit) return;
    sp_kw("ON COMMIT");
    sp_kw(*t.on_commit == OnCommit::PreserveRows ? "PRESERVE ROWS" : "DELETE ROWS");
  };
  if (!t.as_select) {
    on_commit();
    return {};
  }
  QL_GEN_TRY(write_as_select_tail(t));
  on_commit();
  // The comments skipped by the property writer are written now, after ON COMMIT, so each appears
  // once.
  if (hold_comments) {
    for (const Expression& p : t.properties) {
      if (!p.is(Kind::SchemaCommentProperty)) continue;
      sp();
      QL_GEN_TRY(generate_subexpression(p));
    }
  }
  return {};
}

// Stays on one line even in pretty mode, unlike the TBLPROPERTIES list below.
GenStatus Generator::generate_properties_list(const std::vector<Expression>& items) {
  kw("PROPERTIES");
  output += " (";
  QL_GEN_TRY(list(items, ", ", [this](const Expression& e) { return generate_option_item(e); }));
  output += ')';
  return {};
}

GenStatus Generator::generate_tblproperties_list(const std::vector<Expression>& items) {
  kw("TBLPROPERTIES");
  output += " (";
  if (!config_->pretty) {
    QL_GEN_TRY(list(items, ", ", [this](const Expression& e) { return generate_option_item(e); }));
    output += ')';
    return {};
  }
  output += '\n';
  {
    IndentScope in(*this);
    // Each item writes its own indent, because the separator ends in a line break.
    QL_GEN_TRY(list(items, ",\n", [this](const Expression& e) {
      write_indent();
      return generate_option_item(e);
    }));
  }
  output += "\n)";
  return {};
}

// Collects the options first, since their presence decides the form: a history table h gives
// SYSTEM_VERSIONING=ON(HISTORY_TABLE=h), and no options give plain ON or OFF.
GenStatus Generator::generate_system_versioning_options(const WithSystemVersioningProperty& v) {
  // Each value is written on its own, at the top level, so that none breaks over lines.
  std::vector<std::string> parts;
  auto add = [this, &parts](std::string_view key, const std::optional<Expression>& e) -> GenStatus {
    if (!e) return {};
    // A new generator with the same configuration has its own output and starts without the indent
    // in force here. A value that fails returns its error before SYSTEM_VERSIONING is written.
    Generator sub = Generator::with_config(config_);
    QL_GEN_TRY(sub.generate_subexpression(*e));
    parts.push_back(std::string(key) + sub.output);
    return {};
  };
  QL_GEN_TRY(add("HISTORY_TABLE=", v.this_));
  QL_GEN_TRY(add("DATA_CONSISTENCY_CHECK=", v.data_consistency));
  QL_GEN_TRY(add("HISTORY_RETENTION_PERIOD=", v.retention_period));
  kw("SYSTEM_VERSIONING");
  output += '=';
  if (parts.empty()) {
    // The on flag is read just here; once there are options the clause is written as ON.
    kw(v.on ? "ON" : "OFF");
    return {};
  }
  kw("ON");
  output += '(';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) output += ", ";
    output += parts[i];
  }
  output += ')';
  return {};
}

}  // namespace vernatic
