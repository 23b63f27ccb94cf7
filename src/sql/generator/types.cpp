// Data types: every kind as the target spells it. The scalar spellings are type-name facts of
// the dialect; the composite kinds take their bracket forms from facts too, and custom names go
// through the dialect's table of well-known names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/number_list.hpp"
#include "sql/dialects/generator_custom_types.hpp"
#include "sql/generator/internal.hpp"
#include "sql/stack.hpp"

namespace vernatic {

namespace {

// The element code of a SingleStore VECTOR, or nothing for a type it has no code for.
std::string_view vector_element_code(const DataType& t) {
  if (t.is<DataType::TinyInt>()) return "I8";
  if (t.is<DataType::SmallInt>()) return "I16";
  if (t.is<DataType::Int>()) return "I32";
  if (t.is<DataType::BigInt>()) return "I64";
  if (t.is<DataType::Float>()) return "F32";
  if (t.is<DataType::Double>()) return "F64";
  return {};
}

// The numbers of a type suffix such as "(10)" or "(10, 2)"; false for any other text.
bool suffix_numbers(std::string_view suffix, std::optional<std::uint32_t>& a, std::optional<std::uint32_t>& b) {
  if (suffix.empty()) return true;
  if (suffix.size() < 3 || suffix.front() != '(' || suffix.back() != ')') return false;
  std::vector<std::uint64_t> n;
  if (!quorlane::base::read_number_list(suffix.substr(1, suffix.size() - 2), n) || n.size() > 2) return false;
  for (std::uint64_t v : n)
    if (v > UINT32_MAX) return false;
  a = static_cast<std::uint32_t>(n[0]);
  if (n.size() == 2) b = static_cast<std::uint32_t>(n[1]);
  return true;
}

// Brackets a sized type's reader takes: numbers, or MAX.
bool size_suffix(std::string_view suffix) {
  std::optional<std::uint32_t> a, b;
  return generator::name_is(suffix, "(max)") || suffix_numbers(suffix, a, b);
}

// The built-in kind a custom type's spelling names, with the numbers of its suffix: every reader
// reads these names as the kind, so the type is written the way the target writes that kind and
// reads back as itself. Nothing for any other name, or a suffix the kind does not take.
std::optional<DataType> builtin_type_named(std::string_view name, std::string_view suffix) {
  // "(MAX)" is text of any length: the target's unbounded text type, where few targets read a
  // MAX in brackets at all.
  if (generator::name_is(suffix, "(max)") && (name == "VARCHAR" || name == "TEXT" || name == "STRING"))
    return DataType(DataType::Text{});
  std::optional<std::uint32_t> a, b;
  if (!suffix_numbers(suffix, a, b)) return std::nullopt;
  const bool one = !b;
  const bool none = !a;
  using T = DataType;
  if (name == "BOOLEAN" && none) return T(T::Boolean{});
  if (name == "TINYINT" && one) return T(T::TinyInt{a});
  if (name == "SMALLINT" && one) return T(T::SmallInt{a});
  if (name == "INT" && one) return T(T::Int{a});
  if (name == "BIGINT" && one) return T(T::BigInt{a});
  if (name == "DOUBLE") return T(T::Double{a, b});
  if (name == "DECIMAL") return T(T::Decimal{a, b});
  if (name == "CHAR" && one) return T(T::Char{a});
  if (name == "VARCHAR" && one) return T(T::VarChar{a});
  if (name == "STRING" && one) return T(T::String{a});
  if (name == "TEXT" && none) return T(T::Text{});
  if (name == "BINARY" && one) return T(T::Binary{a});
  if (name == "VARBINARY" && one) return T(T::VarBinary{a});
  if (name == "BLOB" && none) return T(T::Blob{});
  if (name == "TIMESTAMP" && one) return T(T::Timestamp{a, false});
  if (name == "TIMESTAMPTZ" && one) return T(T::Timestamp{a, true});
  if (name == "UUID" && none) return T(T::Uuid{});
  return std::nullopt;
}

// A stored custom name with the table's row for it: the name upper-cased, the part before any
// "(" and the suffix from there on as stored.
struct CustomRow {
  std::string upper;
  std::size_t base_size;
  std::string_view suffix;
  CustomTypeSpelling spelling;
  std::string_view base() const { return std::string_view(upper).substr(0, base_size); }
};

CustomRow custom_row(std::optional<DialectType> d, std::string_view stored) {
  CustomRow r{std::string(stored), stored.size(), {}, {}};
  for (char& c : r.upper) c = generator::ascii_upper(c);
  if (const std::size_t paren = stored.find('('); paren != std::string_view::npos) {
    r.base_size = paren;
    r.suffix = stored.substr(paren);
  }
  r.spelling = custom_type_spelling(d, r.upper, r.base());
  return r;
}

// The built-in kind the row spells, when it spells one.
std::optional<DataType> builtin_of(const CustomRow& r, bool stored_spelling = false) {
  using A = CustomTypeSpelling::Action;
  const CustomTypeSpelling& s = r.spelling;
  if (stored_spelling && s.action == A::AsWritten) return builtin_type_named(r.base(), r.suffix);
  if (s.action != A::Replace && s.action != A::ReplaceSized) return std::nullopt;
  const bool sized = s.action == A::ReplaceSized && !r.suffix.empty();
  return builtin_type_named(sized && !s.sized.empty() ? s.sized : s.name, sized ? r.suffix : std::string_view());
}

// The type under the wrappers the target has no use for, with its row; peeled in a loop, as the
// text may nest them deeply. `stored` is left on the text of that type.
CustomRow peeled_row(std::optional<DialectType> d, std::string_view& stored) {
  CustomRow row = custom_row(d, stored);
  while (row.spelling.action == CustomTypeSpelling::Action::Inner && row.suffix.size() > 2) {
    stored = row.suffix.substr(1, row.suffix.size() - 2);
    while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    row = custom_row(d, stored);
  }
  return row;
}

// The built-in kind of a custom type once unwrapped: the wrapped type may be one with a kind of
// its own under the name it is written by (String, Int32).
std::optional<DataType> peeled_builtin(std::optional<DialectType> d, std::string_view stored,
                                       bool stored_spelling) {
  const std::size_t whole = stored.size();
  const CustomRow row = peeled_row(d, stored);
  return builtin_of(row, stored_spelling || stored.size() != whole);
}

}  // namespace

std::optional<DataType> generator::custom_type_as_builtin(std::optional<DialectType> d, std::string_view stored,
                                                          bool stored_spelling) {
  return peeled_builtin(d, stored, stored_spelling);
}

// A type kept as text, with each quoted name in it quoted as the target quotes names: the
// source's quotes may open a string there (MySQL's "t") or be no quote at all (PostgreSQL's `t`).
// Strings are copied whole, so a quote inside one is left alone.
void Generator::write_type_text(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char open = text[at];
    if (open != '"' && open != '`' && open != '\'') {
      output += open;
      ++at;
      continue;
    }
    // The quoted part runs to its closing quote; a doubled quote is one quote of the name.
    std::string name;
    std::size_t end = at + 1;
    bool closed = false;
    while (end < text.size()) {
      if (text[end] == open) {
        if (end + 1 < text.size() && text[end + 1] == open) {
          name += open;
          end += 2;
          continue;
        }
        closed = true;
        ++end;
        break;
      }
      name += text[end++];
    }
    if (open == '\'' || !closed) {
      output.append(text.substr(at, end - at));
    } else {
      write_quoted_identifier(name);
    }
    at = end;
  }
}

