// Function calls: the generic call writer with the target's own spellings of some calls by
// name, the plain callee-and-arguments calls, the unit and row-type helpers those spellings
// use, and the family writers of the one-, two- and many-argument function kinds.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "sql/ast/date_time_fields.hpp"
#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::ArgWriter;
using generator::forms_of;
using generator::keyword_call;
using generator::name_is;

// ---------------------------------------------------------------- helpers

namespace generator {

std::string interval_unit_keyword(std::string_view word) {
  struct UnitWords {
    std::string_view keyword;
    std::array<std::string_view, 5> words;
  };
  static constexpr UnitWords kUnits[] = {
      {"DAY", {"d", "day", "days"}},
      {"HOUR", {"h", "hh", "hour", "hours"}},
      {"MINUTE", {"m", "n", "mi", "minute", "minutes"}},
      {"MONTH", {"mm", "mon", "month", "months"}},
      {"QUARTER", {"q", "qq", "quarter", "quarters"}},
      {"SECOND", {"s", "ss", "second", "seconds"}},
      {"WEEK", {"w", "wk", "week", "weeks"}},
      {"YEAR", {"y", "yy", "yyyy", "year", "years"}},
      {"MILLISECOND", {"ms", "millisecond", "milliseconds"}},
      {"MICROSECOND", {"us", "microsecond", "microseconds"}},
  };
  std::string lowered(word);
  for (char& c : lowered) c = ascii_lower(c);
  for (const UnitWords& u : kUnits)
    for (std::string_view w : u.words)
      if (!w.empty() && w == lowered) return std::string(u.keyword);
  std::string upper(word);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

std::string_view row_field_type_name(const Expression& value) {
  if (const Literal* lit = value.get_if<Kind::Literal>()) {
    if (const auto* n = lit->get_if<Literal::Number>()) return n->_0.find('.') != std::string::npos ? "DOUBLE" : "INTEGER";
    if (lit->is<Literal::Date>()) return "DATE";
    if (lit->is<Literal::Timestamp>() || lit->is<Literal::Datetime>()) return "TIMESTAMP";
    return "VARCHAR";
  }
  if (value.is(Kind::Boolean)) return "BOOLEAN";
  if (const Function* f = value.get_if<Kind::Function>()) {
    if (name_is(f->name, "now") || name_is(f->name, "current_timestamp")) return "TIMESTAMP";
    if (name_is(f->name, "current_date")) return "DATE";
    if (name_is(f->name, "struct")) return "ROW";
    return "VARCHAR";
  }
  if (value.is(Kind::Array) || value.is(Kind::ArrayFunc)) return "ARRAY(VARCHAR)";
  if (value.is(Kind::Struct) || value.is(Kind::StructFunc)) return "ROW";
  return "VARCHAR";
}

std::optional<std::int64_t> number_literal_to_i64(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
  if (!n) return std::nullopt;
  std::string_view s = n->_0;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulated as a negative number so that the smallest value fits too.
  std::int64_t v = 0;
  for (char c : s) {
    if (!is_digit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit = c - '0';
    if (v < (INT64_MIN + digit) / 10) return std::nullopt;
    v = v * 10 - digit;
  }
  if (!negative) {
    if (v == INT64_MIN) return std::nullopt;
    v = -v;
  }
  return v;
}

Result<std::size_t> one_line_width(const Generator& g, const std::vector<Expression>& items) {
  GeneratorConfig flat = g.config();
  flat.pretty = false;
  Generator trial = Generator::with_config(std::make_shared<const GeneratorConfig>(std::move(flat)));
  std::size_t width = 0;
  for (const Expression& item : items) {
    auto text = trial.generate(item);
    if (!text) return unexpected(std::move(text).error());
    width += text->size();
  }
  return width;
}

GenStatus write_one_per_line(Generator& g, const std::vector<Expression>& items) {
  g.write_text("\n");
  {
    Generator::IndentScope scope(g);
    for (std::size_t i = 0; i < items.size(); ++i) {
      g.write_indent();
      QL_GEN_TRY(g.generate_subexpression(items[i]));
      g.write_text(i + 1 < items.size() ? ",\n" : "\n");
    }
  }
  g.write_indent();
  return {};
}

}  // namespace generator

namespace {

// The unit text of a unit argument: a string literal, a name, an unqualified column or a
// variable; nothing for any other node.
std::optional<std::string_view> unit_text(const Expression& e) {
  if (const CompactText* s = generator::string_literal_text(e)) return std::string_view(*s);
  if (const Identifier* id = e.get_if<Kind::Identifier>()) return std::string_view(id->name);
  if (const Column* c = e.get_if<Kind::Column>()) {
    if (!c->table()) return std::string_view(c->name.name);
    return std::nullopt;
  }
  if (const Var* v = e.get_if<Kind::Var>()) return std::string_view(v->this_);
  return std::nullopt;
}

// Whether an amount is an integer without a cast: integer literals and integer arithmetic.
bool integer_valued(const Expression& e) {
  if (auto n = generator::number_literal_to_i64(e)) return true;
  switch (e.kind()) {
    case Kind::Add:
    case Kind::Sub:
    case Kind::Mul:
    case Kind::Mod: {
      const BinaryOp& op = *e.get_as<BinaryOp>();
      return integer_valued(op.left) && integer_valued(op.right);
    }
    case Kind::Neg: return integer_valued(e.get_as<UnaryOp>()->this_);
    case Kind::Paren: return integer_valued(e.get<Kind::Paren>().this_);
    // A cast to an integer type is one already: casting it again would grow on every pass.
    case Kind::Cast: {
      const DataType& to = e.get<Kind::Cast>().to;
      return to.is<DataType::TinyInt>() || to.is<DataType::SmallInt>() || to.is<DataType::Int>() ||
             to.is<DataType::BigInt>();
    }
    default: return false;
  }
}

// Decimal digits padded with zeros to `width` characters, a minus sign counting among them.
std::string zero_padded(std::int64_t v, int width) {
  const std::uint64_t magnitude = v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  if (v < 0) return fmt::format("-{:0{}}", magnitude, width - 1);
  return fmt::format("{:0{}}", magnitude, width);
}

}  // namespace

GenStatus Generator::write_unit_argument(const Expression& e) {
  const auto text = unit_text(e);
  if (!text) return generate_subexpression(e);
  const std::string keyword = generator::interval_unit_keyword(*text);
  if (keyword.empty()) return {};
  if (!generator::is_word(keyword)) return generate_subexpression(e);
  write_keyword(keyword);
  return {};
}

GenStatus Generator::write_quoted_unit_argument(const Expression& e) {
  const auto text = unit_text(e);
  if (!text) return generate_subexpression(e);
  output += '\'';
  for (char c : generator::interval_unit_keyword(*text)) {
    if (c == '\'') output += '\'';
    output += c;
  }
  output += '\'';
  return {};
}

GenStatus Generator::write_date_cast_argument(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* date = lit ? lit->get_if<Literal::Date>() : nullptr;
  if (!date) return generate_subexpression(e);
  const bool op = facts_->cast_operator;
  output += op ? "'" : "CAST('";
  for (char c : date->_0) {
    if (c == '\'') output += '\'';
    output += c;
  }
  output += op ? "' :> DATE" : "' AS DATE)";
  return {};
}

// ---------------------------------------------------------------- calls by name

// The target's own spelling of a call by name, or nothing when the generic frame writes it.
std::optional<GenStatus> Generator::generate_dialect_call_form(const Function& f) {
  const FunctionForms& ff = forms_of(*this);
  const auto& a = f.args;
  const std::size_t n = a.size();
  const std::string_view name = f.name;
  auto is = [&](std::string_view x) { return name_is(name, x); };
  auto child = [&](std::size_t i) { return generate_subexpression(a[i]); };

  if (ff.substring_form == SubstringForm::FromFor && (n == 2 || n == 3) && (is("SUBSTRING") || is("SUBSTR"))) {
    // A call a rewrite built takes the form the reader's node is written in, so the text reads back as itself.
    kw(ff.substring);
    output += '(';
    QL_GEN_TRY(child(0));
    sp_kw_sp("FROM");
    QL_GEN_TRY(child(1));
    if (n == 3) {
      sp_kw_sp("FOR");
      QL_GEN_TRY(child(2));
    }
    output += ')';
    return GenStatus{};
  }
  if (n == 2 && is("__PG_BITWISE_XOR__")) {
    QL_GEN_TRY(child(0));
    output += " # ";
    return child(1);
  }
  if (n == 2 && is("__SS_JSON_PATH_QMARK__")) {
    QL_GEN_TRY(child(0));
    output += "::?";
    const CompactText* key = generator::string_literal_text(a[1]);
    if (key && generator::is_word(*key)) {
      output += *key;
      return GenStatus{};
    }
    return child(1);
  }
  if (ff.array_construct_compact_as_filter && is("ARRAY_CONSTRUCT_COMPACT")) {
    output += "LIST_FILTER([";
    QL_GEN_TRY(expressions(a));
    output += "], _u -> NOT _u IS NULL)";
    return GenStatus{};
  }
  if (ff.to_variant_array_construct && n == 1 && is("TO_VARIANT") &&
      (a[0].is(Kind::Array) || a[0].is(Kind::ArrayFunc))) {
    const auto& items =
        a[0].is(Kind::Array) ? a[0].get<Kind::Array>().expressions : a[0].get<Kind::ArrayFunc>().expressions;
    kw("TO_VARIANT");
    output += '(';
    QL_GEN_TRY(keyword_call(*this, "ARRAY_CONSTRUCT", items));
    output += ')';
    return GenStatus{};
  }
  if (ff.generator_named_arguments && n >= 1 && is("GENERATOR") && !a[0].is(Kind::NamedArgument)) {
    kw("GENERATOR");
    output += '(';
    kw("ROWCOUNT");
    output += " => ";
    QL_GEN_TRY(child(0));
    for (std::size_t i = 1; i < n; ++i) {
      output += ", ";
      if (i == 1) {
        kw("TIMELIMIT");
        output += " => ";
      }
      QL_GEN_TRY(child(i));
    }
    output += ')';
    return GenStatus{};
  }
  // The pieces bind as the operands of || do: CONCAT(a = b, c) keeps its brackets.
  auto piece = [&](std::size_t i) { return write_bound_operand(Kind::DPipe, a[i], i > 0); };
  if (ff.concat_as_pipes && n >= 2 && is("CONCAT")) {
    for (std::size_t i = 0; i < n; ++i) {
      if (i) output += " || ";
      QL_GEN_TRY(piece(i));
    }
    return GenStatus{};
  }
  if (ff.concat_as_pipes && n >= 2 && is("CONCAT_WS")) {
    QL_GEN_TRY(piece(1));
    for (std::size_t i = 2; i < n; ++i) {
      output += " || ";
      QL_GEN_TRY(piece(0));
      output += " || ";
      QL_GEN_TRY(piece(i));
    }
    return GenStatus{};
  }
  if (auto form = generate_date_call_form(f)) return form;
  if (!ff.uuid_string.empty() && is("UUID_STRING")) {
    kw(ff.uuid_string);
    output += "()";
    return GenStatus{};
  }
  if (ff.try_argument_only && n == 1 && is("TRY")) return child(0);
  if (ff.start_of_day_as_date_trunc && n == 1 && is("toStartOfDay")) {
    output += "dateTrunc('DAY', ";
    QL_GEN_TRY(child(0));
    output += ')';
    return GenStatus{};
  }
  if (ff.struct_call_form != StructCallForm::Call && is("STRUCT")) return generate_struct_call(f.args, ff.struct_call_form);
  return std::nullopt;
}

// The target's own spelling of a date call by name: the date arithmetic, truncation and parts,
// or nothing when another form writes it.
std::optional<GenStatus> Generator::generate_date_call_form(const Function& f) {
  const FunctionForms& ff = forms_of(*this);
  const auto& a = f.args;
  const std::size_t n = a.size();
  const std::string_view name = f.name;
  auto is = [&](std::string_view x) { return name_is(name, x); };
  auto child = [&](std::size_t i) { return generate_subexpression(a[i]); };

  if (ff.date_calls_with_unit_keyword) {
    const bool add = n == 3 && (is("DATEADD") || is("DATE_ADD"));
    const bool diff = n == 3 && (is("DATEDIFF") || is("DATE_DIFF"));
    if (add || diff) {
      kw(add ? "DATEADD" : "DATEDIFF");
      output += '(';
      QL_GEN_TRY(write_unit_argument(a[0]));
      output += ", ";
      QL_GEN_TRY(child(1));
      output += ", ";
      QL_GEN_TRY(child(2));
      output += ')';
      return GenStatus{};
    }
    if (n == 2 && is("DATE_TRUNC")) {
      kw("DATE_TRUNC");
      output += '(';
      QL_GEN_TRY(write_quoted_unit_argument(a[0]));
      output += ", ";
      QL_GEN_TRY(child(1));
      output += ')';
      return GenStatus{};
    }
  }
  if (ff.date_part_form != DatePartForm::Call && n == 2 && (is("DATEPART") || is("DATE_PART")))
    return write_date_part_call(a);
  if (ff.date_add_interval_operator && n == 2 && (is("DATE_ADD") || is("DATE_SUB")) && a[1].is(Kind::Interval)) {
    QL_GEN_TRY(child(0));
    output += is("DATE_ADD") ? " + " : " - ";
    return child(1);
  }
  if (ff.dremio_date_calls && n == 0 && is("CURRENT_DATE_UTC")) {
    kw("CURRENT_DATE_UTC");
    return GenStatus{};
  }
  if (ff.dremio_date_calls && n == 3 && is("DATETYPE")) {
    const auto y = generator::number_literal_to_i64(a[0]);
    const auto m = generator::number_literal_to_i64(a[1]);
    const auto d = generator::number_literal_to_i64(a[2]);
    if (y && m && d) {
      kw("DATE");
      output += fmt::format("('{}-{}-{}')", zero_padded(*y, 4), zero_padded(*m, 2), zero_padded(*d, 2));
      return GenStatus{};
    }
    kw("CAST");
    output += '(';
    kw("CONCAT");
    output += '(';
    QL_GEN_TRY(child(0));
    output += ", '-', ";
    QL_GEN_TRY(child(1));
    output += ", '-', ";
    QL_GEN_TRY(child(2));
    output += ')';
    sp_kw("AS");
    sp_kw("DATE");
    output += ')';
    return GenStatus{};
  }
  if (ff.date_add_bigint_amount && n == 3 && is("DATE_ADD")) {
    kw("DATE_ADD");
    output += '(';
    QL_GEN_TRY(child(0));
    output += ", ";
    if (integer_valued(a[1])) {
      QL_GEN_TRY(child(1));
    } else {
      kw("CAST");
      output += '(';
      QL_GEN_TRY(child(1));
      sp_kw("AS");
      sp_kw("BIGINT");
      output += ')';
    }
    output += ", ";
    QL_GEN_TRY(child(2));
    output += ')';
    return GenStatus{};
  }
  return std::nullopt;
}

// DATEPART(part, x) or DATE_PART(part, x) in the target's form: its DATEPART, or EXTRACT.
GenStatus Generator::write_date_part_call(const std::vector<Expression>& a) {
  const FunctionForms& ff = forms_of(*this);
  auto child = [&](std::size_t i) { return generate_subexpression(a[i]); };
  if (ff.date_part_form == DatePartForm::DatePartCall) {
    // The reader spells every day-of-week abbreviation DAYOFWEEK, a part the target's DATEPART
    // may not take: it gets the target's own word.
    std::string_view part;
    if (const Var* v = a[0].get_if<Kind::Var>()) part = v->this_;
    else if (const Identifier* id = a[0].get_if<Kind::Identifier>(); id && !id->quoted) part = id->name;
    else if (const Column* c = a[0].get_if<Kind::Column>(); c && !c->table() && !c->name.quoted) part = c->name.name;
    if (generator::name_is(part, "DAYOFWEEK")) {
      kw("DATEPART");
      output += '(';
      kw(facts_->day_of_week_part);
      output += ", ";
      QL_GEN_TRY(child(1));
      output += ')';
      return {};
    }
    return keyword_call(*this, "DATEPART", a[0], a[1]);
  }
  const CompactText* part = generator::string_literal_text(a[0]);
  // EXTRACT takes no string for its part, so one that is no word keeps the call.
  if (part && !generator::is_word(*part)) return keyword_call(*this, "DATE_PART", a[0], a[1]);
  kw("EXTRACT");
  output += '(';
  std::string_view name;
  if (const Var* v = a[0].get_if<Kind::Var>()) name = v->this_;
  else if (const Identifier* id = a[0].get_if<Kind::Identifier>(); id && !id->quoted) name = id->name;
  else if (const Column* c = a[0].get_if<Kind::Column>(); c && !c->table() && !c->name.quoted) name = c->name.name;
  // EXTRACT takes no string for its part: a part named in a string is that field's word.
  else if ((ff.date_part_form == DatePartForm::ExtractLowerPart || ff.date_part_form == DatePartForm::ExtractDateCast) &&
           part && generator::is_word(*part))
    name = *part;
  // A part the reader knows is written as EXTRACT of that field writes it, so the text reads back as itself.
  if (std::optional<DateTimeField> known = name.empty() ? std::nullopt : known_date_time_field(name)) {
    write_extract_part(*known);
  } else if (!name.empty() && part) {
    for (char c : name) output += generator::ascii_lower(c);
  } else {
    QL_GEN_TRY(child(0));
  }
  sp_kw_sp("FROM");
  QL_GEN_TRY(ff.date_part_form == DatePartForm::ExtractDateCast ? write_date_cast_argument(a[1]) : child(1));
  output += ')';
  return {};
}

GenStatus Generator::generate_struct_call(const std::vector<Expression>& args, StructCallForm form) {
  auto value_of = [](const Expression& e) -> const Expression& {
    const Alias* al = e.get_if<Kind::Alias>();
    return al ? al->this_ : e;
  };
  auto write_key = [&](std::size_t i) {
    if (const Alias* al = args[i].get_if<Kind::Alias>()) {
      write_string_literal(al->alias.name);
    } else {
      output += fmt::format("'_{}'", i);
    }
  };
  auto values = [&]() {
    return list(args, ", ", [&](const Expression& e) { return generate_subexpression(value_of(e)); });
  };
  switch (form) {
    case StructCallForm::ObjectConstruct: {
      kw("OBJECT_CONSTRUCT");
      output += '(';
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) output += ", ";
        write_key(i);
        output += ", ";
        QL_GEN_TRY(generate_subexpression(value_of(args[i])));
      }
      output += ')';
      return {};
    }
    case StructCallForm::Braces: {
      output += '{';
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) output += ", ";
        write_key(i);
        output += ": ";
        QL_GEN_TRY(generate_subexpression(value_of(args[i])));
      }
      output += '}';
      return {};
    }
    case StructCallForm::TypedRow: {
      bool all_named = !args.empty();
      for (const Expression& e : args) all_named = all_named && e.is(Kind::Alias);
      if (all_named) {
        kw("CAST");
        output += '(';
        kw("ROW");
        QL_GEN_TRY(parens(values));
        sp_kw("AS");
        sp_kw("ROW");
        output += '(';
        for (std::size_t i = 0; i < args.size(); ++i) {
          if (i > 0) output += ", ";
          const Alias& al = args[i].get<Kind::Alias>();
          QL_GEN_TRY(generate_identifier(al.alias));
          sp_kw(generator::row_field_type_name(al.this_));
        }
        output += "))";
        return {};
      }
      [[fallthrough]];
    }
    case StructCallForm::Row:
    case StructCallForm::Call:
      write_call_name("ROW");
      return parens(values);
  }
  return {};
}

