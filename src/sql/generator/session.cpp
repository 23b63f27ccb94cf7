// Transaction, session and utility statements: BEGIN, COMMIT, ROLLBACK, SET and session
// parameters, ALTER SESSION, QUERY_BAND, USE, PRAGMA, the SET/UNSET list, SHOW, GRANT and
// REVOKE, COMMENT ON, DESCRIBE, DECLARE, LOAD DATA, EXPORT DATA, ATTACH and DETACH, CACHE TABLE,
// CLONE and the small statement nodes.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// "ROLE ", "GROUP " or "SHARE " before a principal of that kind.
void write_principal_kind(Generator& g, const GrantPrincipal& p) {
  // The flags are tested in this order, so a principal with several set takes the first: role,
  // then group, then share. With none set the caller's name follows directly, with no extra space.
  const std::string_view word = p.is_role ? "ROLE" : p.is_group ? "GROUP" : p.is_share ? "SHARE" : "";
  if (word.empty()) return;
  g.kw(word);
  g.sp();
}

// Null when e is absent or holds something other than an identifier. Otherwise the pointer leads
// into the expression itself, so it must not outlive e.
const CompactText* identifier_text(const std::optional<Expression>& e) {
  const Identifier* id = e ? e->get_if<Kind::Identifier>() : nullptr;
  return id ? &id->name : nullptr;
}

// False both for the opposite literal and for any expression that is no boolean literal, so a
// caller's else branch also receives those other expressions.
bool boolean_value(const Expression& e, bool value) {
  const BooleanLiteral* b = e.get_if<Kind::Boolean>();
  return b && b->value == value;
}

}  // namespace

// ---------------------------------------------------------------- transactions

GenStatus Generator::visit_Transaction(const Transaction& t) {
  // The mark is either an identifier, which stands for a word such as START or TRANSACTION, or a
  // string literal, which is the text for WITH MARK. mark_text ends up pointing at whichever was
  // found and stays null for anything else.
  const CompactText* mark_text = identifier_text(t.mark);
  const Literal* mark_literal = t.mark ? t.mark->get_if<Kind::Literal>() : nullptr;
  const Literal::String* mark_string = mark_literal ? mark_literal->get_if<Literal::String>() : nullptr;
  if (mark_string) mark_text = &mark_string->_0;
  const bool start = mark_text && *mark_text == "START";
  // The first fact matters only when the mark was START; the second turns every transaction start
  // into this form. Only the modes follow, and the function ends here.
  if ((start && facts().start_transaction_written) || facts().start_transaction_form) {
    kw("START TRANSACTION");
    QL_GEN_TRY(sp_value(t.modes));
    return {};
  }
  // A plain START TRANSACTION is the target's BEGIN; its modes (READ ONLY, an isolation level) have
  // no place there.
  if (start && t.modes)
    return unexpected(Error::unsupported("START TRANSACTION with a mode (READ ONLY, ISOLATION LEVEL, ...)",
                                         config_->dialect ? dialect_name(*config_->dialect) : "generic"));
  kw("BEGIN");
  // Remembers that this_ was already written as a lock word, so that the general branch further
  // down does not write it again.
  bool this_written = false;
  // A lock word belongs before TRANSACTION, any other this_ after it. With the TRANSACTION mark
  // and the target's word enabled, DEFERRED gives "BEGIN DEFERRED TRANSACTION", while a name t1
  // gives "BEGIN TRANSACTION t1".
  if (const CompactText* lock = identifier_text(t.this_)) {
    if (generator::name_is(*lock, "DEFERRED") || generator::name_is(*lock, "IMMEDIATE") || generator::name_is(*lock, "EXCLUSIVE")) {
      sp_kw(*lock);
      this_written = true;
    }
  }
  // The word needs both a reason in the tree (a TRANSACTION or START mark, or a string mark) and a
  // target that accepts it after BEGIN.
  if (((mark_text && (*mark_text == "TRANSACTION" || start)) || mark_string) && facts().begin_transaction_word)
    sp_kw("TRANSACTION");
  if (t.this_ && !this_written) {
    sp();
    QL_GEN_TRY(generate_subexpression(*t.this_));
  }
  // An empty string stands for WITH MARK without a description. With a name t1 and the mark
  // 'nightly' the tail reads "t1 WITH MARK 'nightly'".
  if (mark_string) {
    sp_kw("WITH MARK");
    if (!mark_string->_0.empty()) {
      sp();
      write_string_literal(mark_string->_0);
    }
  }
  QL_GEN_TRY(sp_value(t.modes));
  return {};
}

// COMMIT and ROLLBACK: TRANSACTION with the name, or alone where the target always writes it.
GenStatus Generator::write_transaction_name(const std::optional<Expression>& name) {
  if (!name) {
    if (facts().transaction_word_always) sp_kw("TRANSACTION");
    return {};
  }
  sp_kw("TRANSACTION");
  // The identifier TRANSACTION stands for the bare keyword, not for a name. Without this test the
  // word would be written twice.
  const CompactText* text = identifier_text(name);
  if (text && *text == "TRANSACTION") return {};
  sp();
  return generate_subexpression(*name);
}