void Generator::write_nullable_type_name(std::string_view name) {
  if (context_.nullable_wrap < 0) {
    output += name;
    return;
  }
  output += "Nullable(";
  output += name;
  output += ')';
}

namespace {

// The arguments of a type name: the size (or precision) and scale it carries.
struct TypeSize {
  std::optional<std::uint32_t> size;
  std::optional<std::uint32_t> scale = std::nullopt;
  bool doubled_parens = false;
};

void append_args(std::string& out, TypeArgs args, const TypeSize& s) {
  if (args == TypeArgs::None || !s.size) return;
  const bool doubled = args == TypeArgs::VarCharLength && s.doubled_parens;
  out += doubled ? "((" : "(";
  out += std::to_string(*s.size);
  if (args == TypeArgs::PrecisionScale && s.scale) {
    out += ", ";
    out += std::to_string(*s.scale);
  }
  out += doubled ? "))" : ")";
}

// A kind the target writes as one of its type names, with the size the name carries.
struct NamedType {
  TypeName name;
  TypeSize size;
};

// The target's name for each kind that is a name and its size; nothing for the kinds with a
// shape of their own. A time zone is kept with its own name where the target has one, else as
// the long or the short form of a timestamp with time zone.
template <class T>
std::optional<NamedType> named_type(const GeneratorDialectFacts& f, bool long_timestamp_tz, const T& v) {
  using D = DataType;
  if constexpr (std::is_same_v<T, D::Boolean>) return NamedType{f.type_boolean, {}};
  else if constexpr (std::is_same_v<T, D::TinyInt>) return NamedType{f.type_tinyint, {v.length}};
  else if constexpr (std::is_same_v<T, D::SmallInt>) return NamedType{f.type_smallint, {v.length}};
  else if constexpr (std::is_same_v<T, D::Int>) return NamedType{f.type_int, {v.length}};
  else if constexpr (std::is_same_v<T, D::BigInt>) return NamedType{f.type_bigint, {v.length}};
  else if constexpr (std::is_same_v<T, D::Float>)
    return NamedType{v.real_spelling ? f.type_real : f.type_float, {v.precision, v.scale}};
  else if constexpr (std::is_same_v<T, D::Double>) return NamedType{f.type_double, {v.precision, v.scale}};
  else if constexpr (std::is_same_v<T, D::Decimal>) return NamedType{f.type_decimal, {v.precision, v.scale}};
  else if constexpr (std::is_same_v<T, D::Char>) return NamedType{f.type_char, {v.length}};
  else if constexpr (std::is_same_v<T, D::VarChar>)
    return NamedType{f.type_varchar, {v.length, std::nullopt, v.parenthesized_length}};
  else if constexpr (std::is_same_v<T, D::String>) return NamedType{f.type_string, {v.length}};
  else if constexpr (std::is_same_v<T, D::Text>) return NamedType{f.type_text, {}};
  else if constexpr (std::is_same_v<T, D::TextWithLength>) return NamedType{f.type_text_with_length, {v.length}};
  else if constexpr (std::is_same_v<T, D::Binary>) return NamedType{f.type_binary, {v.length}};
  else if constexpr (std::is_same_v<T, D::VarBinary>) return NamedType{f.type_varbinary, {v.length}};
  else if constexpr (std::is_same_v<T, D::Blob>) return NamedType{f.type_blob, {}};
  else if constexpr (std::is_same_v<T, D::Bit>) return NamedType{f.type_bit, {v.length}};
  else if constexpr (std::is_same_v<T, D::VarBit>) return NamedType{TypeName{"VARBIT", TypeArgs::Size}, {v.length}};
  else if constexpr (std::is_same_v<T, D::Date>) return NamedType{TypeName{"DATE"}, {}};
  else if constexpr (std::is_same_v<T, D::Time>) return NamedType{v.timezone ? f.type_time_tz : f.type_time, {v.precision}};
  else if constexpr (std::is_same_v<T, D::Timestamp>) {
    if (!v.timezone) return NamedType{f.type_timestamp, {v.precision}};
    if (!f.type_timestamp_tz.name.empty()) return NamedType{f.type_timestamp_tz, {v.precision}};
    if (long_timestamp_tz)
      return NamedType{TypeName{"TIMESTAMP", TypeArgs::Size, TypeNameForm::Keyword, {}, " WITH TIME ZONE"}, {v.precision}};
    return NamedType{TypeName{"TIMESTAMPTZ", TypeArgs::Size}, {v.precision}};
  } else if constexpr (std::is_same_v<T, D::Json>) return NamedType{f.type_json, {}};
  else if constexpr (std::is_same_v<T, D::JsonB>) return NamedType{f.type_jsonb, {}};
  else if constexpr (std::is_same_v<T, D::Uuid>) return NamedType{f.type_uuid, {}};
  else return std::nullopt;
}

}  // namespace

