// Casts and conversion functions: CAST with the forms each target reads (cast operators, typed
// array literals, ROW constructors, formatted casts as TO_DATE), TRY_CAST, SAFE_CAST, COLLATE,
// CONVERT and the TO_* conversions.
#include "sql/generator/function_call.hpp"
#include "sql/generator/internal.hpp"
#include "sql/stack.hpp"

namespace vernatic {

using generator::keyword_call;

namespace {

// The MySQL text types that CAST takes only as CHAR, and the large texts of others that become one.
bool is_long_text_name(std::string_view name) {
  for (std::string_view n : {"tinytext", "mediumtext", "longtext", "clob", "nclob"})
    if (generator::name_is(name, n)) return true;
  return false;
}

bool is_long_blob_name(std::string_view name) {
  for (std::string_view n : {"tinyblob", "mediumblob", "longblob", "varbinary(max)"})
    if (generator::name_is(name, n)) return true;
  return false;
}

// NAME(value AS type[ FORMAT format]): the shape the CAST-like calls share.
GenStatus write_as_type_call(Generator& g, std::string_view name, const Expression& value, const DataType& to,
                             const Expression* format) {
  g.kw(name);
  return g.parens([&]() -> GenStatus {
    QL_GEN_TRY(g.generate_cast_operand(value));
    g.sp_kw_sp("AS");
    QL_GEN_TRY(g.generate_data_type(to));
    if (format) {
      g.sp_kw_sp("FORMAT");
      QL_GEN_TRY(g.generate_subexpression(*format));
    }
    return {};
  });
}

}  // namespace

GenStatus Generator::generate_struct_as_row(const Struct& s) {
  write_call_name("ROW");
  return parens([&] {
    return list(s.fields, ", ", [this](const auto& field) -> GenStatus {
      if (const Struct* inner = field.second.template get_if<Kind::Struct>())
        return maybe_grow([&] { return generate_struct_as_row(*inner); });
      return generate_subexpression(field.second);
    });
  });
}

// A query read as a call's argument has no brackets of its own; as a cast's operand it needs
// them, or CAST(SELECT o AS t) reads back as another query.
GenStatus Generator::generate_cast_operand(const Expression& e) {
  if (!generator::is_set_or_select(e)) return generate_subexpression(e);
  output += '(';
  QL_GEN_TRY(generate_subexpression(e));
  output += ')';
  return {};
}

GenStatus Generator::visit_Cast(const Cast& c) {
  const GeneratorDialectFacts& f = *facts_;
  // Without its fallback a failed conversion raises instead of giving the value: refused, never
  // dropped. Where it is read, only the plain CAST carries it, so the other forms give way.
  if (c.default_ && !f.cast_default_on_conversion_error) return refuse("CAST ... DEFAULT ... ON CONVERSION ERROR");
  if (c.default_) return write_plain_cast(c);
  if (f.cast_operator) {
    if (binding_of(c.this_) != Binding::Primary) {
      QL_GEN_TRY(parens([&] { return generate_subexpression(c.this_); }));
      output += " :> ";
      return generate_data_type(c.to);
    }
    QL_GEN_TRY(generate_cast_operand(c.this_));
    output += " :> ";
    return generate_data_type(c.to);
  }
  if (f.cast_array_typed_literal) {
    if (const Array* a = c.this_.get_if<Kind::Array>()) {
      QL_GEN_TRY(generate_data_type(c.to));
      output += '[';
      QL_GEN_TRY(expressions(a->expressions));
      output += ']';
      return {};
    }
    if (c.this_.is(Kind::ArrayFunc)) {
      QL_GEN_TRY(generate_data_type(c.to));
      return generate_subexpression(c.this_);
    }
  }
  if (f.cast_struct_as_row && c.to.is<DataType::Struct>()) {
    const Struct* s = c.this_.get_if<Kind::Struct>();
    bool unnamed = s != nullptr;
    if (s)
      for (const auto& field : s->fields)
        if (field.first) unnamed = false;
    if (unnamed) {
      kw("CAST");
      output += '(';
      QL_GEN_TRY(generate_struct_as_row(*s));
      sp_kw_sp("AS");
      QL_GEN_TRY(generate_data_type(c.to));
      output += ')';
      return {};
    }
  }
  if (f.cast_format_only && c.format) {
    const auto* custom = c.to.get_if<DataType::Custom>();
    if (c.to.is<DataType::Unknown>() || (custom && custom->name.empty())) {
      kw("CAST");
      output += '(';
      QL_GEN_TRY(generate_cast_operand(c.this_));
      sp_kw_sp("AS FORMAT");
      QL_GEN_TRY(generate_subexpression(*c.format));
      output += ')';
      return {};
    }
  }
  if (f.cast_format_date_functions && c.format && (c.to.is<DataType::Date>() || c.to.is<DataType::Timestamp>())) {
    kw(c.to.is<DataType::Date>() ? "TO_DATE" : "TO_TIMESTAMP");
    output += '(';
    QL_GEN_TRY(generate_cast_operand(c.this_));
    output += ", ";
    const Literal* lit = c.format->get_if<Kind::Literal>();
    if (const auto* s = lit ? lit->get_if<Literal::String>() : nullptr) {
      output += '\'';
      output += generator::hh_to_hh12_format(s->_0);
      output += '\'';
    } else {
      QL_GEN_TRY(generate_subexpression(*c.format));
    }
    output += ')';
    return {};
  }
  return write_plain_cast(c);
}

GenStatus Generator::write_plain_cast(const Cast& c) {
  const GeneratorDialectFacts& f = *facts_;
  kw("CAST");
  output += '(';
  QL_GEN_TRY(generate_cast_operand(c.this_));
  sp_kw_sp("AS");
  // Targets the dialect's CAST takes under another name than its column types.
  auto size = [this](std::optional<std::uint32_t> n) {
    if (!n) return;
    output += '(';
    output += std::to_string(*n);
    output += ')';
  };
  bool replaced = true;
  if (f.cast_char_targets && c.to.is<DataType::VarChar>()) {
    kw("CHAR");
    size(c.to.get_if<DataType::VarChar>()->length);
  } else if (f.cast_char_targets && c.to.is<DataType::Text>()) {
    kw("CHAR");
  } else if (const auto* ts = c.to.get_if<DataType::Timestamp>(); f.cast_char_targets && ts && !ts->timezone) {
    kw("DATETIME");
    size(ts->precision);
  } else if (const auto* cu = c.to.get_if<DataType::Custom>(); f.cast_char_targets && cu && is_long_text_name(cu->name)) {
    kw("CHAR");
  } else if (const auto* vb = c.to.get_if<DataType::VarBinary>(); f.cast_char_targets && vb) {
    // The binary targets are BINARY, which reads back as itself: a BLOB name is not a cast target
    // there, and CHAR would make the bytes text.
    kw("BINARY");
    size(vb->length);
  } else if (f.cast_char_targets && cu && is_long_blob_name(cu->name)) {
    kw("BINARY");
  } else if (const auto* st = c.to.get_if<DataType::String>(); f.cast_string_as_varchar && st) {
    kw("VARCHAR");
    size(st->length);
  } else {
    replaced = false;
  }
  if (!replaced) QL_GEN_TRY(generate_data_type(c.to));
  if (c.default_) {
    sp_kw_sp("DEFAULT");
    QL_GEN_TRY(generate_subexpression(*c.default_));
    sp_kw("ON CONVERSION ERROR");
  }
  if (c.format) {
    // After FORMAT an operand is read: an operator or predicate goes in parentheses.
    const Kind k = c.format->kind();
    const bool bracket = !f.cast_format_comma && (generator::interval_amount_needs_parens(*c.format) ||
                                                  k == Kind::Neg || k == Kind::BitwiseNot);
    if (f.cast_format_comma) {
      output += ", ";
    } else {
      sp_kw_sp("FORMAT");
    }
    if (bracket) {
      QL_GEN_TRY(parens([&] { return generate_subexpression(*c.format); }));
    } else {
      QL_GEN_TRY(generate_subexpression(*c.format));
    }
  }
  output += ')';
  write_comments(c.trailing_comments);
  return {};
}

GenStatus Generator::visit_TryCast(const Cast& c) {
  if (facts_->cast_operator) {
    QL_GEN_TRY(generate_cast_operand(c.this_));
    output += " !:> ";
    return generate_data_type(c.to);
  }
  const TryCastForm form = facts_->try_cast_form;
  const Expression* format = c.format && form != TryCastForm::TryCastWord ? &*c.format : nullptr;
  const std::string_view name =
      form == TryCastForm::Cast ? "CAST" : form == TryCastForm::TryCastWord ? "TRYCAST" : "TRY_CAST";
  return write_as_type_call(*this, name, c.this_, c.to, format);
}

GenStatus Generator::visit_SafeCast(const Cast& c) {
  return write_as_type_call(*this, "SAFE_CAST", c.this_, c.to, c.format ? &*c.format : nullptr);
}

GenStatus Generator::visit_Collation(const CollationExpr& c) {
  if (binding_of(c.this_) != Binding::Primary) {
    QL_GEN_TRY(parens([&] { return generate_subexpression(c.this_); }));
  } else {
    QL_GEN_TRY(generate_subexpression(c.this_));
  }
  sp_kw_sp("COLLATE");
  // A quote inside a quoted name is escaped, so that it cannot end the name.
  if (c.quoted) {
    write_string_literal(c.collation);
  } else if (c.double_quoted) {
    append_quoted(U'"', U'"', c.collation);
  } else {
    output += c.collation;
  }
  return {};
}

// ---- conversion functions

GenStatus Generator::visit_Convert(const ConvertFunc& c) {
  if (facts_->convert_as_cast) {
    return write_as_type_call(*this, "CAST", c.this_, c.to, nullptr);
  }
  kw("CONVERT");
  output += '(';
  QL_GEN_TRY(generate_data_type(c.to));
  output += ", ";
  QL_GEN_TRY(generate_subexpression(c.this_));
  if (c.style) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*c.style));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_CastToStrType(const CastToStrType& c) {
  kw("CAST");
  output += '(';
  QL_GEN_TRY(generate_subexpression(c.this_));
  if (facts_->cast_to_str_type_comma) {
    output += ", ";
  } else {
    sp_kw_sp("AS");
  }
  if (c.to) QL_GEN_TRY(generate_subexpression(*c.to));
  output += ')';
  return {};
}