GenStatus Generator::visit_Commit(const Commit& c) {
  kw("COMMIT");
  QL_GEN_TRY(write_transaction_name(c.this_));
  // Only a literal true gives ON; any other expression stored here gives OFF.
  if (c.durability) {
    sp_kw("WITH");
    output += " (";
    kw("DELAYED_DURABILITY");
    output += " = ";
    kw(boolean_value(*c.durability, true) ? "ON" : "OFF");
    output += ')';
  }
  // The test is turned round from the one for durability: only a literal false gives AND NO CHAIN,
  // and any other stored expression gives AND CHAIN. An unset chain writes neither.
  if (c.chain) sp_kw(boolean_value(*c.chain, false) ? "AND NO CHAIN" : "AND CHAIN");
  return {};
}

GenStatus Generator::visit_Rollback(const Rollback& r) {
  kw("ROLLBACK");
  QL_GEN_TRY(write_transaction_name(r.this_));
  // The savepoint comes after the optional TRANSACTION word and name, so those must be written
  // first.
  QL_GEN_TRY(generator::write_keyword_clause(*this, "TO", r.savepoint));
  return {};
}

// ---------------------------------------------------------------- SET and session parameters

GenStatus Generator::write_set_value(const Expression& value) {
  // ON, OFF and DEFAULT arrive as identifiers but are keywords here, so they are kept away from
  // identifier writing. The comparison is exact: only the upper-case spelling matches, and other
  // names are generated as expressions.
  if (const Identifier* id = value.get_if<Kind::Identifier>()) {
    if (id->name == "ON" || id->name == "OFF" || id->name == "DEFAULT") {
      kw(id->name);
      return {};
    }
  }
  return generate_subexpression(value);
}

// A setting's name as stored: setting names and characteristics are no identifiers to quote.
GenStatus Generator::write_set_name(const Identifier& id) {
  if (id.quoted) return generate_identifier(id);
  output += id.name;
  return {};
}

// The order of the tests in the loop matters. TRANSACTION and the NAMES family are recognised by
// name first, because they take no equals sign; then come items without a value, then options
// written without an equals sign, and last the plain "name = value". Each special case ends with
// continue, so one item takes exactly one form.
GenStatus Generator::visit_SetStatement(const SetStatement& s) {
  if (!facts_->set_statement) return refuse("SET");
  kw("SET");
  bool first = true;
  for (const SetItem& item : s.items) {
    // SET NAMES c COLLATE k is one item the reader keeps as two; no comma stands between them.
    const Identifier* named = item.name.get_if<Kind::Identifier>();
    // With the items NAMES utf8 and COLLATE k this gives "SET NAMES utf8 COLLATE k". A COLLATE
    // that opens the list has nothing to attach to and is treated as an ordinary first item.
    const bool collation_of_names = !first && named && named->name == "COLLATE";
    if (!first && !collation_of_names) output += ',';
    first = false;
    sp();
    const bool variable = item.kind && *item.kind == "VARIABLE";
    const Identifier* value = item.value.get_if<Kind::Identifier>();
    // An item without a value is its name alone: VARIABLE x = with nothing after it reads as nothing.
    const bool valueless_variable = variable && value && value->name.empty();
    // Kinds other than VARIABLE are written as they stand. VARIABLE itself is written only where
    // the target has that keyword, and is left out when the item has no value.
    if (item.kind && !valueless_variable) {
      if (!variable || facts().set_variable_keyword) {
        kw(*item.kind);
        sp();
      }
    }
    const Identifier* name = item.name.get_if<Kind::Identifier>();
    // What follows TRANSACTION is a characteristic held in the value, written through
    // write_set_name so that an unquoted one stays bare words, with no equals sign before it.
    if (name && name->name == "TRANSACTION") {
      kw("TRANSACTION");
      if (value && !value->name.empty()) {
        sp();
        QL_GEN_TRY(write_set_name(*value));
      }
      continue;
    }
    if (name && (name->name == "CHARACTER SET" || name->name == "NAMES" || name->name == "COLLATE")) {
      kw(name->name);
      sp();
      QL_GEN_TRY(write_set_value(item.value));
      continue;
    }
    // An identifier with an empty name is how a missing value is stored, so the item ends after
    // its name.
    if (value && value->name.empty()) {
      QL_GEN_TRY(generate_subexpression(item.name));
      continue;
    }
    // The form without an equals sign needs both an item that was marked so and a target that
    // accepts it. Variables are excluded and go on to the "=" form below.
    if (!variable && item.no_equals && facts().set_option_without_equals) {
      QL_GEN_TRY(generate_subexpression(item.name));
      sp();
      QL_GEN_TRY(write_set_value(item.value));
      continue;
    }
    // An identifier is written as a setting name, bare unless it was quoted; any other node is
    // generated as an expression.
    QL_GEN_TRY(name ? write_set_name(*name) : generate_subexpression(item.name));
    output += " = ";
    QL_GEN_TRY(write_set_value(item.value));
  }
  return {};
}

