#include "engine/front/names.hpp"

#include <algorithm>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/unicode.hpp"
#include "engine/common/with_names.hpp"

namespace quorlane::front {

std::vector<NamePart> name_parts(std::string_view text) {
  std::vector<NamePart> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char close = c == '"' ? '"' : c == '`' ? '`' : c == '[' ? ']' : '\0';
    if (close && parts.back().value.empty()) {
      parts.back().quoted = true;
      for (++i; i < text.size(); ++i) {
        if (text[i] == close && !(i + 1 < text.size() && text[i + 1] == close && close != ']')) break;
        if (text[i] == close) ++i;
        parts.back().value += text[i];
      }
    } else if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back().value += c;
    }
  }
  return parts;
}

namespace {

using Entry = std::pair<const std::string, schema::TableDef>;

// Every key of a schema with its parts folded as one catalogue compares them, in the schema's
// order, and the keys by their folded last part: a name meets only the keys ending as it does.
// `any_case`: folded to full Unicode lower case, quotes aside, instead.
class TableIndex {
 public:
  TableIndex(const schema::SchemaDefinition& schema, SqlDialect d, bool any_case)
      : d_(d), any_case_(any_case), in_default_(key_of(schema.schema_name.value_or("public"))) {
    keys_.reserve(schema.tables.size());
    for (const Entry& entry : schema.tables) {
      // A table's schema and database, given beside its key, are the parts before its name.
      std::vector<NamePart> declared = name_parts(entry.first);
      const schema::TableDef& t = entry.second;
      if (t.schema && declared.size() == 1) declared.insert(declared.begin(), NamePart{*t.schema, true});
      if (t.database && t.schema && declared.size() == 2) declared.insert(declared.begin(), NamePart{*t.database, true});
      std::vector<std::string> stored;
      stored.reserve(declared.size());
      for (const NamePart& p : declared) stored.push_back(key_of(p.value));
      by_last_[stored.back()].push_back(static_cast<std::uint32_t>(keys_.size()));
      keys_.push_back({entry.first, std::move(stored), &entry});
    }
  }

  SqlDialect dialect() const { return d_; }
  // Whether every table it found is still the schema's own entry (a kept index whose schema lost
  // and gained a table may point at neither).
  bool holds(const schema::SchemaDefinition& schema, std::uint32_t i) const {
    const auto it = schema.tables.find(keys_[i].key);
    return it != schema.tables.end() && &*it == keys_[i].entry;
  }
  SchemaTable at(std::uint32_t i) const { return SchemaTable{&keys_[i].entry->first, &keys_[i].entry->second}; }
  bool any_case() const { return any_case_; }

  // The table the parts name: the key itself; for a bare name, the default schema's table of that
  // name; else the first key whose parts end in the name's, or that the name's parts end in.
  // The position of the table the parts name.
  std::optional<std::uint32_t> find(const std::vector<NamePart>& written, bool quoting_known) const {
    if (written.empty()) return std::nullopt;
    const auto found = [](std::uint32_t i) { return std::optional<std::uint32_t>(i); };
    // The keys whose last part the name's last part meets, in the schema's order.
    std::vector<std::uint32_t> near;
    const NamePart& last = written.back();
    const auto gather = [&](const std::string& folded) {
      if (const auto it = by_last_.find(folded); it != by_last_.end()) near.insert(near.end(), it->second.begin(), it->second.end());
    };
    if (any_case_) {
      gather(base::to_lower_full(last.value));
    } else {
      const std::string as_written = table_name_key(last.value, last.quoted, d_);
      gather(as_written);
      if (!quoting_known && !last.quoted)
        if (std::string as_quoted = table_name_key(last.value, true, d_); as_quoted != as_written) {
          gather(as_quoted);
          std::sort(near.begin(), near.end());
        }
    }
    const auto same = [&](const NamePart& w, const std::string& stored) {
      if (any_case_) return base::to_lower_full(w.value) == stored;
      if (table_name_key(w.value, w.quoted, d_) == stored) return true;
      return !quoting_known && !w.quoted && table_name_key(w.value, true, d_) == stored;
    };
    // Which parts of the key and of the name line up from the end: all of the shorter one's.
    const auto ends_alike = [&](const std::vector<std::string>& stored) {
      const std::size_t n = std::min(stored.size(), written.size());
      for (std::size_t i = 1; i <= n; ++i)
        if (!same(written[written.size() - i], stored[stored.size() - i])) return false;
      return true;
    };
    // The key itself comes first: `orders` is orders, not sales.orders, and sales.orders is not orders.
    for (std::uint32_t i : near)
      if (keys_[i].stored.size() == written.size() && ends_alike(keys_[i].stored)) return found(i);
    // A bare name is the default schema's table (the document's schema_name, else public) before
    // another schema's of that name.
    if (written.size() == 1)
      for (std::uint32_t i : near)
        if (const auto& stored = keys_[i].stored; stored.size() == 2 && stored[0] == in_default_ && ends_alike(stored))
          return found(i);
    for (std::uint32_t i : near)
      if (keys_[i].stored.size() != written.size() && ends_alike(keys_[i].stored)) return found(i);
    return std::nullopt;
  }

