// The function kinds that stand for one SQL function each: the name per kind (and per dialect
// where the forms table gives one), laid out by the one-, two- and many-argument writers.
#include <array>
#include <optional>
#include <string_view>

#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::forms_of;
using generator::keyword_call;

namespace {

// One kind's call: its fixed name, or the forms field that names it in the target dialect;
// `stored` lets the name the source used replace it.
struct NamedRow {
  // Search key of find_row. The first row that matches is used, so a second row for the same kind
  // in one table would have no effect.
  Kind kind;
  std::string_view name;
  // A pointer to a member, not a name: it is applied to the target's forms only when the call is
  // written, which lets one constant table serve all dialects. Null means that the fixed name is
  // used.
  std::string_view FunctionForms::*dialect_name = nullptr;
  // Left false, a row ignores the source's spelling even when the node carries one.
  bool stored = false;
};

// Each row needs either a fixed name or a forms field; with neither, the call would be written
// without a name. Rows for kinds that visit_UnaryFunction can lay out specially, such as Initcap,
// are still needed, because the lookup comes before those cases.
constexpr NamedRow kUnaryRows[] = {
    {Kind::Upper, "UPPER", nullptr, true},
    {Kind::Lower, "LOWER", nullptr, true},
    {Kind::Length, {}, &FunctionForms::char_length, true},
    {Kind::ByteLength, {}, &FunctionForms::byte_length},
    {Kind::LTrim, "LTRIM"},
    {Kind::RTrim, "RTRIM"},
    {Kind::Reverse, "REVERSE"},
    {Kind::Abs, "ABS"},
    {Kind::Ln, {}, &FunctionForms::ln},
    {Kind::Exp, "EXP"},
    {Kind::Sign, "SIGN"},
    {Kind::Sqrt, "SQRT"},
    {Kind::Cbrt, "CBRT"},
    {Kind::Ascii, "ASCII"},
    {Kind::Chr, "CHR"},
    {Kind::Soundex, "SOUNDEX"},
    {Kind::Radians, "RADIANS"},
    {Kind::Degrees, "DEGREES"},
    {Kind::Sin, "SIN"},
    {Kind::Cos, "COS"},
    {Kind::Tan, "TAN"},
    {Kind::Asin, "ASIN"},
    {Kind::Acos, "ACOS"},
    {Kind::Atan, "ATAN"},
    {Kind::Year, "YEAR"},
    {Kind::Month, "MONTH"},
    {Kind::Day, "DAY"},
    {Kind::Hour, "HOUR"},
    {Kind::Minute, "MINUTE"},
    {Kind::Second, "SECOND"},
    {Kind::Quarter, "QUARTER"},
    {Kind::DayOfWeek, {}, &FunctionForms::day_of_week},
    {Kind::DayOfMonth, {}, &FunctionForms::day_of_month},
    {Kind::DayOfYear, {}, &FunctionForms::day_of_year},
    {Kind::WeekOfYear, {}, &FunctionForms::week_of_year},
    {Kind::Epoch, "EPOCH"},
    {Kind::EpochMs, "EPOCH_MS"},
    {Kind::ArrayLength, "ARRAY_LENGTH"},
    {Kind::ArraySize, "ARRAY_SIZE"},
    {Kind::Cardinality, "CARDINALITY"},
    {Kind::ArrayReverse, "ARRAY_REVERSE"},
    {Kind::ArrayDistinct, "ARRAY_DISTINCT"},
    {Kind::ArrayFlatten, "FLATTEN"},
    {Kind::Explode, "EXPLODE"},
    {Kind::ExplodeOuter, "EXPLODE_OUTER"},
    {Kind::MapFromEntries, "MAP_FROM_ENTRIES"},
    {Kind::MapKeys, "MAP_KEYS"},
    {Kind::MapValues, "MAP_VALUES"},
    {Kind::JsonArrayLength, "JSON_ARRAY_LENGTH"},
    {Kind::JsonKeys, "JSON_KEYS"},
    {Kind::JsonType, "JSON_TYPE"},
    {Kind::ToJson, "TO_JSON"},
    {Kind::Typeof, {}, &FunctionForms::type_of},
    {Kind::DateStrToDate, "DATE_STR_TO_DATE"},
    {Kind::DateToDateStr, "DATE_TO_DATE_STR"},
    {Kind::Initcap, "INITCAP"},
    {Kind::ArrayCompact, "ARRAY_COMPACT"},
    {Kind::ParseJson, {}, &FunctionForms::parse_json},
};

// Kinds with two arguments, looked up by visit_BinaryFunction. Atan2 is the only row here that
// keeps the source's name.
constexpr NamedRow kBinaryRows[] = {
    {Kind::NullIf, "NULLIF"},
    {Kind::IfNull, {}, &FunctionForms::if_null},
    {Kind::Contains, "CONTAINS"},
    {Kind::StartsWith, {}, &FunctionForms::starts_with},
    {Kind::EndsWith, {}, &FunctionForms::ends_with},
    {Kind::Levenshtein, "LEVENSHTEIN"},
    {Kind::Atan2, "ATAN2", nullptr, true},
    {Kind::AddMonths, "ADD_MONTHS"},
    {Kind::MonthsBetween, "MONTHS_BETWEEN"},
    {Kind::NextDay, "NEXT_DAY"},
    {Kind::ArrayContains, "ARRAY_CONTAINS"},
    {Kind::ArrayPosition, "ARRAY_POSITION"},
    {Kind::ArrayAppend, "ARRAY_APPEND"},
    {Kind::ArrayPrepend, "ARRAY_PREPEND"},
    {Kind::ArrayUnion, "ARRAY_UNION"},
    {Kind::ArrayExcept, "ARRAY_EXCEPT"},
    {Kind::ArrayRemove, "ARRAY_REMOVE"},
    {Kind::MapFromArrays, "MAP_FROM_ARRAYS"},
    {Kind::MapContainsKey, "MAP_CONTAINS_KEY"},
    {Kind::ElementAt, "ELEMENT_AT"},
    {Kind::JsonMergePatch, "JSON_MERGE_PATCH"},
};

// Written in the function-name case.
constexpr NamedRow kVariadicRows[] = {
    {Kind::Greatest, "GREATEST"},
    {Kind::Least, "LEAST"},
    {Kind::ArrayConcat, "ARRAY_CONCAT"},
    {Kind::ArrayZip, "ARRAYS_ZIP"},
    {Kind::MapConcat, "MAP_CONCAT"},
    {Kind::JsonArray, "JSON_ARRAY"},
    {Kind::Coalesce, "COALESCE", nullptr, true},
    {Kind::ArrayIntersect, "ARRAY_INTERSECT", nullptr, true},
};

// The array length is deduced from the table, so rows can be added without updating a count. The
// returned pointer refers to a constant table and stays valid; null means the kind has no row,
// which the callers turn into a refusal.
template <std::size_t N>
const NamedRow* find_row(const NamedRow (&rows)[N], Kind kind) {
  for (const NamedRow& r : rows)
    if (r.kind == kind) return &r;
  return nullptr;
}

// The source's name wins where the row permits it, then the dialect's, then the fixed one. A
// Length node read as LEN stays LEN; without a stored name it takes the target's char_length. The
// view may point into the node's own string, so it must not outlive the node.
std::string_view row_name(const NamedRow& r, const FunctionForms& ff, const std::optional<std::string>& stored) {
  if (r.stored && stored) return *stored;
  return r.dialect_name ? ff.*(r.dialect_name) : r.name;
}

}  // namespace