// Writes a SetItem met as a node by itself, in the "name = value" form throughout.
// visit_SetStatement writes its items inline and does not come through here, so a change to the
// special cases there has no effect on this method.
GenStatus Generator::visit_SetItem(const SetItem& item) {
  if (item.kind) {
    kw(*item.kind);
    sp();
  }
  QL_GEN_TRY(generate_subexpression(item.name));
  output += " = ";
  return generate_subexpression(item.value);
}

// A kind of SESSION with the name x gives "@@SESSION.x"; without a kind it is "@@x". The kind is
// copied as stored, not passed through the keyword writer.
GenStatus Generator::visit_SessionParameter(const SessionParameter& p) {
  output += "@@";
  if (p.kind) {
    output += *p.kind;
    output += '.';
  }
  return generate_subexpression(p.this_);
}

GenStatus Generator::visit_AlterSession(const AlterSession& a) {
  kw("ALTER SESSION");
  sp_kw(a.unset ? "UNSET" : "SET");
  sp();
  return expressions(a.expressions);
}

// The target decides only whether SET stands in front. UPDATE comes before the FOR clause, so the
// two must stay in this order.
GenStatus Generator::visit_QueryBand(const QueryBand& q) {
  if (facts().query_band_set) {
    kw("SET");
    sp();
  }
  kw("QUERY_BAND");
  output += " = ";
  QL_GEN_TRY(generate_subexpression(q.this_));
  if (q.update) sp_kw("UPDATE");
  QL_GEN_TRY(generator::write_keyword_clause(*this, "FOR", q.scope));
  return {};
}

// An empty list is valid and leaves the bare words, "SET", "UNSET" or either one with TAG.
GenStatus Generator::visit_Set(const Set& s) {
  kw(s.unset ? "UNSET" : "SET");
  if (s.tag) sp_kw("TAG");
  if (s.expressions.empty()) return {};
  sp();
  return expressions(s.expressions);
}

// ---------------------------------------------------------------- USE and PRAGMA

GenStatus Generator::visit_Use(const Use& u) {
  // This form is a different statement, DATABASE followed by the name. It returns before u.kind is
  // looked at, so the kind has no influence on it.
  if (facts().use_as_database) {
    kw("DATABASE");
    sp();
    return generate_identifier(u.this_);
  }
  kw("USE");
  sp();
  if (!u.kind) return generate_identifier(u.this_);
  // Most cases only write their word and leave the switch, so that the name is written once below
  // it. SECONDARY ROLES returns by itself, because what follows it must not go through identifier
  // quoting.
  switch (*u.kind) {
    case UseKind::Database: kw("DATABASE"); break;
    case UseKind::Schema: kw("SCHEMA"); break;
    case UseKind::Role: kw("ROLE"); break;
    case UseKind::Warehouse: kw("WAREHOUSE"); break;
    case UseKind::Catalog: kw("CATALOG"); break;
    case UseKind::SecondaryRoles:
      kw("SECONDARY ROLES");
      sp();
      // ALL, NONE or a role list, as written.
      output += u.this_.name;
      return {};
  }
  sp();
  return generate_identifier(u.this_);
}

GenStatus Generator::visit_Pragma(const Pragma& p) {
  kw("PRAGMA");
  sp();
  if (p.schema) {
    QL_GEN_TRY(generate_identifier(*p.schema));
    output += '.';
  }
  QL_GEN_TRY(generate_identifier(p.name));
  if (p.use_assignment_syntax) {
    output += " = ";
    // The value field has precedence; the first argument stands in when that field is unset.
    if (p.value) return generate_subexpression(*p.value);
    if (!p.args.empty()) return generate_subexpression(p.args.front());
    return {};
  }
  if (p.args.empty()) return {};
  return parens([&] { return expressions(p.args); });
}

// ---------------------------------------------------------------- SHOW

