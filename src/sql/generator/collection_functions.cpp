// Array, list and map functions, the higher-order calls over them, UNNEST and COLUMNS.
#include <algorithm>
#include <string>
#include <vector>

#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::forms_of;
using generator::keyword_call;

namespace {

// MAP(k1, v1, k2, v2, ...): pairs up to the shorter of the two lists.
template <typename M>
GenStatus write_map_pairs(Generator& g, const M& m) {
  // A template because Map and VarMap are separate node types that both carry keys and values. As
  // a free function it writes through write_text where the visitors append to output.
  g.kw("MAP");
  g.write_text("(");
  // Taking the smaller count keeps both index reads in range: 3 keys with 2 values give two pairs,
  // and two empty lists give MAP().
  const std::size_t n = std::min(m.keys.size(), m.values.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) g.write_text(", ");
    QL_GEN_TRY(g.generate_subexpression(m.keys[i]));
    g.write_text(", ");
    QL_GEN_TRY(g.generate_subexpression(m.values[i]));
  }
  g.write_text(")");
  return {};
}

}  // namespace

GenStatus Generator::visit_Map(const Map& m) {
  // Refused before anything is written, so no half-finished map is left in the output. VarMap and
  // MapFunc make the same check first.
  if (!facts_->map_values) return refuse("MAP");
  return write_map_pairs(*this, m);
}
GenStatus Generator::visit_VarMap(const VarMap& m) {
  if (!facts_->map_values) return refuse("MAP");
  return write_map_pairs(*this, m);
}

GenStatus Generator::visit_ToMap(const ToMap& m) {
  // A query as the argument keeps the call form, MAP(SELECT ...), whichever literal form the
  // target uses.
  if (m.this_.is(Kind::Select)) return keyword_call(*this, "MAP", m.this_);
  // One flag picks the opening, the pair separator and the closing, and the three must agree: a
  // key k with value v gives MAP {k: v} with braces and MAP[k => v] without.
  const bool braces = forms_of(*this).to_map_braces;
  kw("MAP");
  output += braces ? " {" : "[";
  if (const Struct* s = m.this_.get_if<Kind::Struct>()) {
    for (std::size_t i = 0; i < s->fields.size(); ++i) {
      if (i > 0) output += ", ";
      const Expression& value = s->fields[i].second;
      // The key and value come from the two sides of the PropertyEQ; the name half of the struct
      // field is not read. Another kind of value is written alone, with no separator.
      if (value.is(Kind::PropertyEQ)) {
        const BinaryOp& pair = value.get<Kind::PropertyEQ>();
        QL_GEN_TRY(generate_subexpression(pair.left));
        output += braces ? ": " : " => ";
        QL_GEN_TRY(generate_subexpression(pair.right));
      } else {
        QL_GEN_TRY(generate_subexpression(value));
      }
    }
  }
  output += braces ? "}" : "]";
  return {};
}

GenStatus Generator::visit_MapCat(const MapCat& m) { return keyword_call(*this, "MAP_CAT", m.this_, m.expression); }
GenStatus Generator::visit_MapPick(const MapPick& m) {
  return keyword_call(*this, "MAP_PICK", m.this_, m.expressions);
}

GenStatus Generator::visit_List(const List& l) {
  // A single query takes the call form even where the target writes lists in brackets; a list of
  // two or more items, queries or not, follows list_brackets.
  if (l.expressions.size() == 1 && l.expressions[0].is(Kind::Select)) return keyword_call(*this, "LIST", l.expressions);
  if (!forms_of(*this).list_brackets) return keyword_call(*this, "LIST", l.expressions);
  kw("LIST");
  output += '[';
  QL_GEN_TRY(expressions(l.expressions));
  output += ']';
  return {};
}

GenStatus Generator::visit_ArrayAll(const ArrayAll& a) { return keyword_call(*this, "ARRAY_ALL", a.this_, a.expression); }
GenStatus Generator::visit_ArrayAny(const ArrayAny& a) { return keyword_call(*this, "ARRAY_ANY", a.this_, a.expression); }

GenStatus Generator::visit_ArraySum(const ArraySum& a) {
  const FunctionForms& ff = forms_of(*this);
  // The name comes from the target's table. Where it is marked as written it is appended directly,
  // which bypasses the keyword-case handling of keyword_call, and the arguments are added
  // separately.
  if (!ff.array_sum_as_written) return keyword_call(*this, ff.array_sum, a.this_, a.expression);
  output += ff.array_sum;
  return generator::write_arguments(*this, a.this_, a.expression);
}

