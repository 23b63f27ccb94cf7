// Element access and call syntax: subscripts and slices, AT, method calls, lambdas, named
// arguments, NEXT VALUE FOR and table arguments. Each is written as the tree records it, in
// every dialect (an index keeps its base).
#include "sql/generator/internal.hpp"

namespace vernatic {

// An arrow-syntax JSON extraction binds looser than a subscript: it needs parentheses there.
bool generator::is_arrow_extraction(const Expression& e, bool scalar_too) {
  const JsonExtractFunc* j = e.get_if<Kind::JsonExtract>();
  if (!j && scalar_too) j = e.get_if<Kind::JsonExtractScalar>();
  return j && j->arrow_syntax;
}

namespace {

bool subscripts_as_written(const Expression& e) {
  return e.is(Kind::Column) || e.is(Kind::Identifier) || e.is(Kind::Placeholder) || e.is(Kind::Subscript) ||
         e.is(Kind::Paren);
}

}  // namespace

// An operator before brackets would take them on its last operand, in every target.
bool Generator::subscript_base_bracketed(const Expression& base) const {
  if (binding_of(base) != Binding::Primary) return true;
  return facts_->subscript_after_name_only && !subscripts_as_written(base);
}

// A target without arrays reads brackets otherwise (SQLite's [a] is a name) or not at all: a
// subscript or slice left for it by the rules is refused, after its base (whose own refusal names
// what it is).
GenStatus Generator::visit_Subscript(const Subscript& s) {
  if (generator::is_arrow_extraction(s.this_, false) || subscript_base_bracketed(s.this_)) {
    QL_GEN_TRY(parens([&] { return generate_subexpression(s.this_); }));
  } else {
    QL_GEN_TRY(generate_subexpression(s.this_));
  }
  if (!facts_->array_values) return refuse("an array subscript");
  output += '[';
  QL_GEN_TRY(generate_subexpression(s.index));
  output += ']';
  return {};
}

GenStatus Generator::visit_ArraySlice(const ArraySlice& s) {
  if (generator::is_arrow_extraction(s.this_, true) || subscript_base_bracketed(s.this_)) {
    QL_GEN_TRY(parens([&] { return generate_subexpression(s.this_); }));
  } else {
    QL_GEN_TRY(generate_subexpression(s.this_));
  }
  if (!facts_->array_values) return refuse("an array slice");
  output += '[';
  if (s.start) QL_GEN_TRY(generate_subexpression(*s.start));
  output += ':';
  if (s.end) QL_GEN_TRY(generate_subexpression(*s.end));
  output += ']';
  return {};
}

GenStatus Generator::visit_Slice(const Slice& s) {
  if (s.this_) QL_GEN_TRY(generate_subexpression(*s.this_));
  output += ':';
  if (s.expression) QL_GEN_TRY(generate_subexpression(*s.expression));
  if (s.step) {
    output += ':';
    QL_GEN_TRY(generate_subexpression(*s.step));
  }
  return {};
}

GenStatus Generator::visit_AtIndex(const AtIndex& a) {
  QL_GEN_TRY(generate_subexpression(a.this_));
  sp_kw_sp("AT");
  return generate_subexpression(a.expression);
}

GenStatus Generator::visit_MethodCall(const MethodCall& m) {
  QL_GEN_TRY(generate_subexpression(m.this_));
  output += '.';
  if (m.method.quoted) {
    generator::append_utf8(output, config_->identifier_quote_char);
    output += m.method.name;
    generator::append_utf8(output, config_->identifier_quote_end);
  } else {
    output += m.method.name;
  }
  return parens([&] { return expressions(m.args); });
}

GenStatus Generator::visit_Lambda(const LambdaExpr& l) {
  if (!facts_->lambda_expressions) return refuse("a lambda expression (x -> ...)");
  auto params = [&] {
    return list(l.parameters, ", ", [this](const Identifier& p) { return generate_identifier(p); });
  };
  if (l.colon) {
    kw("LAMBDA");
    sp();
    QL_GEN_TRY(params());
    output += " : ";
  } else {
    if (l.parameters.size() == 1) {
      QL_GEN_TRY(generate_identifier(l.parameters.front()));
    } else {
      QL_GEN_TRY(parens(params));
    }
    output += " -> ";
  }
  return generate_subexpression(l.body);
}

GenStatus Generator::visit_NamedArgument(const NamedArgument& a) {
  QL_GEN_TRY(generate_identifier(a.name));
  switch (a.separator) {
    case NamedArgSeparator::DArrow: output += " => "; break;
    case NamedArgSeparator::ColonEq: output += " := "; break;
    case NamedArgSeparator::Eq: output += " = "; break;
  }
  return generate_subexpression(a.value);
}

GenStatus Generator::visit_NextValueFor(const NextValueFor& n) {
  kw("NEXT VALUE FOR");
  sp();
  QL_GEN_TRY(generate_subexpression(n.this_));
  if (n.order) {
    sp_kw("OVER");
    output += " (";
    QL_GEN_TRY(generate_subexpression(*n.order));
    output += ')';
  }
  return {};
}

GenStatus Generator::visit_TableArgument(const TableArgument& t) {
  kw(t.prefix);
  sp();
  return generate_subexpression(t.this_);
}

}  // namespace vernatic