GenStatus Generator::visit_Show(const Show& s) {
  kw("SHOW");
  sp();
  // TERSE is left out for the three key listings even when the statement carries it.
  if (s.terse && s.this_ != "UNIQUE KEYS" && s.this_ != "IMPORTED KEYS" && s.this_ != "PRIMARY KEYS") {
    kw("TERSE");
    sp();
  }
  kw(s.this_);
  auto clause = [&](std::string_view keyword, const std::optional<Expression>& e) -> GenStatus {
    if (!e) return {};
    sp_kw_sp(keyword);
    return generate_subexpression(*e);
  };
  QL_GEN_TRY(sp_value(s.target));
  if (s.history) sp_kw("HISTORY");
  QL_GEN_TRY(clause("FOR", s.for_target));
  // With a scope kind the words IN and the kind are written even if no scope object is set;
  // without one, a missing scope writes nothing at all.
  auto in_clause = [&]() -> GenStatus {
    if (s.scope_kind) {
      sp_kw("IN");
      sp_kw(*s.scope_kind);
      QL_GEN_TRY(sp_value(s.scope));
      return {};
    }
    return clause("IN", s.scope);
  };
  // Clause order depends on the target. Where FROM goes after LIMIT, or there is no FROM, LIKE
  // comes before IN. Otherwise the order is IN, FROM, a second FROM for the database, then LIKE,
  // as in "SHOW COLUMNS FROM t FROM d LIKE 'a%'".
  const bool from_last = facts().show_from_after_limit;
  if (from_last || !s.from) {
    QL_GEN_TRY(clause("LIKE", s.like));
    QL_GEN_TRY(in_clause());
  } else {
    QL_GEN_TRY(in_clause());
    QL_GEN_TRY(clause("FROM", s.from));
    QL_GEN_TRY(clause("FROM", s.db));
    QL_GEN_TRY(clause("LIKE", s.like));
  }
  QL_GEN_TRY(clause("STARTS WITH", s.starts_with));
  if (s.limit) {
    sp();
    QL_GEN_TRY(generate_limit(*s.limit));
  }
  // The late place for FROM. The branch above writes it only when from_last is false, so it cannot
  // appear twice.
  if (from_last) QL_GEN_TRY(clause("FROM", s.from));
  QL_GEN_TRY(clause("WHERE", s.where_clause));
  // Three states: unset writes neither word, true writes MUTEX and false writes STATUS.
  if (s.mutex) sp_kw(*s.mutex ? "MUTEX" : "STATUS");
  if (!s.privileges.empty()) {
    sp_kw_sp("WITH PRIVILEGES");
    bool first = true;
    for (const std::string& p : s.privileges) {
      if (!first) output += ", ";
      first = false;
      kw(p);
    }
  }
  return {};
}

// ---------------------------------------------------------------- GRANT and REVOKE

GenStatus Generator::write_privileges(const std::vector<Privilege>& privileges) {
  bool first = true;
  for (const Privilege& p : privileges) {
    if (!first) output += ", ";
    first = false;
    kw(p.name);
    if (p.columns.empty()) continue;
    output += '(';
    for (std::size_t i = 0; i < p.columns.size(); ++i) {
      if (i) output += ", ";
      output += p.columns[i];
    }
    output += ')';
  }
  return {};
}

// ON [kind] object[(parameters)]: routine names in upper case where the target folds them so.
GenStatus Generator::write_securable(const std::optional<std::string>& kind, const Identifier& securable,
                                     const std::vector<std::string>& params) {
  sp_kw_sp("ON");
  if (kind) {
    kw(*kind);
    sp();
  }
  // Only functions and procedures are folded, and only on a copy, since the node is const and must
  // keep its own spelling. The folding works character by character through ascii_upper: my_fn
  // becomes MY_FN.
  if (kind && facts().grant_routine_names_upper && (*kind == "FUNCTION" || *kind == "PROCEDURE")) {
    Identifier upper = securable;
    for (char& c : upper.name) c = generator::ascii_upper(c);
    QL_GEN_TRY(generate_identifier(upper));
  } else {
    QL_GEN_TRY(generate_identifier(securable));
  }
  // An empty parameter list writes no parentheses, so the object name then stands alone.
  if (params.empty()) return {};
  output += '(';
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) output += ", ";
    output += params[i];
  }
  output += ')';
  return {};
}

// Names in a GRANT or REVOKE list go through generate_identifier, unlike in visit_GrantPrincipal,
// which copies an unquoted name as it stands.
GenStatus Generator::write_principals(const std::vector<GrantPrincipal>& principals) {
  return list(principals, ", ", [&](const GrantPrincipal& p) {
    write_principal_kind(*this, p);
    return generate_identifier(p.name);
  });
}

// The clause order is fixed: privileges, ON, TO, WITH GRANT OPTION, AS. The privilege, object and
// principal writers are shared with visit_Revoke, so a change in them shows in both statements.
GenStatus Generator::visit_Grant(const Grant& g) {
  kw("GRANT");
  sp();
  QL_GEN_TRY(write_privileges(g.privileges));
  QL_GEN_TRY(write_securable(g.kind, g.securable, g.function_params));
  sp_kw_sp("TO");
  QL_GEN_TRY(write_principals(g.principals));
  if (g.grant_option) sp_kw("WITH GRANT OPTION");
  if (g.as_principal) {
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_identifier(*g.as_principal));
  }
  return {};
}

GenStatus Generator::visit_Revoke(const Revoke& r) {
  kw("REVOKE");
  sp();
  // REVOKE puts the grant option in front of the privileges, where GRANT appends it after the
  // principals.
  if (r.grant_option) {
    kw("GRANT OPTION FOR");
    sp();
  }
  QL_GEN_TRY(write_privileges(r.privileges));
  QL_GEN_TRY(write_securable(r.kind, r.securable, r.function_params));
  sp_kw_sp("FROM");
  QL_GEN_TRY(write_principals(r.principals));
  // If both flags are set, CASCADE wins and RESTRICT is not written.
  if (r.cascade)
    sp_kw("CASCADE");
  else if (r.restrict)
    sp_kw("RESTRICT");
  return {};
}

