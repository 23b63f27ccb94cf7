// Sampling: the body of a sample, a table's sample suffix, the TABLESAMPLE node and the sample
// clause of a whole query.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

std::string_view method_word(SampleMethod m) {
  switch (m) {
    case SampleMethod::Bernoulli: return "BERNOULLI";
    case SampleMethod::System: return "SYSTEM";
    case SampleMethod::Block: return "BLOCK";
    case SampleMethod::Row: return "ROW";
    case SampleMethod::Percent: return "SYSTEM";
    case SampleMethod::Bucket: return "BUCKET";
    case SampleMethod::Reservoir: return "RESERVOIR";
  }
  return "";
}

bool counts_rows(SampleMethod m) { return m == SampleMethod::Row || m == SampleMethod::Reservoir; }

}  // namespace

GenStatus Generator::generate_table_sample(const Sample& s) {
  if (s.method == SampleMethod::Bucket) {
    output += " (";
    kw("BUCKET");
    sp();
    if (s.bucket_numerator) QL_GEN_TRY(generate_subexpression(*s.bucket_numerator));
    sp_kw_sp("OUT OF");
    if (s.bucket_denominator) QL_GEN_TRY(generate_subexpression(*s.bucket_denominator));
    if (s.bucket_field) {
      sp_kw_sp("ON");
      QL_GEN_TRY(generate_subexpression(*s.bucket_field));
    }
    output += ')';
    return {};
  }

  if (facts_->sample_method_word && !s.suppress_method_output) {
    if (s.explicit_method) {
      sp_kw(method_word(s.method));
    } else if (facts_->sample_default_method == SampleDefaultMethod::Bernoulli ||
               (facts_->sample_default_method == SampleDefaultMethod::BernoulliIfBernoulli &&
                s.method == SampleMethod::Bernoulli)) {
      sp_kw("BERNOULLI");
    }
  }
  const bool parens_around = config_->tablesample_size_parens;
  if (parens_around) {
    output += " (";
    QL_GEN_TRY(generate_subexpression(s.size));
  } else {
    sp();
    if (const Tuple* t = s.size.get_if<Kind::Tuple>()) {
      QL_GEN_TRY(expressions(t->expressions));
    } else {
      QL_GEN_TRY(generate_subexpression(s.size));
    }
  }
  bool unit = false;
  switch (facts_->sample_unit) {
    case SampleUnit::WhenStated: unit = s.unit_after_size || s.explicit_method; break;
    case SampleUnit::AfterSize: unit = s.unit_after_size; break;
    case SampleUnit::Always: unit = true; break;
  }
  if (unit) sp_kw(!s.is_percent && counts_rows(s.method) ? "ROWS" : "PERCENT");
  if (facts_->sample_offset && s.offset) {
    sp_kw_sp("OFFSET");
    QL_GEN_TRY(generate_subexpression(*s.offset));
  }
  if (parens_around) output += ')';
  return {};
}

GenStatus Generator::write_sample_seed(const Sample& s) {
  if (!s.seed) return {};
  sp_kw(s.use_seed_keyword && facts_->sample_seed_keyword_kept ? "SEED" : "REPEATABLE");
  sp();
  return parens([&] { return generate_subexpression(*s.seed); });
}

GenStatus Generator::write_table_sample_suffix(const Sample& s) {
  sp_kw(s.is_using_sample ? std::string_view("USING SAMPLE") : config_->tablesample_keyword);
  QL_GEN_TRY(generate_table_sample(s));
  if (s.seed) {
    sp_kw(config_->tablesample_seed_keyword);
    sp();
    QL_GEN_TRY(parens([&] { return generate_subexpression(*s.seed); }));
  }
  return {};
}

GenStatus Generator::visit_TableSample(const TableSample& t) {
  if (t.this_ && t.sample) {
    const Sample& s = *t.sample;
    auto clause = [&]() -> GenStatus {
      sp_kw("TABLESAMPLE");
      QL_GEN_TRY(generate_table_sample(s));
      return write_sample_seed(s);
    };
    if (config_->tablesample_before_alias) {
      // The sample goes between the table and its alias.
      if (const Alias* a = t.this_->get_if<Kind::Alias>()) {
        QL_GEN_TRY(generate_subexpression(a->this_));
        QL_GEN_TRY(clause());
        sp_kw_sp("AS");
        return generate_identifier(a->alias);
      }
      if (const Subquery* q = t.this_->get_if<Kind::Subquery>(); q && q->alias) {
        Subquery bare;
        CloneWork work;
        clone_val(*q, bare, work);
        drain_clone(work);
        bare.alias.reset();
        bare.column_aliases.clear();
        QL_GEN_TRY(generate_subquery(bare));
        QL_GEN_TRY(clause());
        sp_kw_sp("AS");
        return generate_identifier(*q->alias);
      }
    }
    QL_GEN_TRY(generate_subexpression(*t.this_));
    return clause();
  }
  // The flat form; the sampled item stays in front of it.
  if (t.this_) {
    QL_GEN_TRY(generate_subexpression(*t.this_));
    sp();
  }
  kw("TABLESAMPLE");
  if (t.method) {
    sp_kw(*t.method);
  } else if (facts_->sample_default_method == SampleDefaultMethod::Bernoulli) {
    sp_kw("BERNOULLI");
  }
  if (t.bucket_numerator && t.bucket_denominator) {
    sp_kw_sp("BUCKET");
    QL_GEN_TRY(generate_subexpression(*t.bucket_numerator));
    sp_kw_sp("OUT OF");
    QL_GEN_TRY(generate_subexpression(*t.bucket_denominator));
    if (t.bucket_field) {
      sp_kw_sp("ON");
      QL_GEN_TRY(generate_subexpression(*t.bucket_field));
    }
  } else if (!t.expressions.empty()) {
    sp();
    QL_GEN_TRY(parens([&] { return expressions(t.expressions); }));
  } else if (t.percent) {
    sp();
    QL_GEN_TRY(parens([&]() -> GenStatus {
      QL_GEN_TRY(generate_subexpression(*t.percent));
      sp_kw("PERCENT");
      return {};
    }));
  }
  return {};
}

GenStatus Generator::write_query_sample(const Sample& s) {
  write_bare_break();
  if (s.is_using_sample) {
    kw("USING SAMPLE");
    QL_GEN_TRY(generate_table_sample(s));
    return write_sample_seed(s);
  }
  kw("TABLESAMPLE");
  // A target that names BERNOULLI for an unnamed method names it once.
  const bool implicit = facts_->sample_default_method == SampleDefaultMethod::Bernoulli && !s.explicit_method;
  if (implicit) sp_kw("BERNOULLI");
  if (s.method == SampleMethod::Bucket) {
    // The bucket form is the same as a table's.
    QL_GEN_TRY(generate_table_sample(s));
  } else if (s.unit_after_size) {
    if (s.explicit_method && s.method_before_size && s.method != SampleMethod::Percent) sp_kw(method_word(s.method));
    output += " (";
    QL_GEN_TRY(generate_subexpression(s.size));
    sp_kw(counts_rows(s.method) ? "ROWS" : "PERCENT");
    output += ')';
  } else {
    if (!implicit) sp_kw(s.method == SampleMethod::Percent ? "BERNOULLI" : method_word(s.method));
    output += " (";
    QL_GEN_TRY(generate_subexpression(s.size));
    if (s.method == SampleMethod::Percent) sp_kw("PERCENT");
    output += ')';
  }
  return write_sample_seed(s);
}

}  // namespace vernatic