 private:
  std::string key_of(const std::string& part) const {
    return any_case_ ? base::to_lower_full(part) : table_name_key(part, true, d_);
  }

  struct Key {
    std::string key;
    std::vector<std::string> stored;
    const Entry* entry;
  };
  SqlDialect d_;
  bool any_case_;
  std::string in_default_;
  std::vector<Key> keys_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_last_;
};

// The schemas held on this thread, each with the indexes made for it so far. An index is kept
// only while its schema has as many tables as when it was made: a schema that changes under a
// hold is indexed again.
struct Held {
  const schema::SchemaDefinition* schema;
  std::size_t holds = 0;
  std::size_t tables = 0;
  std::forward_list<std::unique_ptr<TableIndex>> indexes;
};
thread_local std::vector<Held> held;

Held* held_of(const schema::SchemaDefinition* schema) {
  for (Held& h : held)
    if (h.schema == schema) return &h;
  return nullptr;
}

std::optional<SchemaTable> find_by_parts(const schema::SchemaDefinition& schema, const std::vector<NamePart>& written,
                                         bool quoting_known, SqlDialect d, bool any_case = false) {
  Held* h = held_of(&schema);
  if (!h) {
    const TableIndex once(schema, d, any_case);
    const auto i = once.find(written, quoting_known);
    return i ? std::optional(once.at(*i)) : std::nullopt;
  }
  if (h->tables != schema.tables.size()) {
    h->indexes.clear();
    h->tables = schema.tables.size();
  }
  const TableIndex* index = nullptr;
  for (const auto& kept : h->indexes)
    if (kept->dialect() == d && kept->any_case() == any_case) index = kept.get();
  if (!index) index = h->indexes.emplace_front(std::make_unique<TableIndex>(schema, d, any_case)).get();
  auto i = index->find(written, quoting_known);
  if (i && !index->holds(schema, *i)) {
    // The schema changed under the hold: index it again.
    h->indexes.clear();
    index = h->indexes.emplace_front(std::make_unique<TableIndex>(schema, d, any_case)).get();
    i = index->find(written, quoting_known);
  }
  return i ? std::optional(index->at(*i)) : std::nullopt;
}

std::vector<NamePart> parts_of(const gsp::ObjectName& name) {
  std::vector<NamePart> parts;
  parts.reserve(name.parts.size());
  for (const auto& p : name.parts) parts.push_back({p.value, p.quote != 0});
  return parts;
}

}  // namespace

SchemaHold::SchemaHold(const schema::SchemaDefinition* schema) : schema_(schema) {
  if (!schema_) return;
  Held* h = held_of(schema_);
  if (!h) h = &held.emplace_back(Held{schema_, 0, schema_->tables.size(), {}});
  ++h->holds;
}

SchemaHold::~SchemaHold() {
  if (!schema_) return;
  Held* h = held_of(schema_);
  if (h && --h->holds == 0) held.erase(held.begin() + (h - held.data()));
}

std::optional<SchemaTable> find_table(const schema::SchemaDefinition& schema, std::string_view name, bool as_sql) {
  // The text as a key comes first: a schema key handed back finds itself.
  if (const auto it = schema.tables.find(std::string(name)); !as_sql && it != schema.tables.end())
    return SchemaTable{&it->first, &it->second};
  return find_by_parts(schema, name_parts(name), as_sql, schema.dialect);
}

std::optional<SchemaTable> find_table(const schema::SchemaDefinition& schema, const gsp::ObjectName& name,
                                      std::optional<SqlDialect> dialect) {
  if (name.parts.empty()) return std::nullopt;
  return find_by_parts(schema, parts_of(name), true, dialect.value_or(schema.dialect));
}

std::optional<SchemaTable> find_read_table(const schema::SchemaDefinition& schema, std::string_view name) {
  if (auto found = find_table(schema, name)) return found;
  return find_by_parts(schema, name_parts(name), false, schema.dialect, true);
}

std::optional<SchemaTable> find_read_table(const schema::SchemaDefinition& schema, const gsp::ObjectName& name) {
  if (auto found = find_table(schema, name)) return found;
  return find_by_parts(schema, parts_of(name), true, schema.dialect, true);
}

}  // namespace quorlane::front