GenStatus Generator::visit_GrantPrivilege(const GrantPrivilege& p) {
  QL_GEN_TRY(generate_subexpression(p.this_));
  if (p.expressions.empty()) return {};
  return parens([&] { return expressions(p.expressions); });
}

// For a principal generated as a node by itself. It shares the kind word with write_principals but
// leaves an unquoted name exactly as stored.
GenStatus Generator::visit_GrantPrincipal(const GrantPrincipal& p) {
  write_principal_kind(*this, p);
  if (p.name.quoted) return generate_identifier(p.name);
  output += p.name.name;
  return {};
}

// ---------------------------------------------------------------- COMMENT ON and DESCRIBE

GenStatus Generator::visit_Comment(const Comment& c) {
  // Tested before anything is written, so a refusal adds no part of the statement to the output.
  if (!facts_->comment_on) return refuse("COMMENT ON");
  kw("COMMENT");
  if (c.exists) sp_kw("IF EXISTS");
  sp_kw("ON");
  if (c.materialized) sp_kw("MATERIALIZED");
  sp_kw(c.kind);
  sp();
  QL_GEN_TRY(generate_subexpression(c.this_));
  sp_kw_sp("IS");
  return generate_subexpression(c.expression);
}

GenStatus Generator::visit_Describe(const Describe& d) {
  // Names inside the statement take the target's DDL quoting, restored on every path.
  ScopedValue<bool> ddl(context_.athena_ddl, context_.athena_ddl || facts().ddl_hive_quoting);
  write_comments_before(d.leading_comments);
  // A statement read with EXPLAIN keeps it: DESCRIBE of a statement describes its result columns where
  // DESCRIBE is no synonym, and is refused where there is no DESCRIBE.
  const bool explain = d.explain;
  // Table targets are not affected by this refusal, and neither is a statement that was read with
  // EXPLAIN, which goes on to be written with that word.
  if (!explain && !d.target.is(Kind::Table) && facts().describe_statement_plan) return refuse("DESCRIBE of a statement");
  kw(explain ? "EXPLAIN" : "DESCRIBE");
  // EXTENDED wins when both flags are set. A style, if there is one, follows either of them.
  if (d.extended)
    sp_kw("EXTENDED");
  else if (d.formatted)
    sp_kw("FORMATTED");
  if (d.style) sp_kw(*d.style);
  // EXPLAIN uses the as-stored rule whatever the target, which keeps a default TABLE from being
  // inserted before an explained statement. For DESCRIBE the target may drop the kind, fill in
  // TABLE when none is stored, or write it only when stored.
  switch (explain ? DescribeKind::AsStored : facts().describe_kind) {
    case DescribeKind::Dropped: break;
    case DescribeKind::TableByDefault: sp_kw(d.kind ? std::string_view(*d.kind) : "TABLE"); break;
    case DescribeKind::AsStored:
      if (d.kind) sp_kw(*d.kind);
      break;
  }
  // Where plan settings stand before the statement, they are read there: after it they would read
  // as part of it.
  const bool settings_first = facts().explain_settings_first && !d.target.is(Kind::Table);
  // This call and the one at the end are guarded by opposite conditions, so the properties are
  // written exactly once.
  if (settings_first) write_describe_properties(d.properties);
  sp();
  QL_GEN_TRY(generate_subexpression(d.target));
  if (!d.params.empty()) {
    output += '(';
    for (std::size_t i = 0; i < d.params.size(); ++i) {
      if (i) output += ", ";
      output += d.params[i];
    }
    output += ')';
  }
  QL_GEN_TRY(sp_value(d.partition));
  if (d.as_json) sp_kw("AS JSON");
  if (!settings_first) write_describe_properties(d.properties);
  return {};
}

void Generator::write_describe_properties(const std::vector<std::pair<std::string, std::string>>& properties) {
  for (const auto& [key, value] : properties) {
    sp();
    output += key;
    output += '=';
    // A value that would run together with the equals sign into another operator gets a space in
    // front of it.
    if (generator::glues_to_operator(value)) sp();
    output += value;
  }
}

// ---------------------------------------------------------------- DECLARE

GenStatus Generator::visit_Declare(const Declare& d) {
  kw("DECLARE");
  sp();
  if (d.replace) {
    kw("OR REPLACE");
    sp();
  }
  return expressions(d.expressions);
}

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not matched again. The searched text must not be empty: it would match at every position and the
// loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// T-SQL spells INT as INTEGER in a declared variable and in the columns of a table variable.
std::string integer_type_names(const std::string& kind) {
  // The whole text must be INT; a type such as BIGINT does not match and is returned unchanged
  // further down.
  if (kind == "INT") return "INTEGER";
  // Only texts that begin with TABLE are searched for columns. One that mentions CLUSTERED or
  // INDEX is returned as it stands.
  if (kind.size() < 5 || kind.compare(0, 5, "TABLE") != 0 || kind.find("CLUSTERED") != std::string::npos ||
      kind.find("INDEX") != std::string::npos)
    return kind;
  // Each pattern includes the characters around INT, so longer words that contain it are left
  // alone. "TABLE (id INT, n INT)" becomes "TABLE (id INTEGER, n INTEGER)" through the comma and
  // closing parenthesis patterns.
  std::string out = kind;
  replace_all(out, " INT ", " INTEGER ");
  replace_all(out, " INT,", " INTEGER,");
  replace_all(out, " INT)", " INTEGER)");
  replace_all(out, "(INT ", "(INTEGER ");
  return out;
}

}  // namespace

