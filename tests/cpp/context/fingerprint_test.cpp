// The fingerprint's canonical text and digest: fixed forms for floats, nulls and key order;
// the same for any order of tables or keys in the source; different for any column change.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>

#include "engine/context/fingerprint.hpp"

namespace qc = quorlane::context;
namespace qs = quorlane::schema;

namespace {

// Both formats end in the same schema type, so their digests can be compared directly. A failed
// parse is reported and yields an empty schema, and the test carries on.
qs::SchemaDefinition parsed(const std::string& text, bool json) {
  auto r = json ? qs::from_json_str(text) : qs::from_yaml_str(text);
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return r ? std::move(r).value() : qs::SchemaDefinition{};
}

// The edits below reach columns by position: note is column 1 of orders and email is column 1 of
// users. Keep that order, and keep users without a primary key, when changing this text.
const char* const kBase = R"({"version": "1", "dialect": "postgres", "tables": {
  "orders": {"columns": [{"name": "id", "type": "INT", "nullable": false},
                         {"name": "note", "type": "TEXT", "tags": ["free"], "description": "d"}],
             "primary_key": ["id"]},
  "users": {"columns": [{"name": "id", "type": "INT"}, {"name": "email", "type": "TEXT"}]}}})";

}  // namespace

TEST(Fingerprint, CanonicalFormGolden) {
  const auto s = parsed(R"(version: "2"
dialect: snowflake
tables:
  t:
    columns:
      - name: a
        type: INT
        statistics: {n_distinct: 5.0, null_fraction: 0.1, avg_bytes: 8,
                     most_common_values: [{value: x, frequency: 1.5e-7}, {value: "é\"", frequency: 1e16}]}
)",
                        false);
  // Object keys are sorted, absent values are written as null and empty lists as []. A float keeps
  // its fraction even when whole, so 5.0 stays 5.0 while the integer 8 has none, and 1e16 keeps
  // its exponent. The letter é stands as it is; only the quote is escaped.
  EXPECT_EQ(qc::canonical_form(s),
            R"({"database":null,"dialect":"snowflake","glossary":null,"schema_name":null,"tables":{"t":{)"
            R"("clustering_keys":[],"columns":[{"description":null,"name":"a","nullable":true,"statistics":{)"
            R"("avg_bytes":8,"compression_ratio":null,"max_value":null,"min_value":null,"most_common_values":[)"
            R"({"frequency":1.5e-7,"value":"x"},{"frequency":1e16,"value":"é\""}],"n_distinct":5.0,)"
            R"("null_fraction":0.1},"synonyms":[],"tags":[],"type":"INT"}],"database":null,"description":null,)"
            R"("foreign_keys":[],"primary_key":null,"schema":null,"statistics":null}},"version":"2"})");
  // The SHA-256 of exactly that text.
  EXPECT_EQ(qc::compute_fingerprint(s), "e1083c04166ba89a10ff0b357c22f6f13d0e64f48fd4f2d0ef71dacf34c7b515");
}

TEST(Fingerprint, NonFiniteFloatsAreNull) {
  auto with = [](double v) {
    qs::SchemaDefinition s;
    s.tables["t"].columns.push_back({.name = "a", .type = "INT", .statistics = qs::ColumnStatistics{.n_distinct = v}});
    return s;
  };
  qs::SchemaDefinition absent;
  // The statistics object is present here with nothing set. Leaving it out altogether would give
  // "statistics":null, which is a different text.
  absent.tables["t"].columns.push_back({.name = "a", .type = "INT", .statistics = qs::ColumnStatistics{}});
  // JSON has no number for NaN or infinity. Both become null, the same as a value that was never
  // set, so the three schemas share a digest.
  EXPECT_EQ(qc::compute_fingerprint(with(std::numeric_limits<double>::quiet_NaN())), qc::compute_fingerprint(absent));
  EXPECT_EQ(qc::compute_fingerprint(with(std::numeric_limits<double>::infinity())), qc::compute_fingerprint(absent));
  // Zero is a real value and must not be taken for a missing one.
  EXPECT_NE(qc::compute_fingerprint(with(0.0)), qc::compute_fingerprint(absent));
  // The two zeros compare equal as numbers, but the text keeps the sign, so the digests differ.
  EXPECT_NE(qc::compute_fingerprint(with(0.0)), qc::compute_fingerprint(with(-0.0)));
}

