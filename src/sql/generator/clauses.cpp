// Query clause nodes written on their own: HAVING, QUALIFY, locking, CONNECT BY, the sort and
// distribution lists, WITH FILL, OFFSET and the small clause pieces, GET and tag wrappers.
#include "sql/dialect_semantics.hpp"
#include "sql/generator/function_call.hpp"
#include "sql/generator/internal.hpp"
#include "sql/stack.hpp"

namespace vernatic {

// ---------------------------------------------------------------- filters and clause nodes

GenStatus Generator::visit_Having(const Having& h) {
  kw("HAVING");
  sp();
  return generate_subexpression(h.this_);
}

GenStatus Generator::visit_Qualify(const Qualify& q) {
  kw("QUALIFY");
  sp();
  return generate_subexpression(q.this_);
}

// The value comes first and the bound after it: x HAVING MAX y when max is set, x HAVING MIN y
// otherwise. MIN is thus what an unset flag gives.
GenStatus Generator::visit_HavingMax(const HavingMax& h) {
  QL_GEN_TRY(generate_subexpression(h.this_));
  sp_kw("HAVING");
  sp_kw(h.max ? "MAX" : "MIN");
  sp();
  return generate_subexpression(h.expression);
}

GenStatus Generator::visit_PipeOperator(const PipeOperator& p) {
  QL_GEN_TRY(generate_subexpression(p.this_));
  output += " |> ";
  return generate_subexpression(p.expression);
}

GenStatus Generator::visit_ForIn(const ForIn& f) {
  kw("FOR");
  sp();
  QL_GEN_TRY(generate_subexpression(f.this_));
  sp_kw_sp("DO");
  return generate_subexpression(f.expression);
}

// ---------------------------------------------------------------- locking and hierarchies

GenStatus Generator::generate_lock(const Lock& l) {
  // The key strength counts where the target has it, and it reads differently on each side: with
  // key set, an update lock becomes FOR NO KEY UPDATE and a share lock FOR KEY SHARE. Without it
  // both fall back to the plain forms. LOCK IN SHARE MODE has no place for it and ignores it.
  const bool key = l.key && config_->lock_key_strength;
  if (l.update) {
    kw(key ? "FOR NO KEY UPDATE" : "FOR UPDATE");
  } else if (config_->share_lock_in_share_mode) {
    kw("LOCK IN SHARE MODE");
  } else {
    kw(key ? "FOR KEY SHARE" : "FOR SHARE");
  }
  // The table list goes between the lock strength and the wait marker. Where the target takes no
  // list it is left out without an error, and the rest of the lock is still written.
  if (!l.expressions.empty() && config_->lock_of_tables) {
    sp_kw_sp("OF");
    QL_GEN_TRY(expressions(l.expressions));
  }
  if (l.wait) {
    // A wait of seconds from a source that has one reaches a target without it as the lock that waits
    // as long as it must (no wait at all for 0 seconds); the rows it reads are the same.
    const bool timed = !l.wait->is(Kind::Boolean);
    // This needs a known source dialect; without one a wait time is written as it stands. From a
    // source with wait seconds to a target without them, WAIT 5 adds nothing and WAIT 0 becomes
    // NOWAIT. The return keeps the WAIT branch below from writing the number as well.
    if (timed && config_->source_dialect && dialect_semantics(config_->source_dialect).lock_wait_seconds &&
        !dialect_semantics(config_->dialect).lock_wait_seconds) {
      if (generator::is_number_text(*l.wait, "0")) sp_kw("NOWAIT");
      return {};
    }
    // Boolean markers: TRUE is NOWAIT, FALSE is SKIP LOCKED; anything else is a wait time.
    if (const BooleanLiteral* b = l.wait->get_if<Kind::Boolean>()) {
      sp_kw(b->value ? "NOWAIT" : "SKIP LOCKED");
    } else {
      sp_kw_sp("WAIT");
      QL_GEN_TRY(generate_subexpression(*l.wait));
    }
  }
  return {};
}

GenStatus Generator::visit_Lock(const Lock& l) { return generate_lock(l); }

GenStatus Generator::generate_connect(const Connect& c) {
  // The status that unsupported returns decides what follows: an error leaves through QL_GEN_TRY,
  // and otherwise the clause is still written below in its CONNECT BY form.
  if (!facts_->connect_by) {
    write_bare_break();
    QL_GEN_TRY(unsupported("CONNECT BY requires manual conversion to recursive CTE"));
  }
  // START WITH is optional and is written ahead of CONNECT BY, each after its own break. NOCYCLE
  // belongs between CONNECT BY and the condition.
  if (c.start) {
    write_bare_break();
    kw("START WITH");
    sp();
    QL_GEN_TRY(generate_subexpression(*c.start));
  }
  write_bare_break();
  kw("CONNECT BY");
  if (c.nocycle) sp_kw("NOCYCLE");
  sp();
  return generate_subexpression(c.connect);
}

GenStatus Generator::visit_Connect(const Connect& c) { return generate_connect(c); }

GenStatus Generator::visit_ConnectByRoot(const ConnectByRoot& c) {
  kw("CONNECT_BY_ROOT");
  sp();
  return generate_subexpression(c.this_);
}

// ---------------------------------------------------------------- pseudocolumns and row counts

GenStatus Generator::visit_Pseudocolumn(const Pseudocolumn& p) {
  // The Oracle names keep their case whatever the keyword case.
  switch (p.kind) {
    case PseudocolumnKind::Rownum:
      // ROWNUM is the one name here that can be refused: it needs both a target without the
      // pseudocolumn and output meant for a particular dialect. The check stands before the write,
      // so a refusal adds no text.
      if (!facts_->rownum_pseudocolumn && writes_for_a_dialect()) return refuse("ROWNUM");
      output += "ROWNUM";
      break;
    case PseudocolumnKind::Rowid: output += "ROWID"; break;
    case PseudocolumnKind::Level: output += "LEVEL"; break;
    case PseudocolumnKind::ObjectId: output += "OBJECT_ID"; break;
    case PseudocolumnKind::ObjectValue: output += "OBJECT_VALUE"; break;
    case PseudocolumnKind::Sysdate:
      // SYSDATE is respelled for the target. The CURRENT_TIMESTAMP forms go through kw and follow
      // the keyword case, unlike the names appended directly to the output.
      switch (facts_->sysdate_form) {
        case SysdateForm::Sysdate: output += "SYSDATE"; break;
        case SysdateForm::CurrentTimestamp: kw("CURRENT_TIMESTAMP"); break;
        case SysdateForm::CurrentTimestampCall:
          kw("CURRENT_TIMESTAMP");
          output += "()";
          break;
      }
      break;
  }
  return {};
}

GenStatus Generator::visit_QueryOption(const QueryOption& q) {
  QL_GEN_TRY(generate_subexpression(q.this_));
  if (q.expression) {
    output += " = ";
    QL_GEN_TRY(generate_subexpression(*q.expression));
  }
  return {};
}

GenStatus Generator::visit_Offset(const Offset& o) {
  kw("OFFSET");
  sp();
  QL_GEN_TRY(generate_subexpression(o.this_));
  // ROWS needs both the flag on the node and a target that accepts it; otherwise OFFSET 5 ROWS
  // comes out as OFFSET 5.
  if (o.rows == true && facts_->offset_node_rows) sp_kw("ROWS");
  return {};
}

GenStatus Generator::visit_LimitOptions(const LimitOptions& l) {
  if (l.percent) sp_kw("PERCENT");
  if (l.rows) sp_kw("ROWS");
  // WITH TIES and ONLY exclude each other, and ties win. With rows alone the text is ROWS ONLY,
  // with rows and ties it is ROWS WITH TIES, and percent alone gets no ONLY. Each piece brings its
  // own leading space, so the node can directly follow a row count.
  if (l.with_ties) {
    sp_kw("WITH TIES");
  } else if (l.rows) {
    sp_kw("ONLY");
  }
  return {};
}

GenStatus Generator::visit_FormatPhrase(const FormatPhrase& f) {
  QL_GEN_TRY(generate_subexpression(f.this_));
  output += " (";
  kw("FORMAT");
  output += " '";
  // The format sits in a single-quoted literal, so a quote inside it is doubled: a'b is written as
  // 'a''b'. Left single, it would end the literal early.
  for (char c : f.format) {
    if (c == '\'') output += '\'';
    output += c;
  }
  output += "')";
  return {};
}

// ---------------------------------------------------------------- sort and distribution lists

GenStatus Generator::visit_SortBy(const SortBy& s) {
  kw("SORT BY");
  sp();
  // The items are Ordered nodes, so they go through generate_ordered and not through expressions,
  // which the plain lists use.
  return list(s.expressions, ", ", [this](const Ordered& o) { return generate_ordered(o); });
}

GenStatus Generator::visit_ClusterBy(const ClusterBy& c) {
  kw("CLUSTER BY");
  sp();
  return parens([&] { return list(c.expressions, ", ", [this](const Ordered& o) { return generate_ordered(o); }); });
}

GenStatus Generator::visit_DistributeBy(const DistributeBy& d) {
  kw("DISTRIBUTE BY");
  sp();
  return expressions(d.expressions);
}

GenStatus Generator::visit_Schema(const Schema& s) {
  // Both parts are optional: the result is t (a, b), t, (a, b) or nothing. The space is written
  // when there is something on both sides of it.
  if (s.this_) QL_GEN_TRY(generate_subexpression(*s.this_));
  if (!s.expressions.empty()) {
    if (s.this_) sp();
    QL_GEN_TRY(parens([&] { return expressions(s.expressions); }));
  }
  return {};
}

GenStatus Generator::generate_select_distribute_by(const std::vector<Expression>& items) {
  if (items.empty()) return {};
  if (config_->pretty) {
    sep_kw("DISTRIBUTE BY");
    output += '\n';
    // The scope must stay open while list runs, since write_indent reads the deeper level for each
    // item. It closes on return, also when an item fails.
    IndentScope indent(*this);
    return list(items, ",\n", [this](const Expression& e) {
      write_indent();
      return generate_subexpression(e);
    });
  }
  sp_kw_sp("DISTRIBUTE BY");
  return expressions(items);
}

GenStatus Generator::generate_with_fill(const WithFill& w) {
  kw("WITH FILL");
  // Writes one optional bound with its keyword, or nothing when the value is absent. The calls
  // below fix the order: bounds 1 and 10 with step 2 give WITH FILL FROM 1 TO 10 STEP 2.
  auto part = [&](std::string_view keyword, const std::optional<Expression>& value) -> GenStatus {
    if (!value) return {};
    sp_kw_sp(keyword);
    return generate_subexpression(*value);
  };
  QL_GEN_TRY(part("FROM", w.from_));
  QL_GEN_TRY(part("TO", w.to));
  QL_GEN_TRY(part("STEP", w.step));
  QL_GEN_TRY(part("STALENESS", w.staleness));
  if (w.interpolate) {
    sp_kw_sp("INTERPOLATE");
    QL_GEN_TRY(parens([&] { return generate_interpolate_item(*w.interpolate); }));
  }
  return {};
}

GenStatus Generator::visit_WithFill(const WithFill& w) { return generate_with_fill(w); }

GenStatus Generator::generate_interpolate_item(const Expression& e) {
  // The alias is turned round here: an alias a over the expression a + 1 is written a AS a + 1,
  // not a + 1 AS a.
  if (const Alias* a = e.get_if<Kind::Alias>()) {
    // The filled column first, then what fills it.
    QL_GEN_TRY(generate_identifier(a->alias));
    sp_kw_sp("AS");
    return generate_subexpression(a->this_);
  }
  // The recursion adds no parentheses, so ((a, b), c) becomes a, b, c inside the single pair that
  // generate_with_fill writes. Each level goes through maybe_grow because the nesting depth comes
  // from the input.
  if (const Tuple* t = e.get_if<Kind::Tuple>())
    // Nested tuples flatten into the one list.
    return list(t->expressions, ", ",
                [this](const Expression& x) { return maybe_grow([&] { return generate_interpolate_item(x); }); });
  return generate_subexpression(e);
}

// ---------------------------------------------------------------- GET and tag wrappers

GenStatus Generator::visit_Get(const Get& g) {
  kw("GET");
  sp();
  QL_GEN_TRY(generate_subexpression(g.this_));
  if (g.target) {
    sp();
    QL_GEN_TRY(generate_subexpression(*g.target));
  }
  // Properties follow one another with spaces, not commas.
  for (const auto& p : g.properties) {
    sp();
    QL_GEN_TRY(generate_subexpression(p));
  }
  return {};
}

GenStatus Generator::visit_Tag(const Tag& t) {
  // The three parts are optional and join with no separator, so any space between them has to come
  // from the parts themselves.
  if (t.prefix) QL_GEN_TRY(generate_subexpression(*t.prefix));
  if (t.this_) QL_GEN_TRY(generate_subexpression(*t.this_));
  if (t.postfix) QL_GEN_TRY(generate_subexpression(*t.postfix));
  return {};
}

}  // namespace vernatic