GenStatus Generator::visit_DeclareItem(const DeclareItem& d) {
  QL_GEN_TRY(generate_subexpression(d.this_));
  // Further names share the one type and default written after them, as in "a, b INT".
  for (const Expression& name : d.additional_names) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(name));
  }
  // The form governs both the type and the default. For x of kind INT with the default 5 it gives
  // "x INT DEFAULT 5" with DefaultKeyword, "x INTEGER = 5" with IntegerTypes and "x INT = 5" with
  // Plain.
  const DeclareForm form = facts().declare_form;
  if (d.kind) {
    sp();
    switch (form) {
      case DeclareForm::DefaultKeyword: output += *d.kind; break;
      case DeclareForm::IntegerTypes: output += integer_type_names(*d.kind); break;
      case DeclareForm::Plain:
        // Plain is the one form that keeps the AS before the type; the other two drop it even when
        // has_as is set.
        if (d.has_as) {
          kw("AS");
          sp();
        }
        output += *d.kind;
        break;
    }
  }
  if (d.default_) {
    if (form == DeclareForm::DefaultKeyword) {
      sp_kw_sp("DEFAULT");
    } else {
      output += " = ";
    }
    QL_GEN_TRY(generate_subexpression(*d.default_));
  }
  return {};
}

// ---------------------------------------------------------------- LOAD DATA, EXPORT DATA, ATTACH

// KEYWORD(key = value, ...), the keys names or nodes; nothing when the list is empty.
template <typename Key>
GenStatus Generator::write_assignment_list(std::string_view keyword, const std::vector<std::pair<Key, Expression>>& items) {
  if (items.empty()) return {};
  sp_kw(keyword);
  return parens([&] {
    return list(items, ", ", [&](const std::pair<Key, Expression>& entry) -> GenStatus {
      // The choice is made at compile time because the two key types need different writers.
      // PARTITION in LOAD DATA and OPTIONS in CACHE TABLE both come through this template.
      if constexpr (std::is_same_v<Key, Identifier>) {
        QL_GEN_TRY(generate_identifier(entry.first));
      } else {
        QL_GEN_TRY(generate_subexpression(entry.first));
      }
      output += " = ";
      return generate_subexpression(entry.second);
    });
  });
}

// The path, input format and serde are plain strings and are written as literals, while the table
// is a node. OVERWRITE stands between the path and INTO TABLE.
GenStatus Generator::visit_LoadData(const LoadData& l) {
  kw("LOAD DATA");
  if (l.local) sp_kw("LOCAL");
  sp_kw_sp("INPATH");
  write_string_literal(l.inpath);
  if (l.overwrite) sp_kw("OVERWRITE");
  sp_kw_sp("INTO TABLE");
  QL_GEN_TRY(generate_subexpression(l.table));
  QL_GEN_TRY(write_assignment_list("PARTITION", l.partition));
  if (l.input_format) {
    sp_kw_sp("INPUTFORMAT");
    write_string_literal(*l.input_format);
  }
  if (l.serde) {
    sp_kw_sp("SERDE");
    write_string_literal(*l.serde);
  }
  return {};
}

GenStatus Generator::visit_Directory(const Directory& d) {
  if (d.local) {
    kw("LOCAL");
    sp();
  }
  kw("DIRECTORY");
  sp();
  QL_GEN_TRY(generate_subexpression(d.this_));
  QL_GEN_TRY(sp_value(d.row_format));
  return {};
}

// The connection and the options are both optional and come before AS; the query after AS is not.
GenStatus Generator::visit_Export(const Export& e) {
  kw("EXPORT DATA");
  QL_GEN_TRY(generator::write_keyword_clause(*this, "WITH CONNECTION", e.connection));
  if (!e.options.empty()) {
    sp();
    QL_GEN_TRY(generate_options_list(e.options));
  }
  sp_kw_sp("AS");
  return generate_subexpression(e.this_);
}

GenStatus Generator::visit_Filter(const Filter& f) {
  QL_GEN_TRY(generate_subexpression(f.this_));
  sp_kw("FILTER");
  output += '(';
  kw("WHERE");
  sp();
  QL_GEN_TRY(generate_subexpression(f.expression));
  output += ')';
  return {};
}