void Generator::write_type_name(const TypeName& n, std::optional<std::uint32_t> size, std::optional<std::uint32_t> scale,
                                bool doubled_parens) {
  const TypeSize s{size, scale, doubled_parens};
  const std::string_view text = s.size && !n.sized.empty() ? n.sized : n.name;
  switch (n.form) {
    case TypeNameForm::Keyword: kw(text); break;
    case TypeNameForm::AsIs: output += text; break;
    case TypeNameForm::Nullable: write_nullable_type_name(text); break;
    case TypeNameForm::NullableWithArgs:
      if (context_.nullable_wrap >= 0) {
        output += "Nullable(";
        output += text;
        append_args(output, n.args, s);
        output += ')';
      } else {
        output += text;
        append_args(output, n.args, s);
      }
      if (!n.suffix.empty()) kw(n.suffix);
      return;
  }
  append_args(output, n.args, s);
  if (!n.suffix.empty()) kw(n.suffix);
}

GenStatus Generator::generate_member_type(const DataType& m) {
  return maybe_grow([&] { return generate_data_type(m); });
}

void Generator::write_type_constructor(std::string_view upper, std::string_view mixed) {
  if (facts_->mixed_case_type_constructors) {
    output += mixed;
  } else {
    kw(upper);
  }
}

