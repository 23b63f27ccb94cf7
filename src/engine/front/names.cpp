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

std::string quoted_part(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) out += c == '"' ? std::string(2, c) : std::string(1, c);
  return out + "\"";
}

namespace {

using Entry = std::pair<const std::string, schema::TableDef>;

// Every key of a schema with its parts folded as one catalogue compares them, in the schema's
// order, and the keys by their folded last part: a name meets only the keys ending as it does.
// `any_case`: folded to full Unicode lower case, quotes aside, instead.
class TableIndex {
 public:
  TableIndex(const schema::SchemaDefinition& schema, SqlDialect d, bool any_case)
      : d_(d), any_case_(any_case) {
    // The document's schema_name, else the one the dialect's engine reads bare names from; a
    // single answer guesses public where the session chooses.
    const std::optional<std::string_view> fixed =
        schema.schema_name ? std::optional<std::string_view>(*schema.schema_name) : default_schema(d);
    in_default_ = key_of(std::string(fixed.value_or("public")));
    default_known_ = fixed.has_value();
    scoped_ = schema.bare_names_scoped && default_known_;
    if (const auto catalogue = default_catalogue(d)) {
      catalogues_.push_back(key_of(std::string(*catalogue)));
      if (schema.database) catalogues_.push_back(key_of(*schema.database));
      if (const auto own = default_schema(d)) catalogue_schemas_.push_back(key_of(std::string(*own)));
      if (std::find(catalogue_schemas_.begin(), catalogue_schemas_.end(), in_default_) == catalogue_schemas_.end())
        catalogue_schemas_.push_back(in_default_);
    }
    keys_.reserve(schema.tables.size());
    for (const Entry& entry : schema.tables) {
      // A table's schema and database, given beside its key, are the parts before its name.
      const schema::TableDef& t = entry.second;
      std::vector<NamePart> declared = schema::table_key_parts(entry.first, t);
      const bool keyed_bare = declared.size() == 1;
      if (t.schema && declared.size() == 1) declared.insert(declared.begin(), NamePart{*t.schema, true});
      if (t.database && t.schema && declared.size() == 2) declared.insert(declared.begin(), NamePart{*t.database, true});
      std::vector<std::string> stored;
      stored.reserve(declared.size());
      for (const NamePart& p : declared) stored.push_back(key_of(p.value));
      by_last_[stored.back()].push_back(static_cast<std::uint32_t>(keys_.size()));
      const bool bare = stored.size() > 1 && keyed_bare;
      keys_.push_back({entry.first, std::move(stored), &entry, bare});
    }
  }

  SqlDialect dialect() const { return d_; }
  SchemaTable at(std::uint32_t i) const { return SchemaTable{&keys_[i].entry->first, &keys_[i].entry->second}; }
  bool any_case() const { return any_case_; }

  // The position of the table the parts name: the key itself; for a bare name, the default
  // schema's table of that name; else the first key whose parts end in the name's, or that the
  // name's parts end in. `as_catalogue`: where the default schema is known, a name and a key of
  // different lengths meet only where the parts one lacks are that default (a bare key is the
  // default schema's table, and a bare name never another schema's), as the engine's catalogue
  // resolves them; a database part, which the session chooses, may stand or lack either way.
  std::optional<std::uint32_t> find(const std::vector<NamePart>& written, bool quoting_known,
                                    bool as_catalogue = false) const {
    const std::vector<std::uint32_t> all = matches(written, quoting_known, false, as_catalogue);
    if (all.empty()) return std::nullopt;
    return all.front();
  }

  // Every table the parts may name, by the same passes, where the first pass that finds one
  // finds several (a name whose quoting is not known, a bare name with no default schema known).
  std::vector<std::uint32_t> find_all(const std::vector<NamePart>& written, bool quoting_known) const {
    return matches(written, quoting_known, true, false);
  }

 private:
  // `every`: all the tables of the first pass that finds any, else the first one found. A two-part
  // name whose first part is the session's database may be that catalogue's table too, in the
  // schema the catalogue reads bare names from or the one in force: `memory.t` is main.t.
  std::vector<std::uint32_t> matches(const std::vector<NamePart>& written, bool quoting_known, bool every,
                                     bool as_catalogue) const {
    std::vector<std::uint32_t> out = matches_as(written, quoting_known, every, as_catalogue);
    if (written.size() != 2 || (!every && !out.empty())) return out;
    const std::string first = any_case_ ? base::to_lower_full(written[0].value)
                                        : table_name_key(written[0].value, written[0].quoted, d_);
    const auto is_catalogue = [&](const std::string& c) {
      return any_case_ ? base::to_lower_full(c) == first : c == first;
    };
    if (std::none_of(catalogues_.begin(), catalogues_.end(), is_catalogue)) return out;
    for (const std::string& in : catalogue_schemas_) {
      const std::vector<NamePart> wider{written[0], NamePart{in, true}, written[1]};
      for (std::uint32_t i : matches_as(wider, quoting_known, every, as_catalogue))
        if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
      if (!every && !out.empty()) break;
    }
    return out;
  }

