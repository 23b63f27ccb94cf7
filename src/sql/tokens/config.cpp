#include "sql/tokens/config.hpp"

#include <algorithm>

namespace vernatic {

namespace {

constexpr unsigned char fold_upper(unsigned char b) {
  return static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 32 : b);
}

}  // namespace

std::uint32_t KeywordMap::hash_folded(std::string_view word) {
  // FNV-1a over the upper-cased bytes: keywords are short, so this beats anything wider.
  std::uint32_t h = 2166136261u;
  for (unsigned char b : word) {
    h ^= fold_upper(b);
    h *= 16777619u;
  }
  return h;
}

void KeywordMap::rehash(std::size_t min_entries) {
  std::size_t cap = 16;
  while (cap < min_entries * 2) cap <<= 1;
  slots_.assign(cap, 0);
  const std::size_t mask = cap - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t s = entries_[i].hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(i + 1);
  }
}

std::optional<TokenType> KeywordMap::lookup(std::string_view word, bool fold) const {
  if (slots_.empty() || word.size() > max_len_) return std::nullopt;
  const std::uint32_t h = hash_folded(word);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = h & mask;; s = (s + 1) & mask) {
    std::uint32_t idx = slots_[s];
    if (idx == 0) return std::nullopt;
    const Entry& e = entries_[idx - 1];
    if (e.word.size() != word.size()) continue;
    bool eq = true;
    if (fold) {
      if (e.hash != h) continue;
      for (std::size_t i = 0; i < word.size(); ++i)
        if (fold_upper(static_cast<unsigned char>(word[i])) != static_cast<unsigned char>(e.word[i])) {
          eq = false;
          break;
        }
    } else {
      eq = e.word == word;
    }
    if (eq) return e.type;
  }
}

void KeywordMap::insert(std::string_view word, TokenType type) {
  for (auto& e : entries_)
    if (e.word == word) {
      e.type = type;
      return;
    }
  entries_.push_back(Entry{std::string(word), type, hash_folded(word)});
  max_len_ = std::max(max_len_, word.size());
  if (entries_.size() * 2 > slots_.size()) {
    rehash(entries_.size());
  } else {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = entries_.back().hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(entries_.size());
  }
}

bool KeywordMap::erase(std::string_view word) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.word == word; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  max_len_ = 0;
  for (const auto& e : entries_) max_len_ = std::max(max_len_, e.word.size());
  rehash(std::max<std::size_t>(entries_.size(), slots_.size() / 2));
  return true;
}

void CharTokenMap::insert(char32_t ch, TokenType type) {
  if (ch < 128) {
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

struct SmallDefaults {
  std::unordered_map<std::string, std::string> quotes;
  std::unordered_map<char32_t, char32_t> identifiers;
  std::unordered_map<std::string, std::optional<std::string>> comments;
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