GenStatus Generator::generate_data_type(const DataType& t) {
  return std::visit(
      [&](const auto& v) -> GenStatus {
        using T = std::decay_t<decltype(v)>;
        if (const std::optional<NamedType> n = named_type(*facts_, config_->timestamp_tz_long_form, v)) {
          write_type_name(n->name, n->size.size, n->size.scale, n->size.doubled_parens);
        } else if constexpr (std::is_same_v<T, DataType::Interval>) {
          kw("INTERVAL");
          if (v.unit) {
            sp();
            kw(*v.unit);
          }
          if (v.to) {
            sp_kw_sp("TO");
            kw(*v.to);
          }
        } else if constexpr (std::is_same_v<T, DataType::List>) {
          QL_GEN_TRY(generate_member_type(*v.element_type));
          sp_kw("LIST");
        } else if constexpr (std::is_same_v<T, DataType::Union>) {
          kw("UNION(");
          QL_GEN_TRY(list(v.fields, ", ", [&](const auto& field) -> GenStatus {
            if (!field.first.empty()) {
              output += field.first;
              sp();
            }
            return generate_member_type(field.second);
          }));
          output += ')';
        } else if constexpr (std::is_same_v<T, DataType::Object>) {
          kw("OBJECT(");
          QL_GEN_TRY(list(v.fields, ", ", [&](const auto& field) -> GenStatus {
            output += std::get<0>(field);
            sp();
            QL_GEN_TRY(generate_member_type(std::get<1>(field)));
            if (std::get<2>(field)) sp_kw("NOT NULL");
            return {};
          }));
          output += ')';
          if (v.modifier) sp_kw(*v.modifier);
        } else if constexpr (std::is_same_v<T, DataType::Geometry>) {
          generate_spatial_type(true, v.subtype, v.srid);
        } else if constexpr (std::is_same_v<T, DataType::Geography>) {
          generate_spatial_type(false, v.subtype, v.srid);
        } else if constexpr (std::is_same_v<T, DataType::CharacterSet>) {
          kw("CHAR CHARACTER SET ");
          output += v.name;
        } else if constexpr (std::is_same_v<T, DataType::Unknown>) {
          output += "UNKNOWN";
        } else if constexpr (std::is_same_v<T, DataType::Array> || std::is_same_v<T, DataType::Map> ||
                             std::is_same_v<T, DataType::Struct> || std::is_same_v<T, DataType::Vector> ||
                             std::is_same_v<T, DataType::Nullable> || std::is_same_v<T, DataType::Custom> ||
                             std::is_same_v<T, DataType::Enum> || std::is_same_v<T, DataType::Set>) {
          return generate_composite_type(v);
        }
        return {};
      },
      t.v);
}

GenStatus Generator::generate_composite_type(const DataType::Array& v) {
  switch (facts_->array_type_form) {
    case ArrayTypeForm::AngleBrackets:
      kw("ARRAY<");
      QL_GEN_TRY(generate_member_type(*v.element_type));
      output += '>';
      break;
    case ArrayTypeForm::Parens:
      write_type_constructor("ARRAY(", "Array(");
      QL_GEN_TRY(generate_member_type(*v.element_type));
      output += ')';
      break;
    case ArrayTypeForm::Postfix:
      QL_GEN_TRY(generate_member_type(*v.element_type));
      output += '[';
      if (v.dimension) output += std::to_string(*v.dimension);
      output += ']';
      break;
    case ArrayTypeForm::Replaced: kw(facts_->array_type_replacement); break;
  }
  return {};
}