GenStatus Generator::visit_ArraySort(const ArraySortFunc& a) {
  return keyword_call(*this, "ARRAY_SORT", a.this_, a.comparator);
}
GenStatus Generator::visit_Transform(const Transform& t) {
  return keyword_call(*this, "TRANSFORM", t.this_, t.expression);
}
GenStatus Generator::visit_Reduce(const Reduce& r) {
  return keyword_call(*this, "REDUCE", r.this_, r.initial, r.merge, r.finish);
}

GenStatus Generator::visit_Unnest(const UnnestFunc& u) {
  QL_GEN_TRY(keyword_call(*this, "UNNEST", u.this_, u.expressions));
  auto as = [&](const Identifier& id) -> GenStatus {
    sp_kw_sp("AS");
    return generate_identifier(id);
  };
  // Without ordinality there is at most one name to write, and offset_alias plays no part.
  if (!u.with_ordinality) {
    if (u.alias) QL_GEN_TRY(as(*u.alias));
    return {};
  }
  if (config_->unnest_with_ordinality) {
    sp_kw("WITH ORDINALITY");
    if (u.alias) QL_GEN_TRY(as(*u.alias));
    return {};
  }
  // With both names, x for the value and i for the position, this gives UNNEST(a) AS x WITH OFFSET
  // AS i. The value's name has to be written before WITH OFFSET, so the test comes ahead of the
  // keyword.
  if (u.alias && u.offset_alias) QL_GEN_TRY(as(*u.alias));
  sp_kw("WITH OFFSET");
  if (u.offset_alias) return as(*u.offset_alias);
  // A lone alias x lands after the keyword, as WITH OFFSET AS x. With no name at all the position
  // is called offset.
  if (u.alias) return as(*u.alias);
  output += " AS offset";
  return {};
}

GenStatus Generator::visit_Columns(const Columns& c) {
  if (c.unpack) {
    // The star is written for a literal TRUE alone; FALSE or any other expression in unpack leaves
    // plain COLUMNS(...).
    const BooleanLiteral* b = c.unpack->get_if<Kind::Boolean>();
    if (b && b->value) output += '*';
  }
  return keyword_call(*this, "COLUMNS", c.this_);
}

}  // namespace vernatic