TEST(Fingerprint, SourceOrderDoesNotMatter) {
  const std::string base = qc::compute_fingerprint(parsed(kBase, true));
  // SHA-256 gives 32 bytes, written as 64 lower-case hexadecimal digits.
  EXPECT_EQ(base.size(), 64u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Tables and keys in another order, and the same document as YAML.
  EXPECT_EQ(qc::compute_fingerprint(parsed(R"({"tables": {
      "users": {"columns": [{"type": "INT", "name": "id"}, {"type": "TEXT", "name": "email"}]},
      "orders": {"primary_key": ["id"], "columns": [{"nullable": false, "type": "INT", "name": "id"},
                 {"description": "d", "tags": ["free"], "type": "TEXT", "name": "note"}]}},
    "dialect": "postgres", "version": "1"})",
                                           true)),
            base)
      << "JSON with reordered keys";
  // Tables and keys move about, but the columns of each table stay in their order, because that
  // order is part of the digest. The version is quoted to keep it a string.
  EXPECT_EQ(qc::compute_fingerprint(parsed(R"(tables:
  users:
    columns: [{name: id, type: INT}, {name: email, type: TEXT}]
  orders:
    primary_key: [id]
    columns: [{name: id, type: INT, nullable: false}, {name: note, type: TEXT, tags: [free], description: d}]
dialect: postgres
version: "1"
)",
                                           false)),
            base)
      << "YAML";
}

// The catalogue keeps no order among a table's foreign keys; it does among a key's columns.
TEST(Fingerprint, ForeignKeyOrderDoesNotMatter) {
  // Each call parses the base afresh, so no keys carry over from one case to the next. Columns a
  // and b are added so that the keys refer to columns that exist in orders.
  auto keyed = [](std::vector<qs::ForeignKeyDef> keys) {
    qs::SchemaDefinition s = parsed(kBase, true);
    s.tables["orders"].columns.push_back({.name = "a", .type = "INT"});
    s.tables["orders"].columns.push_back({.name = "b", .type = "INT"});
    s.tables["orders"].foreign_keys = std::move(keys);
    return qc::compute_fingerprint(s);
  };
  // The last two keys join the same columns, a to id and b to email, and differ only in the order
  // in which they list them.
  const qs::ForeignKeyDef to_users{{"a"}, {"users", {"id"}}}, to_orders{{"b"}, {"orders", {"id"}}},
      pair{{"a", "b"}, {"users", {"id", "email"}}}, pair_swapped{{"b", "a"}, {"users", {"email", "id"}}};
  EXPECT_EQ(keyed({to_users, to_orders, pair}), keyed({pair, to_orders, to_users}));
  EXPECT_EQ(keyed({to_users, to_orders}), keyed({to_orders, to_users}));
  EXPECT_NE(keyed({to_users, to_orders}), keyed({to_users}));
  // Sorting must therefore stop at the list of keys. The columns within a key keep their order,
  // even when the pairs are the same.
  EXPECT_NE(keyed({pair}), keyed({pair_swapped}));
}

TEST(Fingerprint, EveryChangeShows) {
  const auto base = parsed(kBase, true);
  using Edit = std::function<void(qs::SchemaDefinition&)>;
  // Each edit makes one change to the base. The empty primary key turns an absent value into an
  // empty list, so null and [] must remain distinct in the text. Swapping two columns shows that
  // their order counts.
  const std::pair<const char*, Edit> edits[] = {
      {"swap two columns", [](auto& s) { std::swap(s.tables["users"].columns[0], s.tables["users"].columns[1]); }},
      {"column type", [](auto& s) { s.tables["users"].columns[1].type = "VARCHAR(10)"; }},
      {"column nullable", [](auto& s) { s.tables["users"].columns[1].nullable = false; }},
      {"column name", [](auto& s) { s.tables["users"].columns[1].name = "Email"; }},
      {"column description", [](auto& s) { s.tables["orders"].columns[1].description = "e"; }},
      {"column description removed", [](auto& s) { s.tables["orders"].columns[1].description.reset(); }},
      {"column tag", [](auto& s) { s.tables["orders"].columns[1].tags.push_back("pii"); }},
      {"column added", [](auto& s) { s.tables["users"].columns.push_back({.name = "x", .type = "INT"}); }},
      {"column removed", [](auto& s) { s.tables["users"].columns.pop_back(); }},
      {"empty primary key", [](auto& s) { s.tables["users"].primary_key.emplace(); }},
      {"table renamed", [](auto& s) {
         // The contents are copied under the new name before the old entry goes, so the name is
         // all that differs.
         s.tables["people"] = s.tables["users"];
         s.tables.erase("users");
       }},
      {"dialect", [](auto& s) { s.dialect = quorlane::SqlDialect::Generic; }},
  };
  // The set starts with the base digest and gains one for each edit. An insert fails if the digest
  // equals the base or that of an earlier edit, so all of them must differ from one another too.
  std::set<std::string> seen{qc::compute_fingerprint(base)};
  for (const auto& [name, edit] : edits) {
    // A fresh copy for each edit keeps the changes from adding up, which would hide an edit that
    // has no effect of its own.
    auto s = base;
    edit(s);
    EXPECT_TRUE(seen.insert(qc::compute_fingerprint(s)).second) << name;
  }
}
