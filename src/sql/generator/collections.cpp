// Structured values: array literals, STRUCT values (OBJECT_CONSTRUCT and brace literals where the
// target spells them so), tuples (one element a line in pretty mode when they are long) and
// ARRAY_CONSTRUCT_COMPACT.
#include "sql/dialects/parser_features.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

bool is_struct_call(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  // The length test comes first, so the loop below can read six characters without going past the
  // end of the name. The comparison ignores case: STRUCT and Struct both match.
  if (!f || f->name.size() != 6) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (generator::ascii_lower(f->name[i]) != "struct"[i]) return false;
  return true;
}

Identifier plain_identifier(const std::string& name) {
  Identifier id;
  id.name = name;
  return id;
}

// The field names of a first array element that names all its fields; empty when it does not.
std::vector<std::string> struct_field_names(const Expression& first) {
  // A single unnamed field gives up the whole list, as does a first element that is no struct. The
  // caller then clones the array unchanged.
  std::vector<std::string> names;
  if (const Struct* s = first.get_if<Kind::Struct>()) {
    for (const auto& field : s->fields) {
      if (!field.first) return {};
      names.push_back(*field.first);
    }
  } else if (is_struct_call(first)) {
    for (const Expression& arg : first.get<Kind::Function>().args) {
      const Alias* a = arg.get_if<Kind::Alias>();
      if (!a) return {};
      names.push_back(a->alias.name);
    }
  }
  return names;
}

}  // namespace

namespace generator {

// Returns as many elements as it was given, in the same order, all of them fresh clones. Field
// names come from the first element and fill gaps by position: after STRUCT(1 AS a, 2 AS b), an
// element STRUCT(3 AS x, 4) becomes STRUCT(3 AS x, 4 AS b).
std::vector<Expression> propagate_struct_field_names(const std::vector<Expression>& elements) {
  std::vector<Expression> out;
  out.reserve(elements.size());
  const std::vector<std::string> names =
      elements.empty() ? std::vector<std::string>{} : struct_field_names(elements.front());
  for (const Expression& e : elements) {
    if (!names.empty()) {
      // A differing field count leaves no sure match by position, so such an element is cloned as
      // it is. Equal counts also keep names[i] in range below.
      if (const Struct* s = e.get_if<Kind::Struct>(); s && s->fields.size() == names.size()) {
        bool unnamed = false;
        for (const auto& field : s->fields) unnamed = unnamed || !field.first;
        if (unnamed) {
          Struct named;
          for (std::size_t i = 0; i < s->fields.size(); ++i)
            named.fields.emplace_back(s->fields[i].first ? s->fields[i].first : names[i], s->fields[i].second.clone());
          out.push_back(Expression::make<Kind::Struct>(std::move(named)));
          continue;
        }
      } else if (is_struct_call(e) && e.get<Kind::Function>().args.size() == names.size()) {
        const Function& call = e.get<Kind::Function>();
        bool bare = false;
        // The call is rebuilt when at least one argument lacks an alias; with all of them named it
        // falls through to the plain clone.
        for (const Expression& arg : call.args) bare = bare || !arg.is(Kind::Alias);
        if (bare) {
          Function named;
          named.name = call.name;
          named.distinct = call.distinct;
          named.trailing_comments = call.trailing_comments;
          named.use_bracket_syntax = call.use_bracket_syntax;
          named.no_parens = call.no_parens;
          named.quoted = call.quoted;
          for (std::size_t i = 0; i < call.args.size(); ++i) {
            if (call.args[i].is(Kind::Alias)) {
              named.args.push_back(call.args[i].clone());
              continue;
            }
            Alias a;
            a.this_ = call.args[i].clone();
            a.alias = plain_identifier(names[i]);
            named.args.push_back(Expression::make<Kind::Alias>(std::move(a)));
          }
          out.push_back(Expression::make<Kind::Function>(std::move(named)));
          continue;
        }
      }
    }
    out.push_back(e.clone());
  }
  return out;
}

}  // namespace generator