GenStatus Generator::generate_composite_type(const DataType::Map& v) {
  switch (facts_->map_type_form) {
    case MapTypeForm::AngleBrackets:
      kw("MAP<");
      QL_GEN_TRY(generate_member_type(*v.key_type));
      output += ", ";
      QL_GEN_TRY(generate_member_type(*v.value_type));
      output += '>';
      break;
    case MapTypeForm::Parens:
      write_type_constructor("MAP(", "Map(");
      if (facts_->nullable_type_wrapper) {
        // Map keys cannot be Nullable; the values after them are wrapped again.
        context_.nullable_wrap = -1;
        QL_GEN_TRY(generate_member_type(*v.key_type));
        context_.nullable_wrap = 0;
      } else {
        QL_GEN_TRY(generate_member_type(*v.key_type));
      }
      output += ", ";
      QL_GEN_TRY(generate_member_type(*v.value_type));
      output += ')';
      break;
    case MapTypeForm::Arrow:
      kw("MAP[");
      QL_GEN_TRY(generate_member_type(*v.key_type));
      output += " => ";
      QL_GEN_TRY(generate_member_type(*v.value_type));
      output += ']';
      break;
  }
  return {};
}

GenStatus Generator::generate_composite_type(const DataType::Struct& v) {
  const GeneratorDialectFacts& f = *facts_;
  const bool angle = f.struct_type_form == StructTypeForm::Angle ||
                     (f.struct_type_form == StructTypeForm::AngleUnlessNested && !v.nested);
  if (angle) {
    kw("STRUCT<");
    QL_GEN_TRY(list(v.fields, ", ", [&](const StructField& field) -> GenStatus {
      if (!field.name.empty()) {
        output += field.name;
        output += config_->struct_field_separator;
      }
      QL_GEN_TRY(generate_member_type(field.data_type));
      if (field.comment) {
        sp_kw_sp("COMMENT");
        write_string_literal(*field.comment);
      }
      if (!field.options.empty()) {
        sp();
        QL_GEN_TRY(generate_options_list(field.options));
      }
      return {};
    }));
    output += '>';
    return {};
  }
  if (f.mixed_case_type_constructors) {
    output += f.struct_type_paren_name;
  } else {
    kw(f.struct_type_paren_name);
  }
  return parens([&] {
    return list(v.fields, ", ", [&](const StructField& field) -> GenStatus {
      if (!field.name.empty()) {
        output += field.name;
        sp();
      }
      return generate_member_type(field.data_type);
    });
  });
}

GenStatus Generator::generate_composite_type(const DataType::Vector& v) {
  kw("VECTOR(");
  if (facts_->vector_element_codes) {
    if (v.dimension) output += std::to_string(*v.dimension);
    if (v.element_type) {
      const std::string_view code = vector_element_code(*v.element_type);
      if (!code.empty()) {
        if (v.dimension) output += ", ";
        output += code;
      }
    }
  } else {
    if (v.element_type) QL_GEN_TRY(generate_member_type(*v.element_type));
    if (v.dimension) {
      if (v.element_type) output += ", ";
      output += std::to_string(*v.dimension);
    }
  }
  output += ')';
  return {};
}

GenStatus Generator::generate_composite_type(const DataType::Nullable& v) {
  if (facts_->nullable_type_wrapper) {
    output += "Nullable(";
    {
      // The inner type is written bare: Nullable(Int8), never Nullable(Nullable(Int8)).
      auto bare = nullable_wrap_scope(-1);
      QL_GEN_TRY(generate_member_type(*v.inner));
    }
    output += ')';
    return {};
  }
  if (const auto* c = v.inner->template get_if<DataType::Custom>(); c && generator::name_is(c->name, "datetime"))
    return generate_data_type(DataType(DataType::Timestamp{std::nullopt, false}));
  return generate_member_type(*v.inner);
}

