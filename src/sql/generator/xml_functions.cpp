// XML functions: XMLTABLE in its one-line and pretty layouts, XMLGET, CHECK_XML, XMLELEMENT and
// the key-value options.
#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::keyword_call;

namespace {

// The items of a list node, or the node itself.
std::vector<const Expression*> tuple_items(const Expression& e) {
  // The pointers refer into the node passed in, so it must outlive the returned list. An empty
  // tuple gives an empty list.
  std::vector<const Expression*> out;
  if (const Tuple* t = e.get_if<Kind::Tuple>()) {
    for (const Expression& x : t->expressions) out.push_back(&x);
  } else {
    out.push_back(&e);
  }
  return out;
}

}  // namespace

// One line reads XMLTABLE('/r' PASSING doc COLUMNS a INT); the pretty layout starts the row
// expression, each clause and each item on a line of its own.
GenStatus Generator::visit_XMLTable(const XMLTable& x) {
  const bool pretty = config_->pretty;
  // write_indent uses the level in force at the call, so an IndentScope must be opened before
  // newline() runs.
  auto newline = [&] {
    output += '\n';
    write_indent();
  };
  // One item per line one level deeper in the pretty layout, ", " between them otherwise.
  auto items = [&](const std::vector<const Expression*>& list) -> GenStatus {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (pretty) {
        IndentScope deeper(*this);
        newline();
        QL_GEN_TRY(generate_subexpression(*list[i]));
        // In the pretty layout the comma trails its item, because the next item begins with a line
        // break; the last item gets none.
        if (i + 1 < list.size()) output += ',';
      } else {
        if (i > 0) output += ", ";
        QL_GEN_TRY(generate_subexpression(*list[i]));
      }
    }
    return {};
  };
  // Writes only what goes before the keyword. The caller adds the space after it in the one-line
  // layout, since items() breaks the line itself in the pretty one.
  auto clause = [&](std::string_view keyword) {
    if (pretty) {
      newline();
    } else {
      sp();
    }
    kw(keyword);
  };

  kw("XMLTABLE");
  output += '(';
  {
    // This scope closes before the final parenthesis is written, which puts ")" back at the outer
    // level.
    IndentScope body(*this);
    if (pretty) newline();
    if (x.namespaces) {
      kw("XMLNAMESPACES");
      output += '(';
      const Expression& ns = *x.namespaces;
      auto with_default = [&](const Expression& item) -> GenStatus {
        // A namespace without an alias is the default one: 'u' AS p stays as it is, while a bare
        // 'd' becomes DEFAULT 'd'.
        if (!item.is(Kind::Alias)) {
          kw("DEFAULT");
          sp();
        }
        return generate_subexpression(item);
      };
      if (const Tuple* t = ns.get_if<Kind::Tuple>()) {
        QL_GEN_TRY(list(t->expressions, ", ", with_default));
      } else {
        QL_GEN_TRY(with_default(ns));
      }
      output += "), ";
    }
    QL_GEN_TRY(generate_subexpression(x.this_));
    if (x.passing) {
      clause("PASSING");
      if (!pretty) sp();
      QL_GEN_TRY(items(tuple_items(*x.passing)));
    }
    if (x.by_ref) clause("RETURNING SEQUENCE BY REF");
    if (!x.columns.empty()) {
      clause("COLUMNS");
      if (!pretty) sp();
      std::vector<const Expression*> columns;
      for (const Expression& c : x.columns) columns.push_back(&c);
      QL_GEN_TRY(items(columns));
    }
  }
  if (pretty) newline();
  output += ')';
  return {};
}

GenStatus Generator::visit_XMLGet(const XMLGet& x) { return keyword_call(*this, "XMLGET", x.this_, x.expression, x.instance); }
GenStatus Generator::visit_CheckXml(const CheckXml& x) { return keyword_call(*this, "CHECK_XML", x.this_); }

GenStatus Generator::visit_XMLElement(const XMLElement& x) {
  kw("XMLELEMENT");
  output += '(';
  kw(x.evalname ? "EVALNAME" : "NAME");
  sp();
  QL_GEN_TRY(generate_subexpression(x.this_));
  for (const Expression& e : x.expressions) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(e));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_XMLKeyValueOption(const XMLKeyValueOption& x) {
  QL_GEN_TRY(generate_subexpression(x.this_));
  // Without a value the option is the bare key, with no empty parentheses after it.
  if (!x.expression) return {};
  return parens([&] { return generate_subexpression(*x.expression); });
}

}  // namespace vernatic