GenStatus Generator::visit_Attach(const Attach& a) {
  kw("ATTACH");
  if (a.exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(generate_subexpression(a.this_));
  if (a.expressions.empty()) return {};
  sp();
  return parens([&] { return expressions(a.expressions); });
}

GenStatus Generator::visit_Detach(const Detach& d) {
  kw("DETACH");
  // The word DATABASE is written only together with IF EXISTS; without the flag the name follows
  // DETACH directly.
  if (d.exists) sp_kw("DATABASE IF EXISTS");
  sp();
  return generate_subexpression(d.this_);
}

// ---------------------------------------------------------------- CACHE, CLONE and the small nodes

GenStatus Generator::visit_Cache(const Cache& c) {
  kw("CACHE");
  if (c.lazy) sp_kw("LAZY");
  sp_kw_sp("TABLE");
  QL_GEN_TRY(generate_identifier(c.table));
  QL_GEN_TRY(write_assignment_list("OPTIONS", c.options));
  QL_GEN_TRY(generator::write_keyword_clause(*this, "AS", c.query));
  return {};
}

GenStatus Generator::visit_Uncache(const Uncache& u) {
  kw("UNCACHE TABLE");
  if (u.if_exists) sp_kw("IF EXISTS");
  sp();
  return generate_identifier(u.table);
}

// SHALLOW goes in front of either verb, so a shallow copy reads "SHALLOW COPY" followed by the
// source.
GenStatus Generator::visit_Clone(const Clone& c) {
  if (c.shallow) {
    kw("SHALLOW");
    sp();
  }
  kw(c.copy ? "COPY" : "CLONE");
  sp();
  return generate_subexpression(c.this_);
}

GenStatus Generator::visit_Heredoc(const Heredoc& h) {
  // The string form needs a body that is a string literal. With any other body the code goes on to
  // the dollar form, even for a target that prefers strings.
  if (facts().heredoc_as_string) {
    const Literal* l = h.this_.get_if<Kind::Literal>();
    if (const Literal::String* s = l ? l->get_if<Literal::String>() : nullptr) {
      write_string_literal(s->_0);
      return {};
    }
  }
  // One lambda writes both delimiters, so the opening and closing tags always match. The tag t
  // gives "$t$" on each side of the body, and no tag gives "$$".
  auto tag = [&]() -> GenStatus {
    output += '$';
    if (h.tag) QL_GEN_TRY(generate_subexpression(*h.tag));
    output += '$';
    return {};
  };
  QL_GEN_TRY(tag());
  QL_GEN_TRY(generate_subexpression(h.this_));
  return tag();
}

GenStatus Generator::visit_Install(const Install& i) {
  if (i.force) {
    kw("FORCE");
    sp();
  }
  kw("INSTALL");
  sp();
  QL_GEN_TRY(generate_subexpression(i.this_));
  QL_GEN_TRY(generator::write_keyword_clause(*this, "FROM", i.from_));
  return {};
}

GenStatus Generator::visit_Refresh(const Refresh& r) {
  kw("REFRESH");
  if (!r.kind.empty()) sp_kw(r.kind);
  sp();
  return generate_subexpression(r.this_);
}

GenStatus Generator::visit_Summarize(const Summarize& s) {
  kw("SUMMARIZE");
  if (s.table) sp_kw("TABLE");
  sp();
  return generate_subexpression(s.this_);
}

// The optional parentheses enclose the name alone. Those of the parameter list are written in
// every case, so a function f without parameters comes out as "f()".
GenStatus Generator::visit_UserDefinedFunction(const UserDefinedFunction& f) {
  if (f.wrapped) output += '(';
  QL_GEN_TRY(generate_subexpression(f.this_));
  if (f.wrapped) output += ')';
  return parens([&] { return expressions(f.expressions); });
}

// ---------------------------------------------------------------- ANALYZE

// A word the reader kept as a name: written as a keyword unless it was quoted.
GenStatus Generator::write_word_or_node(const Expression& e) {
  const Identifier* id = e.get_if<Kind::Identifier>();
  if (!id) return generate_subexpression(e);
  if (id->quoted) return generate_identifier(*id);
  kw(id->name);
  return {};
}

GenStatus Generator::visit_Analyze(const Analyze& a) {
  kw("ANALYZE");
  for (const Expression& option : a.options) {
    sp();
    QL_GEN_TRY(write_word_or_node(option));
  }
  if (a.kind) sp_kw(*a.kind);
  QL_GEN_TRY(sp_value(a.this_));
  // The column names are copied as stored, directly after the object they belong to, without a
  // space.
  if (!a.columns.empty()) {
    output += '(';
    for (std::size_t i = 0; i < a.columns.size(); ++i) {
      if (i) output += ", ";
      output += a.columns[i];
    }
    output += ')';
  }
  // The list holds pointers to the optionals, so nothing is copied and the three parts keep this
  // order. The first star reaches the optional, the second its expression.
  for (const std::optional<Expression>* part : {&a.partition, &a.mode, &a.expression}) {
    if (!*part) continue;
    sp();
    QL_GEN_TRY(generate_subexpression(**part));
  }
  if (!a.properties.empty()) {
    // The word in front of the property list comes from the generator's configuration, so it
    // changes with the target.
    sp_kw(config().properties_keyword);
    sp();
    QL_GEN_TRY(parens([&] { return expressions(a.properties); }));
  }
  return {};
}

GenStatus Generator::visit_AnalyzeStatistics(const AnalyzeStatistics& s) {
  kw(s.kind);
  QL_GEN_TRY(sp_value(s.option));
  sp_kw("STATISTICS");
  QL_GEN_TRY(sp_value(s.this_));
  if (!s.expressions.empty()) {
    sp();
    QL_GEN_TRY(expressions(s.expressions));
  }
  return {};
}

GenStatus Generator::visit_AnalyzeHistogram(const AnalyzeHistogram& h) {
  QL_GEN_TRY(write_word_or_node(h.this_));
  sp_kw_sp("HISTOGRAM ON");
  QL_GEN_TRY(expressions(h.expressions));
  QL_GEN_TRY(sp_value(h.expression));
  // The options stand before the word UPDATE, not after it, and without them the word is left out
  // as well.
  if (h.update_options) {
    sp();
    QL_GEN_TRY(generate_subexpression(*h.update_options));
    sp_kw("UPDATE");
  }
  return {};
}

GenStatus Generator::visit_AnalyzeSample(const AnalyzeSample& s) {
  kw("SAMPLE");
  sp();
  // The amount is optional and the kind is not: 100 with the kind ROWS gives "SAMPLE 100 ROWS",
  // and no amount gives "SAMPLE ROWS".
  if (s.sample) {
    QL_GEN_TRY(generate_subexpression(*s.sample));
    sp();
  }
  kw(s.kind);
  return {};
}

GenStatus Generator::visit_AnalyzeDelete(const AnalyzeDelete& d) {
  kw("DELETE");
  if (d.kind) sp_kw(*d.kind);
  sp_kw("STATISTICS");
  return {};
}

GenStatus Generator::visit_AnalyzeValidate(const AnalyzeValidate& v) {
  kw("VALIDATE");
  sp_kw(v.kind);
  // The target of VALIDATE may be a bare word, which write_word_or_node keeps as a keyword instead
  // of treating it as an identifier.
  if (v.this_) {
    sp();
    QL_GEN_TRY(write_word_or_node(*v.this_));
  }
  QL_GEN_TRY(generator::write_keyword_clause(*this, "INTO", v.expression));
  return {};
}

GenStatus Generator::visit_AnalyzeListChainedRows(const AnalyzeListChainedRows& l) {
  kw("LIST CHAINED ROWS");
  QL_GEN_TRY(generator::write_keyword_clause(*this, "INTO", l.expression));
  return {};
}

GenStatus Generator::visit_AnalyzeWith(const AnalyzeWith& w) {
  kw("WITH");
  sp();
  return expressions(w.expressions);
}

// A procedure's WITH option list has the shape of ANALYZE's.
GenStatus Generator::visit_WithProcedureOptions(const WithProcedureOptions& w) {
  kw("WITH");
  sp();
  return expressions(w.expressions);
}

// ---------------------------------------------------------------- partition actions

GenStatus Generator::visit_AddPartition(const AddPartition& a) {
  kw("ADD");
  sp();
  if (a.exists) {
    kw("IF NOT EXISTS");
    sp();
  }
  QL_GEN_TRY(generate_subexpression(a.this_));
  QL_GEN_TRY(sp_value(a.location));
  return {};
}

// An option is either a single word or a name followed by its value, with only a space between
// them.
GenStatus Generator::visit_AttachOption(const AttachOption& a) {
  QL_GEN_TRY(generate_subexpression(a.this_));
  if (!a.expression) return {};
  sp();
  return generate_subexpression(*a.expression);
}

GenStatus Generator::visit_DropPartition(const DropPartition& d) {
  kw("DROP");
  if (d.exists) sp_kw("IF EXISTS");
  sp();
  return expressions(d.expressions);
}

GenStatus Generator::visit_ReplacePartition(const ReplacePartition& r) {
  kw("REPLACE PARTITION");
  sp();
  QL_GEN_TRY(generate_subexpression(r.expression));
  QL_GEN_TRY(generator::write_keyword_clause(*this, "FROM", r.source));
  return {};
}

// ---------------------------------------------------------------- CREATE TASK

GenStatus Generator::visit_CreateTask(const CreateTask& t) {
  kw("CREATE");
  if (t.or_replace) sp_kw("OR REPLACE");
  sp_kw("TASK");
  if (t.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  // The name is copied as stored text and gets no identifier quoting.
  output += t.name;
  // Text that begins with a space or a newline brings its own separator; otherwise one is added.
  // The emptiness test must come first, because front() needs at least one character.
  if (!t.properties.empty()) {
    // The options are kept as the text that stood between the name and AS.
    if (t.properties.front() != ' ' && t.properties.front() != '\n') sp();
    output += t.properties;
  }
  sp_kw_sp("AS");
  return generate_subexpression(t.body);
}

}  // namespace vernatic
