/*
 * Decides which token kinds may stand as names or implicit aliases, by bit tests on fixed sets.
 * can_be_alias takes the name class minus the excluded clause words, while is_extra_alias_keyword
 * judges further words, some by the token that follows. The functions change no state and consume
 * no token, so they can be asked in any order. A separate helper compares long texts, ignoring
 * ASCII case.
 */
#include "sql/tokens/keyword_classes.hpp"

#include <cstring>

namespace vernatic::parser {

namespace {
using T = TokenType;
#include "sql/tokens/keyword_classes.inc"
}  // namespace

// The header's extern declarations give these external linkage; a namespace-scope const is
// otherwise local to its file.
const TokenSet NO_PAREN_FUNCTION_TOKENS = kNoParenFunctionTokens;
const TokenSet TYPE_TOKENS = kTypeTokens;
const TokenSet ROW_COUNT_START_TOKENS = kRowCountStarts;

bool is_non_reserved_token_type(TokenType type) { return kKeywordClass.contains(type); }

bool is_alias_excluded_clause_word(TokenType type, bool join_keywords_as_aliases) {
  return join_keywords_as_aliases ? kShortClauseWords.contains(type) : kClauseWords.contains(type);
}

bool can_be_alias(const Token* current, bool join_keywords_as_aliases) {
  return current != nullptr && is_non_reserved_token_type(current->token_type) &&
         !is_alias_excluded_clause_word(current->token_type, join_keywords_as_aliases);
}

bool is_extra_alias_keyword(const Token* current, const Token* next, bool format_is_clause,
                            bool limit_offset_aliases) {
  if (current == nullptr) return false;
  switch (current->token_type) {
    case T::Enum:
    case T::Add:
    case T::Collate:
    case T::Copy:
    case T::Get:
    case T::Put:
    case T::Rename:
    case T::Show:
    case T::Sample:
      return true;
    case T::Format:
      return !format_is_clause;
    // Join words only where their join follows; before anything else, the alias they spell.
    case T::Semi:
    case T::Anti:
      return next == nullptr || next->token_type != T::Join;
    case T::AsOf:
      return next == nullptr || !(next->token_type == T::Join || next->token_type == T::Inner ||
                                  next->token_type == T::Left || next->token_type == T::Right ||
                                  next->token_type == T::Full || next->token_type == T::Outer ||
                                  next->token_type == T::Semi || next->token_type == T::Anti);
    // With the switch on, LIMIT at the end of input is an alias, but before a row count start it
    // opens its clause.
    case T::Limit:
    case T::Offset:
      return limit_offset_aliases && (next == nullptr || !kRowCountStarts.contains(next->token_type));
    default:
      return false;
  }
}

bool is_keyword_usable_as_name(TokenType type) { return kUsableAsName.contains(type); }

namespace {

bool block_eq(const char* a, const char* b) {
  for (int i = 0; i < 16; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only A to Z are folded, so bytes of 0x80 and above must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool eq_ignore_ascii_case_wide(std::string_view a, std::string_view b) {
  // Equal texts under 16 bytes also give false: n - 16 below would wrap around.
  if (a.size() != b.size() || a.size() < 16) return false;
  const std::size_t n = a.size();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16)
    if (!block_eq(a.data() + i, b.data() + i)) return false;
  // For n = 20 the loop checks bytes 0 to 15 and this checks 4 to 19; for n = 32 nothing is left
  // over.
  if (i < n && !block_eq(a.data() + n - 16, b.data() + n - 16)) return false;
  return true;
}

}  // namespace vernatic::parser
