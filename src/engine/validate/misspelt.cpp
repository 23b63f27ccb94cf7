/*
 * Decides whether a function name the dialect does not know is a slip for one of its builtins.
 * misspelt_function drops names that should not be judged, gathers the builtins one edit away,
 * ranks them by Jaro-Winkler score and returns an error with the best as suggestions. An unknown
 * name with no close builtin gives no error.
 */
#include "engine/validate/misspelt.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "engine/schema/unicode.hpp"
#include "sql/function_vocabulary.hpp"

namespace quorlane::validate {

namespace {

// Shorter names are as often the user's own as a slip: abs, avg, sum, lag, log stand a letter apart.
constexpr std::size_t kShortest = 4;
constexpr std::size_t kMostSuggestions = 3;

bool is_generated(std::string_view name) {
  const std::string lower = base::ascii_lower(name);
  return lower.starts_with("__quorlane") || lower.starts_with("quorlane_") || lower.starts_with("__");
}

// A builtin's name with a digit or an underscore after it (lag2, sum_): a name the user gives
// a function of their own, not a slip.
bool numbered_variant(std::string_view wanted, std::string_view builtin) {
  // Compares byte for byte, so both names must already be lower-cased. The size test also ensures
  // that wanted is not empty when back() is called.
  if (wanted.size() != builtin.size() + 1 || !wanted.starts_with(builtin)) return false;
  const char last = wanted.back();
  return (last >= '0' && last <= '9') || last == '_';
}

}  // namespace

bool one_edit_apart(std::string_view a, std::string_view b) {
  const std::string x = base::ascii_lower(a), y = base::ascii_lower(b);
  // Equal names are not one edit apart. Leaving here also guarantees a differing position below n
  // in the equal-length branch, which keeps first + 1 within the range compare accepts.
  if (x == y) return false;
  const std::size_t n = x.size(), m = y.size();
  if (n == m) {
    std::size_t first = 0;
    while (first < n && x[first] == y[first]) ++first;
    // One substitution, or two neighbours swapped.
    if (x.compare(first + 1, std::string::npos, y, first + 1, std::string::npos) == 0) return true;
    // For cuont and count, first is 1: u and o match crosswise and the rest, nt, is equal.
    return first + 1 < n && x[first] == y[first + 1] && x[first + 1] == y[first] &&
           x.compare(first + 2, std::string::npos, y, first + 2, std::string::npos) == 0;
  }
  if (n + 1 != m && m + 1 != n) return false;
  const std::string& shorter = n < m ? x : y;
  const std::string& longer = n < m ? y : x;
  std::size_t i = 0;
  while (i < shorter.size() && shorter[i] == longer[i]) ++i;
  // Skips the one extra letter of the longer name: cont and count part at 2, and nt equals what
  // follows the u.
  return shorter.compare(i, std::string::npos, longer, i + 1, std::string::npos) == 0;
}

std::optional<ValidationError> misspelt_function(std::string_view name, SqlDialect dialect) {
  namespace fv = vernatic::function_vocabulary;
  const vernatic::DialectType d = to_dialect_type(dialect);
  if (name.size() < kShortest || is_generated(name) || fv::has(d, name)) return std::nullopt;
  struct Near {
    std::string name;
    double score;
  };
  std::vector<Near> near;
  const std::string wanted = base::ascii_lower(name);
  for (const fv::Entry& e : fv::vocabulary(d)) {
    if (!one_edit_apart(wanted, e.name)) continue;
    const std::string builtin = base::ascii_lower(e.name);
    if (numbered_variant(wanted, builtin)) continue;
    // Vocabulary entries that differ only in case are offered once.
    if (std::none_of(near.begin(), near.end(), [&](const Near& n) { return n.name == builtin; }))
      near.push_back({builtin, schema::jaro_winkler(wanted, builtin)});
  }
  if (near.empty()) return std::nullopt;
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.score > b.score; });
  if (near.size() > kMostSuggestions) near.resize(kMostSuggestions);
  ValidationError e;
  e.code = ErrorCode::E099;
  // The message keeps the name as the query wrote it; the suggestions are in lower case.
  e.message = "Function '" + std::string(name) + "' not found";
  e.kind.type = ErrorKind::Type::Other;
  e.kind.detail = e.message;
  for (const Near& n : near) {
    Suggestion s;
    s.kind = SuggestionKind{SuggestionKind::Type::DidYouMean, n.name};
    s.message = "Did you mean \"" + n.name + "\"?";
    s.confidence = n.score;
    e.suggestions.push_back(std::move(s));
  }
  return e;
}

}  // namespace quorlane::validate
