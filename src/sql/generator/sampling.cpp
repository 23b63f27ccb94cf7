// Sampling: the body of a sample, a table's sample suffix, the TABLESAMPLE node and the sample
// clause of a whole query.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// Percent has no word of its own and shares SYSTEM. write_query_sample tests for Percent before it
// calls this, so it never gets that SYSTEM.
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

// Under these two methods the size is a number of rows. generate_table_sample lets is_percent
// override that.
bool counts_rows(SampleMethod m) { return m == SampleMethod::Row || m == SampleMethod::Reservoir; }

// A sample in the bare SAMPLE form of ClickHouse and Teradata: a size with no method word and no unit.
bool bare_sample(const Sample& s) { return !s.explicit_method && !s.unit_after_size; }

// A percentage literal as the fraction it is (10 -> 0.10), with its decimal point kept, since
// a bare integer is a count of rows to Teradata and ClickHouse; nothing for any other text.
std::optional<std::string> percent_as_fraction(const Expression& size) {
  const Literal* l = size.get_if<Kind::Literal>();
  const Literal::Number* n = l ? l->get_if<Literal::Number>() : nullptr;
  if (!n) return std::nullopt;
  const std::string text = n->_0.str();
  // Digits and points only: a sign or an exponent, as in -5 or 1e1, gives nothing.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos && text.find('.', dot + 1) != std::string::npos) return std::nullopt;
  // The division by 100 is done on the text, moving the point two places left, so no digit is lost
  // to floating-point rounding.
  std::string whole = text.substr(0, dot == std::string::npos ? text.size() : dot);
  const std::string part = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  // A lone "." passes both checks above but holds no digit.
  if (whole.empty() && part.empty()) return std::nullopt;
  while (whole.size() < 2) whole.insert(0, "0");
  // The padding guarantees two digits, so this length cannot wrap below zero. For 5, whole is "05"
  // and the result 0.05; for 250, head is "2" and the result 2.50.
  std::string head = whole.substr(0, whole.size() - 2);
  const std::size_t first = head.find_first_not_of('0');
  // Leading zeros go, but one zero stays before the point: 0012.5 gives 0.125.
  head = first == std::string::npos ? "0" : head.substr(first);
  return head + "." + whole.substr(whole.size() - 2) + part;
}

}  // namespace

// Writes what follows the sample keyword, with its own leading space. Callers write the keyword
// before it and handle any seed themselves.
GenStatus Generator::generate_table_sample(const Sample& s) {
  // A bare sample takes the general path below even on a fraction target, so its size is not
  // divided by 100. Bucket is tested apart from that because a bucket sample can look bare too and
  // must still be refused.
  if (facts_->sample_size_fraction && (s.method == SampleMethod::Bucket || !bare_sample(s))) {
    // The target's SAMPLE takes a fraction or a row count, and no method, unit or bucket.
    if (s.method == SampleMethod::Bucket) return refuse("a bucket sample");
    sp();
    // A row count is written as it stands. With is_percent set, even a Row sample goes on to
    // become a fraction, 10 as 0.10.
    if (counts_rows(s.method) && !s.is_percent) return generate_subexpression(s.size);
    const std::optional<std::string> fraction = percent_as_fraction(s.size);
    if (!fraction) return refuse("a sample percentage that is not a number");
    output += *fraction;
    if (facts_->sample_offset && s.offset) {
      sp_kw_sp("OFFSET");
      QL_GEN_TRY(generate_subexpression(*s.offset));
    }
    return {};
  }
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

  // suppress_method_output silences the default word as well as a stated one.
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
    // With no brackets around the size, a tuple is written as the plain list of its items.
    if (const Tuple* t = s.size.get_if<Kind::Tuple>()) {
      QL_GEN_TRY(expressions(t->expressions));
    } else {
      QL_GEN_TRY(generate_subexpression(s.size));
    }
  }
  bool unit = false;
  // For an explicit BERNOULLI of 10 with no unit after the size, WhenStated gives 10 PERCENT and
  // AfterSize gives just 10.
  switch (facts_->sample_unit) {
    case SampleUnit::WhenStated: unit = s.unit_after_size || s.explicit_method; break;
    case SampleUnit::AfterSize: unit = s.unit_after_size; break;
    case SampleUnit::Always: unit = true; break;
  }
  if (unit) sp_kw(!s.is_percent && counts_rows(s.method) ? "ROWS" : "PERCENT");
  // The offset belongs inside the brackets, so the closing one waits until after it.
  if (facts_->sample_offset && s.offset) {
    sp_kw_sp("OFFSET");
    QL_GEN_TRY(generate_subexpression(*s.offset));
  }
  if (parens_around) output += ')';
  return {};
}

