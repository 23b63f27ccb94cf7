// MATCH_RECOGNIZE: row-pattern recognition after a table, one clause per line when pretty.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// The switch names five enumerators and has no default, so a compiler that checks switches can
// report a new one. A value outside the five ends at the return below and gives an empty string,
// and the caller would then write a clause without words.
std::string_view rows_text(MatchRecognizeRows r) {
  switch (r) {
    case MatchRecognizeRows::OneRowPerMatch: return "ONE ROW PER MATCH";
    case MatchRecognizeRows::AllRowsPerMatch: return "ALL ROWS PER MATCH";
    case MatchRecognizeRows::AllRowsPerMatchShowEmptyMatches: return "ALL ROWS PER MATCH SHOW EMPTY MATCHES";
    case MatchRecognizeRows::AllRowsPerMatchOmitEmptyMatches: return "ALL ROWS PER MATCH OMIT EMPTY MATCHES";
    case MatchRecognizeRows::AllRowsPerMatchWithUnmatchedRows: return "ALL ROWS PER MATCH WITH UNMATCHED ROWS";
  }
  return "";
}

// Two-way choice: whatever is not Running reads as FINAL, so a third semantics value would need
// its own test here.
std::string_view semantics_text(MatchRecognizeSemantics s) {
  return s == MatchRecognizeSemantics::Running ? "RUNNING" : "FINAL";
}

}  // namespace

GenStatus Generator::visit_MatchRecognize(const MatchRecognize& m) {
  if (m.this_) QL_GEN_TRY(generate_subexpression(*m.this_));
  // The table is already in the output when this test runs, so a dialect without the clause is
  // turned away after its text, not before.
  if (!facts_->match_recognize) return unsupported("MATCH_RECOGNIZE not supported in this dialect");
  const bool pretty = config_->pretty;
  write_bare_break();
  kw("MATCH_RECOGNIZE");
  output += " (";
  {
    // The scope ends with the inner block, which puts the clauses one level deeper and leaves the
    // closing bracket and the alias outside it.
    IndentScope body(*this);
    bool first = true;
    // Writes what goes before a clause. Pretty output starts a new line for the first clause as
    // well; compact output puts a space between clauses only, giving `(PARTITION BY a ORDER BY b`.
    auto clause = [&] {
      if (pretty) {
        output += '\n';
        write_indent();
      } else if (!first) {
        sp();
      }
      first = false;
    };
    // A list after its keyword: one item per line, one level deeper, when pretty.
    auto items = [&](const auto& xs, auto&& write) -> GenStatus {
      if (!pretty) {
        sp();
        return list(xs, ", ", write);
      }
      IndentScope indent(*this);
      bool head = true;
      for (const auto& x : xs) {
        if (!head) output += ',';
        head = false;
        output += '\n';
        write_indent();
        QL_GEN_TRY(write(x));
      }
      return {};
    };
    // Here and below, an absent list and an empty one are treated alike, because a keyword with no
    // items after it would not parse.
    if (m.partition_by && !m.partition_by->empty()) {
      clause();
      kw("PARTITION BY");
      sp();
      QL_GEN_TRY(expressions(*m.partition_by));
    }
    if (m.order_by && !m.order_by->empty()) {
      clause();
      kw("ORDER BY");
      QL_GEN_TRY(items(*m.order_by, [this](const Ordered& o) { return generate_ordered(o); }));
    }
    if (m.measures && !m.measures->empty()) {
      clause();
      kw("MEASURES");
      QL_GEN_TRY(items(*m.measures, [this](const MatchRecognizeMeasure& x) -> GenStatus {
        // The word goes through kw here, while visit_MatchRecognizeMeasure appends it unchanged; a
        // change to one path does not reach the other.
        if (x.window_frame) {
          kw(semantics_text(*x.window_frame));
          sp();
        }
        return generate_subexpression(x.this_);
      }));
    }
    if (m.rows) {
      clause();
      kw(rows_text(*m.rows));
    }
    // The separator is written before the alternative is known, so a new skip form needs a branch
    // of its own or the clause comes out blank.
    if (m.after) {
      clause();
      if (m.after->is<MatchRecognizeAfter::PastLastRow>()) {
        kw("AFTER MATCH SKIP PAST LAST ROW");
      } else if (m.after->is<MatchRecognizeAfter::ToNextRow>()) {
        kw("AFTER MATCH SKIP TO NEXT ROW");
      } else if (const auto* f = m.after->get_if<MatchRecognizeAfter::ToFirst>()) {
        kw("AFTER MATCH SKIP TO FIRST");
        sp();
        QL_GEN_TRY(generate_identifier(f->_0));
      } else if (const auto* l = m.after->get_if<MatchRecognizeAfter::ToLast>()) {
        kw("AFTER MATCH SKIP TO LAST");
        sp();
        QL_GEN_TRY(generate_identifier(l->_0));
      }
    }
    if (m.pattern) {
      clause();
      kw("PATTERN");
      output += " (";
      // The pattern is stored as text and copied as it stands, with no keyword case or identifier
      // quoting applied.
      output += *m.pattern;
      output += ')';
    }
    if (m.define && !m.define->empty()) {
      clause();
      kw("DEFINE");
      QL_GEN_TRY(items(*m.define, [this](const std::pair<Identifier, Expression>& d) -> GenStatus {
        QL_GEN_TRY(generate_identifier(d.first));
        sp_kw_sp("AS");
        return generate_subexpression(d.second);
      }));
    }
  }
  if (pretty) output += '\n';
  output += ')';
  if (m.alias) {
    sp();
    // AS is written only where the node records it, so `) AS m` and `) m` both keep their form.
    if (m.alias_explicit_as) {
      kw("AS");
      sp();
    }
    QL_GEN_TRY(generate_identifier(*m.alias));
  }
  return {};
}

GenStatus Generator::visit_MatchRecognizeMeasure(const MatchRecognizeMeasure& m) {
  // Written alone, the semantics word keeps its capitals.
  if (m.window_frame) {
    output += semantics_text(*m.window_frame);
    sp();
  }
  return generate_subexpression(m.this_);
}

}  // namespace vernatic
