// Schema context texts: the level renderings, the descent to the level that fits a budget,
// the query-relevant tables and the counts of the result.
#include <gtest/gtest.h>

#include <string>

#include "engine/context/context.hpp"
#include "engine/context/fingerprint.hpp"

namespace qc = quorlane::context;
namespace qs = quorlane::schema;
using qc::ContextLevel;

namespace {

// Read without the document check: imported DDL gives tables without columns too.
qs::SchemaDefinition yaml(const std::string& text) {
  // Takes the source text through the document reader, which lets tables with an empty column list
  // pass. The goldens below rely on that for the audit table.
  auto r = qs::read_yaml_document(text);
  // A failed read is reported but does not stop the test. The caller then goes on with an empty
  // schema, so later mismatches are mere follow-ups of this first failure.
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? std::move(r).value() : qs::SchemaDefinition{};
}

// Each table brings a case of its own: orders has a description, a tag and a one-column key;
// customers has a primary key that is given but empty; lines has no primary key and a two-column
// foreign key; audit has no columns. The tables stand here out of name order, so the goldens also
// show the sorting. Changing anything here means redoing the goldens and the counts of 4.
const char* const kShop = R"y(dialect: postgres
tables:
  orders:
    description: All orders
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: customer_id, type: INTEGER, tags: [pii], description: key}
      - {name: total, type: "DECIMAL(10,2)", nullable: false}
    primary_key: [id]
    foreign_keys:
      - {columns: [customer_id], references: {table: customers, columns: [id]}}
  customers:
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: email, type: TEXT, tags: [pii, contact]}
    primary_key: []
  lines:
    columns:
      - {name: order_id, type: INT}
      - {name: amount, type: INT}
    foreign_keys:
      - {columns: [order_id, amount], references: {table: orders, columns: [id, total]}}
  audit:
    columns: []
)y";

// Only the level is set; the budget and the include flags keep their defaults, which the descent
// tests then override as needed.
qc::ContextOptions at(ContextLevel level) {
  qc::ContextOptions o;
  o.level = level;
  return o;
}

std::string render(const qs::SchemaDefinition& s, ContextLevel level, const qc::ContextOptions& o,
                   const qc::RelevantSet* relevant = nullptr) {
  // The level is passed both as an argument and inside the options. Setting it in a copy keeps the
  // two in agreement, whatever level the caller's options carried.
  qc::ContextOptions with_level = o;
  with_level.level = level;
  return qc::render_schema_context(s, level, with_level, relevant);
}

struct Golden {
  const char* name;
  ContextLevel level;
  qc::ContextOptions options;
  const char* text;
};

// Tags on, descriptions and foreign keys off, so one set of options checks all three switches at
// whichever level it is used.
qc::ContextOptions tags_only() {
  qc::ContextOptions o;
  o.include_tags = true;
  o.include_descriptions = false;
  o.include_foreign_keys = false;
  return o;
}

qc::ContextOptions focus(std::vector<std::string> tables) {
  qc::ContextOptions o;
  o.focus_tables = std::move(tables);
  return o;
}

}  // namespace

