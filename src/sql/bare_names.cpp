#include "sql/bare_names.hpp"

#include "sql/quoted_text.hpp"

namespace vernatic {

bool reads_bare(std::string_view name, const BareNames& rules) {
  if (name.empty() || (!rules.digit_first && name[0] >= '0' && name[0] <= '9')) return false;
  if (rules.words_only || rules.capitals_fold)
    for (char c : name) {
      const bool capital = c >= 'A' && c <= 'Z';
      // Letters beyond ASCII stand bare on the engines and are not folded.
      const bool word = (c >= 'a' && c <= 'z') || capital || (c >= '0' && c <= '9') || c == '_' ||
                        (!rules.ascii_only && static_cast<unsigned char>(c) >= 0x80);
      if ((rules.words_only && !word) || (rules.capitals_fold && capital)) return false;
    }
  // No reserved word is longer than 128 bytes.
  return !(rules.reserved && name.size() <= 128 && rules.reserved->contains_folded(name));
}

namespace {

// Words some dialect's reader takes as a keyword where a name stands, though that dialect's
// reserved list (or its lack of one) lets them through: the words that open a statement or a
// clause, set operators, constants, join and trim words, the row-limit and hierarchy words, the
// operators spelt as words, CASE's own words, the window and literal words, the words of a
// table's constraints, and the words an engine reads bare as a value it computes (the date, the
// user). A name given from outside is quoted as any other name that may not stand bare; quoting
// never changes which name it is.
constexpr std::string_view kKeywordsAtNames[] = {
    "all", "alter", "and", "as", "between", "both", "case", "cast", "check", "collate", "constraint", "create",
    "cross", "current_catalog", "current_date", "current_role", "current_schema", "current_time",
    "current_timestamp", "current_user", "delete", "distinct", "drop", "else", "end", "except", "exists",
    "false", "fetch", "for", "from", "full", "group", "having", "in", "inner", "insert", "intersect",
    "interval", "into", "is", "join", "lateral", "leading", "left", "like", "limit", "localtime",
    "localtimestamp", "natural", "not", "null", "offset", "on", "or", "order", "outer", "over", "primary",
    "prior", "qualify", "references", "right", "rownum", "select", "session_user", "set", "table", "then",
    "top", "trailing", "true", "union", "unique", "update", "using", "values", "when", "where", "window", "with"};

const ReservedWordSet& keywords_at_names() {
  static const ReservedWordSet s = [] {
    ReservedWordSet r;
    for (std::string_view w : kKeywordsAtNames) r.add(w);
    return r;
  }();
  return s;
}

// A schema keeps an unquoted name as written: under an engine that folds to upper case, a name in
// one letter case is the name its bare word reads as, and one mixing the two was made quoted.
bool mixes_case(std::string_view name) {
  bool lower = false, upper = false;
  for (char c : name) {
    lower = lower || (c >= 'a' && c <= 'z');
    upper = upper || (c >= 'A' && c <= 'Z');
  }
  return lower && upper;
}

}  // namespace

std::string name_for_engine(std::string_view name, DialectType d) {
  const NameFold fold = name_fold(d);
  const BareNames rules{.reserved = reserved_words(d), .words_only = true, .capitals_fold = fold == NameFold::Lower};
  if (reads_bare(name, rules) && !(name.size() <= 128 && keywords_at_names().contains_folded(name)) &&
      !(fold == NameFold::Upper && mixes_case(name)))
    return std::string(name);
  const auto [open, close] = name_quote_chars(name_quote(d));
  return quoted_text(name, open, close);
}

}  // namespace vernatic