// Looks up the row, then tries the special layouts, each of which returns by itself, and only then
// writes a plain call. A new special case belongs before that last return and still needs a row in
// the table.
GenStatus Generator::visit_UnaryFunction(Kind kind, const UnaryFunc& f) {
  const NamedRow* row = find_row(kUnaryRows, kind);
  if (!row) return refuse_kind(kind);
  const FunctionForms& ff = forms_of(*this);
  // For targets where the function has to be spelled as a regular expression with a lambda. The
  // argument is written once, between the opening bracket and the fixed pattern text.
  if (kind == Kind::Initcap && ff.initcap_as_regexp) {
    kw("REGEXP_REPLACE");
    output += '(';
    QL_GEN_TRY(generate_subexpression(f.this_));
    // The first group is one word character and the second is the rest of the word: for hELLO they
    // are h and ELLO, which give H and ello, so Hello. The doubled backslashes are C++ escapes;
    // the SQL text has single ones.
    output += ", '(\\w)(\\w*)', x -> UPPER(x[1]) || LOWER(x[2]))";
    return {};
  }
  // The filter keeps the elements that are not null, so [1, NULL, 2] becomes [1, 2]. NOT binds
  // looser than IS NULL, which is why the lambda needs no brackets around the test.
  if (kind == Kind::ArrayCompact && ff.array_compact_as_filter) {
    output += "LIST_FILTER(";
    QL_GEN_TRY(generate_subexpression(f.this_));
    output += ", _u -> NOT _u IS NULL)";
    return {};
  }
  if (kind == Kind::ByteLength && ff.byte_length_form != ByteLengthForm::Call) {
    // The target's byte count reads binary values (or UTF-8 encodings) only.
    kw(ff.byte_length);
    output += '(';
    // Both branches open an inner call around the argument and leave it open: NAME(CAST(x AS BLOB
    // or NAME(TO_UTF8(x. The conversion makes the count one of bytes: é is one character but two
    // bytes in UTF-8.
    if (ff.byte_length_form == ByteLengthForm::CallOfBlob) {
      kw("CAST");
      output += '(';
      QL_GEN_TRY(generate_subexpression(f.this_));
      sp_kw("AS");
      sp_kw("BLOB");
    } else {
      kw("TO_UTF8");
      output += '(';
      QL_GEN_TRY(generate_subexpression(f.this_));
    }
    // Closes the inner conversion and the outer call together, for either branch.
    output += "))";
    return {};
  }
  // The call disappears and its argument stands alone, so PARSE_JSON(x) is written as x.
  if (kind == Kind::ParseJson && ff.parse_json_form == ParseJsonForm::ArgumentOnly) {
    return generate_subexpression(f.this_);
  }
  // The call becomes CAST(x AS JSON). With neither this form nor the one above, the kind goes on
  // to the plain call, under the name from the forms table.
  if (kind == Kind::ParseJson && ff.parse_json_form == ParseJsonForm::CastToJson) {
    kw("CAST");
    output += '(';
    QL_GEN_TRY(generate_subexpression(f.this_));
    sp_kw("AS");
    sp_kw("JSON");
    output += ')';
    return {};
  }
  return keyword_call(*this, row_name(*row, ff, f.original_name), f.this_);
}