  std::vector<std::uint32_t> matches_as(const std::vector<NamePart>& written, bool quoting_known, bool every,
                                        bool as_catalogue) const {
    std::vector<std::uint32_t> out;
    if (written.empty()) return out;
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
    const auto pass = [&](auto&& fits, auto&&... keyed) {
      for (std::uint32_t i : near)
        if ((fits(keys_[i].stored) || (keyed(keys_[i]) || ...)) && ends_alike(keys_[i].stored)) {
          out.push_back(i);
          if (!every) return true;
        }
      return !out.empty();
    };
    // The key itself comes first: `orders` is orders, not sales.orders, and sales.orders is not orders.
    if (pass([&](const std::vector<std::string>& stored) { return stored.size() == written.size(); })) return out;
    // A bare name is the default schema's table before another schema's of that name. Where no
    // default is known, every schema's table of the name is one the engine may read.
    if (written.size() == 1 && (!every || default_known_) &&
        pass([&](const std::vector<std::string>& stored) { return stored.size() == 2 && stored[0] == in_default_; }))
      return out;
    // Where the engine searches the scope alone, a bare name reaches no other schema's table.
    if (written.size() == 1 && scoped_) return out;
    // Then the table the schema keys by the bare name, whatever schema it declares beside the key:
    // `staff` is the staff the document calls staff, before hr.staff. The catalogue, where the
    // default schema is known, gives a bare name no other schema's table however it is keyed; a
    // read check (every) must not stop there, as hr.staff is read where sales' is not the one.
    if (written.size() == 1 && !every && !(as_catalogue && default_known_) &&
        pass([&](const std::vector<std::string>&) { return false; }, [](const Key& k) { return k.bare; }))
      return out;
    const auto in_default = [&](const std::vector<std::string>& stored) {
      if (!as_catalogue || !default_known_) return true;
      // The schema part the shorter side lacks is the default one.
      if (stored.size() < written.size()) return stored.size() > 1 || same(written[written.size() - 2], in_default_);
      return written.size() > 1;
    };
    pass([&](const std::vector<std::string>& stored) { return stored.size() != written.size() && in_default(stored); });
    return out;
  }

  std::string key_of(const std::string& part) const {
    return any_case_ ? base::to_lower_full(part) : table_name_key(part, true, d_);
  }

