#include "engine/planner/types/schema.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

namespace quorlane::planner {

std::string QualifiedField::flat_name() const {
  if (!qualifier) return field.name();
  std::string out = qualifier->to_string();
  out += '.';
  out += field.name();
  return out;
}

std::string field_key(const QualifiedField& f) {
  // Each part with its length in front, so that no part's bytes can pass for a separator.
  std::string key;
  const auto add = [&](const std::optional<std::string>& part) {
    if (!part) {
      key += '-';
      return;
    }
    key += std::to_string(part->size());
    key += ':';
    key += *part;
  };
  if (f.qualifier) {
    key += 'q';
    add(f.qualifier->catalog());
    add(f.qualifier->schema());
    add(f.qualifier->table());
  }
  key += '|';
  key += f.field.name();
  return key;
}

namespace detail {

// The fields of a family of schemas, each a prefix of these. Fields are only ever appended,
// and only by the schema that ends where the store ends (or by one whose fields are already
// there), so a prefix never changes under its holders.
// Fields that only grow at the end, readable without a lock through `data`: the buffers they
// lived in before a regrowth are kept, so that a span taken from one stays valid (moving a
// vector keeps its buffer where it is).
struct GrowingFields {
  std::vector<QualifiedField> fields;
  std::vector<std::vector<QualifiedField>> retired;
  std::atomic<const QualifiedField*> data{nullptr};