TEST(ContextRender, LevelGoldens) {
  const auto shop = yaml(kShop);
  // In the full form a trailing "?" marks a nullable column, so id and total have none. A primary
  // key that is given but empty prints as "primary_key: []", as for customers, while an absent one
  // prints no line, as for lines. A foreign key names each table once, before its first column:
  // "lines.order_id, amount -> orders.id, total". At the relevant level the other tables shrink to
  // one line of column names, without their keys.
  const Golden goldens[] = {
      {"table list", ContextLevel::TableList, {},
       "# Schema (4 tables)\n- audit (0 cols)\n- customers (2 cols)\n- lines (2 cols)\n- orders (3 cols) - All orders\n"},
      {"table list without descriptions", ContextLevel::TableList, tags_only(),
       "# Schema (4 tables)\n- audit (0 cols)\n- customers (2 cols)\n- lines (2 cols)\n- orders (3 cols)\n"},
      {"column names", ContextLevel::ColumnNames, {},
       "# Schema (4 tables)\n"
       "audit:\n  columns: []\n"
       "customers:\n  columns: [id, email]\n"
       "lines:\n  columns: [order_id, amount]\n  fk: lines.order_id, amount -> orders.id, total\n"
       "orders:  # All orders\n  columns: [id, customer_id, total]\n  fk: orders.customer_id -> customers.id\n"},
      {"column names without keys or descriptions", ContextLevel::ColumnNames, tags_only(),
       "# Schema (4 tables)\n"
       "audit:\n  columns: []\n"
       "customers:\n  columns: [id, email]\n"
       "lines:\n  columns: [order_id, amount]\n"
       "orders:\n  columns: [id, customer_id, total]\n"},
      {"full", ContextLevel::Full, {},
       "# Schema (4 tables)\n"
       "audit:\n"
       "customers:\n  primary_key: []\n  - id: INT\n  - email: TEXT?\n"
       "lines:\n  - order_id: INT?\n  - amount: INT?\n  foreign_keys:\n    lines.order_id, amount -> orders.id, total\n"
       "orders:  # All orders\n  primary_key: [id]\n  - id: INT\n  - customer_id: INTEGER?  # key\n"
       "  - total: DECIMAL(10,2)\n  foreign_keys:\n    orders.customer_id -> customers.id\n"},
      {"full with tags", ContextLevel::Full, tags_only(),
       "# Schema (4 tables)\n"
       "audit:\n"
       "customers:\n  primary_key: []\n  - id: INT\n  - email: TEXT? [pii, contact]\n"
       "lines:\n  - order_id: INT?\n  - amount: INT?\n"
       "orders:\n  primary_key: [id]\n  - id: INT\n  - customer_id: INTEGER? [pii]\n  - total: DECIMAL(10,2)\n"},
      {"full relevant by focus, any case", ContextLevel::FullRelevant, focus({"ORDERS"}),
       "# Schema (4 tables)\n"
       "audit: []\ncustomers: [id, email]\nlines: [order_id, amount]\n"
       "orders:  # All orders\n  primary_key: [id]\n  - id: INT\n  - customer_id: INTEGER?  # key\n"
       "  - total: DECIMAL(10,2)\n  foreign_keys:\n    orders.customer_id -> customers.id\n"},
  };
  for (const auto& g : goldens) EXPECT_EQ(render(shop, g.level, g.options), g.text) << g.name;

  // Tags and a description together: the tags first, two blanks before the description.
  qc::ContextOptions tags_and_descriptions;
  tags_and_descriptions.include_tags = true;
  std::string block;
  // The block is filled through the first argument. The newlines at both ends of the searched text
  // pin the whole line, so nothing else may stand before or after the column's entry.
  qc::render_table_full(block, "orders", shop.tables.at("orders"), tags_and_descriptions);
  EXPECT_NE(block.find("\n  - customer_id: INTEGER? [pii]  # key\n"), std::string::npos) << block;
}

TEST(ContextRender, FingerprintLevelAndTableOrder) {
  const auto shop = yaml(kShop);
  EXPECT_EQ(render(shop, ContextLevel::Fingerprint, {}),
            "schema_fingerprint: " + qc::compute_fingerprint(shop) + "\ntables: 4\n");

  // Byte order: capitals first, a prefix before the longer name.
  const auto order = yaml("tables:\n  b: {columns: []}\n  a_b: {columns: []}\n  a: {columns: []}\n  B: {columns: []}\n");
  // "B" is 0x42 and "a" is 0x61, so a sort that ignores case would fail here; "a" comes before
  // "a_b" because it is a prefix of it.
  EXPECT_EQ(render(order, ContextLevel::TableList, {}),
            "# Schema (4 tables)\n- B (0 cols)\n- a (0 cols)\n- a_b (0 cols)\n- b (0 cols)\n");
  // The header keeps the plural for a single table. The token arithmetic further down counts the
  // bytes of this exact header.
  EXPECT_EQ(render(yaml("tables:\n  t: {columns: []}\n"), ContextLevel::ColumnNames, {}),
            "# Schema (1 tables)\nt:\n  columns: []\n");
}

TEST(ContextRender, RelevantSetIsExactAndOnlyReadAtFullRelevant) {
  const auto shop = yaml(kShop);
  // A set handed straight to the renderer selects tables without any focus list: lines gets its
  // full block and orders stays on one line.
  const qc::RelevantSet relevant{"lines"};
  const std::string text = render(shop, ContextLevel::FullRelevant, {}, &relevant);
  EXPECT_NE(text.find("lines:\n  - order_id: INT?\n"), std::string::npos) << text;
  EXPECT_NE(text.find("orders: [id, customer_id, total]\n"), std::string::npos) << text;
  // The set is matched by exact name, unlike the focus list, which found orders from "ORDERS".
  // Names must therefore have the schema's spelling before they go into the set.
  const qc::RelevantSet other_case{"LINES"};
  EXPECT_NE(render(shop, ContextLevel::FullRelevant, {}, &other_case).find("lines: [order_id, amount]\n"),
            std::string::npos);
  // The other levels that list tables treat all of them alike, so passing a set must not change a
  // byte.
  for (ContextLevel level : {ContextLevel::TableList, ContextLevel::ColumnNames, ContextLevel::Full})
    EXPECT_EQ(render(shop, level, {}, &relevant), render(shop, level, {}));
}

