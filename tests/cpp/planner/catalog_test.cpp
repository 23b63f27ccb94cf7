// The schema-only catalog over a schema document, the session's catalogs and function
// registries with their snapshots, signature matching and the built-in functions' types.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/planner/catalog/schema_only.hpp"
#include "engine/planner/catalog/session.hpp"
#include "engine/planner/functions/builtins.hpp"
#include "engine/planner/functions/signature.hpp"
#include "helpers.hpp"

namespace quorlane::planner {
namespace {

using testing::err;
using testing::ok;

// Columns keep the order of the pairs, and that order matters: when two names differ only in case,
// the earlier column is the one a test expects to survive. Type texts are stored as written and
// are not mapped to a data type here.
schema::TableDef table_def(std::vector<std::pair<std::string, std::string>> columns) {
  schema::TableDef t;
  for (auto& [name, type] : columns) t.columns.push_back({name, type, true, {}, {}, {}, {}});
  return t;
}

// Where each key of a document lands: "catalog.schema.table", found by exact lookups.
std::vector<std::string> placements(const SessionState& s) {
  // The result follows the order of the three name lists, and callers compare the whole vector, so
  // those lists have to come out in a stable order: the tests below expect crm before sales.
  std::vector<std::string> out;
  for (const std::string& c : s.catalogs().catalog_names()) {
    const CatalogProviderPtr cat = s.catalogs().catalog(c);
    // Each listed name is looked up again by its exact text and used at once, so this also relies
    // on every name a provider lists being one it can resolve.
    for (const std::string& sn : cat->schema_names())
      for (const std::string& tn : cat->schema(sn)->table_names()) out.push_back(c + "|" + sn + "|" + tn);
  }
  return out;
}

// A key is read from its right end: the last part names the table, the one before it the schema,
// and whatever is left is joined with dots as the catalog. So a.b.c.d gives table d, schema c and
// catalog a.b. Absent parts fall back to quorlane-core and public.
TEST(PlannerCatalog, TableKeysLandInTheirCatalogAndSchema) {
  struct Row {
    std::string key;
    // Left empty, the key alone decides the placement. When set, they are lower-cased and win over
    // the key, and a key prefix is dropped only if it matches them: with WH and Staging,
    // wh.staging.orders becomes orders while x.y.orders stays whole.
    std::optional<std::string> database, schema;  // the table's own fields
    // Written in the form that placements() returns. The bar separates the levels because names
    // may hold dots themselves: a.b|c|d could not be told from a|b.c|d if the separator were a
    // dot.
    std::string placement;
  };
  const std::vector<Row> rows = {
      {"Orders", {}, {}, "quorlane-core|public|orders"},
      {"sales.orders", {}, {}, "quorlane-core|sales|orders"},
      {"wh.sales.orders", {}, {}, "wh|sales|orders"},
      {"a.b.c.d", {}, {}, "a.b|c|d"},
      {"\"Sales.EU\".orders", {}, {}, "quorlane-core|sales.eu|orders"},
      {"[dbo].[My Table]", {}, {}, "quorlane-core|dbo|my table"},
      {"`Proj`.`DS`.`T`", {}, {}, "proj|ds|t"},
      {"\"a\"\"b\"", {}, {}, "quorlane-core|public|a\"b"},
      {"  Padded  ", {}, {}, "quorlane-core|public|padded"},
      {".t", {}, {}, "quorlane-core||t"},
      // A key beside a schema it does not begin with is the table's own name, dots and all.
      {"sales.orders", {}, "Staging", "quorlane-core|staging|sales.orders"},
      {"staging.orders", {}, "Staging", "quorlane-core|staging|orders"},
      {"x.y.orders", "WH", "Staging", "wh|staging|x.y.orders"},
      {"wh.staging.orders", "WH", "Staging", "wh|staging|orders"},
      {"\"unclosed.x", {}, {}, "quorlane-core|public|unclosed.x"},
  };
  for (const Row& r : rows) {
    // Document and session are new for every row, so a catalog registered for one key cannot show
    // up in the placement of the next.
    schema::SchemaDefinition doc;
    schema::TableDef def = table_def({{"id", "INT"}});
    def.database = r.database;
    def.schema = r.schema;
    doc.tables.emplace(r.key, def);
    SessionState s;
    SchemaOnlyCatalog::from_schema(s, doc);
    // Comparing with a one-element vector checks two things at once: the table is where the row
    // says, and no second catalog, schema or table was created beside it.
    EXPECT_EQ(placements(s), std::vector<std::string>{r.placement}) << r.key;
  }
}

// The document's own database and schema names replace the built-in defaults and are lower-cased
// like key parts. The key crm.customers overrides only the schema, so it still lands in the
// warehouse catalog.
TEST(PlannerCatalog, DocumentDefaultsMergesAndLookups) {
  schema::SchemaDefinition doc;
  doc.database = "WareHouse";
  doc.schema_name = "Sales";
  // The two keys differ in case, so the document holds two tables; they become one only when the
  // catalog normalises the keys. ID beats id within this table, and Total beats the TOTAL of the
  // second, which leaves ID, Total and note.
  doc.tables.emplace("Orders", table_def({{"ID", "INT"}, {"id", "BIGINT"}, {"Total", "DECIMAL(10, 2)"}}));
  doc.tables.emplace("orders", table_def({{"TOTAL", "TEXT"}, {"note", "TEXT"}}));
  doc.tables.emplace("crm.customers", table_def({{"id", "INT"}}));
  SessionState s;
  SchemaOnlyCatalog::from_schema(s, doc);
  EXPECT_EQ(placements(s), (std::vector<std::string>{"warehouse|crm|customers", "warehouse|sales|orders"}));

  // Orders and orders meet in one table; of names equal but for case the first stays.
  const TableProviderPtr orders = ok(s.table(TableReference::full("warehouse", "sales", "orders")));
  // The reference o only supplies the qualifier in the printed fields. Column names keep the case
  // of the document, unlike catalog, schema and table names, which are lower-cased on
  // registration.
  EXPECT_EQ(testing::fields_text(ok(PlanSchema::from_table(TableReference::bare("o"), *orders->schema()))),
            "o.ID: Int32, o.Total: Decimal128(10, 2), o.note: Utf8");

  const CatalogProviderPtr cat = s.catalogs().catalog("warehouse");
  EXPECT_EQ(cat->debug(), "SchemaOnlyCatalog { schemas: [\"crm\", \"sales\"] }");
  const SchemaProviderPtr sales = cat->schema("sales");
  EXPECT_EQ(sales->debug(), "SchemaOnlySchemaProvider { tables: [\"orders\"] }");
  EXPECT_EQ(orders->debug(), "SchemaOnlyTableProvider { table_name: \"orders\" }");
  // Names are lower-cased when the catalog is built and not when it is asked, so a caller has to
  // normalise a name before the lookup. A miss is a null pointer and not an error.
  EXPECT_EQ(cat->schema("Sales"), nullptr);  // exact bytes
  EXPECT_EQ(sales->table("Orders"), nullptr);
  EXPECT_TRUE(sales->table_exist("orders"));
  EXPECT_FALSE(sales->table_exist("ORDERS"));
  EXPECT_EQ(sales->owner_name(), std::nullopt);

  // The other slots: fixed answers and the refusals, word for word.
  EXPECT_EQ(orders->constraints(), std::nullopt);
  EXPECT_EQ(orders->table_type(), TableType::Base);
  EXPECT_EQ(orders->definition(), std::nullopt);
  EXPECT_EQ(orders->logical_plan(), nullptr);
  EXPECT_EQ(orders->column_default("ID"), nullptr);
  EXPECT_FALSE(orders->statistics().has_value());
  const std::vector<ExprPtr> filters = {col("a"), col("b")};
  // The answer holds one entry per filter, in the order of the filters, so two filters must give a
  // vector of two.
  EXPECT_EQ(orders->supports_filters_pushdown(filters),
            (std::vector<FilterPushdown>{FilterPushdown::Unsupported, FilterPushdown::Unsupported}));
  // Turns any result into text that can be compared. A call that unexpectedly succeeds yields
  // <accepted>, which makes the comparison fail with a readable message and avoids reading an
  // error that is not there.
  const auto refused = [](const auto& r) { return r ? std::string("<accepted>") : r.error().to_string(); };
  EXPECT_EQ(refused(orders->scan({}, std::nullopt)),
            "This feature is not implemented: SchemaOnlyTableProvider 'orders' does not support execution \u2014 it "
            "exists only for SQL validation");
  EXPECT_EQ(refused(orders->insert_into(nullptr)), "This feature is not implemented: Insert into not implemented for this table");
  EXPECT_EQ(refused(sales->register_table("x", orders)), "Execution error: schema provider does not support registering tables");
  EXPECT_EQ(refused(sales->deregister_table("orders")),
            "Execution error: schema provider does not support deregistering tables");
  // The catalog refuses with a not-implemented error while the schema provider above refuses with
  // an execution error. The prefix is part of the expected text, so the two kinds must not be
  // swapped.
  EXPECT_EQ(refused(cat->register_schema("x", sales)), "This feature is not implemented: Registering new schemas is not supported");
  EXPECT_EQ(refused(cat->deregister_schema("sales", true)),
            "This feature is not implemented: Deregistering new schemas is not supported");
  EXPECT_TRUE(sales->table_exist("orders"));  // nothing changed

  // A document without tables registers no catalog.
  SessionState empty;
  // Not even the default catalog name is registered for an empty document, so a catalog exists
  // only once some table needs it.
  SchemaOnlyCatalog::from_schema(empty, schema::SchemaDefinition{});
  EXPECT_TRUE(empty.catalogs().catalog_names().empty());
}

// Type texts are matched without regard to case or outer blanks, but inner blanks count: DOUBLE
// PRECISION with one space is Float64, with two it is unknown. An unknown text is never an error;
// it maps to Utf8.
TEST(PlannerCatalog, ColumnTypeTexts) {
  struct Row {
    std::string text;
    // Utf8 has two meanings in these rows: a real text type such as VARCHAR(255), or a name that
    // is not recognised. INT8 counts bytes and gives Int64, whereas INT64 is not a known name and
    // gives Utf8.
    std::string debug;
  };
  // For decimals the precision decides first. If it is missing, not a number, negative or above
  // 255, the whole type becomes (38, 10), as for DECIMAL(300,2). With a good precision, a bad
  // scale only becomes 0: DECIMAL(7, 200) gives (7, 0). A third parameter is ignored, and a
  // missing closing bracket counts as no parameters.
  const std::vector<Row> rows = {
      {"INT", "Int32"},
      {"int4", "Int32"},
      {"Integer", "Int32"},
      {"INT8", "Int64"},
      {"bigint", "Int64"},
      {"INT2", "Int16"},
      {"smallint", "Int16"},
      {"TINYINT", "Int8"},
      {"REAL", "Float32"},
      {"FLOAT", "Float32"},
      {"float4", "Float32"},
      {"FLOAT8", "Float64"},
      {"DOUBLE", "Float64"},
      {"double precision", "Float64"},
      {"  DOUBLE PRECISION  ", "Float64"},
      {"DOUBLE  PRECISION", "Utf8"},
      {"BOOL", "Boolean"},
      {"boolean", "Boolean"},
      {"DATE", "Date32"},
      {"TIME", "Time64(Microsecond)"},
      {"DATETIME", "Timestamp(Microsecond, None)"},
      {"TIMESTAMP", "Timestamp(Microsecond, None)"},
      {"TIMESTAMP(6)", "Timestamp(Microsecond, None)"},
      {"timestamp_ntz", "Timestamp(Microsecond, None)"},
      {"timestamptz", "Timestamp(Microsecond, Some(\"UTC\"))"},
      {"TIMESTAMP_TZ", "Timestamp(Microsecond, Some(\"UTC\"))"},
      {"TIMESTAMP_LTZ", "Utf8"},
      {"TIMESTAMP WITH TIME ZONE", "Timestamp(Microsecond, Some(\"UTC\"))"},
      {"timestamp without time zone", "Timestamp(Microsecond, None)"},
      {"INTERVAL", "Interval(MonthDayNano)"},
      {"BYTEA", "Binary"},
      {"BINARY", "Binary"},
      {"VARBINARY(16)", "Binary"},
      {"DECIMAL(10, 2)", "Decimal128(10, 2)"},
      {"NUMERIC(5)", "Decimal128(5, 0)"},
      {"NUMBER", "Decimal128(38, 10)"},
      {"DECIMAL", "Decimal128(38, 10)"},
      {"DECIMAL(x,2)", "Decimal128(38, 10)"},
      {"DECIMAL(300,2)", "Decimal128(38, 10)"},
      {"DECIMAL(255,2)", "Decimal128(255, 2)"},
      {"DECIMAL(10,x)", "Decimal128(10, 0)"},
      {"DECIMAL(50,-2)", "Decimal128(50, -2)"},
      {"DECIMAL(+7, +3)", "Decimal128(7, 3)"},
      {"DECIMAL(7,)", "Decimal128(7, 0)"},
      {"DECIMAL(7, 200)", "Decimal128(7, 0)"},
      {"DECIMAL(10, 2, 5)", "Decimal128(10, 2)"},
      {"DECIMAL()", "Decimal128(38, 10)"},
      {"DECIMAL(10", "Decimal128(38, 10)"},
      {"DECIMAL(-1)", "Decimal128(38, 10)"},
      // No defined result: a ")" before the first "(" reads as no parameters.
      {"DECIMAL)(", "Utf8"},
      {"DECIMAL)(10,2)", "Utf8"},
      {"NUMERIC )(", "Utf8"},
      {"DECIMAL ( 10 )x)", "Decimal128(10, 0)"},
      {"TEXT", "Utf8"},
      {"VARCHAR(255)", "Utf8"},
      {"CHARACTER VARYING", "Utf8"},
      {"STRING", "Utf8"},
      {"JSON", "Utf8"},
      {"JSONB", "Utf8"},
      {"VARIANT", "Utf8"},
      {"OBJECT", "Utf8"},
      {"INT64", "Utf8"},
      {"FLOAT64", "Utf8"},
      {"BIGNUMERIC", "Utf8"},
      {"UUID", "Utf8"},
      {"STRUCT<a INT>", "Utf8"},
      {"", "Utf8"},
      // Full Unicode upper-casing: the dotless i upper-cases to I.
      {"\xC4\xB1nt", "Int32"},
  };
  // The text is added to the failure message because the types alone do not tell which row failed:
  // many rows share one expected type.
  for (const Row& r : rows) EXPECT_EQ(catalog::map_column_type(r.text).debug(), r.debug) << r.text;
}

// Array spellings are lists of their element's type: one level for each [] where the dialect's
// dimensions nest, one in all where they do not; a spelling that is no array stays unknown.
TEST(PlannerCatalog, ArrayColumnTypeTexts) {
  // Builds the expected type from the inside out: list(int32, 2) wraps Int32 once and then wraps
  // that list again, giving a list of lists. With zero levels the type comes back unchanged.
  const auto list = [](DataType t, int levels) {
    while (levels-- > 0) t = DataType::list_of(std::move(t));
    return t;
  };
  struct Row {
    std::string text;
    // Says whether repeated dimensions add levels. INT[][] is a list of lists of Int32 when true
    // and a plain list of Int32 when false; spellings with one dimension give the same type either
    // way.
    bool nest;
    DataType type;
  };
  const DataType int32 = DataType::int32();
  // Sizes such as [3] are accepted and dropped. An unknown element still makes a list, so
  // ARRAY<STRUCT<a INT>> is a list of Utf8. When the array form itself is broken or has no
  // element, as in INT[x] or ARRAY<>, the result is plain Utf8 without a list.
  const std::vector<Row> rows = {
      {"INT[]", true, list(int32, 1)},
      {"integer[]", false, list(int32, 1)},
      {"INT4 []", true, list(int32, 1)},
      {"BIGINT[3]", true, list(DataType::int64(), 1)},
      {"INTEGER ARRAY", true, list(int32, 1)},
      {"INTEGER ARRAY[3]", false, list(int32, 1)},
      {"ARRAY<INT>", true, list(int32, 1)},
      {"ARRAY < INT >", true, list(int32, 1)},
      {"ARRAY<ARRAY<INT>>", true, list(int32, 2)},
      {"INT[][]", true, list(int32, 2)},
      {"INT[2][3]", true, list(int32, 2)},
      {"INT[][]", false, list(int32, 1)},
      {"TEXT[]", true, list(DataType::utf8(), 1)},
      {"DECIMAL(10,2)[]", true, list(DataType::decimal128(10, 2), 1)},
      {"NUMERIC(10, 2) ARRAY", true, list(DataType::decimal128(10, 2), 1)},
      {"ARRAY<STRUCT<a INT>>", true, list(DataType::utf8(), 1)},
      {"[]", true, DataType::utf8()},
      {"ARRAY", true, DataType::utf8()},
      {"ARRAY<>", true, DataType::utf8()},
      {"INT[x]", true, DataType::utf8()},
      {"INT]", true, DataType::utf8()},
      {" ARRAY", true, DataType::utf8()},
  };
  for (const Row& r : rows)
    EXPECT_EQ(catalog::map_column_type(r.text, r.nest).debug(), r.type.debug()) << r.text << " nest " << r.nest;
  // Nesting deeper than any engine declares reads as unknown, without running the stack deep.
  std::string deep = "INT";
  // Handling one suffix per recursive call would need 100000 nested calls here. The plain Utf8
  // result shows that a text beyond the depth limit loses all its levels and is not cut down to a
  // shallower list.
  for (int i = 0; i < 100000; ++i) deep += "[]";
  EXPECT_EQ(catalog::map_column_type(deep).debug(), "Utf8");
}

// The two functions work as a pair in a fixed order. Splitting keeps the quotes on each part, and
// normalising removes them afterwards; unquoting first would expose the dots inside quoted names
// and split them.
TEST(PlannerCatalog, QualifiedNameSplittingAndNormalising) {
  struct Split {
    std::string key;
    std::vector<std::string> parts;
  };
  // A dot splits only outside quotes, brackets and backticks, and a doubled quote does not end a
  // quoted part. An unclosed quote takes the rest of the key, dots included. There is always at
  // least one part: the empty key gives one empty part and not an empty vector.
  const std::vector<Split> splits = {
      {"a.b", {"a", "b"}},
      {"\"a.b\".c", {"\"a.b\"", "c"}},
      {".t", {"", "t"}},
      {"t.", {"t", ""}},
      {"[x.y].`z.w`.t", {"[x.y]", "`z.w`", "t"}},
      {"\"a\"\"b.c\".d", {"\"a\"\"b.c\"", "d"}},
      {"\"open.x", {"\"open.x"}},
      {"[x.y", {"[x.y"}},
      {"", {""}},
  };
  for (const Split& s : splits) EXPECT_EQ(catalog::split_qualified_name(s.key), s.parts) << s.key;

  struct Norm {
    std::string part, normal;
  };
  // The steps are trim, strip one matching pair of quotes, then lower-case, and quoted names are
  // lower-cased too. Doubled characters are reduced only inside double quotes, so `a``b` keeps
  // both backticks. A single quote character is too short to be a pair and stays. Trimming and
  // lower-casing cover Unicode, as the last two rows show.
  const std::vector<Norm> norms = {
      {"Orders", "orders"},
      {"  Orders\t", "orders"},
      {"\"Orders\"", "orders"},
      {"\"a\"\"b\"", "a\"b"},
      {"`a``b`", "a``b"},
      {"[a]]b]", "a]]b"},
      {"\"\"\"x\"\"\"", "\"x\""},
      {"``", ""},
      {"\"", "\""},
      {"\"x", "\"x"},
      {"\"\"x\"\"", "\"x\""},
      {"ÉTÉ", "été"},
      {"\u00A0Name\u2003", "name"},
  };
  for (const Norm& n : norms) EXPECT_EQ(catalog::normalize_name_part(n.part), n.normal) << n.part;
}

// Follows one session through two documents: names resolve against the first, then the second
// replaces the default catalog while a snapshot taken in between looks on.
TEST(PlannerSession, CatalogReplaceAndTableResolution) {
  schema::SchemaDefinition first;
  first.tables.emplace("orders", table_def({{"id", "INT"}}));
  first.tables.emplace("other.misc.t", table_def({{"id", "INT"}}));
  SessionState s;
  SchemaOnlyCatalog::from_schema(s, first);
  // A weak pointer watches the catalog without owning it. A shared pointer here would keep the old
  // catalog alive and the later check that it was dropped could not succeed.
  std::weak_ptr<CatalogProvider> old = s.catalogs().catalog("quorlane-core");
  // Without this, a catalog that was never registered would also count as expired, and the check
  // after the replacement would pass for the wrong reason.
  ASSERT_FALSE(old.expired());

  // One, two and three parts reach the same table, since missing parts are filled from the
  // session's default catalog and schema.
  EXPECT_TRUE(s.table(TableReference::bare("orders")));
  EXPECT_TRUE(s.table(TableReference::partial("public", "orders")));
  EXPECT_TRUE(s.table(TableReference::full("quorlane-core", "public", "orders")));
  EXPECT_TRUE(s.table(TableReference::full("other", "misc", "t")));
  // The error names the full resolved path, even when the caller gave only a bare name. Resolution
  // does not change case, so Orders is looked up and reported with its capital.
  EXPECT_EQ(err(s.table(TableReference::bare("ordrs"))), "Error during planning: table 'quorlane-core.public.ordrs' not found");
  EXPECT_EQ(err(s.table(TableReference::bare("Orders"))), "Error during planning: table 'quorlane-core.public.Orders' not found");
  EXPECT_EQ(err(s.table(TableReference::partial("sales", "orders"))),
            "Error during planning: table 'quorlane-core.sales.orders' not found");
  EXPECT_EQ(err(s.table(TableReference::full("nope", "public", "orders"))),
            "Error during planning: table 'nope.public.orders' not found");

  // A session copy shares the catalogs; a new document's catalog replaces the old one, which
  // is dropped.
  SessionState snapshot = s.snapshot();
  schema::SchemaDefinition second;
  second.tables.emplace("customers", table_def({{"id", "INT"}}));
  SchemaOnlyCatalog::from_schema(s, second);
  // The snapshot still exists at this point, so the expired pointer also proves that it holds no
  // reference of its own to the old catalog.
  EXPECT_TRUE(old.expired());
  EXPECT_TRUE(snapshot.table(TableReference::bare("customers")));
  // A catalog is replaced as a whole and not merged, so orders is gone although the second
  // document never mentions it. The catalog named other survives because no key of that document
  // falls into it.
  EXPECT_FALSE(s.table(TableReference::bare("orders")));
  EXPECT_TRUE(s.table(TableReference::full("other", "misc", "t")));

  // Nothing is registered under wh in this session. Resolving only fills in the missing parts from
  // the configuration and does not check that the result exists.
  SessionState custom(SessionConfig{"wh", "sales"});
  EXPECT_EQ(custom.resolve(TableReference::bare("t")), TableReference::full("wh", "sales", "t"));
  EXPECT_EQ(custom.resolve(TableReference::partial("s", "t")), TableReference::full("wh", "s", "t"));
}

// Scalar, aggregate and window functions live in separate registries, and a lookup asks only its
// own kind: count is found as an aggregate and not as a scalar.
TEST(PlannerSession, RegistriesSnapshotsAndReplacement) {
  SessionState s;
  ASSERT_NE(s.scalar_function("lower"), nullptr);
  EXPECT_EQ(s.scalar_function("LOWER"), nullptr);  // exact bytes
  EXPECT_NE(s.aggregate_function("count"), nullptr);
  EXPECT_EQ(s.scalar_function("count"), nullptr);
  EXPECT_NE(s.window_function("row_number"), nullptr);
  EXPECT_EQ(s.aggregate_function("row_number"), nullptr);

  // Function registries behave unlike catalogs here: catalogs are shared with a snapshot, so it
  // sees later documents, while functions registered after this line stay invisible to it.
  const SessionState before = s.snapshot();
  const ScalarUdfPtr to_hex = testing::stub("to_hex", DataType::utf8());
  // Registering returns the function that was displaced, and null when the name was free.
  EXPECT_EQ(s.register_scalar(to_hex), nullptr);
  const ScalarUdfPtr lower_stub = testing::stub("lower", DataType::int64());
  // This compares pointers and not names, so it also requires builtin_lower() to return the same
  // object on each call; the snapshot and fresh-session checks below lean on that as well.
  EXPECT_EQ(s.register_scalar(lower_stub), builtin_lower());  // replaced, and handed back
  EXPECT_EQ(s.scalar_function("to_hex"), to_hex);
  EXPECT_EQ(s.scalar_function("lower"), lower_stub);
  // The snapshot still sees the state it was taken from.
  EXPECT_EQ(before.scalar_function("to_hex"), nullptr);
  EXPECT_EQ(before.scalar_function("lower"), builtin_lower());
  // And a fresh session is untouched by either.
  EXPECT_EQ(SessionState().scalar_function("lower"), builtin_lower());

  // A name may stand in both registries as two independent functions.
  struct Agg final : AggregateUDF {
    // name() and signature() return references, so both values have to be members that live as
    // long as the function object.
    std::string n = "to_hex";
    Signature sig{TypeSignature::variadic_any(), Volatility::Immutable};
    // The group accumulation refusal below prints this text, while the other refusals print
    // name(); the two differ here so that the test can tell them apart.
    std::string debug() const override { return "Agg"; }
    const std::string& name() const override { return n; }
    const Signature& signature() const override { return sig; }
    Result<DataType> return_type(std::span<const DataType>) const override { return DataType::int64(); }
  };
  const auto agg = std::make_shared<const Agg>();
  s.register_aggregate(agg);
  EXPECT_EQ(s.aggregate_function("to_hex"), agg);
  EXPECT_EQ(s.scalar_function("to_hex"), to_hex);

  // The refusals and defaults a function gets from the interfaces.
  const auto refused = [](const auto& r) { return r ? std::string("<accepted>") : r.error().to_string(); };
  EXPECT_EQ(refused(to_hex->invoke({})), "This feature is not implemented: Function 'to_hex' does not implement evaluation");
  EXPECT_EQ(refused(agg->create_accumulator()),
            "This feature is not implemented: Aggregate function 'to_hex' does not implement accumulation");
  EXPECT_EQ(refused(agg->create_sliding_accumulator()),
            "This feature is not implemented: Aggregate function 'to_hex' does not implement accumulation");
  EXPECT_FALSE(agg->groups_accumulator_supported());
  // The only refusal in this group that identifies the function by debug(), hence Agg and not
  // to_hex.
  EXPECT_EQ(refused(agg->create_groups_accumulator()), "This feature is not implemented: Group accumulation is not implemented for Agg");
  EXPECT_EQ(agg->default_value(DataType::int64()), ScalarValue::null_of(DataType::int64()));
  const std::vector<Field> ordering = {Field("o", DataType::utf8())};
  // The default state is one value field followed by the ordering fields: one value and one
  // ordering column make two. The value field takes the aggregate's name with [value] appended and
  // the return type passed in.
  const auto state = agg->state_fields("to_hex", DataType::int64(), ordering);
  // Stops the test here on a wrong size, because the next line indexes into the vector.
  ASSERT_EQ(state.size(), 2u);
  EXPECT_EQ(state[0].debug(), "Field { name: \"to_hex[value]\", data_type: Int64, nullable: true }");
  EXPECT_TRUE(to_hex->aliases().empty());
  EXPECT_EQ(to_hex->signature().debug(), "Signature { type_signature: VariadicAny, volatility: Immutable }");
}

// Each row offers argument types to one signature and expects either the types after conversion or
// the exact error text.
TEST(PlannerFunctions, SignatureMatching) {
  const DataType i32 = DataType::int32(), i64 = DataType::int64(), utf8 = DataType::utf8(), f64 = DataType::float64();
  const DataType null = DataType::null();
  using TS = TypeSignature;
  struct Row {
    TypeSignature sig;
    std::vector<DataType> args;
    std::string expected;  // the converted types, or the error
  };
  // Shared start of the mismatch error. Rows append the call with the argument types as they were
  // passed, not as a signature would have converted them.
  const std::string none = "Error during planning: No function matches the given name and argument types ";
  // Uniform tries its types in order: Int32 with Int64 settles on Int64, but Int32 with Float64
  // cannot and moves on to Float64. Null fits any of the typed signatures used with it and usually
  // takes the common type, so Int32, Null, Int64 all become Int64. No arguments is an error of its
  // own unless some alternative is nullary.
  const std::vector<Row> rows = {
      {TS::variadic_any(), {i32, utf8}, "Int32, Utf8"},
      {TS::variadic_any(), {}, "Error during planning: 'f' does not support zero arguments"},
      {TS::one_of({TS::nullary(), TS::variadic_any()}), {}, ""},
      {TS::one_of({TS::nullary(), TS::variadic_any()}), {null, i32}, "Null, Int32"},
      {TS::exact({utf8, i64}), {utf8, i32}, "Utf8, Int64"},
      {TS::exact({utf8, i64}), {utf8, utf8}, none + "'f(Utf8, Utf8)'"},
      {TS::exact({utf8, i64}), {utf8}, none + "'f(Utf8)'"},
      {TS::exact({i64}), {}, "Error during planning: 'f' does not support zero arguments"},
      {TS::uniform(2, {i64, f64}), {i32, i64}, "Int64, Int64"},
      {TS::uniform(2, {i64, f64}), {i32, f64}, "Float64, Float64"},
      {TS::uniform(1, {f64}), {DataType::decimal128(10, 2)}, "Float64"},
      {TS::uniform(1, {f64}), {utf8}, none + "'f(Utf8)'"},
      {TS::numeric(1), {DataType::decimal128(10, 2)}, "Decimal128(10, 2)"},
      {TS::numeric(2), {i32, f64}, "Float64, Float64"},
      {TS::numeric(1), {utf8}, none + "'f(Utf8)'"},
      {TS::numeric(1), {null}, "Null"},
      {TS::string(2), {utf8, null}, "Utf8, Utf8"},
      {TS::string(1), {i32}, none + "'f(Int32)'"},
      {TS::any(2), {i32, DataType::boolean()}, "Int32, Boolean"},
      {TS::any(2), {i32}, none + "'f(Int32)'"},
      {TS::variadic({utf8}), {utf8, null}, "Utf8, Utf8"},
      {TS::variadic({utf8}), {utf8, i32}, none + "'f(Utf8, Int32)'"},
      {TS::variadic_equal(), {i32, null, i64}, "Int64, Int64, Int64"},
      {TS::variadic_equal(), {i32, DataType::boolean()}, none + "'f(Int32, Boolean)'"},
      {TS::comparable(2), {utf8, i32}, "Int32, Int32"},
      {TS::coercible({f64}), {i32}, "Float64"},
      {TS::nullary(), {i32}, none + "'f(Int32)'"},
      {TS::one_of({TS::exact({utf8, i64}), TS::exact({utf8, i64, i64})}), {utf8, i32, i32}, "Utf8, Int64, Int64"},
  };
  for (const Row& r : rows) {
    auto m = coerce_arguments("f", Signature{r.sig, Volatility::Immutable}, r.args);
    std::string got;
    if (m) {
      // A match with no arguments leaves the text empty, which is what the nullary row expects; an
      // error always has text, so the two cannot be confused.
      for (std::size_t i = 0; i < m->size(); ++i) got += (i ? ", " : "") + (*m)[i].debug();
    } else {
      got = m.error().to_string();
    }
    EXPECT_EQ(got, r.expected) << r.sig.debug();
  }
  EXPECT_EQ(TS::one_of({TS::nullary(), TS::variadic_any()}).debug(), "OneOf([Nullary, VariadicAny])");
  EXPECT_EQ(TS::uniform(2, {i64, f64}).debug(), "Uniform(2, [Int64, Float64])");
  EXPECT_EQ(TS::exact({utf8}).debug(), "Exact([Utf8])");
}

// Types are worked out in two steps, as for a real call: the signature first converts the argument
// types, then the function derives its result from the converted ones.
TEST(PlannerFunctions, BuiltInReturnTypes) {
  SessionState s;
  const DataType i32 = DataType::int32(), i64 = DataType::int64(), utf8 = DataType::utf8();
  const DataType dec = DataType::decimal128(10, 2), us = DataType::timestamp(TimeUnit::Microsecond);
  struct Row {
    std::string name;
    char kind;  // s scalar, a aggregate, w window
    std::vector<DataType> args;
    std::string type;
  };
  // Sums widen within their family: Int8 to Int64, UInt32 to UInt64, Float32 to Float64. Decimals
  // stop at 38 digits, so sum over (30, 2) gives (38, 2) and avg over (36, 36) gives (38, 38).
  // date_trunc keeps the unit of a timestamp but turns a date into nanoseconds.
  const std::vector<Row> rows = {
      {"lower", 's', {utf8}, "Utf8"},
      {"char_length", 's', {utf8}, "Int64"},
      {"abs", 's', {dec}, "Decimal128(10, 2)"},
      {"round", 's', {DataType::float64(), i64}, "Float64"},
      {"sqrt", 's', {i32}, "Float64"},
      {"coalesce", 's', {i32, DataType::null(), i64}, "Int64"},
      {"nullif", 's', {utf8, i32}, "Int32"},
      {"nvl2", 's', {i32, utf8, utf8}, "Utf8"},
      {"date_part", 's', {utf8, us}, "Float64"},
      {"date_trunc", 's', {utf8, us}, "Timestamp(Microsecond, None)"},
      {"date_trunc", 's', {utf8, DataType::date32()}, "Timestamp(Nanosecond, None)"},
      {"now", 's', {}, "Timestamp(Nanosecond, Some(\"+00:00\"))"},
      {"current_date", 's', {}, "Date32"},
      {"make_array", 's', {i32, i64}, "List(Field { name: \"item\", data_type: Int64, nullable: true })"},
      {"make_array", 's', {}, "List(Field { name: \"item\", data_type: Null, nullable: true })"},
      {"array_element", 's', {DataType::list_of(utf8), i64}, "Utf8"},
      {"array_element", 's', {utf8, i64}, "Error during planning: array_element needs a list argument, got Utf8"},
      {"struct", 's', {i32, utf8},
       "Struct([Field { name: \"c0\", data_type: Int32, nullable: true }, Field { name: \"c1\", data_type: Utf8, "
       "nullable: true }])"},
      {"count", 'a', {utf8}, "Int64"},
      {"sum", 'a', {DataType::int8()}, "Int64"},
      {"sum", 'a', {DataType::uint32()}, "UInt64"},
      {"sum", 'a', {DataType::float32()}, "Float64"},
      {"sum", 'a', {DataType::decimal128(30, 2)}, "Decimal128(38, 2)"},
      {"avg", 'a', {i32}, "Float64"},
      {"avg", 'a', {DataType::decimal128(36, 36)}, "Decimal128(38, 38)"},
      {"min", 'a', {us}, "Timestamp(Microsecond, None)"},
      {"stddev", 'a', {i32}, "Float64"},
      {"bool_and", 'a', {DataType::boolean()}, "Boolean"},
      {"array_agg", 'a', {i32}, "List(Field { name: \"item\", data_type: Int32, nullable: true })"},
      {"string_agg", 'a', {utf8, utf8}, "Utf8"},
      {"grouping", 'a', {i32}, "Int64"},
      {"row_number", 'w', {}, "UInt64"},
      {"percent_rank", 'w', {}, "Float64"},
      {"lag", 'w', {utf8, i64}, "Utf8"},
      {"nth_value", 'w', {dec, i64}, "Decimal128(10, 2)"},
  };
  for (const Row& r : rows) {
    // Both results start as failures, so a name missing from the registry of its kind prints this
    // text and fails its row instead of being skipped.
    Result<std::vector<DataType>> args = fail(PlanError::internal("no such function"));
    Result<DataType> type = fail(PlanError::internal("no such function"));
    if (r.kind == 's' && s.scalar_function(r.name)) {
      const auto f = s.scalar_function(r.name);
      args = coerce_arguments(r.name, f->signature(), r.args);
      // Runs only after a successful conversion. Otherwise type keeps its starting failure, which
      // is never printed because the conversion error is reported first.
      if (args) type = f->return_type(*args);
    } else if (r.kind == 'a' && s.aggregate_function(r.name)) {
      const auto f = s.aggregate_function(r.name);
      args = coerce_arguments(r.name, f->signature(), r.args);
      if (args) type = f->return_type(*args);
    } else if (r.kind == 'w' && s.window_function(r.name)) {
      const auto f = s.window_function(r.name);
      args = coerce_arguments(r.name, f->signature(), r.args);
      if (args) type = f->return_type(*args);
    }
    // The first step that failed supplies the text, so a row can expect an error from the
    // conversion or from the return type in the same column.
    const std::string got = !args ? args.error().to_string() : type ? type->debug() : type.error().to_string();
    EXPECT_EQ(got, r.type) << r.name;
  }

  // Types that depend on argument expressions.
  const PlanSchema none;
  // The field name comes from the value of the literal x, which a list of argument types cannot
  // carry. That is why these cases build expressions and ask data_type(); an empty schema is
  // enough as no column is referenced.
  const auto named = call(s.scalar_function("named_struct"), {lit_utf8("x"), lit_int64(1)});
  EXPECT_EQ(ok(data_type(*named, none)).debug(), "Struct([Field { name: \"x\", data_type: Int64, nullable: true }])");
  EXPECT_EQ(ok(data_type(*call(s.scalar_function("get_field"), {named, lit_utf8("x")}), none)), DataType::int64());
  EXPECT_EQ(err(data_type(*call(s.scalar_function("get_field"), {named, lit_utf8("y")}), none)),
            "Error during planning: Struct Struct([Field { name: \"x\", data_type: Int64, nullable: true }]) has no "
            "field named y");
  // The schema holds k so that the column itself resolves. What is refused is that its value is
  // not known while planning, although its type is text.
  EXPECT_EQ(err(data_type(*call(s.scalar_function("named_struct"), {col("k"), lit_int64(1)}), ok(PlanSchema::make({{std::nullopt, Field("k", utf8)}})))),
            "Error during planning: named_struct needs a text literal as its field name");
  // Counting never yields null, but a sum over no rows does, so sum is nullable even when its
  // argument is a literal that is not null.
  EXPECT_FALSE(ok(nullable(*aggregate(s.aggregate_function("count"), {lit_int64(1)}), none)));
  EXPECT_TRUE(ok(nullable(*aggregate(s.aggregate_function("sum"), {lit_int64(1)}), none)));
}

TEST(PlannerFunctions, LibraryNamesAreUniquePerKindAndApartFromTheStubCatalogue) {
  // Returns the first name that occurs twice, or an empty string when there is none, so a failing
  // comparison prints the offending name.
  const auto unique = [](const auto& fns) {
    std::set<std::string> names;
    for (const auto& f : fns)
      if (!names.insert(f->name()).second) return f->name();
    // Both returns of the lambda must deduce the same type. The other one yields a std::string, so
    // a bare string literal would not compile here.
    return std::string();
  };
  EXPECT_EQ(unique(builtin_scalar_functions()), "");
  EXPECT_EQ(unique(builtin_aggregate_functions()), "");
  EXPECT_EQ(unique(builtin_window_functions()), "");
  // Names the validator's stub catalogue lists, which a built-in would shadow with weaker
  // typing; array_agg and string_agg are kept on purpose.
  for (const char* name : {"year", "to_char", "if", "mod", "div", "date", "date_add", "to_hex", "element_at", "regexp_replace",
                           "split", "safe_cast", "any_value", "count_if", "listagg", "max_by", "percentile_cont"}) {
    // A new session holds only the built-in functions, so a null answer means that the library
    // does not define the name. Scalars and aggregates are both checked because a built-in of
    // either kind would shadow the stub.
    SessionState s;
    EXPECT_EQ(s.scalar_function(name), nullptr) << name;
    EXPECT_EQ(s.aggregate_function(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace quorlane::planner
