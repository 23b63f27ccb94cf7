#include "sql/bare_names.hpp"

#include "sql/quoted_text.hpp"

namespace vernatic {

bool reads_bare(std::string_view name, const BareNames& rules) {
  if (name.empty() || (!rules.digit_first && name[0] >= '0' && name[0] <= '9')) return false;
  if (rules.words_only)
    for (char c : name) {
      // Letters beyond ASCII stand bare on the engines.
      const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        (!rules.ascii_only && static_cast<unsigned char>(c) >= 0x80);
      if (!word) return false;
    }
  if (fold_changes(name, rules.fold)) return false;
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

}  // namespace

bool fold_changes(std::string_view name, NameFold fold) {
  const auto has = [name](char first, char last) {
    for (char c : name)
      if (c >= first && c <= last) return true;
    return false;
  };
  if (fold == NameFold::Lower) return has('A', 'Z');
  if (fold == NameFold::Upper) return has('a', 'z');
  return false;
}

std::string folded_name(std::string_view bare, NameFold fold) {
  std::string out(bare);
  for (char& c : out) {
    if (fold == NameFold::Lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (fold == NameFold::Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string name_for_engine(std::string_view name, DialectType d) {
  const BareNames rules{.reserved = reserved_words(d), .words_only = true, .fold = name_fold(d)};
  if (reads_bare(name, rules) && !(name.size() <= 128 && keywords_at_names().contains_folded(name)))
    return std::string(name);
  const auto [open, close] = name_quote_chars(name_quote(d));
  return quoted_text(name, open, close);
}

}  // namespace vernatic