namespace vernatic {

namespace {

// Returns a borrowed pointer into the expression, valid as long as that expression lives, or
// nullptr when it is not a call named struct.
const std::vector<Expression>* struct_call_args(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  return f && generator::name_is(f->name, "struct") ? &f->args : nullptr;
}

// The field names of an array's first struct element, when every field has one.
std::vector<std::string> first_struct_names(const Expression& first) {
  // All or nothing: one unnamed field empties the result. An element that is not a struct and a
  // struct with no fields also give an empty list, which the caller reads as nothing to fill in.
  std::vector<std::string> names;
  if (const Struct* s = first.get_if<Kind::Struct>()) {
    for (const auto& [name, value] : s->fields) {
      if (!name) return {};
      names.push_back(*name);
    }
  } else if (const auto* args = struct_call_args(first)) {
    for (const Expression& a : *args) {
      const Alias* al = a.get_if<Kind::Alias>();
      if (!al) return {};
      names.push_back(al->alias.name);
    }
  }
  return names;
}

}  // namespace

namespace generator {

// Copies the elements in order and gives unnamed struct fields the names of the first element:
// STRUCT(1 AS a, 2 AS b), STRUCT(3, 4) makes the second one STRUCT(3 AS a, 4 AS b). The input is
// left untouched. An element with another field count is cloned as it is.
std::vector<Expression> fill_struct_field_names(const std::vector<Expression>& elements) {
  std::vector<Expression> out;
  out.reserve(elements.size());
  const std::vector<std::string> names = elements.empty() ? std::vector<std::string>{} : first_struct_names(elements[0]);
  for (const Expression& e : elements) {
    if (!names.empty()) {
      // Equal sizes are what make names[i] valid in the loop below, so this test must stay ahead
      // of it.
      if (const Struct* s = e.get_if<Kind::Struct>(); s && s->fields.size() == names.size()) {
        bool unnamed = false;
        for (const auto& f : s->fields) unnamed = unnamed || !f.first;
        if (unnamed) {
          Struct named;
          // A name the field already has wins over the one from the first element; the value is
          // cloned because the source node is const.
          for (std::size_t i = 0; i < names.size(); ++i)
            named.fields.emplace_back(s->fields[i].first ? s->fields[i].first : names[i], s->fields[i].second.clone());
          out.push_back(Expression::make<Kind::Struct>(std::move(named)));
          // Skips the plain clone at the end of the loop, which would otherwise add the element a
          // second time.
          continue;
        }
      }
      if (const auto* args = struct_call_args(e); args && args->size() == names.size()) {
        bool unnamed = false;
        for (const Expression& a : *args) unnamed = unnamed || !a.is(Kind::Alias);
        if (unnamed) {
          const Function& f = e.get<Kind::Function>();
          // The call is rebuilt by hand because its arguments change. Any other property of the
          // call that has to survive must be carried over here, as the assignments below do.
          Function copy;
          copy.name = f.name;
          copy.distinct = f.distinct;
          copy.trailing_comments = f.trailing_comments;
          copy.use_bracket_syntax = f.use_bracket_syntax;
          copy.no_parens = f.no_parens;
          copy.quoted = f.quoted;
          for (std::size_t i = 0; i < names.size(); ++i) {
            if ((*args)[i].is(Kind::Alias)) {
              copy.args.push_back((*args)[i].clone());
            } else {
              Alias al;
              al.this_ = (*args)[i].clone();
              al.alias.name = names[i];
              copy.args.push_back(Expression::make<Kind::Alias>(std::move(al)));
            }
          }
          out.push_back(Expression::make<Kind::Function>(std::move(copy)));
          continue;
        }
      }
    }
    out.push_back(e.clone());
  }
  return out;
}

}  // namespace generator

GenStatus Generator::visit_ArrayFunc(const ArrayConstructor& a) {
  // Any spelling of the value would read back there as a name or not at all.
  if (!facts_->array_values) return refuse("ARRAY");
  const FunctionForms& ff = forms_of(*this);
  std::vector<Expression> filled;
  // Names are taken from the first element for the later ones, so a single element has nothing to
  // gain and skips the copying.
  const bool fill = ff.array_struct_names_filled && a.expressions.size() >= 2;
  if (fill) filled = generator::fill_struct_field_names(a.expressions);
  // This binds to one of two existing lists without copying. The filled list is declared outside
  // the condition so that it lives as long as this reference.
  const std::vector<Expression>& items = fill ? filled : a.expressions;

  bool one_per_line = false;
  if (config_->pretty && !items.empty()) {
    // The width is measured on the items as they will be written, with filled names included, and
    // before any output, so a failure leaves nothing behind. A width equal to max_text_width still
    // fits on one line.
    auto width = generator::one_line_width(*this, items);
    if (!width) return unexpected(std::move(width).error());
    one_per_line = *width > config_->max_text_width;
  }

  // The closing mark is changed wherever a round opening is chosen, so the pair matches at the
  // end.
  std::string_view close = "]";
  if (a.bracket_notation) {
    switch (ff.array_bracket_form) {
      case ArrayBracketForm::KeywordBrackets:
        kw("ARRAY");
        output += '[';
        break;
      case ArrayBracketForm::KeywordParens:
        kw("ARRAY");
        output += '(';
        close = ")";
        break;
      case ArrayBracketForm::Bare: output += '['; break;
    }
  } else {
    kw(a.use_list_keyword ? "LIST" : "ARRAY");
    bool has_query = false;
    // Looks at the direct elements only. Where the target asks for it, one query among them turns
    // ARRAY[...] into ARRAY(...).
    for (const Expression& e : items) has_query = has_query || e.is(Kind::Select);
    const bool parens = ff.array_keyword_parens || (ff.array_of_query_parens && has_query);
    output += parens ? '(' : '[';
    if (parens) close = ")";
  }
  if (one_per_line) {
    QL_GEN_TRY(generator::write_one_per_line(*this, items));
  } else {
    QL_GEN_TRY(expressions(items));
  }
  output += close;
  return {};
}

GenStatus Generator::visit_ArrayFilter(const ArrayFilterFunc& a) { return keyword_call(*this, "FILTER", a.this_, a.filter); }
GenStatus Generator::visit_ArrayTransform(const ArrayTransformFunc& a) {
  return keyword_call(*this, "TRANSFORM", a.this_, a.transform);
}
GenStatus Generator::visit_SortArray(const SortArray& s) { return keyword_call(*this, "SORT_ARRAY", s.this_, s.asc); }

// ---- maps

GenStatus Generator::visit_MapFunc(const MapConstructor& m) {
  if (!facts_->map_values) return refuse("MAP");
  // The curly form interleaves the pairs, as in {'a': 1, 'b': 2}, with MAP in front if the node
  // asks for it. The other form writes two parallel arrays, MAP(ARRAY['a', 'b'], ARRAY[1, 2]),
  // where a key and its value are matched by position.
  if (m.curly_brace_syntax) {
    if (m.with_map_keyword) {
      kw("MAP");
      sp();
    }
    output += '{';
    const std::size_t n = std::min(m.keys.size(), m.values.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) output += ", ";
      QL_GEN_TRY(generate_subexpression(m.keys[i]));
      output += ": ";
      QL_GEN_TRY(generate_subexpression(m.values[i]));
    }
    output += '}';
    return {};
  }
  kw("MAP");
  output += '(';
  kw("ARRAY");
  output += '[';
  QL_GEN_TRY(expressions(m.keys));
  output += "], ";
  kw("ARRAY");
  output += '[';
  QL_GEN_TRY(expressions(m.values));
  output += "])";
  return {};
}