// Uses generate_function_form where the one-argument kinds use keyword_call, so a change to that
// writer also reaches POWER and MOD in their call form.
GenStatus Generator::visit_BinaryFunction(Kind kind, const BinaryFunc& f) {
  const NamedRow* row = find_row(kBinaryRows, kind);
  if (!row) return refuse_kind(kind);
  return generate_function_form(row_name(*row, forms_of(*this), f.original_name), f.this_, f.expression);
}

// Passes the whole argument list to named_call. Coalesce and ArrayIntersect may keep the source's
// name; the other rows here always write their fixed one.
GenStatus Generator::visit_VariadicFunction(Kind kind, const VarArgFunc& f) {
  const NamedRow* row = find_row(kVariadicRows, kind);
  if (!row) return refuse_kind(kind);
  return generator::named_call(*this, row_name(*row, forms_of(*this), f.original_name), f.expressions);
}

// ---- fixed names with shapes of their own

GenStatus Generator::visit_Left(const LeftRightFunc& f) { return keyword_call(*this, "LEFT", f.this_, f.length); }
GenStatus Generator::visit_Right(const LeftRightFunc& f) { return keyword_call(*this, "RIGHT", f.this_, f.length); }
GenStatus Generator::visit_Lpad(const PadFunc& f) { return keyword_call(*this, "LPAD", f.this_, f.length, f.fill); }
GenStatus Generator::visit_Rpad(const PadFunc& f) { return keyword_call(*this, "RPAD", f.this_, f.length, f.fill); }
GenStatus Generator::visit_ArrayJoin(const ArrayJoinFunc& f) {
  return keyword_call(*this, "ARRAY_JOIN", f.this_, f.separator, f.null_replacement);
}
GenStatus Generator::visit_ArrayToString(const ArrayJoinFunc& f) {
  return keyword_call(*this, "ARRAY_TO_STRING", f.this_, f.separator, f.null_replacement);
}
// Shares its node type with visit_Generate below; the two differ only in the name written. Start,
// stop and step keep their order, and neither method translates one function into the other.
GenStatus Generator::visit_Sequence(const SequenceFunc& f) {
  return keyword_call(*this, "SEQUENCE", f.start, f.stop, f.step);
}
GenStatus Generator::visit_Generate(const SequenceFunc& f) {
  return keyword_call(*this, "GENERATE_SERIES", f.start, f.stop, f.step);
}
GenStatus Generator::visit_TransformKeys(const TransformFunc& f) {
  return keyword_call(*this, "TRANSFORM_KEYS", f.this_, f.transform);
}
GenStatus Generator::visit_TransformValues(const TransformFunc& f) {
  return keyword_call(*this, "TRANSFORM_VALUES", f.this_, f.transform);
}

}  // namespace vernatic
