// Business-term resolution: match kinds, de-duplication and the final order.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/json_writer.hpp"
#include "engine/glossary/resolve.hpp"

namespace qg = quorlane::glossary;
namespace qs = quorlane::schema;
using Src = qg::TermMatchSource;

namespace {

// Builds a schema from YAML text. A refused document is recorded as a failure and replaced by an
// empty schema, so the queries that follow still run but find nothing.
qs::SchemaDefinition yaml(const std::string& text) {
  auto r = qs::read_yaml_document(text);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? std::move(r).value() : qs::SchemaDefinition{};
}

// The entry's key (rev) and its term (revenue) differ so that a test can query by either. The word
// "sales" stands both in the synonyms and in the description, which lets one query hit the entry
// in two ways.
const char* kRevenue =
    "tables:\n  orders: {columns: [{name: amount, type: DECIMAL}]}\n"
    "glossary:\n  terms:\n    rev:\n      term: revenue\n      definition: Money in\n      synonyms: [sales, turnover]\n"
    "      description: Total sales amount\n";

}  // namespace

// Whichever spelling is asked for, the result carries the entry's term, not its key or the query
// text. Letter case is ignored for both.
TEST(ResolveTerm, ExactTermByTermOrKey) {
  auto s = yaml(kRevenue);
  for (const char* q : {"Revenue", "rev", "REV"}) {
    auto m = qg::resolve_term(q, s);
    // Only a lower bound, because weaker matches may follow; the checks concern the first result.
    ASSERT_GE(m.size(), 1u) << q;
    EXPECT_EQ(m[0].source, Src::ExactTerm) << q;
    EXPECT_EQ(m[0].term, "revenue");
    EXPECT_EQ(m[0].confidence, 1.0);
    EXPECT_EQ(m[0].matched_definition, "Money in");
    EXPECT_FALSE(m[0].matched_column);
  }
}

// A single entry may give one match for each kind it satisfies. "SALES" equals a synonym, for
// 0.95, and also occurs in "Total sales amount", for 0.7, and the stronger one comes first.
TEST(ResolveTerm, SynonymAndDescriptionFromOneEntry) {
  auto m = qg::resolve_term("SALES", yaml(kRevenue));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].source, Src::Synonym);
  EXPECT_EQ(m[0].confidence, 0.95);
  EXPECT_EQ(m[1].source, Src::Description);
  EXPECT_EQ(m[1].confidence, 0.7);
}

// "am" and "amo" both occur in "amount", so length alone separates them. The empty query occurs in
// every text and would match each description without the minimum.
TEST(ResolveTerm, DescriptionNeedsThreeBytes) {
  auto s = yaml(kRevenue);
  for (const auto& m : qg::resolve_term("am", s)) EXPECT_NE(m.source, Src::Description);
  auto amo = qg::resolve_term("amo", s);
  EXPECT_TRUE(std::any_of(amo.begin(), amo.end(), [](const qg::TermMatch& m) { return m.source == Src::Description; }));
  for (const auto& m : qg::resolve_term("", s)) EXPECT_NE(m.source, Src::Description);
}

TEST(ResolveTerm, ColumnsExactAndFuzzyOrderedByTable) {
  auto s = yaml(
      "tables:\n  orders: {columns: [{name: customer_id, type: INT}]}\n"
      "  customers: {columns: [{name: customer_id, type: INT}]}\n");
  // Both columns score the same, so the table name decides: customers precedes orders, although
  // the document lists orders first.
  auto m = qg::resolve_term("customer_id", s);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].source, Src::ExactName);
  EXPECT_EQ(m[0].matched_column->table, "customers");
  EXPECT_EQ(m[1].matched_column->table, "orders");
  EXPECT_FALSE(m[0].matched_definition);
  auto f = qg::resolve_term("customer_ids", s);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].source, Src::FuzzyName);
  // A fuzzy score is the name similarity times 0.85. The value 0.98333 equals the Jaro-Winkler
  // similarity of customer_ids and customer_id: (11/12 + 11/11 + 1) / 3 = 0.97222, plus 0.4 of the
  // remaining 0.02778 for the shared prefix. The product is about 0.8358.
  EXPECT_NEAR(f[0].confidence, 0.85 * 0.98333, 1e-4);
}