GenStatus Generator::visit_MapDelete(const MapDelete& m) {
  return keyword_call(*this, "MAP_DELETE", m.this_, m.expressions);
}
GenStatus Generator::visit_MapInsert(const MapInsert& m) {
  return keyword_call(*this, "MAP_INSERT", m.this_, m.key, m.value, m.update_flag);
}

GenStatus Generator::visit_StrToMap(const StrToMap& s) {
  // Where the target needs no spelled-out defaults, the delimiters are passed on as the node has
  // them. Otherwise each missing one is filled in separately: with neither given, the result is
  // STR_TO_MAP(s, ',', ':').
  if (!forms_of(*this).str_to_map_default_delimiters)
    return keyword_call(*this, "STR_TO_MAP", s.this_, s.pair_delim, s.key_value_delim);
  kw("STR_TO_MAP");
  output += '(';
  QL_GEN_TRY(generate_subexpression(s.this_));
  output += ", ";
  if (s.pair_delim) {
    QL_GEN_TRY(generate_subexpression(*s.pair_delim));
  } else {
    output += "','";
  }
  output += ", ";
  if (s.key_value_delim) {
    QL_GEN_TRY(generate_subexpression(*s.key_value_delim));
  } else {
    output += "':'";
  }
  output += ')';
  return {};
}

// ---- structs and objects

GenStatus Generator::visit_NamedStruct(const NamedStructFunc& n) {
  return keyword_call(*this, "NAMED_STRUCT", n.pairs);
}

GenStatus Generator::visit_StructFunc(const StructConstructor& s) {
  kw("STRUCT");
  output += '(';
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    if (i > 0) output += ", ";
    const auto& [name, value] = s.fields[i];
    // A named field reads value AS name, as every dialect with STRUCT(...) writes it.
    QL_GEN_TRY(generate_subexpression(value));
    if (name) {
      sp_kw_sp("AS");
      QL_GEN_TRY(generate_identifier(*name));
    }
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_StructExtract(const StructExtractFunc& s) {
  // The call form takes the field name as a string, so quotes in it are doubled: a field o'x gives
  // STRUCT_EXTRACT(s, 'o''x'). The dotted form takes it as an identifier and leaves quoting to
  // generate_identifier.
  if (forms_of(*this).struct_extract_call) {
    kw("STRUCT_EXTRACT");
    output += '(';
    QL_GEN_TRY(generate_subexpression(s.this_));
    output += ", '";
    for (char c : s.field.name) {
      if (c == '\'') output += '\'';
      output += c;
    }
    output += "')";
    return {};
  }
  QL_GEN_TRY(generate_subexpression(s.this_));
  output += '.';
  return generate_identifier(s.field);
}

GenStatus Generator::visit_ObjectInsert(const ObjectInsert& o) {
  return keyword_call(*this, "OBJECT_INSERT", o.this_, o.key, o.value, o.update_flag);
}

}  // namespace vernatic