// Writes nothing without a seed, so callers need no check. SEED needs both the sample's flag and
// the target's consent; otherwise the word is REPEATABLE.
GenStatus Generator::write_sample_seed(const Sample& s) {
  if (!s.seed) return {};
  sp_kw(s.use_seed_keyword && facts_->sample_seed_keyword_kept ? "SEED" : "REPEATABLE");
  sp();
  return parens([&] { return generate_subexpression(*s.seed); });
}

GenStatus Generator::write_table_sample_suffix(const Sample& s) {
  if (!facts_->table_sample) return refuse("TABLESAMPLE");
  // Refused rather than dropped: without its seed, a repeatable sample would no longer be
  // repeatable.
  if (s.seed && facts_->sample_size_fraction) return refuse("a sample seed");
  const bool using_sample = s.is_using_sample && !facts_->sample_size_fraction;
  sp_kw(using_sample ? std::string_view("USING SAMPLE") : config_->tablesample_keyword);
  QL_GEN_TRY(generate_table_sample(s));
  if (s.seed) {
    sp_kw(config_->tablesample_seed_keyword);
    sp();
    QL_GEN_TRY(parens([&] { return generate_subexpression(*s.seed); }));
  }
  return {};
}

GenStatus Generator::visit_TableSample(const TableSample& t) {
  if (!facts_->table_sample) return refuse("TABLESAMPLE");
  if (t.this_ && t.sample) {
    const Sample& s = *t.sample;
    // Shared by each placement below, so the sample and its seed stay together wherever the alias
    // goes.
    auto clause = [&]() -> GenStatus {
      sp_kw("TABLESAMPLE");
      QL_GEN_TRY(generate_table_sample(s));
      return write_sample_seed(s);
    };
    if (config_->tablesample_before_alias) {
      // The sample goes between the table and its alias.
      if (const Alias* a = t.this_->get_if<Kind::Alias>()) {
        // Only the aliased expression is written here, so that t AS a becomes t TABLESAMPLE ... AS
        // a.
        QL_GEN_TRY(generate_subexpression(a->this_));
        QL_GEN_TRY(clause());
        sp_kw_sp("AS");
        return generate_identifier(a->alias);
      }
      if (const Subquery* q = t.this_->get_if<Kind::Subquery>(); q && q->alias) {
        // The alias is part of the subquery node, which is const here, so a copy without it is
        // written and the alias follows the sample.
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
  // The first form present wins: bucket, then the expression list, then percent. With none of
  // them, the keyword and any method word stand alone.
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

// Both refusals come before the break and the keyword, so a refused sample writes nothing here.
GenStatus Generator::write_query_sample(const Sample& s) {
  if (!facts_->table_sample) return refuse("TABLESAMPLE");
  // The fraction targets sample a table, at a place of their own in the query.
  if (facts_->sample_size_fraction) return refuse("a sample of a whole query");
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
    // Percent is left out because method_word would turn it into SYSTEM. An explicit Row method
    // stated before a size of 5 gives ROW (5 ROWS).
    if (s.explicit_method && s.method_before_size && s.method != SampleMethod::Percent) sp_kw(method_word(s.method));
    output += " (";
    QL_GEN_TRY(generate_subexpression(s.size));
    sp_kw(counts_rows(s.method) ? "ROWS" : "PERCENT");
    output += ')';
  } else {
    // With no unit stated, a method word is written either here or by the implicit BERNOULLI
    // above, not both. A Percent sample of 10 gives BERNOULLI (10 PERCENT), a System one SYSTEM
    // (10).
    if (!implicit) sp_kw(s.method == SampleMethod::Percent ? "BERNOULLI" : method_word(s.method));
    output += " (";
    QL_GEN_TRY(generate_subexpression(s.size));
    if (s.method == SampleMethod::Percent) sp_kw("PERCENT");
    output += ')';
  }
  return write_sample_seed(s);
}

}  // namespace vernatic
