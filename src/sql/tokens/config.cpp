/*
 * Holds the lookup tables a tokenizer works with and the defaults a TokenizerConfig starts from.
 * KeywordMap keeps its words in a vector and finds them through a table of slots, beside a filter
 * with one set of bits per word length; insert and erase must keep all three in step. CharTokenMap
 * splits its characters into an array for ASCII and a short list for the rest. The default tables
 * are built once, at their first use.
 */
#include "sql/tokens/config.hpp"

#include <algorithm>
#include <cstring>

namespace vernatic {


// The capacity is a power of two, so the mask can replace a division, and at least twice
// min_entries, so probing always meets a free slot: 20 entries give 64. Callers must not pass
// fewer than the entries present.
void KeywordMap::rehash(std::size_t min_entries) {
  filter_.fill(0);
  for (const auto& e : entries_)
    if (!e.word.empty() && e.word.size() < filter_.size()) filter_[e.word.size()] |= std::uint64_t{1} << filter_bit(e.word);
  std::size_t cap = 16;
  while (cap < min_entries * 2) cap <<= 1;
  // Zero marks a free slot, which is why positions are stored plus one.
  slots_.assign(cap, 0);
  const std::size_t mask = cap - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t s = entries_[i].hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(i + 1);
  }
}

void KeywordMap::insert(std::string_view word, TokenType type) {
  for (auto& e : entries_)
    if (e.word == word) {
      e.type = type;
      return;
    }
  // The stored words are kept as written, so a key holding lower-case letters is never
  // matched by a folded probe, as if the probe were upper-cased and compared exactly.
  const std::size_t n = word.size();
  // Keeps the first and the last eight bytes of the word. For 12 letters these are bytes 0 to 7
  // and 4 to 11, which overlap; up to 8 letters the second part is 0.
  Entry e{std::string(word), type, hash_folded(word), keyword_detail::load(word.data(), std::min<std::size_t>(n, 8)),
          n <= 8 ? 0 : keyword_detail::load(word.data() + n - 8, 8)};
  entries_.push_back(std::move(e));
  max_len_ = std::max(max_len_, word.size());
  // Keeps the table at most half full. With 16 slots the ninth word triggers a rehash, which also
  // places the new entry, so only the other branch has to set the slot and the filter bit.
  if (entries_.size() * 2 > slots_.size()) {
    rehash(entries_.size());
  } else {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = entries_.back().hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(entries_.size());
    if (!word.empty() && word.size() < filter_.size()) filter_[word.size()] |= std::uint64_t{1} << filter_bit(word);
  }
}

bool KeywordMap::erase(std::string_view word) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.word == word; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  max_len_ = 0;
  for (const auto& e : entries_) max_len_ = std::max(max_len_, e.word.size());
  // Erasing moves the later entries down, so the stored positions are stale, and a filter bit may
  // belong to several words. Both are rebuilt, and half the slot count as the minimum keeps the
  // table from shrinking.
  rehash(std::max<std::size_t>(entries_.size(), slots_.size() / 2));
  return true;
}

void CharTokenMap::insert(char32_t ch, TokenType type) {
  if (ch < 128) {
    // The count rises only for a new character; a repeated insert just replaces the type.
    if (ascii_[ch] == kNone) ++count_;
    ascii_[ch] = static_cast<std::uint16_t>(type);
    return;
  }
  for (auto& [c, t] : other_)
    if (c == ch) {
      t = type;
      return;
    }
  other_.emplace_back(ch, type);
  ++count_;
}

bool CharTokenMap::erase(char32_t ch) {
  if (ch < 128) {
    if (ascii_[ch] == kNone) return false;
    ascii_[ch] = kNone;
    --count_;
    return true;
  }
  for (auto it = other_.begin(); it != other_.end(); ++it)
    if (it->first == ch) {
      other_.erase(it);
      --count_;
      return true;
    }
  return false;
}

const KeywordMap& default_keywords() {
  static const KeywordMap map = [] {
    KeywordMap m(300);
#define QL_KEYWORD(word, kind) m.insert(word, TokenType::kind);
#include "sql/tokens/keywords.def"
#undef QL_KEYWORD
    return m;
  }();
  return map;
}

const CharTokenMap& default_single_char_tokens() {
  static const CharTokenMap map = [] {
    CharTokenMap m;
    using T = TokenType;
    const std::pair<char32_t, T> rows[] = {
        {U'(', T::LParen},  {U')', T::RParen},    {U'[', T::LBracket}, {U']', T::RBracket},
        {U'{', T::LBrace},  {U'}', T::RBrace},    {U',', T::Comma},    {U'.', T::Dot},
        {U';', T::Semicolon}, {U'+', T::Plus},    {U'-', T::Dash},     {U'*', T::Star},
        {U'/', T::Slash},   {U'%', T::Percent},   {U'&', T::Amp},      {U'|', T::Pipe},
        {U'^', T::Caret},   {U'~', T::Tilde},     {U'<', T::Lt},       {U'>', T::Gt},
        {U'=', T::Eq},      {U'!', T::Exclamation}, {U':', T::Colon},  {U'@', T::DAt},
        {U'#', T::Hash},    {U'$', T::Dollar},    {U'?', T::Parameter},
    };
    for (const auto& [c, t] : rows) m.insert(c, t);
    return m;
  }();
  return map;
}

namespace {

// Quotes and identifiers map an opening mark to its closing one. A comment mark without a closing
// one, such as --, holds nothing.
struct SmallDefaults {
  TextMap<std::string> quotes;
  std::unordered_map<char32_t, char32_t> identifiers;
  TextMap<std::optional<std::string>> comments;
};

const SmallDefaults& small_defaults() {
  static const SmallDefaults d = [] {
    SmallDefaults s;
    s.quotes.reserve(4);
    s.quotes.emplace("'", "'");
    s.quotes.emplace("\"\"\"", "\"\"\"");
    s.identifiers.reserve(4);
    s.identifiers.emplace(U'"', U'"');
    s.identifiers.emplace(U'`', U'`');
    s.comments.reserve(4);
    s.comments.emplace("--", std::nullopt);
    s.comments.emplace("/*", std::optional<std::string>("*/"));
    return s;
  }();
  return d;
}

}  // namespace

TokenizerConfig::TokenizerConfig()
    : escape_chars{U'\''},
      keywords(default_keywords()),
      single_char_tokens(default_single_char_tokens()),
      quotes(small_defaults().quotes),
      identifiers(small_defaults().identifiers),
      comments(small_defaults().comments) {}

}  // namespace vernatic