TEST(ContextDescent, EmptySchema) {
  const auto r = qc::optimize_context(qs::SchemaDefinition{}, {});
  EXPECT_EQ(r.compressed_schema, "# Schema (0 tables)\n");
  EXPECT_EQ(r.level_used, ContextLevel::ColumnNames);
  // The header is 20 bytes long, and at four bytes a token that gives 5.
  EXPECT_EQ(r.estimated_tokens, 5u);
  EXPECT_EQ(r.tables_included, 0u);
  EXPECT_EQ(r.tables_total, 0u);
}

TEST(ContextDescent, EachLevelAtItsBudgetAndOnePast) {
  const auto shop = yaml(kShop);
  // The check below compares enumerators with a less-than, so the levels must stay declared from
  // the shortest, the fingerprint, up to the full form.
  for (ContextLevel level : {ContextLevel::TableList, ContextLevel::ColumnNames, ContextLevel::FullRelevant,
                             ContextLevel::Full}) {
    auto o = at(level);
    // The budget is taken from the rendering itself, so it fits exactly. That proves the limit is
    // inclusive: an estimate equal to the budget does not descend.
    o.max_tokens = qc::estimate_tokens(render(shop, level, o));
    const auto fits = qc::optimize_context(shop, o);
    EXPECT_EQ(fits.level_used, level) << qc::context_level_name(level);
    EXPECT_EQ(fits.estimated_tokens, o.max_tokens);
    EXPECT_EQ(fits.compressed_schema, render(shop, level, o));

    // The text is never empty, so the estimate is at least 1 and this cannot go below zero.
    o.max_tokens -= 1;
    const auto below = qc::optimize_context(shop, o);
    EXPECT_LT(below.level_used, level) << qc::context_level_name(level);
    // The fingerprint is the last resort and is returned even when it is over the budget, so only
    // the levels above it have to fit.
    if (below.level_used != ContextLevel::Fingerprint) {
      EXPECT_LE(below.estimated_tokens, o.max_tokens);
    }
  }
  // Nothing fits: the fingerprint level all the same.
  auto none = at(ContextLevel::Full);
  none.max_tokens = 0;
  const auto r = qc::optimize_context(shop, none);
  EXPECT_EQ(r.level_used, ContextLevel::Fingerprint);
  // The estimate reports what the text really costs; it is not cut down to the budget of 0.
  EXPECT_GT(r.estimated_tokens, 0u);
  EXPECT_EQ(r.compressed_schema, render(shop, ContextLevel::Fingerprint, none));
}

TEST(ContextDescent, DefaultBudgetIs8000Bytes) {
  // "# Schema (1 tables)\n" + "t:\n" + "  columns: [" + name + "]\n" is 37 bytes and the name.
  auto one_column = [](std::size_t name_bytes) {
    qs::SchemaDefinition s;
    s.tables["t"].columns.push_back({.name = std::string(name_bytes, 'c'), .type = "INT"});
    return s;
  };
  // A name of 7963 bytes makes the text exactly 8000 bytes, or 2000 tokens, which is the last size
  // that fits.
  const auto exact = one_column(8000 - 37);
  ASSERT_EQ(render(exact, ContextLevel::ColumnNames, {}).size(), 8000u);
  const auto r = qc::optimize_context(exact, {});
  EXPECT_EQ(r.level_used, ContextLevel::ColumnNames);
  EXPECT_EQ(r.estimated_tokens, 2000u);

  // One more byte gives 8001, which rounds up to 2001 tokens and is over. The table list holds
  // only the number of columns, so the long column name no longer costs anything.
  const auto over = qc::optimize_context(one_column(8000 - 36), {});
  EXPECT_EQ(over.level_used, ContextLevel::TableList);
  EXPECT_EQ(over.compressed_schema, "# Schema (1 tables)\n- t (1 cols)\n");

  // A table name so long that the table list is over the budget too.
  qs::SchemaDefinition long_name;
  // The list takes 20 bytes for the header, 2 for the dash and blank, 7990 for the name and 10 for
  // the column count with its newline: 8022 in all.
  long_name.tables[std::string(7990, 't')].columns.push_back({.name = "c", .type = "INT"});
  ASSERT_GT(render(long_name, ContextLevel::TableList, {}).size(), 8000u);
  EXPECT_EQ(qc::optimize_context(long_name, {}).level_used, ContextLevel::Fingerprint);
}