  struct Key {
    std::string key;
    std::vector<std::string> stored;
    const Entry* entry;
    bool bare = false;  // the key is the table's name alone, its schema given beside it
  };
  SqlDialect d_;
  bool any_case_;
  std::string in_default_;
  bool default_known_ = false;
  bool scoped_ = false;
  // The names a two-part name's first part may be the session's database by, and the schemas its
  // table is then read in.
  std::vector<std::string> catalogues_;
  std::vector<std::string> catalogue_schemas_;
  std::vector<Key> keys_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_last_;
};

// The schemas held on this thread, each with the indexes made for it so far. An index is kept
// only while its schema's tables are of the generation it was made of: a schema whose tables
// change under a hold is indexed again.
struct Held {
  const schema::SchemaDefinition* schema;
  std::size_t holds = 0;
  // What the indexes were made of: the tables' generation and the schema bare names are of.
  std::uint64_t generation = 0;
  std::optional<std::string> schema_name;
  std::forward_list<std::unique_ptr<TableIndex>> indexes;
};
thread_local std::vector<Held> held;

Held* held_of(const schema::SchemaDefinition* schema) {
  for (Held& h : held)
    if (h.schema == schema) return &h;
  return nullptr;
}

// The tables the parts name, by one index of the schema: the one kept under a hold, else one
// made for this lookup. `every`: all of the first pass's (TableIndex::find_all).
std::vector<SchemaTable> lookup(const schema::SchemaDefinition& schema, const std::vector<NamePart>& written,
                                bool quoting_known, SqlDialect d, bool any_case, bool every, bool as_catalogue = false) {
  const auto run = [&](const TableIndex& index) {
    std::vector<std::uint32_t> found;
    if (every) {
      found = index.find_all(written, quoting_known);
    } else if (const auto i = index.find(written, quoting_known, as_catalogue)) {
      found.push_back(*i);
    }
    return found;
  };
  const auto tables_of = [](const TableIndex& index, const std::vector<std::uint32_t>& found) {
    std::vector<SchemaTable> out;
    out.reserve(found.size());
    for (std::uint32_t i : found) out.push_back(index.at(i));
    return out;
  };
  Held* h = held_of(&schema);
  if (!h) {
    const TableIndex once(schema, d, any_case);
    return tables_of(once, run(once));
  }
  if (h->generation != schema.tables.generation() || h->schema_name != schema.schema_name) {
    h->indexes.clear();
    h->generation = schema.tables.generation();
    h->schema_name = schema.schema_name;
  }
  const TableIndex* index = nullptr;
  for (const auto& kept : h->indexes)
    if (kept->dialect() == d && kept->any_case() == any_case) index = kept.get();
  if (!index) index = h->indexes.emplace_front(std::make_unique<TableIndex>(schema, d, any_case)).get();
  const auto found = run(*index);
  return tables_of(*index, found);
}

std::optional<SchemaTable> find_by_parts(const schema::SchemaDefinition& schema, const std::vector<NamePart>& written,
                                         bool quoting_known, SqlDialect d, bool any_case = false,
                                         bool as_catalogue = false) {
  const auto found = lookup(schema, written, quoting_known, d, any_case, false, as_catalogue);
  return found.empty() ? std::nullopt : std::optional(found.front());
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
  if (!h) h = &held.emplace_back(Held{schema_, 0, schema_->tables.generation(), schema_->schema_name, {}});
  ++h->holds;
}

SchemaHold::~SchemaHold() {
  if (!schema_) return;
  Held* h = held_of(schema_);
  if (h && --h->holds == 0) held.erase(held.begin() + (h - held.data()));
}

bool key_is_one_name(std::string_view key, const schema::TableDef& table) {
  return key.find('.') != std::string_view::npos && schema::table_key_parts(key, table).size() == 1;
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

std::optional<SchemaTable> find_named_table(const schema::SchemaDefinition& schema, std::string_view name) {
  const std::vector<NamePart> parts = name_parts(name);
  if (auto found = find_by_parts(schema, parts, false, schema.dialect, false, true)) return found;
  return find_by_parts(schema, parts, false, schema.dialect, true, true);
}

std::optional<SchemaTable> find_named_table(const schema::SchemaDefinition& schema, const gsp::ObjectName& name) {
  if (name.parts.empty()) return std::nullopt;
  const std::vector<NamePart> parts = parts_of(name);
  if (auto found = find_by_parts(schema, parts, true, schema.dialect, false, true)) return found;
  return find_by_parts(schema, parts, true, schema.dialect, true, true);
}

std::vector<std::string> catalogue_readings(const schema::SchemaDefinition& schema, std::string_view name) {
  const auto parts = name_parts(name);
  const auto catalogue = default_catalogue(schema.dialect);
  if (parts.size() != 2 || !catalogue) return {};
  const std::string first = base::to_lower_full(parts[0].value);
  if (first != base::to_lower_full(std::string(*catalogue)) &&
      !(schema.database && first == base::to_lower_full(*schema.database)))
    return {};
  const auto quoted = quoted_part;
  std::vector<std::string> out;
  for (const std::optional<std::string_view> in : {default_schema(schema.dialect), std::optional<std::string_view>(schema.schema_name)}) {
    if (!in) continue;
    std::string wider = quoted(parts[0].value) + "." + quoted(*in) + "." + quoted(parts[1].value);
    if (std::find(out.begin(), out.end(), wider) == out.end()) out.push_back(std::move(wider));
  }
  return out;
}

std::vector<SchemaTable> find_read_tables(const schema::SchemaDefinition& schema, std::string_view name) {
  if (const auto it = schema.tables.find(std::string(name)); it != schema.tables.end())
    return {SchemaTable{&it->first, &it->second}};
  const std::vector<NamePart> parts = name_parts(name);
  if (auto found = lookup(schema, parts, false, schema.dialect, false, true); !found.empty()) return found;
  return lookup(schema, parts, false, schema.dialect, true, true);
}

std::vector<SchemaTable> find_read_tables(const schema::SchemaDefinition& schema, const gsp::ObjectName& name) {
  if (name.parts.empty()) return {};
  const std::vector<NamePart> parts = parts_of(name);
  if (auto found = lookup(schema, parts, true, schema.dialect, false, true); !found.empty()) return found;
  return lookup(schema, parts, true, schema.dialect, true, true);
}

}  // namespace quorlane::front