// ---------------------------------------------------------------- the generic call

namespace {

bool is_grouping_name(std::string_view name) {
  return name_is(name, "CUBE") || name_is(name, "ROLLUP") || name_is(name, "GROUPING SETS");
}

constexpr std::string_view kWithOrdinality = " WITH ORDINALITY";

}  // namespace

GenStatus Generator::visit_Function(const Function& f) {
  // A call the reader kept by name still builds an array value.
  if (!facts_->array_values && !f.quoted && name_is(f.name, "ARRAY")) return refuse("ARRAY");
  // Where the target has no maps an unqualified MAP(...) is no function of its own either.
  if (!facts_->map_values && !f.quoted && name_is(f.name, "MAP")) return refuse("MAP");
  // A call that still holds a lambda where the target reads none has no form there: it is
  // refused by the call's name rather than written as text the target rejects.
  if (!facts_->lambda_expressions)
    for (const Expression& a : f.args)
      if (a.is(Kind::Lambda)) return refuse(generator::convert_case(FunctionNameCase::Upper, f.name) + " with a lambda");
  const std::string converted = generator::convert_case(config_->function_name_case, f.name);
  if (auto form = generate_dialect_call_form(f)) return *form;

  const std::string_view name = f.name;
  // Where the target reads such a word as a column first, neither it alone nor always it with
  // empty parentheses is the call (DuckDB's USER()); the source's word alone read so stays alone.
  if (f.args.empty() && !f.distinct && !f.quoted && write_column_first_call(name, f.column_first && f.no_parens)) {
    write_comment_list(f.trailing_comments);
    return {};
  }
  bool ordinality = false;
  if (name.size() >= kWithOrdinality.size() &&
      name_is(name.substr(name.size() - kWithOrdinality.size()), kWithOrdinality)) {
    ordinality = true;
    const std::string_view callee = name.substr(0, name.size() - kWithOrdinality.size());
    if (f.quoted) {
      Identifier id;
      id.name = std::string(callee);
      id.quoted = true;
      QL_GEN_TRY(generate_identifier(id));
    } else {
      output += generator::convert_case(config_->function_name_case, callee);
    }
  } else if (name.find('.') != std::string_view::npos) {
    if (!f.quoted) {
      output += name;
    } else {
      // Quoted whole in backquotes, a backquote of its own doubled: it must end where the name does.
      append_quoted(U'`', U'`', name);
    }
  } else if (f.quoted) {
    // A quoted name keeps its quotes: it may be a keyword or hold a blank, and its case counts.
    Identifier id;
    id.name = f.name;
    id.quoted = true;
    QL_GEN_TRY(generate_identifier(id));
  } else {
    output += converted;
  }

  const bool session_name = name_is(name, "CURRENT_USER") || name_is(name, "SESSION_USER") ||
                            name_is(name, "SYSTEM_USER") || name_is(name, "CURRENT_ROLE") ||
                            name_is(name, "USER");
  // The session names are keywords where the target writes them without parentheses: a call the
  // source wrote with them (SUSER_NAME() read as CURRENT_USER()) is written bare there too.
  const bool with_parens = forms_of(*this).session_names_with_parens ||
                           (forms_of(*this).session_user_only_called && !name_is(name, "CURRENT_USER"));
  const bool empty = f.args.empty() && !f.distinct;
  // Where the target's engine is measured, a word written alone is a call only if it is one of
  // its own bare calls (a column's name there otherwise), and one it refuses with parentheses
  // is written alone.
  const bool measured = bare_calls_ && !f.quoted;
  const bool bare = empty && ((measured && bare_calls_->refuses_parentheses(name)) ||
                              ((f.no_parens || (session_name && !with_parens)) && !(session_name && with_parens) &&
                               (!measured || bare_calls_->reads_call(name))));
  if (!bare) {
    const bool grouping = is_grouping_name(name);
    const bool brackets = !grouping && f.use_bracket_syntax;
    output += grouping ? " (" : brackets ? "[" : "(";
    if (f.distinct) {
      kw("DISTINCT");
      sp();
    }
    if (!f.args.empty()) {
      bool one_per_line = false;
      if (config_->pretty) {
        if (grouping) {
          one_per_line = true;
        } else if (!(forms_of(*this).table_flatten_one_line && (name_is(name, "TABLE") || name_is(name, "FLATTEN")))) {
          auto width = generator::one_line_width(*this, f.args);
          if (!width) return unexpected(std::move(width).error());
          one_per_line = *width > config_->max_text_width;
        }
      }
      if (one_per_line) {
        QL_GEN_TRY(generator::write_one_per_line(*this, f.args));
      } else {
        QL_GEN_TRY(expressions(f.args));
      }
    }
    output += brackets ? "]" : ")";
    if (ordinality) {
      sp_kw("WITH ORDINALITY");
    }
  }
  write_comment_list(f.trailing_comments);
  return {};
}

// ---------------------------------------------------------------- callee and arguments

GenStatus Generator::generate_anonymous_call(const Expression& callee, const std::vector<Expression>& args) {
  QL_GEN_TRY(generate_subexpression(callee));
  return parens([&] { return expressions(args); });
}

GenStatus Generator::visit_Anonymous(const Anonymous& x) { return generate_anonymous_call(x.this_, x.expressions); }
GenStatus Generator::visit_AnonymousAggFunc(const AnonymousAggFunc& x) {
  return generate_anonymous_call(x.this_, x.expressions);
}
GenStatus Generator::visit_CombinedAggFunc(const CombinedAggFunc& x) {
  return generate_anonymous_call(x.this_, x.expressions);
}
GenStatus Generator::visit_JoinHint(const JoinHint& x) { return generate_anonymous_call(x.this_, x.expressions); }

}  // namespace vernatic
