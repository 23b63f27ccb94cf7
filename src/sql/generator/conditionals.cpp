// Conditional expressions: CASE (one line, or one item a line in pretty mode when it is long),
// IF in each dialect's spelling, NVL, NVL2 and NULLIF.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// A part of a CASE as measured: its one-line text under default settings.
Result<std::size_t> measured(const Generator& g, std::string_view prefix, const Expression& e) {
  // Works on text generated apart from the output, so measuring writes nothing; an expression that
  // can't be generated passes its error up.
  auto text = g.generate_detached(e);
  if (!text) return unexpected(std::move(text).error());
  return prefix.size() + text->size();
}

}  // namespace

// Chooses the layout before writing CASE, since written text is not taken back. For CASE WHEN a
// THEN b END the total is 4 + 6 + 6 + 3 = 19, while the line itself has 22 characters: the three
// blanks between parts are left out.
GenStatus Generator::visit_Case(const Case& c) {
  bool multi_line = false;
  if (config_->pretty) {
    // The parts without the blanks or breaks between them.
    std::size_t total = c.operand ? 0 : 4;
    auto add = [&](std::string_view prefix, const Expression& e) -> GenStatus {
      auto n = measured(*this, prefix, e);
      if (!n) return unexpected(std::move(n).error());
      total += *n;
      return {};
    };
    // With an operand the prefix brings in CASE and its blank, which is why the total then starts
    // at 0 and not at 4.
    if (c.operand) QL_GEN_TRY(add("CASE ", *c.operand));
    for (const auto& [condition, result] : c.whens) {
      QL_GEN_TRY(add("WHEN ", condition));
      QL_GEN_TRY(add("THEN ", result));
    }
    if (c.else_) QL_GEN_TRY(add("ELSE ", *c.else_));
    total += 3;
    // A total equal to max_text_width still stays on one line.
    multi_line = total > config_->max_text_width;
  }
  kw("CASE");
  QL_GEN_TRY(sp_value(c.operand));
  if (multi_line) {
    {
      // The scope ends before END is written, so END lines up with the level of the CASE and not
      // with its items.
      IndentScope deeper(*this);
      auto item = [&](std::string_view keyword, const Expression& e) -> GenStatus {
        // The break comes before each item, which leaves CASE and its operand together on the
        // first line.
        output += '\n';
        write_indent();
        kw(keyword);
        sp();
        return generate_subexpression(e);
      };
      for (const auto& [condition, result] : c.whens) {
        QL_GEN_TRY(item("WHEN", condition));
        QL_GEN_TRY(item("THEN", result));
      }
      if (c.else_) QL_GEN_TRY(item("ELSE", *c.else_));
    }
    output += '\n';
    write_indent();
    kw("END");
  } else {
    for (const auto& [condition, result] : c.whens) {
      sp_kw_sp("WHEN");
      QL_GEN_TRY(generate_subexpression(condition));
      sp_kw_sp("THEN");
      QL_GEN_TRY(generate_subexpression(result));
    }
    QL_GEN_TRY(sp_kw_value("ELSE", c.else_));
    sp_kw("END");
  }
  write_comments(c.comments);
  return {};
}

// For condition a and values b and c the forms are CASE WHEN a THEN b ELSE c END, IF a THEN b ELSE
// c ENDIF, and a call such as IF(a, b, c). The first two return inside the switch; Call leaves it
// for the code below.
GenStatus Generator::visit_IfFunc(const IfFunc& x) {
  switch (facts_->if_form) {
    case IfForm::CaseWhen:
      kw("CASE WHEN");
      sp();
      QL_GEN_TRY(generate_subexpression(x.condition));
      sp_kw_sp("THEN");
      QL_GEN_TRY(generate_subexpression(x.true_value));
      QL_GEN_TRY(sp_kw_value("ELSE", x.false_value));
      sp_kw("END");
      return {};
    case IfForm::ThenEndif:
      kw("IF");
      sp();
      QL_GEN_TRY(generate_subexpression(x.condition));
      sp_kw_sp("THEN");
      QL_GEN_TRY(generate_subexpression(x.true_value));
      QL_GEN_TRY(sp_kw_value("ELSE", x.false_value));
      sp_kw("ENDIF");
      return {};
    case IfForm::Call: break;
  }
  // The function's own spelling, whatever the keyword case.
  output += facts_->if_function_name;
  return parens([&]() -> GenStatus {
    QL_GEN_TRY(generate_subexpression(x.condition));
    output += ", ";
    QL_GEN_TRY(generate_subexpression(x.true_value));
    // Without a false value the call has two arguments, not an empty third one.
    if (x.false_value) {
      output += ", ";
      QL_GEN_TRY(generate_subexpression(*x.false_value));
    }
    return {};
  });
}

GenStatus Generator::visit_Nvl(const BinaryFunc& f) {
  // The name kept in the node wins over the dialect's own. The view borrows from the node or the
  // facts, both of which outlive this call.
  const std::string_view name = f.original_name ? std::string_view(*f.original_name) : facts_->nvl_function;
  return generate_function_form(name, f.this_, f.expression);
}

GenStatus Generator::visit_Nvl2(const Nvl2Func& f) {
  // Written as a keyword, so it follows the keyword case, unlike the IF function's name above.
  kw("NVL2");
  return parens([&]() -> GenStatus {
    QL_GEN_TRY(generate_subexpression(f.this_));
    output += ", ";
    QL_GEN_TRY(generate_subexpression(f.true_value));
    output += ", ";
    return generate_subexpression(f.false_value);
  });
}

GenStatus Generator::visit_Nullif(const Nullif& f) { return generate_function_form("NULLIF", f.this_, f.expression); }

}  // namespace vernatic
