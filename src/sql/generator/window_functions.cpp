// Window functions: a call with its KEEP clause and OVER window, the offset functions LEAD and
// LAG, NTH_VALUE, NTILE, FIRST and LAST with FIRST_VALUE and LAST_VALUE, and the APPLY modifier and
// GAP_FILL.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

void write_null_treatment(Generator& g, const std::optional<bool>& ignore_nulls) {
  if (ignore_nulls) g.sp_kw(*ignore_nulls ? "IGNORE NULLS" : "RESPECT NULLS");
}

GenStatus write_lead_lag(Generator& g, std::string_view name, const LeadLagFunc& f) {
  g.kw(name);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(f.this_));
  // A default without an offset has no place of its own: the second argument is the offset.
  if (f.offset) {
    g.write_text(", ");
    QL_GEN_TRY(g.generate_subexpression(*f.offset));
    if (f.default_) {
      g.write_text(", ");
      QL_GEN_TRY(g.generate_subexpression(*f.default_));
    }
  }
  const bool inside = g.config().null_treatment_inside_call;
  if (inside) write_null_treatment(g, f.ignore_nulls);
  g.write_text(")");
  if (!inside) write_null_treatment(g, f.ignore_nulls);
  return {};
}

// FIRST_VALUE and LAST_VALUE.
GenStatus write_value_function(Generator& g, std::string_view name, const ValueFunc& f) {
  g.kw(name);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(f.this_));
  if (f.ignore_nulls.value_or(false) && g.facts().ignore_nulls_as_argument) {
    g.write_text(", ");
    g.kw("TRUE");
    g.write_text(")");
    return {};
  }
  if (!f.order_by.empty()) {
    g.sp_kw_sp("ORDER BY");
    QL_GEN_TRY(g.list(f.order_by, ", ", [&g](const Ordered& o) { return g.generate_ordered(o); }));
  }
  const bool inside = g.config().null_treatment_inside_call;
  if (inside) write_null_treatment(g, f.ignore_nulls);
  g.write_text(")");
  if (!inside) write_null_treatment(g, f.ignore_nulls);
  return {};
}

// FIRST and LAST: the aggregate call, except where IGNORE NULLS is a second argument TRUE.
GenStatus write_first_last(Generator& g, std::string_view name, const AggFunc& f) {
  if (!(f.ignore_nulls.value_or(false) && g.facts().ignore_nulls_as_argument)) return g.generate_agg_call(name, f);
  const FunctionNameCase c = g.config().function_name_case;
  if (c == FunctionNameCase::AsWritten && f.name) {
    g.write_text(*f.name);
  } else {
    g.write_text(generator::convert_case(c == FunctionNameCase::Upper ? c : FunctionNameCase::Lower, name));
  }
  g.write_text("(");
  if (f.distinct) {
    g.kw("DISTINCT");
    g.sp();
  }
  if (!f.no_argument) QL_GEN_TRY(g.generate_subexpression(f.this_));
  g.write_text(", ");
  g.kw("TRUE");
  g.write_text(")");
  return {};
}

bool window_is_empty(const Over& o) {
  return o.partition_by.empty() && o.order_by.empty() && !o.frame && !o.window_name;
}

}  // namespace

GenStatus Generator::visit_WindowFunction(const WindowFunction& w) {
  QL_GEN_TRY(generate_subexpression(w.this_));
  if (w.keep) {
    sp_kw("KEEP");
    output += " (";
    kw("DENSE_RANK");
    sp_kw(w.keep->first ? "FIRST" : "LAST");
    sp_kw_sp("ORDER BY");
    QL_GEN_TRY(list(w.keep->order_by, ", ", [this](const Ordered& o) { return generate_ordered(o); }));
    output += ')';
  }
  const Over& o = w.over;
  if (window_is_empty(o)) {
    // An aggregate with KEEP and no window stays a plain aggregate.
    if (w.keep) return {};
    sp_kw("OVER");
    output += " ()";
    return {};
  }
  if (o.partition_by.empty() && o.order_by.empty() && !o.frame && o.window_name) {
    sp_kw_sp("OVER");
    // Through the identifier writer, as the WINDOW clause writes the name it declares.
    return generate_identifier(*o.window_name);
  }
  sp_kw("OVER");
  output += " (";
  QL_GEN_TRY(generate_window_spec(o));
  output += ')';
  return {};
}

GenStatus Generator::visit_Lead(const LeadLagFunc& f) { return write_lead_lag(*this, "LEAD", f); }
GenStatus Generator::visit_Lag(const LeadLagFunc& f) { return write_lead_lag(*this, "LAG", f); }

GenStatus Generator::visit_NthValue(const NthValueFunc& f) {
  kw("NTH_VALUE");
  output += '(';
  QL_GEN_TRY(generate_subexpression(f.this_));
  output += ", ";
  QL_GEN_TRY(generate_subexpression(f.offset));
  const bool inside = config_->null_treatment_inside_call;
  if (inside) write_null_treatment(*this, f.ignore_nulls);
  output += ')';
  if (f.from_first && facts_->nth_value_from_first) {
    sp_kw(*f.from_first ? "FROM FIRST" : "FROM LAST");
  } else if (f.from_first && !*f.from_first) {
    // FROM FIRST is every engine's default and can go; FROM LAST cannot, it picks another row.
    output += ' ';
    QL_GEN_TRY(unsupported("NTH_VALUE ... FROM LAST is not supported in this dialect"));
  }
  if (!inside) write_null_treatment(*this, f.ignore_nulls);
  return {};
}

GenStatus Generator::visit_NTile(const NTileFunc& f) {
  kw("NTILE");
  output += '(';
  if (f.num_buckets) QL_GEN_TRY(generate_subexpression(*f.num_buckets));
  if (f.order_by) {
    sp_kw_sp("ORDER BY");
    QL_GEN_TRY(list(*f.order_by, ", ", [this](const Ordered& o) { return generate_ordered(o); }));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_First(const AggFunc& f) { return write_first_last(*this, "FIRST", f); }
GenStatus Generator::visit_Last(const AggFunc& f) { return write_first_last(*this, "LAST", f); }
GenStatus Generator::visit_FirstValue(const ValueFunc& f) { return write_value_function(*this, "FIRST_VALUE", f); }
GenStatus Generator::visit_LastValue(const ValueFunc& f) { return write_value_function(*this, "LAST_VALUE", f); }

// ---------------------------------------------------------------- APPLY and GAP_FILL

GenStatus Generator::visit_Apply(const Apply& a) {
  QL_GEN_TRY(generate_subexpression(a.this_));
  sp_kw("APPLY");
  return parens([&] { return generate_subexpression(a.expression); });
}

// Positional arguments: an absent one moves the later ones up. The origin and the null handling
// have no place in the positional form.
GenStatus Generator::visit_GapFill(const GapFill& g) {
  kw("GAP_FILL");
  output += '(';
  QL_GEN_TRY(generate_subexpression(g.this_));
  for (const std::optional<Expression>* arg :
       {&g.ts_column, &g.bucket_width, &g.partitioning_columns, &g.value_columns}) {
    if (!*arg) continue;
    output += ", ";
    QL_GEN_TRY(generate_subexpression(**arg));
  }
  output += ')';
  return {};
}

}  // namespace vernatic