GenStatus Generator::visit_Array(const Array& a) {
  if (!facts_->array_values) return refuse("ARRAY");
  // One writer serves both the original list and the one with names filled in. The filled list is
  // a temporary that lives until the write call has returned, so passing it by reference holds.
  auto write = [&](const std::vector<Expression>& items) -> GenStatus {
    // The keyword and the bracket shape are separate choices: ARRAY[1, 2] by default, [1, 2] when
    // only brackets are wanted, and round marks in place of square ones where the target has
    // parenthesised literals.
    if (!config_->array_bracket_only) kw("ARRAY");
    const bool round = facts_->array_literal_parens;
    output += round ? '(' : '[';
    QL_GEN_TRY(expressions(items));
    output += round ? ')' : ']';
    return {};
  };
  if (facts_->array_struct_names_propagate && a.expressions.size() >= 2)
    return write(generator::propagate_struct_field_names(a.expressions));
  return write(a.expressions);
}

GenStatus Generator::visit_Struct(const Struct& s) {
  // The key of a field in the keyed forms: its name, or _ and its position.
  auto key = [&](const std::optional<std::string>& name, std::size_t i) {
    if (name) {
      write_string_literal(*name);
    } else {
      output += "'_";
      output += std::to_string(i);
      output += '\'';
    }
  };
  // The three spellings are tried in a fixed order, so OBJECT_CONSTRUCT wins if curly braces are
  // configured too. An unnamed 1 and a field b of 2 give OBJECT_CONSTRUCT('_0', 1, 'b', 2), then
  // {'_0': 1, 'b': 2}, then STRUCT(1, 2 AS b). Positions start at 0 and count named fields as
  // well.
  if (facts_->struct_literal_object_construct) {
    kw("OBJECT_CONSTRUCT");
    output += '(';
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
      if (i) output += ", ";
      key(s.fields[i].first, i);
      output += ", ";
      QL_GEN_TRY(generate_subexpression(s.fields[i].second));
    }
    output += ')';
    return {};
  }
  if (config_->struct_curly_braces) {
    output += '{';
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
      if (i) output += ", ";
      key(s.fields[i].first, i);
      output += ": ";
      QL_GEN_TRY(generate_subexpression(s.fields[i].second));
    }
    output += '}';
    return {};
  }
  kw("STRUCT");
  output += '(';
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    if (i) output += ", ";
    QL_GEN_TRY(generate_subexpression(s.fields[i].second));
    const auto& name = s.fields[i].first;
    // An unnamed field stays bare here; the made-up position keys belong to the keyed forms above.
    if (!name) continue;
    sp_kw_sp("AS");
    // The field keeps no quoting of its own: any name that would not read back as itself is quoted.
    write_identifier_name(*name, !generator::is_plain_name(*name));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_Tuple(const Tuple& t) {
  // A pair whose second element is a table alias is an aliased expression, not a row of values: it
  // is written as expression AS alias, with no parentheses around the two.
  if (t.expressions.size() == 2 && t.expressions[1].is(Kind::TableAlias)) {
    QL_GEN_TRY(generate_subexpression(t.expressions[0]));
    sp_kw_sp("AS");
    return generate_subexpression(t.expressions[1]);
  }
  if (config_->pretty && t.expressions.size() >= 2) {
    // Each element is rendered on the side to learn its length, then rendered again when it is
    // written. The sum leaves out parentheses and separators: elements of 30 and 50 characters
    // make 80, which under a limit of 80 stays on one line.
    std::size_t total = 0;
    for (const Expression& e : t.expressions) {
      auto text = generate_detached(e);
      if (!text) return unexpected(std::move(text).error());
      total += text->size();
    }
    if (total > config_->max_text_width) {
      output += "(\n";
      {
        // The inner block ends the deeper indent before the closing parenthesis is written, so
        // that parenthesis lines up with the enclosing level and not with the elements.
        IndentScope deeper(*this);
        for (std::size_t i = 0; i < t.expressions.size(); ++i) {
          if (i) output += ",\n";
          write_indent();
          QL_GEN_TRY(generate_subexpression(t.expressions[i]));
        }
      }
      output += '\n';
      write_indent();
      output += ')';
      return {};
    }
  }
  // Written (a), it would read back as a bracketed a: the comma stays where the reader takes it.
  if (t.trailing_comma && t.expressions.size() == 1 && parser_features(config_->dialect).tuple_trailing_comma) {
    output += '(';
    QL_GEN_TRY(generate_subexpression(t.expressions[0]));
    output += ",)";
    return {};
  }
  return parens([&] { return expressions(t.expressions); });
}

GenStatus Generator::visit_ArrayConstructCompact(const ArrayConstructCompact& a) {
  kw("ARRAY_CONSTRUCT_COMPACT");
  return parens([&] { return expressions(a.expressions); });
}

}  // namespace vernatic
