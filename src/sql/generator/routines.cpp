// CREATE FUNCTION (head, characteristics in their read or fixed order, body) and CREATE
// PROCEDURE, with the parameter list and the characteristic clauses they share.
#include "sql/generator/internal.hpp"

#include <algorithm>

namespace vernatic {

namespace generator {

// Escapes text for a single-quoted literal whose surrounding quotes the caller writes. A quote
// always becomes \', while a backslash is doubled only when double_backslash is set: a\b comes out
// as a\\b with the flag and unchanged without it.
std::string escape_with_backslash(std::string_view text, bool double_backslash) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\'') {
      out += "\\'";
    } else if (c == '\\' && double_backslash) {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace generator

namespace {

// Matches a custom type spelled "table" in any letter case, so Table and TABLE pass and TABLES
// fails on its length. The length test comes first because the loop reads exactly five characters.
// A missing type is not a table type.
bool is_table_type(const OptBox<DataType>& t) {
  if (!t) return false;
  const auto* c = t->get_if<DataType::Custom>();
  if (!c || c->name.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if (generator::ascii_lower(c->name[i]) != "table"[i]) return false;
  return true;
}

std::string_view security_word(SqlSecurityKind k) {
  switch (k) {
    case SqlSecurityKind::Definer: return "DEFINER";
    case SqlSecurityKind::Invoker: return "INVOKER";
    case SqlSecurityKind::None: return "NONE";
  }
  return "NONE";
}

std::string_view mode_word(ParameterMode m) {
  switch (m) {
    case ParameterMode::In: return "IN";
    case ParameterMode::Out: return "OUT";
    case ParameterMode::InOut: return "INOUT";
    case ParameterMode::Variadic: return "VARIADIC";
  }
  return "IN";
}

}  // namespace

GenStatus Generator::generate_procedure_parameter(const std::vector<FunctionParameter>& params) {
  return list(params, ", ", [this](const FunctionParameter& p) -> GenStatus {
    if (p.mode) {
      // The recorded spelling of the mode wins and is appended as it stands; only a mode without
      // one goes through kw and mode_word.
      if (p.mode_text) {
        output += *p.mode_text;
      } else {
        kw(mode_word(*p.mode));
      }
      sp();
    }
    if (p.name) {
      QL_GEN_TRY(generate_identifier(*p.name));
      const auto* custom = p.data_type.get_if<DataType::Custom>();
      // A custom type with an empty name means the parameter was given no type. Only its name is
      // written then, with no space after it. A parameter without a name takes the other branch
      // and is its type alone.
      if (!custom || !custom->name.empty()) {
        sp();
        QL_GEN_TRY(generate_data_type(p.data_type));
      }
    } else {
      QL_GEN_TRY(generate_data_type(p.data_type));
    }
    if (p.default_) {
      // Upper case whatever the keyword case, as the routine engines print it.
      output += config_->parameter_default_equals ? " = " : " DEFAULT ";
      QL_GEN_TRY(generate_subexpression(*p.default_));
    }
    return {};
  });
}

// Three states: unset writes nothing, while an explicit false still writes a clause, NOT
// DETERMINISTIC or VOLATILE depending on the dialect's vocabulary.
void Generator::generate_determinism(const std::optional<bool>& deterministic) {
  if (!deterministic) return;
  if (facts_->determinism_keywords) {
    sp_kw(*deterministic ? "DETERMINISTIC" : "NOT DETERMINISTIC");
  } else {
    sp_kw(*deterministic ? "IMMUTABLE" : "VOLATILE");
  }
}

// returns_null decides whether there is a clause at all, and strict only picks the shorter
// spelling. With returns_null unset nothing is written, even if strict is true; with it false,
// strict is ignored.
void Generator::generate_null_input(bool strict, const std::optional<bool>& returns_null) {
  if (!returns_null) return;
  if (!*returns_null) return sp_kw("CALLED ON NULL INPUT");
  sp_kw(strict ? "STRICT" : "RETURNS NULL ON NULL INPUT");
}

void Generator::generate_function_security(const std::optional<SqlSecurityKind>& security) {
  if (!security) return;
  sp_kw(facts_->routine_sql_security ? "SQL SECURITY" : "SECURITY");
  sp_kw(security_word(*security));
}

void Generator::generate_sql_data_access(const std::optional<SqlDataAccess>& access) {
  if (!access) return;
  switch (*access) {
    case SqlDataAccess::NoSql: return sp_kw("NO SQL");
    case SqlDataAccess::ContainsSql: return sp_kw("CONTAINS SQL");
    case SqlDataAccess::ReadsSqlData: return sp_kw("READS SQL DATA");
    case SqlDataAccess::ModifiesSqlData: return sp_kw("MODIFIES SQL DATA");
  }
}

// Each option gets its own SET, and names and values are appended verbatim, without quoting or
// keyword casing. The three shapes are SET a TO b, SET a = b and SET a FROM CURRENT.
void Generator::generate_function_set_options(const std::vector<FunctionSetOption>& options) {
  for (const FunctionSetOption& o : options) {
    sp_kw_sp("SET");
    output += o.name;
    if (const auto* v = o.value.get_if<FunctionSetValue::Value>()) {
      output += v->use_to ? " TO " : " = ";
      output += v->value;
    } else {
      sp_kw("FROM CURRENT");
    }
  }
}

// Writes neither a leading space nor a check for an empty list, so write_function_clause does both
// before calling; an empty list would come out as ENVIRONMENT ().
GenStatus Generator::generate_function_environment(const std::vector<Expression>& items) {
  kw("ENVIRONMENT");
  output += " (";
  QL_GEN_TRY(list(items, ", ", [this](const Expression& e) -> GenStatus {
    // A top-level equality is taken apart here so that the item reads as key = value, with each
    // side generated on its own. Other expressions are generated whole.
    if (const auto* eq = e.get_if<Kind::Eq>()) {
      QL_GEN_TRY(generate_subexpression(eq->left));
      output += " = ";
      return generate_subexpression(eq->right);
    }
    return generate_subexpression(e);
  }));
  output += ')';
  return {};
}

// One USING covers the whole list, and the resources follow it separated by spaces, not commas:
// kinds JAR and FILE give USING JAR 'a' FILE 'b'. The early return keeps a lone USING from being
// written for an empty list.
void Generator::generate_using_resources(const std::vector<FunctionUsingResource>& resources) {
  if (resources.empty()) return;
  sp_kw("USING");
  for (const FunctionUsingResource& r : resources) {
    sp_kw(r.kind);
    sp();
    write_string_literal(r.uri);
  }
}

void Generator::write_dollar_or_quoted_body(const FunctionBody::DollarQuoted& d) {
  if (facts_->dollar_quoted_bodies) {
    // The same tag must open and close the body. A tag of fn gives $fn$...$fn$, and a missing tag
    // gives $$...$$. The content between them is not escaped.
    const std::string tag = d.tag.value_or("");
    output += '$' + tag + '$';
    output += d.content;
    output += '$' + tag + '$';
    return;
  }
  output += '\'';
  output += generator::escape_with_backslash(d.content, facts_->body_escape_doubles_backslash);
  output += '\'';
}

GenStatus Generator::generate_function_body(const CreateFunction& f) {
  if (!f.body) return {};
  // write_routine_body starts straight at its first word for nearly every body kind, so the
  // separating space is written here, and only once a body is known to exist.
  sp();
  return write_routine_body(*f.body, &f);
}

// The body of a function, or of a procedure when `function` is null: a procedure writes its frame words
// as they stand and never breaks the line before a quoted body.
GenStatus Generator::write_routine_body(const FunctionBody& body, const CreateFunction* function) {
  using B = FunctionBody;
  const bool pretty = config_->pretty;
  // Applies just to the two single-quoted forms below, the quoted block and the string literal. A
  // null function turns it off, which keeps procedure bodies on the same line.
  const bool quoted_break = function && pretty && facts_->routine_language_on_new_line;
  if (const auto* b = body.get_if<B::Block>()) {
    kw("AS");
    // The order of these tests matters: dollar quoting wins over BEGIN ... END when a dialect has
    // both. Escaping is done only in the last branch, where the block becomes a single-quoted
    // string.
    if (facts_->block_body_dollar_quoted) {
      output += " $$" + b->_0 + "$$";
    } else if (facts_->block_body_begin_end && !function) {
      output += " BEGIN " + b->_0 + " END";
    } else if (facts_->block_body_begin_end) {
      sp_kw_sp("BEGIN");
      output += b->_0;
      sp_kw("END");
    } else {
      output += quoted_break ? '\n' : ' ';
      output += '\'';
      output += generator::escape_with_backslash(b->_0, facts_->body_escape_doubles_backslash);
      output += '\'';
    }
    return {};
  }
  if (const auto* s = body.get_if<B::StringLiteral>()) {
    kw("AS");
    output += quoted_break ? '\n' : ' ';
    write_string_literal(s->_0);
    return {};
  }
  if (const auto* e = body.get_if<B::Expression>()) {
    kw("AS");
    sp();
    return generate_subexpression(e->_0);
  }
  if (const auto* x = body.get_if<B::External>()) {
    kw("EXTERNAL NAME");
    sp();
    write_string_literal(x->_0);
    return {};
  }
  // Four spellings of the same body. A procedure writes RETURN x; a dialect whose functions return
  // only tables writes AS x or AS TABLE x and no RETURN; function_body_as gives AS RETURN x;
  // otherwise a function writes RETURN x.
  if (const auto* r = body.get_if<B::Return>()) {
    if (!function) {
      kw("RETURN");
      sp();
    } else if (facts_->function_returns_table_only) {
      kw("AS");
      sp();
      // TABLE is added if the function has a table column list or its return type is the bare word
      // table, so a scalar function in the same dialect keeps AS x.
      if (function->returns_table_body || is_table_type(function->return_type)) {
        kw("TABLE");
        sp();
      }
    } else if (config_->function_body_as) {
      kw("AS");
      output += pretty && facts_->routine_return_on_new_line ? '\n' : ' ';
      kw("RETURN");
      sp();
    } else {
      kw("RETURN");
      sp();
    }
    return generate_subexpression(r->_0);
  }
  if (const auto* s = body.get_if<B::Statements>()) return write_statements_body(s->_0, !function);
  if (const auto* d = body.get_if<B::DollarQuoted>()) {
    kw("AS");
    sp();
    write_dollar_or_quoted_body(*d);
    return {};
  }
  output += '\n';
  // RawBlock is the one alternative left at this point. std::get throws std::bad_variant_access
  // for any other, so a new body kind needs its own branch above.
  output += std::get<B::RawBlock>(body.v)._0;
  return {};
}

// upper_frame is set for procedures and appends BEGIN and END in capitals, bypassing the keyword
// helpers that functions use. Each statement, the last included, ends in a semicolon: AS BEGIN a;
// b; END.
GenStatus Generator::write_statements_body(const std::vector<Expression>& statements, bool upper_frame) {
  kw("AS");
  if (upper_frame) {
    output += " BEGIN ";
  } else {
    sp_kw_sp("BEGIN");
  }
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (i > 0) sp();
    QL_GEN_TRY(generate_subexpression(statements[i]));
    output += ';';
  }
  if (upper_frame) {
    output += " END";
  } else {
    sp_kw("END");
  }
  return {};
}

// Writes one clause together with the space or line break before it. A clause whose value is unset
// or empty writes nothing, which lets visit_CreateFunction walk a fixed list of kinds without
// testing each first.
GenStatus Generator::write_function_clause(const CreateFunction& f, FunctionPropertyKind k) {
  using K = FunctionPropertyKind;
  switch (k) {
    case K::Set: generate_function_set_options(f.set_options); return {};
    case K::As: return generate_function_body(f);
    case K::Using: generate_using_resources(f.using_resources); return {};
    case K::Language:
      // With language_first, visit_CreateFunction has already written LANGUAGE and the SQL data
      // access clause ahead of RETURNS. Skipping them here and in the SqlDataAccess case avoids
      // writing them twice.
      if (f.language && !f.language_first) {
        output += config_->pretty && facts_->routine_language_on_new_line ? '\n' : ' ';
        kw("LANGUAGE");
        sp();
        output += *f.language;
      }
      return {};
    case K::Determinism: generate_determinism(f.deterministic); return {};
    case K::NullInput: generate_null_input(f.strict, f.returns_null_on_null_input); return {};
    case K::Security: generate_function_security(f.security); return {};
    case K::SqlDataAccess:
      if (!f.language_first) generate_sql_data_access(f.sql_data_access);
      return {};
    case K::Options:
      if (f.options.empty()) return {};
      sp();
      return generate_options_list(f.options);
    case K::Environment:
      if (f.environment.empty()) return {};
      sp();
      return generate_function_environment(f.environment);
    case K::Handler:
      if (!f.handler) return {};
      sp_kw("HANDLER");
      output += f.handler_uses_eq ? " = " : " ";
      write_string_literal(*f.handler);
      return {};
    case K::RuntimeVersion:
      if (!f.runtime_version) return {};
      sp_kw("RUNTIME_VERSION");
      output += '=';
      write_string_literal(*f.runtime_version);
      return {};
    case K::Packages:
      // Tests for presence, not emptiness: a list that is present but empty is kept as
      // PACKAGES=().
      if (!f.packages) return {};
      sp_kw("PACKAGES");
      output += "=(";
      for (std::size_t i = 0; i < f.packages->size(); ++i) {
        if (i > 0) output += ", ";
        write_string_literal((*f.packages)[i]);
      }
      output += ')';
      return {};
    case K::ParameterStyle:
      if (!f.parameter_style) return {};
      sp_kw("PARAMETER STYLE");
      sp_kw(*f.parameter_style);
      return {};
  }
  return {};
}

// Writes the head, the parameters and the return clause in a set order, then the characteristics:
// in property_order where one was recorded, otherwise in the default order below. OR ALTER takes
// precedence when or_replace is set too.
GenStatus Generator::visit_CreateFunction(const CreateFunction& f) {
  kw("CREATE");
  if (f.or_alter) {
    sp_kw("OR ALTER");
  } else if (f.or_replace) {
    sp_kw("OR REPLACE");
  }
  if (f.temporary) sp_kw("TEMPORARY");
  sp_kw(f.is_table_function ? "TABLE FUNCTION" : "FUNCTION");
  if (f.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(generate_table(f.name));
  const bool pretty = config_->pretty;
  if (f.has_parens) {
    if (pretty && facts_->routine_parameters_on_own_line && !f.parameters.empty()) {
      output += "(\n";
      {
        // Two scopes indent the parameters by two levels. The inner block ends both before the
        // closing parenthesis, which starts its line without indentation. An empty list stays ()
        // even in pretty output.
        IndentScope one(*this);
        IndentScope two(*this);
        write_indent();
        QL_GEN_TRY(generate_procedure_parameter(f.parameters));
      }
      output += "\n)";
    } else {
      output += '(';
      QL_GEN_TRY(generate_procedure_parameter(f.parameters));
      output += ')';
    }
  }
  const char s = pretty && facts_->routine_clauses_on_new_lines ? '\n' : ' ';
  auto returns_type = [this, &f, s]() -> GenStatus {
    if (!f.return_type) return {};
    output += s;
    kw(facts_->function_returns_keyword);
    sp();
    // The bare table type is written as the keyword TABLE, so it follows the keyword case instead
    // of going through generate_data_type.
    if (is_table_type(f.return_type)) {
      kw("TABLE");
      return {};
    }
    return generate_data_type(*f.return_type);
  };
  if (f.language_first) {
    if (f.language) {
      output += s;
      kw("LANGUAGE");
      sp();
      output += *f.language;
    }
    generate_sql_data_access(f.sql_data_access);
    if (f.returns_table_body) {
      output += s;
      kw("RETURNS");
      sp();
      output += *f.returns_table_body;
    } else if (f.return_type) {
      output += s;
      kw(facts_->function_returns_keyword);
      sp();
      QL_GEN_TRY(generate_data_type(*f.return_type));
    }
  } else if (facts_->function_returns_table_only) {
    // Only a table column list yields a RETURNS clause here. A return_type alone writes none,
    // though write_routine_body still reads it to decide on AS TABLE.
    if (f.returns_table_body && !f.returns_table_body->empty()) {
      output += s;
      kw("RETURNS");
      sp();
      output += *f.returns_table_body;
    }
  } else if (f.returns_table_body) {
    output += s;
    kw("RETURNS");
    sp();
    output += *f.returns_table_body;
  } else {
    QL_GEN_TRY(returns_type());
  }

  using K = FunctionPropertyKind;
  if (f.property_order.empty()) {
    // Just one of the two determinism_keywords tests holds, so the clause appears once: before
    // LANGUAGE as DETERMINISTIC, or after it as IMMUTABLE or VOLATILE.
    if (facts_->determinism_keywords) generate_determinism(f.deterministic);
    if (!f.language_first) {
      QL_GEN_TRY(write_function_clause(f, K::Language));
      generate_sql_data_access(f.sql_data_access);
    }
    if (!facts_->determinism_keywords) generate_determinism(f.deterministic);
    // A RETURN body with no clause before it is written without AS but where AS RETURN is the
    // dialect's form: elsewhere (PostgreSQL) AS takes a string, and AS RETURN does not read.
    const bool bare_return = f.body && f.body->is<FunctionBody::Return>() && !facts_->function_return_body_as;
    for (K k : {K::NullInput, K::Security, K::Set, K::Options, K::Environment, K::Handler, K::RuntimeVersion,
                K::Packages, K::As, K::Using}) {
      // The body is left for write_unrecorded_function_body after the loop; writing it here as
      // well would repeat it.
      if (k == K::As && bare_return) continue;
      QL_GEN_TRY(write_function_clause(f, k));
    }
    if (bare_return) return write_unrecorded_function_body(f);
    return {};
  }
  std::vector<K> order = f.property_order;
  // Captures order by reference, so the checks after the reordering see the rebuilt list.
  auto has = [&order](K k) { return std::find(order.begin(), order.end(), k) != order.end(); };
  // OPTIONS must precede the body there.
  if (facts_->options_before_function_body && has(K::As) && has(K::Options)) {
    // Both kinds move to the end and the rest keep their relative order: As, Options, Language
    // becomes Language, Options, As. Repeated entries of either kind collapse into one.
    std::vector<K> rebuilt;
    for (K k : order)
      if (k != K::As && k != K::Options) rebuilt.push_back(k);
    rebuilt.push_back(K::Options);
    rebuilt.push_back(K::As);
    order = std::move(rebuilt);
  }
  for (K k : order) QL_GEN_TRY(write_function_clause(f, k));
  // The recorded order may lack these two kinds although the node carries values for them. The has
  // test keeps a recorded clause from being written a second time.
  if (!f.options.empty() && !has(K::Options)) QL_GEN_TRY(write_function_clause(f, K::Options));
  if (!f.environment.empty() && !has(K::Environment)) QL_GEN_TRY(write_function_clause(f, K::Environment));
  if (!has(K::As)) return write_unrecorded_function_body(f);
  return {};
}

// RETURN and EXTERNAL bodies record no clause kind among the others; they still must be written,
// and a RETURN written without AS stays without it.
GenStatus Generator::write_unrecorded_function_body(const CreateFunction& f) {
  if (!f.body) return {};
  // Where functions return only tables, a RETURN body skips this branch and goes through the As
  // clause below, which writes AS or AS TABLE in place of RETURN.
  if (const auto* r = f.body->get_if<FunctionBody::Return>(); r && !facts_->function_returns_table_only) {
    sp_kw_sp("RETURN");
    return generate_subexpression(r->_0);
  }
  if (f.body->is<FunctionBody::External>() || f.body->is<FunctionBody::Return>())
    return write_function_clause(f, FunctionPropertyKind::As);
  // Called directly, without the space generate_function_body would add, because a raw block
  // begins with its own line break.
  if (f.body->is<FunctionBody::RawBlock>()) return write_routine_body(*f.body, &f);
  return {};
}

// Unlike a function, a procedure has no recorded clause order: its clauses always come out in the
// sequence below, with the body last.
GenStatus Generator::visit_CreateProcedure(const CreateProcedure& p) {
  kw("CREATE");
  if (p.or_alter) {
    sp_kw("OR ALTER");
  } else if (p.or_replace) {
    sp_kw("OR REPLACE");
  }
  sp_kw(p.use_proc_keyword ? "PROC" : "PROCEDURE");
  if (p.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(generate_table(p.name));
  if (p.has_parens) {
    output += '(';
    QL_GEN_TRY(generate_procedure_parameter(p.parameters));
    output += ')';
  } else if (!p.parameters.empty()) {
    // Parameters declared without parentheses are kept that way, separated from the name by a
    // space.
    sp();
    QL_GEN_TRY(generate_procedure_parameter(p.parameters));
  }
  if (p.return_type) {
    sp_kw_sp("RETURNS");
    QL_GEN_TRY(generate_data_type(*p.return_type));
  }
  if (p.execute_as) {
    sp_kw("EXECUTE AS");
    sp_kw(*p.execute_as);
  }
  if (p.language) {
    sp_kw_sp("LANGUAGE");
    output += *p.language;
  }
  if (p.security) {
    sp_kw("SECURITY");
    sp_kw(security_word(*p.security));
  }
  if (!p.with_options.empty()) {
    sp_kw("WITH");
    for (std::size_t i = 0; i < p.with_options.size(); ++i) {
      output += i == 0 ? " " : ", ";
      output += p.with_options[i];
    }
  }
  if (!p.options.empty()) {
    sp();
    QL_GEN_TRY(generate_options_list(p.options));
  }
  if (!p.body) return {};
  sp();
  // The null function selects the procedure forms: frame words in fixed capitals, a plain RETURN
  // and no line break before a quoted body.
  return write_routine_body(*p.body, nullptr);
}

}  // namespace vernatic
