// CREATE VIEW and CREATE MATERIALIZED VIEW, with every clause in its one fixed order.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// Writes a CREATE VIEW statement in one pass, appending clauses to the shared output in the order
// the code tests them. A clause is written when its field is set, and some also depend on a
// dialect fact. Materialized and ordinary views share the prefix, the name and the tail, but take
// separate branches for the column list and the clauses next to it. The helpers turn the security
// kind into its word, write the column list and route a refresh clause to whichever writer the
// generator has.
std::string_view security_word(SqlSecurityKind k) {
  switch (k) {
    case SqlSecurityKind::Definer: return "DEFINER";
    case SqlSecurityKind::Invoker: return "INVOKER";
    case SqlSecurityKind::None: return "NONE";
  }
  return "NONE";
}

// clone_val may leave nested parts queued in the work object, so drain_clone has to run before the
// copy is returned.
template <typename T>
T copy_of(const T& v) {
  CloneWork work;
  T out;
  clone_val(v, out, work);
  drain_clone(work);
  return out;
}

// The choice is made at compile time. It has to be a template: with G dependent, a missing
// generate_refresh_trigger_property makes the requires test false instead of failing to compile,
// and the discarded branch is never instantiated.
template <typename G>
GenStatus refresh_through(G& g, const RefreshTriggerProperty& r) {
  if constexpr (requires { g.generate_refresh_trigger_property(r); }) {
    return g.generate_refresh_trigger_property(r);
  } else {
    const Expression node = Expression::make<Kind::RefreshTriggerProperty>(copy_of(r));
    return g.generate_subexpression(node);
  }
}

}  // namespace

// Both callers test for an empty vector first, because an empty one would come out as a bare pair
// of parentheses.
GenStatus Generator::write_view_columns(const std::vector<ViewColumn>& columns) {
  output += " (";
  QL_GEN_TRY(list(columns, ", ", [this](const ViewColumn& c) -> GenStatus {
    QL_GEN_TRY(generate_identifier(c.name));
    if (!c.options.empty()) {
      sp();
      QL_GEN_TRY(generate_options_list(c.options));
    }
    if (c.comment) {
      sp_kw_sp("COMMENT");
      write_string_literal(*c.comment);
    }
    return {};
  }));
  output += ')';
  return {};
}

GenStatus Generator::visit_CreateView(const CreateView& v) {
  kw("CREATE");
  // How the engine merges the view and whose rights it runs with: a target without these words has
  // one way and no such rights, and the view's rows are the same.
  const bool view_options = facts_->mysql_view_options;
  if (v.algorithm && view_options) {
    sp_kw("ALGORITHM");
    output += '=';
    kw(*v.algorithm);
  }
  if (v.definer && view_options) {
    sp_kw("DEFINER");
    output += '=';
    output += *v.definer;
  }
  // Security has three possible spots, and their conditions exclude each other, so at most one is
  // written: here, ahead of VIEW, for the SQL SECURITY style; after the columns without the SQL
  // word; or after the columns with it.
  if (v.security_sql_style && !v.security_after_name && v.security && view_options) {
    sp_kw("SQL SECURITY");
    sp_kw(security_word(*v.security));
  }
  // OR ALTER wins when both flags are set.
  if (v.or_alter) {
    sp_kw("OR ALTER");
  } else if (v.or_replace) {
    sp_kw("OR REPLACE");
  }
  if (v.temporary) sp_kw("TEMPORARY");
  if (v.materialized) sp_kw("MATERIALIZED");
  if (v.secure) sp_kw("SECURE");
  sp_kw("VIEW");
  if (v.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(generate_table(v.name));
  if (v.on_cluster) {
    sp_kw_sp("ON CLUSTER");
    QL_GEN_TRY(generate_subexpression(v.on_cluster->this_));
  }
  if (v.to_table) {
    sp_kw_sp("TO");
    QL_GEN_TRY(generate_table(*v.to_table));
  }
  // The order differs by kind: a materialized view has COPY GRANTS before its columns, an ordinary
  // one after them. A schema takes precedence over the plain column list, so the two never both
  // appear.
  if (v.materialized) {
    if (v.copy_grants) sp_kw("COPY GRANTS");
    if (v.schema) {
      output += " (";
      QL_GEN_TRY(expressions(v.schema->expressions));
      output += ')';
    } else if (!v.columns.empty()) {
      QL_GEN_TRY(write_view_columns(v.columns));
    }
    if (v.unique_key) {
      sp_kw("KEY");
      output += " (";
      QL_GEN_TRY(expressions(v.unique_key->expressions));
      output += ')';
    }
  } else {
    if (!v.columns.empty()) QL_GEN_TRY(write_view_columns(v.columns));
    if (v.security) {
      if (!v.security_sql_style) {
        sp_kw("SECURITY");
        sp_kw(security_word(*v.security));
      } else if (v.security_after_name) {
        sp_kw("SQL SECURITY");
        sp_kw(security_word(*v.security));
      }
    }
    if (v.copy_grants) sp_kw("COPY GRANTS");
  }
  if (v.row_access_policy) {
    sp_kw_sp("WITH");
    output += *v.row_access_policy;
  }
  if (v.comment) {
    sp_kw("COMMENT");
    output += '=';
    write_string_literal(*v.comment);
  }
  if (!v.tags.empty()) {
    sp_kw("TAG");
    output += " (";
    bool first = true;
    for (const auto& [name, value] : v.tags) {
      if (!first) output += ", ";
      first = false;
      output += name;
      output += '=';
      write_string_literal(value);
    }
    output += ')';
  }
  if (!v.options.empty()) {
    sp();
    QL_GEN_TRY(generate_options_list(v.options));
  }
  if (v.build) {
    sp_kw("BUILD");
    sp_kw(*v.build);
  }
  if (v.refresh) {
    sp();
    QL_GEN_TRY(refresh_through(*this, *v.refresh));
  }
  // An unset value writes nothing, while an explicit false still writes AUTO REFRESH NO.
  if (v.auto_refresh) sp_kw(*v.auto_refresh ? "AUTO REFRESH YES" : "AUTO REFRESH NO");
  for (const Expression& p : v.table_properties) {
    sp();
    QL_GEN_TRY(generate_subexpression(p));
  }
  // A query of kind Null means there is no body, so AS, the locking prefix and the parentheses are
  // all left out together.
  if (!v.query.is(Kind::Null)) {
    sp_kw_sp("AS");
    if (v.locking_mode) {
      kw("LOCKING");
      sp_kw(*v.locking_mode);
      if (v.locking_access) {
        sp_kw("FOR");
        sp_kw(*v.locking_access);
      }
      sp();
    }
    // The parentheses open after the locking words, giving AS LOCKING mode FOR access (query).
    if (v.query_parenthesized) output += '(';
    QL_GEN_TRY(generate_subexpression(v.query));
    if (v.query_parenthesized) output += ')';
  }
  if (v.no_schema_binding) sp_kw("WITH NO SCHEMA BINDING");
  return {};
}

}  // namespace vernatic