  template <typename Make>
  void append(std::size_t count, Make make) {
    if (fields.capacity() - fields.size() < count) {
      std::vector<QualifiedField> grown;
      grown.reserve(std::max(fields.size() + count, 2 * fields.size()));
      grown.insert(grown.end(), fields.begin(), fields.end());
      if (!fields.empty()) retired.push_back(std::move(fields));
      fields = std::move(grown);
    }
    for (std::size_t i = 0; i < count; ++i) fields.push_back(make(i));
    data.store(fields.data(), std::memory_order_release);
  }
};

struct FieldStore {
  mutable std::shared_mutex mutex;
  GrowingFields main;
  // The same fields made nullable, as far as a schema of outer-joined fields has needed them.
  GrowingFields nullable;
  std::atomic<const QualifiedField*> data{nullptr};
  std::size_t size = 0;
  // Each main field's name_mark, in order: a scan compares these before any name.
  std::vector<std::size_t> marks;
  // Below kIndexFrom fields, the positions whose marks fall in one bucket are chained, newest
  // first: a name is looked up among the few fields its bucket holds.
  static constexpr std::uint32_t kNoField = ~std::uint32_t{0};
  std::array<std::uint32_t, 64> newest_in_bucket = filled_buckets();
  std::vector<std::uint32_t> older_in_bucket;
  static std::array<std::uint32_t, 64> filled_buckets() {
    std::array<std::uint32_t, 64> a;
    a.fill(kNoField);
    return a;
  }
  // A join appends to this store only up to here.
  std::size_t grow_to = PlanSchema::kUnbounded;
  // Small stores (most of them: one table, one projection) are searched by a scan; the hash
  // indexes below are kept from kIndexFrom fields on.
  bool indexed = false;
  // Positions in ascending order, by name, by qualifier table and name, by qualifier table,
  // and of the unqualified fields by name.
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  std::unordered_map<std::string, std::vector<std::size_t>> by_table_name;
  std::unordered_map<std::string, std::vector<std::size_t>> by_table;
};

}  // namespace detail

namespace {

using detail::FieldStore;
using detail::GrowingFields;

// Up to here a scan costs less than keeping the indexes (a join of eight tables of a few
// dozen columns stays below it).
constexpr std::size_t kIndexFrom = 64;
constexpr std::size_t kPairsUpTo = 64;

std::string qualified_field_key(const std::string& table, std::string_view name) {
  std::string key = std::to_string(table.size());
  key += ':';
  key += table;
  key += name;
  return key;
}

// The positions below `n`.
std::span<const std::size_t> below(const std::vector<std::size_t>& positions, std::size_t n) {
  const auto end = std::lower_bound(positions.begin(), positions.end(), n);
  return {positions.data(), static_cast<std::size_t>(end - positions.begin())};
}

const std::vector<std::size_t>* positions_in(const std::unordered_map<std::string, std::vector<std::size_t>>& index,
                                             const std::string& key) {
  const auto it = index.find(key);
  return it == index.end() ? nullptr : &it->second;
}

Result<void> duplicate(const QualifiedField& f) {
  if (f.qualifier) return fail(PlanError::duplicate_qualified_field(*f.qualifier, f.field.name()));
  return fail(PlanError::duplicate_unqualified_field(f.field.name()));
}

// Equal exactly when their field_key is.
bool same_key(const QualifiedField& a, const QualifiedField& b) {
  return a.field.name() == b.field.name() && a.qualifier == b.qualifier;
}

// Its length and two of its bytes: names of one table often share a prefix, rarely all three.
std::size_t name_mark(std::string_view name) {
  if (name.empty()) return 0;
  return (name.size() << 16) | (std::size_t{static_cast<unsigned char>(name[name.size() / 2])} << 8) |
         static_cast<unsigned char>(name.back());
}

std::size_t mark_bucket(std::size_t mark) { return (mark * 0x9E3779B97F4A7C15ull) >> 58; }

// The positions below `n` of the fields named `name` in a store below kIndexFrom fields, in
// ascending order; returns how many.
std::size_t chained_positions(const FieldStore& store, std::size_t n, std::string_view name,
                              std::array<std::uint32_t, kIndexFrom>& out) {
  const std::size_t mark = name_mark(name);
  const QualifiedField* data = store.data.load(std::memory_order_acquire);
  std::size_t count = 0;
  for (std::uint32_t i = store.newest_in_bucket[mark_bucket(mark)]; i != FieldStore::kNoField;
       i = store.older_in_bucket[i])
    if (i < n && store.marks[i] == mark && data[i].field.name() == name) out[count++] = i;
  std::reverse(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

// The first field of `extra` that would repeat a field of the store: a join's right side may
// carry a name twice, as its own relation does, but never a field of its left side.
Result<void> check_new(const FieldStore* store, std::span<const QualifiedField> extra) {
  const bool indexed = store && store->indexed;
  const std::size_t held = store && !indexed ? store->size : 0;
  const QualifiedField* data = store ? store->data.load(std::memory_order_relaxed) : nullptr;
  // Few fields (every join of a few tables): comparing them in pairs costs less than a key each.
  const bool in_pairs = held + extra.size() <= kPairsUpTo;
  std::unordered_set<std::string> seen;
  // Equal keys have equal names: a mark of each name spares most pairs a string comparison.
  std::array<std::size_t, kPairsUpTo> marks;
  if (in_pairs) {
    std::copy_n(store ? store->marks.data() : nullptr, held, marks.begin());
    for (std::size_t j = 0; j < extra.size(); ++j) marks[held + j] = name_mark(extra[j].field.name());
  }
  if (!in_pairs)
    for (std::size_t i = 0; i < held; ++i) seen.insert(field_key(data[i]));
  for (std::size_t j = 0; j < extra.size(); ++j) {
    const QualifiedField& f = extra[j];
    if (indexed) {
      const auto* p = f.qualifier ? positions_in(store->by_table_name, qualified_field_key(f.qualifier->table(), f.field.name()))
                                  : positions_in(store->by_name, f.field.name());
      if (p)
        for (std::size_t i : below(*p, store->size))
          if (same_key(data[i], f)) return duplicate(f);
    }
    if (!in_pairs) {
      if (seen.count(field_key(f))) return duplicate(f);
      continue;
    }
    const std::size_t mark = marks[held + j];
    for (std::size_t i = 0; i < held; ++i)
      if (marks[i] == mark && same_key(data[i], f)) return duplicate(f);
  }
  return {};
}

// Appends `count` checked fields, the i-th made by `make(i)`; the caller holds the store's lock.
template <typename Make>
void push_made(FieldStore& store, std::size_t count, Make make) {
  store.main.append(count, make);
  std::vector<QualifiedField>* buffer = &store.main.fields;
  // As many as the fields' buffer holds: the marks then grow when the fields do.
  store.marks.reserve(buffer->capacity());
  if (store.marks.size() < kIndexFrom) store.older_in_bucket.reserve(std::min(buffer->capacity(), kIndexFrom));
  for (std::size_t i = store.marks.size(); i < buffer->size(); ++i) {
    store.marks.push_back(name_mark((*buffer)[i].field.name()));
    if (i < kIndexFrom) {
      std::uint32_t& newest = store.newest_in_bucket[mark_bucket(store.marks.back())];
      store.older_in_bucket.push_back(newest);
      newest = static_cast<std::uint32_t>(i);
    }
  }
  const auto index = [&](const QualifiedField& f, std::size_t at) {
    store.by_name[f.field.name()].push_back(at);
    if (f.qualifier) {
      store.by_table_name[qualified_field_key(f.qualifier->table(), f.field.name())].push_back(at);
      store.by_table[f.qualifier->table()].push_back(at);
    }
  };
  const bool was_indexed = store.indexed;
  if (!was_indexed && buffer->size() >= kIndexFrom) {
    for (std::size_t i = 0; i < buffer->size(); ++i) index((*buffer)[i], i);
    store.indexed = true;
  } else if (was_indexed) {
    for (std::size_t i = store.size; i < buffer->size(); ++i) index((*buffer)[i], i);
  }
  store.size = buffer->size();
  store.data.store(buffer->data(), std::memory_order_release);
}

void push(FieldStore& store, std::span<const QualifiedField> extra) {
  push_made(store, extra.size(), [&](std::size_t i) { return extra[i]; });
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> first_repeat(std::span<const QualifiedField> fields) {
  // Few fields (every projection of a few columns): comparing them in pairs costs less than a
  // key each, and a mark of each name spares most pairs a string comparison.
  if (fields.size() <= kPairsUpTo) {
    std::array<std::size_t, kPairsUpTo> marks;
    for (std::size_t j = 0; j < fields.size(); ++j) {
      marks[j] = name_mark(fields[j].field.name());
      for (std::size_t i = 0; i < j; ++i)
        if (marks[i] == marks[j] && same_key(fields[i], fields[j])) return std::pair{i, j};
    }
    return std::nullopt;
  }
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t j = 0; j < fields.size(); ++j) {
    auto [it, fresh] = seen.emplace(field_key(fields[j]), j);
    if (!fresh) return std::pair{it->second, j};
  }
  return std::nullopt;
}

Result<PlanSchema> PlanSchema::make(std::vector<QualifiedField> fields) {
  if (fields.empty()) return PlanSchema();
  auto store = std::make_shared<FieldStore>();
  // The fields are this schema's own: moved into the store, not copied.
  push_made(*store, fields.size(), [&](std::size_t i) { return std::move(fields[i]); });
  const std::size_t n = store->size;
  return PlanSchema(std::move(store), n);
}

Result<PlanSchema> PlanSchema::from_table(const TableReference& qualifier, const TableSchema& table,
                                          std::size_t grow_to) {
  std::vector<QualifiedField> fields;
  fields.reserve(table.fields.size());
  for (const Field& f : table.fields) fields.push_back({qualifier, f});
  auto out = make(std::move(fields));
  if (out && out->store_) out->store_->grow_to = grow_to;
  return out;
}

namespace detail {

struct FieldCopy {
  std::once_flag once;
  std::vector<QualifiedField> fields;
};

}  // namespace detail

PlanSchema::PlanSchema(std::shared_ptr<detail::FieldStore> store, std::size_t size, std::size_t nullable_below)
    : store_(std::move(store)), size_(size), nullable_below_(nullable_below) {
  if (nullable_below_ > 0 && nullable_below_ < size_) copy_ = std::make_shared<detail::FieldCopy>();
}

const QualifiedField& PlanSchema::at(std::size_t i) const {
  const detail::GrowingFields& from = i < nullable_below_ ? store_->nullable : store_->main;
  return from.data.load(std::memory_order_acquire)[i];
}

std::span<const QualifiedField> PlanSchema::fields() const {
  if (!store_) return {};
  if (nullable_below_ == 0) return {store_->data.load(std::memory_order_acquire), size_};
  if (!copy_) return {store_->nullable.data.load(std::memory_order_acquire), size_};
  // Built once, on first use: binding reads single fields through at(), so a long chain of
  // outer joins never pays for this at every join.
  std::call_once(copy_->once, [&] {
    copy_->fields.reserve(size_);
    for (std::size_t i = 0; i < size_; ++i) copy_->fields.push_back(at(i));
  });
  return copy_->fields;
}

namespace {

// Calls `hit` with each position below `n` whose field `keep` accepts, in order, among every
// field of a small store or the candidates `index` lists under `key`. The caller holds the
// store's lock. The key is made only for an indexed store: a small one is scanned and needs none.
// With a `name`, only the fields of that name are offered to `keep`.
template <typename Key, typename Keep, typename Hit>
void each_position_where(const FieldStore& store, std::size_t n,
                         const std::unordered_map<std::string, std::vector<std::size_t>>& index, Key key, Keep keep,
                         Hit hit, std::optional<std::string_view> name = std::nullopt) {
  const QualifiedField* data = store.data.load(std::memory_order_acquire);
  if (!store.indexed) {
    if (name) {
      std::array<std::uint32_t, kIndexFrom> named;
      const std::size_t count = chained_positions(store, n, *name, named);
      for (std::size_t k = 0; k < count; ++k)
        if (keep(data[named[k]])) hit(named[k]);
      return;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (keep(data[i])) hit(i);
  } else if (const auto* p = positions_in(index, key())) {
    for (std::size_t i : below(*p, n))
      if (keep(data[i])) hit(i);
  }
}

template <typename Key, typename Keep>
std::vector<std::size_t> positions_where(const FieldStore& store, std::size_t n,
                                         const std::unordered_map<std::string, std::vector<std::size_t>>& index,
                                         Key key, Keep keep) {
  std::vector<std::size_t> out;
  each_position_where(store, n, index, key, keep, [&](std::size_t i) { out.push_back(i); });
  return out;
}

}  // namespace

template <typename Hit>
void PlanSchema::each_match(const std::optional<TableReference>& qualifier, std::string_view name, Hit hit) const {
  if (!store_) return;
  std::shared_lock lock(store_->mutex);
  if (!qualifier)
    return each_position_where(
        *store_, size_, store_->by_name, [&] { return std::string(name); },
        [&](const QualifiedField& f) { return f.field.name() == name; }, hit, name);
  each_position_where(
      *store_, size_, store_->by_table_name, [&] { return qualified_field_key(qualifier->table(), name); },
      [&](const QualifiedField& f) {
        return f.field.name() == name && f.qualifier && qualifier->resolved_eq(*f.qualifier);
      },
      hit, name);
}

std::vector<std::size_t> PlanSchema::matches(const std::optional<TableReference>& qualifier,
                                             std::string_view name) const {
  std::vector<std::size_t> out;
  each_match(qualifier, name, [&](std::size_t i) { out.push_back(i); });
  return out;
}

PlanSchema::NameCount PlanSchema::match_count(const std::optional<TableReference>& qualifier,
                                              std::string_view name) const {
  NameCount out;
  each_match(qualifier, name, [&](std::size_t i) {
    if (out.count++ == 0) out.first = i;
  });
  return out;
}

PlanSchema::NameCount PlanSchema::named(std::string_view name) const {
  NameCount out;
  if (!store_) return out;
  std::shared_lock lock(store_->mutex);
  if (!store_->indexed) {
    std::array<std::uint32_t, kIndexFrom> named;
    out.count = chained_positions(*store_, size_, name, named);
    if (out.count) out.first = named[0];
    return out;
  }
  if (const auto* p = positions_in(store_->by_name, std::string(name))) {
    const auto hits = below(*p, size_);
    if (!hits.empty()) out = {hits.size(), hits.front()};
  }
  return out;
}

namespace {

// How many fields a reference matches, and the one it names when that is unambiguous.
struct Lookup {
  std::size_t matches = 0;
  std::optional<std::size_t> index;
};

Lookup lookup(const PlanSchema& schema, const std::optional<TableReference>& qualifier, std::string_view name) {
  // Most references name one field: counting them needs no list.
  const PlanSchema::NameCount n = schema.match_count(qualifier, name);
  if (n.count < 2) return {n.count, n.count == 1 ? std::optional<std::size_t>(n.first) : std::nullopt};
  const std::vector<std::size_t> hits = schema.matches(qualifier, name);
  Lookup out{hits.size(), std::nullopt};
  if (hits.size() == 1) out.index = hits.front();
  if (hits.size() >= 2 && qualifier) {
    // A bound column names its field's own qualifier: customers.id is the bare table's where
    // hr.customers, which the bare name also matches, stands beside it.
    std::size_t exact = 0;
    for (std::size_t i : hits)
      if (schema.at(i).qualifier == qualifier && ++exact == 1) out.index = i;
    if (exact != 1) out.index.reset();
  }
  if (hits.size() < 2 || qualifier) return out;
  std::size_t bare_matches = 0;
  for (std::size_t i : hits)
    if (!schema.at(i).qualifier && ++bare_matches == 1) out.index = i;
  if (bare_matches != 1) out.index.reset();
  return out;
}

}  // namespace

Result<std::size_t> PlanSchema::index_of(const std::optional<TableReference>& qualifier, std::string_view name) const {
  const Lookup l = lookup(*this, qualifier, name);
  if (l.index) return *l.index;
  if (l.matches == 0) return fail(PlanError::field_not_found(qualifier, std::string(name), qualified_names()));
  return fail(PlanError::ambiguous_reference(qualifier, std::string(name)));
}

std::optional<std::size_t> PlanSchema::find(const std::optional<TableReference>& qualifier,
                                            std::string_view name) const {
  return lookup(*this, qualifier, name).index;
}

std::vector<std::size_t> PlanSchema::positions_qualified_by(const TableReference& qualifier) const {
  if (!store_) return {};
  std::vector<std::size_t> out;
  {
    std::shared_lock lock(store_->mutex);
    out = positions_where(*store_, size_, store_->by_table, [&] { return qualifier.table(); }, [&](const QualifiedField& f) {
      return f.qualifier && qualifier.resolved_eq(*f.qualifier);
    });
  }
  // vfin.t names the item so called, not the bare t beside it, which it also matches.
  const auto exact = [&](std::size_t i) { return at(i).qualifier == qualifier; };
  const bool shorter_others = std::all_of(out.begin(), out.end(), [&](std::size_t i) {
    return exact(i) || at(i).qualifier->part_count() < qualifier.part_count();
  });
  if (shorter_others && std::any_of(out.begin(), out.end(), exact)) std::erase_if(out, [&](std::size_t i) { return !exact(i); });
  return out;
}

Result<PlanSchema> PlanSchema::join(const PlanSchema& right) const {
  const std::span<const QualifiedField> extra = right.fields();
  if (extra.empty()) return *this;
  if (!store_) return make({extra.begin(), extra.end()});
  {
    std::unique_lock lock(store_->mutex);
    const QualifiedField* data = store_->data.load(std::memory_order_relaxed);
    // The same join built again (the ON scope, then the join's output) shares the fields.
    if (store_->size >= size_ + extra.size() && std::equal(extra.begin(), extra.end(), data + size_))
      return PlanSchema(store_, size_ + extra.size(), nullable_below_);
    if (store_->size == size_ && extra.size() <= store_->grow_to - std::min(size_, store_->grow_to)) {
      if (auto r = check_new(store_.get(), extra); !r) return fail(std::move(r).error());
      push(*store_, extra);
      return PlanSchema(store_, size_ + extra.size(), nullable_below_);
    }
  }
  // This schema is a shorter prefix of a store another schema extended differently: its own
  // fields in a store of their own, extended.
  auto own = make({fields().begin(), fields().end()});
  if (!own) return own;
  return own->join(right);
}

Result<PlanSchema> PlanSchema::requalify(const TableReference& qualifier) const {
  std::vector<QualifiedField> fields(this->fields().begin(), this->fields().end());
  for (QualifiedField& f : fields) f.qualifier = qualifier;
  return make(std::move(fields));
}

PlanSchema PlanSchema::with_nullable_fields() const {
  if (!store_) return *this;
  {
    std::unique_lock lock(store_->mutex);
    detail::GrowingFields& nullable = store_->nullable;
    const std::size_t have = nullable.fields.size();
    if (have < size_) {
      const QualifiedField* data = store_->main.data.load(std::memory_order_relaxed);
      nullable.append(size_ - have, [&](std::size_t i) {
        QualifiedField f = data[have + i];
        f.field = f.field.with_nullable(true);
        return f;
      });
    }
  }
  // Nullability is no part of a field's key: the store's lookups serve both readings.
  return PlanSchema(store_, size_, size_);
}

std::vector<std::string> PlanSchema::qualified_names() const {
  std::vector<std::string> out;
  out.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) out.push_back(at(i).flat_name());
  return out;
}

bool operator==(const PlanSchema& a, const PlanSchema& b) {
  if (a.size_ != b.size_) return false;
  if (a.store_ == b.store_ && a.nullable_below_ == b.nullable_below_) return true;
  const auto fa = a.fields(), fb = b.fields();
  return std::equal(fa.begin(), fa.end(), fb.begin());
}

std::size_t PlanSchema::hash() const {
  std::size_t h = size_;
  for (const QualifiedField& f : fields()) {
    hash_mix(h, f.qualifier ? f.qualifier->hash() : 0);
    hash_mix(h, f.field.hash());
  }
  return h;
}

Result<TableReference> table_reference_from_parts(std::vector<std::string> parts) {
  switch (parts.size()) {
    case 1: return TableReference::bare(std::move(parts[0]));
    case 2: return TableReference::partial(std::move(parts[0]), std::move(parts[1]));
    case 3: return TableReference::full(std::move(parts[0]), std::move(parts[1]), std::move(parts[2]));
    default: {
      std::string joined;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += '.';
        joined += parts[i];
      }
      return fail(PlanError::make(Msg::compound_name_too_long, joined));
    }
  }
}

}  // namespace quorlane::planner
