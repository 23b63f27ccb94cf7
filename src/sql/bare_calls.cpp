#include "sql/bare_calls.hpp"

#include <array>
#include <optional>

namespace vernatic {

namespace {

// The rows name the engines' dialects as the catalogue does; each is read for its own dialect
// alone (a dialect that shares a parser with a measured one keeps the shared list).
enum class RowDialect : std::uint8_t {
#define QL_DIALECT(engine, ...) engine,
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
};
constexpr DialectType kTypeOf[] = {
#define QL_DIALECT(engine, name, shown, type, ...) DialectType::type,
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
};

enum class Part : std::uint8_t { Always, ColumnFirst, BareOnly };
struct Row {
  RowDialect dialect;
  Part part;
  std::string_view words;
};
constexpr Row kRows[] = {
#define QL_BARE_CALLS(d, words) {RowDialect::d, Part::Always, words},
#define QL_COLUMN_FIRST_CALLS(d, words) {RowDialect::d, Part::ColumnFirst, words},
#define QL_CALLS_WITHOUT_PARENTHESES(d, words) {RowDialect::d, Part::BareOnly, words},
#include "sql/bare_calls.def"
};

using Table = std::array<std::optional<BareCallWords>, kDialectCount>;

Table build() {
  Table t;
  for (const Row& row : kRows) {
    auto& words = t[static_cast<std::size_t>(kTypeOf[static_cast<std::size_t>(row.dialect)])];
    if (!words) words.emplace();
    ReservedWordSet& set = row.part == Part::Always        ? words->always
                           : row.part == Part::ColumnFirst ? words->column_first
                                                           : words->bare_only;
    std::string_view rest = row.words;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      set.add(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  return t;
}

}  // namespace

const BareCallWords* bare_call_words(DialectType d) {
  static const Table table = build();
  const auto i = static_cast<std::size_t>(d);
  return i < table.size() && table[i] ? &*table[i] : nullptr;
}

}  // namespace vernatic
