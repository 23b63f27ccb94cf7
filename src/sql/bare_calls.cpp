/*
 * Builds a table of call words from the rows of bare_calls.def, one slot per dialect, and answers
 * which call form and bare word stand for each other. The first request builds the whole table and
 * later ones only index it. The lookups ignore case and give an empty view where nothing matches.
 */
#include "sql/bare_calls.hpp"

#include <array>
#include <cctype>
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
// Expanded from the same catalogue in the same order as RowDialect, so a row's dialect value is
// its index here.
constexpr DialectType kTypeOf[] = {
#define QL_DIALECT(engine, name, shown, type, ...) DialectType::type,
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
};

enum class Part : std::uint8_t { Always, ColumnFirst, BareOnly, CalledAs, ReadAsWord, Typed };
struct Row {
  RowDialect dialect;
  Part part;
  std::string_view words;
  BareCallType type = BareCallType::Text;
};
constexpr Row kRows[] = {
#define QL_BARE_CALLS(d, words) {RowDialect::d, Part::Always, words},
#define QL_COLUMN_FIRST_CALLS(d, words) {RowDialect::d, Part::ColumnFirst, words},
#define QL_CALLS_WITHOUT_PARENTHESES(d, words) {RowDialect::d, Part::BareOnly, words},
#define QL_CALLED_WITH_PARENTHESES(d, words) {RowDialect::d, Part::CalledAs, words},
#define QL_CALLS_READ_AS_WORDS(d, words) {RowDialect::d, Part::ReadAsWord, words},
#define QL_TYPED_CALLS(d, family, words) {RowDialect::d, Part::Typed, words, BareCallType::family},
#include "sql/bare_calls.def"
};

using Table = std::array<std::optional<BareCallWords>, kDialectCount>;

Table build() {
  Table t;
  for (const Row& row : kRows) {
    auto& words = t[static_cast<std::size_t>(kTypeOf[static_cast<std::size_t>(row.dialect)])];
    // Several rows may add to one dialect's entry; a dialect without rows stays empty, and
    // bare_call_words answers null for it.
    if (!words) words.emplace();
    // CalledAs and ReadAsWord rows also select bare_only here, but their items go into pairs below
    // and leave the set untouched.
    ReservedWordSet& set = row.part == Part::Always        ? words->always
                           : row.part == Part::ColumnFirst ? words->column_first
                           : row.part == Part::Typed       ? words->typed[static_cast<std::size_t>(row.type)]
                                                           : words->bare_only;
    std::string_view rest = row.words;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = rest.substr(0, comma);
      if (row.part == Part::CalledAs || row.part == Part::ReadAsWord) {
        const std::size_t eq = item.find('=');
        auto& pairs = row.part == Part::CalledAs ? words->called_as : words->read_as_word;
        if (eq != std::string_view::npos)
          pairs.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
      } else {
        set.add(item);
      }
      // After the last item comma is npos, and npos + 1 wraps to 0, which would repeat the same
      // text without end. "a,b" becomes "b", then empty.
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  return t;
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string_view BareCallWords::parenthesised_call(std::string_view name) const {
  if (name.size() > 128 || !column_first.contains_folded(name)) return {};
  for (const auto& entry : called_as)
    if (same_folded(entry.first, name)) return entry.second;
  // With no other call listed the word's own name serves; this view is of the caller's text, the
  // one above of the entry's.
  return name;
}

std::string_view BareCallWords::word_called(std::string_view name) const {
  // A name that is itself a bare call is ruled out before the pairs are searched backwards, from
  // call to word.
  if (name.size() > 128 || reads_call(name)) return {};
  for (const auto& entry : called_as)
    if (same_folded(entry.second, name)) return entry.first;
  return {};
}

std::string_view BareCallWords::word_read_by_call(std::string_view name) const {
  if (name.size() > 128) return {};
  for (const auto& entry : read_as_word)
    if (same_folded(entry.first, name)) return entry.second;
  return {};
}

const BareCallWords* bare_call_words(DialectType d) {
  // Never changed once built, so pointers into it stay good while the program runs.
  static const Table table = build();
  const auto i = static_cast<std::size_t>(d);
  return i < table.size() && table[i] ? &*table[i] : nullptr;
}

}  // namespace vernatic
