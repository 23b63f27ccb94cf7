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

std::string name_for_engine(std::string_view name, DialectType d) {
  const BareNames rules{.reserved = reserved_words(d), .words_only = true, .capitals_fold = name_fold(d) == NameFold::Lower};
  if (reads_bare(name, rules)) return std::string(name);
  const auto [open, close] = name_quote_chars(name_quote(d));
  return quoted_text(name, open, close);
}

}  // namespace vernatic
