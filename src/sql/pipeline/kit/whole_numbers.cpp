/*
 * Answers from syntax alone whether a node kind or cast type yields a whole number, and whether a
 * type is text. One .def list, expanded twice, fills a table of node kinds and a table of custom
 * type names, and the reader passed in picks which flag of the matching row is the answer. A kind
 * or type that matches nothing gives false.
 */
#include "sql/pipeline/kit/whole_numbers.hpp"

#include <string_view>

#include "sql/pipeline/kit/nodes.hpp"

namespace vernatic::normalise {
namespace {

// Kind rows set only the first two flags, so Casts and TryCasts get false for every node kind.
struct WholeKind {
  Kind kind;
  bool division, days;
  bool casts = false, try_casts = false;
};
struct WholeType {
  std::string_view name;
  bool division, days, casts, try_casts;
};

// Each inclusion blanks the other row macro, so both must be defined before it.
constexpr WholeKind kWholeKinds[] = {
#define QL_WHOLE_KIND(kind, division, days) {Kind::kind, division != 0, days != 0},
#define QL_WHOLE_TYPE(name, division, days, casts, try_casts)
#include "sql/pipeline/kit/whole_numbers.def"
#undef QL_WHOLE_TYPE
#undef QL_WHOLE_KIND
};
constexpr WholeType kWholeTypes[] = {
#define QL_WHOLE_KIND(kind, division, days)
#define QL_WHOLE_TYPE(name, division, days, casts, try_casts) {name, division != 0, days != 0, casts != 0, try_casts != 0},
#include "sql/pipeline/kit/whole_numbers.def"
#undef QL_WHOLE_TYPE
#undef QL_WHOLE_KIND
};

template <typename Row>
bool read_by(const Row& row, WholeReader reader) {
  switch (reader) {
    case WholeReader::Division: return row.division;
    case WholeReader::Days: return row.days;
    case WholeReader::Casts: return row.casts;
    case WholeReader::TryCasts: return row.try_casts;
  }
  return false;
}

}  // namespace

bool has_whole_result(Kind k, WholeReader reader) {
  for (const WholeKind& row : kWholeKinds)
    if (row.kind == k) return read_by(row, reader);
  return false;
}

bool is_whole_type(const DataType& t, WholeReader reader) {
  // These four built-in types count as whole for every reader; the flags matter only for custom
  // names.
  if (t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() || t.is<DataType::Int>() || t.is<DataType::BigInt>())
    return true;
  const auto* custom = t.get_if<DataType::Custom>();
  if (!custom) return false;
  for (const WholeType& row : kWholeTypes)
    if (iequals(custom->name, row.name)) return read_by(row, reader);
  return false;
}

bool is_wide_integer_type(const DataType& t) {
  const auto* custom = t.get_if<DataType::Custom>();
  return t.is<DataType::BigInt>() ||
         (custom && (iequals(custom->name, "int8") || iequals(custom->name, "int64") || iequals(custom->name, "hugeint")));
}

bool is_text_type(const DataType& t) {
  if (t.is<DataType::VarChar>() || t.is<DataType::Char>() || t.is<DataType::Text>() || t.is<DataType::String>())
    return true;
  const auto* custom = t.get_if<DataType::Custom>();
  if (!custom) return false;
  const std::string_view name = custom->name;
  // A length may follow the name: NVARCHAR(MAX) has '(' at index 8, right after "nvarchar", while
  // VARCHAR2 has '2' at index 7 and fails. The size test keeps that index in range.
  for (std::string_view text : {"varchar", "nvarchar", "char", "nchar", "ntext", "text"})
    if (iequals(name, text) || (name.size() > text.size() && name[text.size()] == '(' &&
                                iequals(name.substr(0, text.size()), text)))
      return true;
  return false;
}

bool is_text_convert(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  // The count test also guards args[0] below.
  if (!f || f->args.size() < 2 || !(iequals(f->name, "CONVERT") || iequals(f->name, "TRY_CONVERT"))) return false;
  const DataType* to = f->args[0].get_if<Kind::DataType>();
  return to && is_text_type(*to);
}

}  // namespace vernatic::normalise
