// The name comparisons of the lineage builder and the containers its state lives in.
//
// Names meet under a handful of regimes: exact bytes, ASCII case folded (A-Z only), full
// Unicode lower case, and "unquoted" (every double quote, backquote and bracket removed, then
// Unicode lower case). The maps keep one lazily built index per regime, so that a lookup the
// builder repeats for every reference costs a hash probe instead of a scan of the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlane::lineage {

using SourceSet = std::set<std::string>;

// --- texts ---

std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool equals_ascii_ci(std::string_view a, std::string_view b);
std::string lower(std::string_view s);  // full Unicode
std::string upper(std::string_view s);  // full Unicode
// `s` upper-cased when `fold` is set, else copied.
std::string fold_name(std::string_view s, bool fold);
// Every double quote, backquote, "[" and "]" removed.
std::string strip_quote_chars(std::string_view s);
// strip_quote_chars, then Unicode lower case.
std::string unquoted_lower(std::string_view s);
// White space trimmed, then one pair of surrounding double quotes, backquotes or brackets
// removed; a quote inside the name, or at one end only, stays: `"a"."b"` is still two names.
std::string unquote_identifier(std::string_view s);
// Leading and trailing double quotes removed (all of them).
std::string_view trim_double_quotes(std::string_view s);
// Leading and trailing double quotes, backquotes and brackets removed.
std::string_view trim_quote_chars(std::string_view s);
// Parts between the dots, empty parts kept.
std::vector<std::string_view> split_dots(std::string_view s);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// --- source keys ---

// Every dotted part of `table` and the column, each in double quotes, joined with ".";
// upper-cased as a whole when `fold` is set.
std::string qualified_column_key(std::string_view table, std::string_view column, bool fold);
// The second-to-last dotted part, or none with fewer than two parts.
std::optional<std::string_view> source_table_part(std::string_view key);
// A source key as its parts compare: quotes dropped, letters lowered.
std::string comparable_key(std::string_view key);
// The text after the last dot (the whole key when there is none).
std::string_view last_part(std::string_view key);

// Case-insensitive LIKE: "%" any run, "_" one character, no escape; the text loses its
// surrounding double quotes first.
bool ilike_match(std::string_view text, std::string_view pattern);

// --- a name-keyed ordered map ---

enum class Fold : std::uint8_t { Ascii, Lower, Unquoted };
std::string fold_for(Fold how, std::string_view s);

template <class V>
class NameMap {
 public:
  using Map = std::map<std::string, V, std::less<>>;
  using const_iterator = typename Map::const_iterator;
  using iterator = typename Map::iterator;

  NameMap() = default;
  NameMap(const NameMap& o) : map_(o.map_) {}
  NameMap(NameMap&& o) noexcept : map_(std::move(o.map_)) { o.drop_indexes(); }
  NameMap& operator=(const NameMap& o) {
    if (this != &o) {
      map_ = o.map_;
      drop_indexes();
    }
    return *this;
  }
  NameMap& operator=(NameMap&& o) noexcept {
    if (this != &o) {
      map_ = std::move(o.map_);
      drop_indexes();
      o.drop_indexes();
    }
    return *this;
  }
  bool operator==(const NameMap& o) const { return map_ == o.map_; }

  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  iterator begin() { return map_.begin(); }  // keys stay constant; values may change
  iterator end() { return map_.end(); }
  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }

  const V* find(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  V* find(std::string_view key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  bool contains(std::string_view key) const { return map_.find(key) != map_.end(); }
  // The entry of `key`, created empty when missing.
  V& operator[](std::string_view key) {
    auto it = map_.find(key);
    if (it != map_.end()) return it->second;
    it = map_.emplace(std::string(key), V{}).first;
    note_inserted(it->first);
    return it->second;
  }
  // Replaces the value of an existing key.
  V& assign(std::string_view key, V value) {
    V& slot = (*this)[key];
    slot = std::move(value);
    return slot;
  }
  bool erase(std::string_view key) {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    map_.erase(it);
    drop_indexes();
    return true;
  }

  // The first stored key, in ascending order, equal to `name` under the regime.
  const std::string* key(Fold how, std::string_view name) const {
    Index& index = index_for(how);
    auto it = index.find(fold_for(how, name));
    return it == index.end() ? nullptr : it->second;
  }
  const V* find(Fold how, std::string_view name) const {
    const std::string* k = key(how, name);
    return k ? find(*k) : nullptr;
  }
  // Exact key first, else the regime's match.
  const std::string* key_exact_or(Fold how, std::string_view name) const {
    auto it = map_.find(name);
    if (it != map_.end()) return &it->first;
    return key(how, name);
  }

 private:
  using Index = std::unordered_map<std::string, const std::string*>;
  Index& index_for(Fold how) const {
    auto& slot = indexes_[static_cast<std::size_t>(how)];
    if (!slot.built) {
      slot.index.clear();
      for (const auto& [k, v] : map_) slot.index.emplace(fold_for(how, k), &k);  // ascending: first wins
      slot.built = true;
    }
    return slot.index;
  }
  void note_inserted(const std::string& k) {
    for (std::size_t i = 0; i < kIndexes; ++i) {
      auto& slot = indexes_[i];
      if (!slot.built) continue;
      auto [it, fresh] = slot.index.emplace(fold_for(static_cast<Fold>(i), k), &k);
      if (!fresh && k < *it->second) it->second = &k;
    }
  }
  void drop_indexes() {
    for (auto& slot : indexes_) {
      slot.built = false;
      slot.index.clear();
    }
  }

  static constexpr std::size_t kIndexes = 3;
  struct Slot {
    bool built = false;
    Index index;
  };
  Map map_;
  mutable Slot indexes_[kIndexes];
};

using ColumnMap = NameMap<SourceSet>;            // output column -> its sources
using RelationMaps = NameMap<ColumnMap>;         // CTE, derived table or table function -> its columns
using AliasMap = NameMap<std::string>;           // visible name -> relation text or a marker
using SourceLists = NameMap<std::vector<std::string>>;  // relation -> the relations it reads
using NameSet = NameMap<bool>;                   // an ordered set of names with the lookups

// The working output-column map. Entries keep the order in which they were first made, which is
// the order the result lists them in.
class OutputMap {
 public:
  SourceSet* find(std::string_view name);
  const SourceSet* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  SourceSet& operator[](std::string_view name);  // created empty when missing
  bool erase(std::string_view name);
  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  std::vector<std::string> keys() const;

  template <class F>
  void for_each(F&& f) {
    for (auto& e : entries_)
      if (e.live) f(e.name, e.sources);
  }
  template <class F>
  void for_each(F&& f) const {
    for (const auto& e : entries_)
      if (e.live) f(e.name, e.sources);
  }

 private:
  struct Entry {
    std::string name;
    SourceSet sources;
    bool live = true;
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace quorlane::lineage