GenStatus Generator::generate_composite_type(const DataType::Custom& v) {
  std::string_view stored = v.name;
  const CustomRow row = peeled_row(config_->dialect, stored);
  if (row.spelling.action == CustomTypeSpelling::Action::Refuse) return refuse(row.base());
  // A row that spells a built-in type hands it to the target's own spelling of that kind:
  // the keyword alone would read back as the kind and be written another way next time.
  if (auto kind = builtin_of(row, stored.size() != v.name.size())) return generate_data_type(*kind);
  const std::string_view suffix = row.suffix;
  const CustomTypeSpelling& s = row.spelling;
  using A = CustomTypeSpelling::Action;
  switch (s.action) {
    case A::AsWritten: write_type_text(stored); break;
    case A::Replace: kw(s.name); break;
    case A::ReplaceSized:
      if (suffix.empty()) {
        kw(s.name);
      } else if (builtin_type_named(s.sized.empty() ? s.name : s.sized, {}) && !size_suffix(suffix)) {
        // The new name is a kind whose reader takes sizes only, and these brackets hold
        // other text (DATETIME(a INT)): under the new name it would not read back.
        write_type_text(stored);
      } else {
        kw(s.sized.empty() ? s.name : s.sized);
        output += suffix;
      }
      break;
    case A::BaseAsKeyword: kw(row.base()); break;
    case A::SpellingSized:
      output += s.name;
      output += suffix;
      break;
    case A::Inner:  // brackets with nothing in them: the text as read
    case A::Refuse: write_type_text(stored); break;
  }
  return {};
}

// The members of ENUM and SET are string values: a quote in one must not end its literal.
GenStatus Generator::generate_composite_type(const DataType::Enum& v) {
  // A target without such a list would read the texts in another order, or not at all.
  if (custom_type_spelling(config_->dialect, "ENUM", "ENUM").action == CustomTypeSpelling::Action::Refuse)
    return refuse("ENUM");
  write_type_constructor("ENUM(", "Enum(");
  for (std::size_t i = 0; i < v.values.size(); ++i) {
    if (i) output += ", ";
    write_string_literal(v.values[i]);
    if (i < v.assignments.size() && v.assignments[i]) {
      output += " = ";
      output += *v.assignments[i];
    }
  }
  output += ')';
  return {};
}

GenStatus Generator::generate_composite_type(const DataType::Set& v) {
  if (custom_type_spelling(config_->dialect, "SET", "SET").action == CustomTypeSpelling::Action::Refuse)
    return refuse("SET");
  kw("SET(");
  for (std::size_t i = 0; i < v.values.size(); ++i) {
    if (i) output += ", ";
    write_string_literal(v.values[i]);
  }
  output += ')';
  return {};
}

void Generator::generate_spatial_type(bool geometry, const std::optional<std::string>& subtype,
                                      std::optional<std::uint32_t> srid) {
  const GeneratorDialectFacts& f = *facts_;
  const SpatialTypeForm form = geometry ? f.geometry_type_form : f.geography_type_form;
  const std::string_view type_name = geometry ? f.geometry_type_name : std::string_view("GEOGRAPHY");
  switch (form) {
    case SpatialTypeForm::Bare: kw(type_name); break;
    case SpatialTypeForm::SridKeyword:
      // A subtype with its spatial reference; GEOGRAPHY is a GEOMETRY on the WGS 84 one.
      kw(subtype ? std::string_view(*subtype) : std::string_view("GEOMETRY"));
      if (!geometry || srid) {
        output += " SRID ";
        output += std::to_string(srid ? *srid : 4326u);
      }
      break;
    case SpatialTypeForm::Suffix:
      kw(type_name);
      if (subtype) {
        output += '(';
        kw(*subtype);
        if (srid) {
          output += ", ";
          output += std::to_string(*srid);
        }
        output += ')';
      } else if (srid) {
        output += '(';
        output += std::to_string(*srid);
        output += ')';
      }
      break;
  }
}

GenStatus Generator::generate_options_list(const std::vector<Expression>& options) {
  kw("OPTIONS");
  output += " (";
  QL_GEN_TRY(list(options, ", ", [this](const Expression& o) { return generate_option_item(o); }));
  output += ')';
  return {};
}

GenStatus Generator::generate_option_item(const Expression& item) {
  if (const BinaryOp* eq = item.get_if<Kind::Eq>()) {
    QL_GEN_TRY(generate_predicate_operand(eq->left));
    output += '=';
    return generate_subexpression(eq->right);
  }
  return generate_subexpression(item);
}

GenStatus Generator::visit_DataType(const DataType& t) { return generate_data_type(t); }

}  // namespace vernatic