GenStatus Generator::visit_ToDouble(const ToDouble& t) {
  kw("TO_DOUBLE");
  output += '(';
  QL_GEN_TRY(generate_subexpression(t.this_));
  if (t.format) {
    output += ", '";
    for (char ch : *t.format) {
      output += ch;
      if (ch == '\'') output += '\'';
    }
    output += '\'';
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_ToNumber(const ToNumber& t) {
  kw(t.safe ? "TRY_TO_NUMBER" : "TO_NUMBER");
  output += '(';
  QL_GEN_TRY(generate_subexpression(t.this_));
  // TO_NUMBER(x, 38) and TO_NUMBER(x, 38, 0) restate the target's defaults.
  const bool implied = facts_->to_number_implied_precision && !t.nlsparam && !t.scale && t.format &&
                       generator::is_number_text(*t.format, "38") && (!t.precision || generator::is_number_text(*t.precision, "0"));
  if (!implied) {
    for (const auto* arg : {&t.format, &t.nlsparam, &t.precision, &t.scale}) {
      if (!*arg) continue;
      output += ", ";
      QL_GEN_TRY(generate_subexpression(**arg));
    }
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_ToBoolean(const ToBoolean& t) { return keyword_call(*this, "TO_BOOLEAN", t.this_); }

}  // namespace vernatic