TEST(ContextDescent, CountsAndRatio) {
  const auto shop = yaml(kShop);
  const auto r = qc::optimize_context(shop, {});
  EXPECT_EQ(r.tables_total, 4u);
  EXPECT_EQ(r.tables_included, 4u);
  EXPECT_EQ(r.fingerprint, qc::compute_fingerprint(shop));
  // The ratio is the cost of the context over the cost of the whole schema written as YAML, so a
  // smaller value means a shorter context.
  EXPECT_DOUBLE_EQ(r.compression_ratio, static_cast<double>(r.estimated_tokens) /
                                            static_cast<double>(qc::estimate_tokens(qs::to_yaml_string(shop))));

  // A name counts wherever it occurs in the text, here inside "tables: 2" of the fingerprint
  // level; an empty name always counts.
  qs::SchemaDefinition odd;
  odd.tables["tables"];
  odd.tables[""];
  odd.tables["zzzz"];
  auto fp = at(ContextLevel::Fingerprint);
  // Of the three names, "tables" is found in the fixed wording and the empty one at position 0.
  // "zzzz" cannot turn up by chance, since the digest has only hexadecimal digits.
  EXPECT_EQ(qc::optimize_context(odd, fp).tables_included, 2u);

  // The estimate is the byte count divided by four and rounded up: 4 bytes give 1 token, 5 give 2,
  // and empty text gives 0.
  for (auto [text, tokens] : {std::pair{"", 0u}, {"a", 1u}, {"abcd", 1u}, {"abcde", 2u}})
    EXPECT_EQ(qc::estimate_tokens(text), tokens) << text;
}

TEST(ContextForQuery, DefaultOptionsIgnoreTheQuery) {
  const auto shop = yaml(kShop);
  const auto plain = qc::optimize_context(shop, {});
  // The default level renders all tables alike, so neither a broken query nor an empty one may
  // change the result or make the call fail.
  for (const char* sql : {"SELECT * FROM orders", "SELECT FROM WHERE (", ""}) {
    const auto r = qc::optimize_for_query(sql, shop, {});
    EXPECT_EQ(r.compressed_schema, plain.compressed_schema) << sql;
    EXPECT_EQ(r.level_used, plain.level_used);
    EXPECT_EQ(r.tables_included, plain.tables_included);
    EXPECT_EQ(r.fingerprint, plain.fingerprint);
  }
}

TEST(ContextForQuery, RelevantTablesAtFullRelevant) {
  const auto shop = yaml(kShop);
  auto full_for = [&](const char* sql, std::vector<std::string> focus_tables = {}) {
    auto o = at(ContextLevel::FullRelevant);
    // The budget is far above the size of this schema, so no descent can hide which tables were
    // chosen.
    o.max_tokens = 100000;
    o.focus_tables = std::move(focus_tables);
    const auto r = qc::optimize_for_query(sql, shop, o);
    EXPECT_EQ(r.level_used, ContextLevel::FullRelevant);
    std::vector<std::string> full;
    // A table in full has a line with its name and a colon; a shortened one has ": [" after the
    // name. The leading newline keeps indented text from matching, and the header line supplies it
    // for the first table. Names are collected in the schema's order, so the expected lists are
    // sorted.
    for (const auto& [name, table] : shop.tables)
      if (r.compressed_schema.find("\n" + name + ":") != std::string::npos &&
          r.compressed_schema.find("\n" + name + ": [") == std::string::npos)
        full.push_back(name);
    return full;
  };
  using Names = std::vector<std::string>;
  // The query's table in any case, and one step along its keys: orders but not customers.
  EXPECT_EQ(full_for("SELECT * FROM LINES"), (Names{"lines", "orders"}));
  // Focus tables are added to those of the query rather than replacing them, and they too match in
  // any case.
  EXPECT_EQ(full_for("SELECT * FROM lines", {"Customers"}), (Names{"customers", "lines", "orders"}));
  // Keys are followed only from the table that holds them: orders refers to customers, yet a query
  // on customers does not bring in orders.
  EXPECT_EQ(full_for("SELECT * FROM customers"), (Names{"customers"}));
  // A query that cannot be parsed gives no relevant tables, and every table is shortened; the
  // focus list below still works without it.
  EXPECT_EQ(full_for("SELECT FROM WHERE ("), Names{});
  EXPECT_EQ(full_for("SELECT FROM WHERE (", {"audit"}), (Names{"audit"}));
}