TEST(ResolveTerm, GlossaryReferenceSuppressesTheColumnMatch) {
  const std::string base = "tables:\n  orders: {columns: [{name: customer_id, type: INT}]}\n"
                           "glossary:\n  terms:\n    c:\n      term: customer\n      definition: A buyer\n";
  // The added line is indented by six blanks so that it joins the term's own fields. The reference
  // attaches customer_id to the exact match, and the separate fuzzy match for that column then
  // disappears.
  auto with_ref = qg::resolve_term("customer", yaml(base + "      column_ref: {table: orders, column: customer_id}\n"));
  ASSERT_EQ(with_ref.size(), 1u);
  EXPECT_EQ(with_ref[0].source, Src::ExactTerm);
  EXPECT_EQ(with_ref[0].matched_column->column, "customer_id");
  auto without = qg::resolve_term("customer", yaml(base));
  // Without the reference the glossary entry names no column, so the column is reported by itself,
  // at about 0.85 * 0.94545 = 0.8036.
  ASSERT_EQ(without.size(), 2u);
  EXPECT_EQ(without[1].source, Src::FuzzyName);
  EXPECT_NEAR(without[1].confidence, 0.85 * 0.94545, 1e-4);
}

// The two synonyms differ only in case and must not produce two results for one column. The match
// reports the synonym as its term, not the name amt.
TEST(ResolveTerm, ColumnSynonymBeatsItsOwnName) {
  auto s = yaml("tables:\n  t: {columns: [{name: amt, type: X, synonyms: [amount, Amount]}]}\n");
  auto m = qg::resolve_term("amount", s);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].source, Src::ColumnSynonym);
  EXPECT_EQ(m[0].term, "amount");
  EXPECT_EQ(m[0].confidence, 0.9);
}

// With the blank kept, the query no longer equals the term, so the best it can get is a fuzzy
// match below 1.0.
TEST(ResolveTerm, TrailingBlankIsNotTrimmed) {
  auto m = qg::resolve_term("revenue ", yaml(kRevenue));
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0].source, Src::FuzzyName);
  EXPECT_LT(m[0].confidence, 1.0);
}

TEST(ResolveTerm, TieBreakOrder) {
  // Equal confidence: no column first, then table, column, source sort name.
  std::vector<qg::TermMatch> v = {
      {"x", qs::ColumnReference{"a", "b"}, std::nullopt, 1.0, Src::ExactName},
      {"x", std::nullopt, std::string("d"), 1.0, Src::ExactTerm},
  };
  // The match without a column is listed second but must sort first; the keys are compared
  // directly, without a call to resolve_term.
  EXPECT_LT(qg::term_match_sort_key(v[1]), qg::term_match_sort_key(v[0]));
  qg::TermMatch syn{"t", qs::ColumnReference{"a", "b"}, std::nullopt, 0.5, Src::Synonym};
  qg::TermMatch desc{"t", qs::ColumnReference{"a", "b"}, std::nullopt, 0.5, Src::Description};
  // Everything but the source is equal here, so the order comes from the names: "Description"
  // sorts before "Synonym".
  EXPECT_LT(qg::term_match_sort_key(desc), qg::term_match_sort_key(syn));
}

// An unset definition is written as null rather than left out, and the source as its name.
// Comparing parsed values makes spacing and key order irrelevant.
TEST(ResolveTerm, SerializedForm) {
  qg::TermMatch m{"customer_id", qs::ColumnReference{"orders", "customer_id"}, std::nullopt, 0.836, Src::FuzzyName};
  EXPECT_EQ(quorlane::record::to_json(m), nlohmann::json::parse(R"({"term": "customer_id", "matched_column": {"table": "orders",
            "column": "customer_id"}, "matched_definition": null, "confidence": 0.836, "source": "FuzzyName"})"));
}

TEST(ResolveTerm, EmptySchemaGivesNothing) { EXPECT_TRUE(qg::resolve_term("x", qs::SchemaDefinition{}).empty()); }

// A term written table.column matches that table's columns only, by the part after the dot.
TEST(ResolveTerm, QualifiedTermMatchesItsTable) {
  auto s = yaml(
      "tables:\n  orders: {columns: [{name: order_date, type: DATE}, {name: amount, type: DECIMAL}]}\n"
      "  refunds: {schema: sales, columns: [{name: amount, type: DECIMAL}, {name: amount_due, type: DECIMAL}]}\n");
  auto m = qg::resolve_term("orders.amount", s);
  // Exactly one result: the column of the same name in refunds is shut out by the qualifier, and
  // order_date is not close enough to be listed.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].matched_column, (qs::ColumnReference{"orders", "amount"}));
  EXPECT_EQ(m[0].source, Src::ExactName);
  EXPECT_EQ(m[0].confidence, 1.0);
  auto r = qg::resolve_term("Sales.Refunds.amount", s);
  // The schema and table parts are matched without regard to case. At least two results are needed
  // for the loop below to mean anything: amount itself, and amount_due as a weaker match from the
  // same table.
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[0].matched_column, (qs::ColumnReference{"refunds", "amount"}));
  for (const auto& x : r) EXPECT_EQ(x.matched_column->table, "refunds");
  // A qualifier that names no table leaves the whole text as the term.
  auto none = qg::resolve_term("shipments.amount", s);
  for (const auto& x : none) EXPECT_NE(x.source, Src::ExactName);
}
