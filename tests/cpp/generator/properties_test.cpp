// Table, view and routine property nodes, partition, distribution and index clauses, key and
// constraint nodes, column alterations, semantic views and comprehensions: one table of cases per
// area, with the dialects that differ and the multi-line forms.
#include <functional>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// One row of a case table: make builds the node, d picks the dialect and out is the exact text
// expected, spaces included. An empty d means the default settings and no named dialect. Because
// make is a std::function, a row can hold a lambda, a capturing lambda or a plain function such as
// ttl.
struct Case {
  const char* name;
  std::function<Expression()> make;
  std::optional<D> d;
  const char* out;
};

// Uses EXPECT, so a failing case is reported by its name and the remaining cases still run. The
// pretty flag covers the whole table, which is why one-line and multi-line cases sit in separate
// calls.
void run(const std::vector<Case>& cases, bool pretty = false) {
  for (const Case& c : cases) EXPECT_EQ(gen(c.make(), c.d, pretty), c.out) << c.name;
}
// Same loop with keywords set to lower case. These cases pin down which words follow the keyword
// setting and which keep their own spelling: "execute as OWNER" lowers the keywords but not the
// Var.
void run_lower(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(gen_with(c.make(), lower_case(c.d)), c.out) << c.name;
}

// A Var is written as given, without quotes and even with several words in it, as in INCLUDING
// ALL. That makes it the filler for operands that read like keywords.
Expression var(std::string_view name) { return node<Kind::Var>(Var{std::string(name)}); }
// Fills an optional field that serves as a flag. For most of these fields being filled is what the
// cases exercise, but some nodes look at the value: in WithDataProperty a false literal gives AND
// NO STATISTICS, while a column gives AND STATISTICS.
Expression present() { return boolean(true); }
// Key and value entries are passed as Eq nodes, and the node that holds them settles the spacing:
// a tag list writes a = 'x', while SERDEPROPERTIES writes 'k'='v'.
Expression eq(Expression a, Expression b) { return bin<Kind::Eq>(std::move(a), std::move(b)); }

// ---------------------------------------------------------------- generic lists, kinds, routines

TEST(PropertyNodes, GenericListsAndTableKinds) {
  // Empty nodes differ on purpose: Properties without entries gives no text, while OPTIONS and
  // INHERITS keep their parentheses. TRANSIENT is written for Snowflake and for no dialect but
  // vanishes for PostgreSQL; where the word is dropped a prefix still survives, so TSQL gives
  // GLOBAL alone.
  run({
      {"properties", [] { return node<Kind::Properties>(Properties{nodes(col("a"), col("b"))}); }, {}, "a, b"},
      {"empty properties", [] { return node<Kind::Properties>(Properties{}); }, {}, ""},
      {"property", [] { return node<Kind::Property>(Property{str("k"), str("v")}); }, {}, "'k'='v'"},
      {"key only", [] { return node<Kind::Property>(Property{col("k"), std::nullopt}); }, {}, "k"},
      {"empty options", [] { return node<Kind::OptionsProperty>(OptionsProperty{}); }, {}, "OPTIONS ()"},
      {"options quote reserved names",
       [] {
         // Keys are identifiers and go through the dialect's quoting: select is reserved in
         // PostgreSQL and gets quotes, b does not. The equals sign has no spaces around it.
         OptionsProperty o;
         o.entries.push_back(OptionEntry{ident("select"), num("1")});
         o.entries.push_back(OptionEntry{ident("b"), str("x")});
         return node<Kind::OptionsProperty>(std::move(o));
       },
       D::PostgreSQL, "OPTIONS (\"select\"=1, b='x')"},
      {"tags", [] { return node<Kind::Tags>(Tags{nodes(eq(col("a"), str("x")))}); }, {}, "TAG (a = 'x')"},
      {"transient kept for Snowflake", [] { return node<Kind::TransientProperty>(TransientProperty{}); },
       D::Snowflake, "TRANSIENT"},
      {"transient kept for no dialect", [] { return node<Kind::TransientProperty>(TransientProperty{}); }, {},
       "TRANSIENT"},
      {"transient dropped elsewhere", [] { return node<Kind::TransientProperty>(TransientProperty{}); },
       D::PostgreSQL, ""},
      {"transient prefix", [] { return node<Kind::TransientProperty>(TransientProperty{var("GLOBAL")}); },
       D::Snowflake, "GLOBAL TRANSIENT"},
      {"transient prefix alone", [] { return node<Kind::TransientProperty>(TransientProperty{var("GLOBAL")}); },
       D::TSQL, "GLOBAL"},
      {"temporary prefix", [] { return node<Kind::TemporaryProperty>(TemporaryProperty{var("LOCAL")}); }, {},
       "LOCAL TEMPORARY"},
      {"on commit", [] { return node<Kind::OnCommitProperty>(OnCommitProperty{present()}); }, {},
       "ON COMMIT DELETE ROWS"},
      {"with no data and no statistics",
       [] { return node<Kind::WithDataProperty>(WithDataProperty{present(), boolean(false)}); }, {},
       "WITH NO DATA AND NO STATISTICS"},
      {"statistics of another kind", [] { return node<Kind::WithDataProperty>(WithDataProperty{{}, col("x")}); }, {},
       "WITH DATA AND STATISTICS"},
      {"no log", [] { return node<Kind::LogProperty>(LogProperty{boolean(false)}); }, {}, "NO LOG"},
      {"sharing", [] { return node<Kind::SharingProperty>(SharingProperty{var("METADATA")}); }, {},
       "SHARING = METADATA"},
      {"external", [] { return node<Kind::ExternalProperty>(ExternalProperty{}); }, {}, "EXTERNAL"},
      {"inherits", [] { return node<Kind::InheritsProperty>(InheritsProperty{}); }, {}, "INHERITS ()"},
      {"like", [] { return node<Kind::LikeProperty>(LikeProperty{table("t"), nodes(var("INCLUDING ALL"))}); }, {},
       "LIKE t INCLUDING ALL"},
      {"to table", [] { return node<Kind::ToTableProperty>(ToTableProperty{table("t")}); }, {}, "TO_TABLE t"},
  });
  // An OnCommitProperty with nothing filled is the PRESERVE ROWS form; filling its field, as in
  // the table above, turns it into DELETE ROWS.
  run_lower({
      {"on commit", [] { return node<Kind::OnCommitProperty>(OnCommitProperty{}); }, {}, "on commit preserve rows"},
      {"options", [] { return node<Kind::OptionsProperty>(OptionsProperty{}); }, {}, "options ()"},
  });
}

// In pretty mode each entry gets its own line, indented by two spaces. The second check guards the
// empty list, which must stay on one line and not open an empty block.
TEST(PropertyNodes, PrettyOptionsOneEntryPerLine) {
  OptionsProperty o;
  o.entries.push_back(OptionEntry{ident("a"), num("1")});
  o.entries.push_back(OptionEntry{ident("b"), num("2")});
  EXPECT_EQ(gen(node<Kind::OptionsProperty>(std::move(o)), std::nullopt, true), "OPTIONS (\n  a=1,\n  b=2\n)");
  EXPECT_EQ(gen(node<Kind::OptionsProperty>(OptionsProperty{}), std::nullopt, true), "OPTIONS ()");
}

TEST(PropertyNodes, RoutineProperties) {
  // The nodes are filled by position, so a change in the field order of these structs changes what
  // the cases mean. In ReturnsProperty the third field displaces the first: with a and b both
  // given, only RETURNS b is written.
  run({
      {"returns table null on null input",
       [] { return node<Kind::ReturnsProperty>(ReturnsProperty{{}, present(), {}, present()}); }, {},
       "RETURNS TABLE NULL ON NULL INPUT"},
      {"table wins over this",
       [] { return node<Kind::ReturnsProperty>(ReturnsProperty{col("a"), {}, col("b"), {}}); }, {}, "RETURNS b"},
      {"bare returns", [] { return node<Kind::ReturnsProperty>(ReturnsProperty{}); }, {}, "RETURNS"},
      {"definer", [] { return node<Kind::DefinerProperty>(DefinerProperty{col("u")}); }, {}, "DEFINER = u"},
      {"execute as", [] { return node<Kind::ExecuteAsProperty>(ExecuteAsProperty{var("OWNER")}); }, {},
       "EXECUTE AS OWNER"},
      {"not volatile", [] { return node<Kind::VolatileProperty>(VolatileProperty{present()}); }, {},
       "NOT VOLATILE"},
      {"multiset", [] { return node<Kind::SetProperty>(SetProperty{present()}); }, {}, "MULTISET"},
      {"environment", [] { return node<Kind::EnviromentProperty>(EnviromentProperty{}); }, {}, "ENVIRONMENT ()"},
  });
  run_lower({{"execute as", [] { return node<Kind::ExecuteAsProperty>(ExecuteAsProperty{var("OWNER")}); }, {},
              "execute as OWNER"}});
}

// ---------------------------------------------------------------- engine, TTL, dictionaries

Expression ttl() {
  // Builds the tree shared by the TTL cases, with expressions, a filter, a grouping and
  // assignments. Since the one-line and the multi-line cases render the same input, their
  // differences come from the dialect and the pretty flag alone.
  MergeTreeTTL t;
  t.expressions = nodes(col("d"), col("e"));
  t.where_ = node<Kind::Where>(Where{bin<Kind::Gt>(col("x"), num("1"))});
  Group g;
  g.expressions = nodes(col("k"));
  t.group = node<Kind::Group>(std::move(g));
  // The tuple matters for the layout: on one line its parentheses stay, as in SET (a = max(a), b =
  // 0), while the pretty ClickHouse form drops them and gives each assignment a line of its own.
  t.aggregates = tuple(nodes(eq(col("a"), fn("max", nodes(col("a")))), eq(col("b"), num("0"))));
  return node<Kind::MergeTreeTTL>(std::move(t));
}

TEST(EngineClauses, EngineSettingsTtlAndEncode) {
  // The same engine node is written as ENGINE= for ClickHouse and as ENGINE = with spaces for
  // MySQL. A function without arguments keeps its parentheses, so MergeTree becomes MergeTree().
  // In EncodeProperty the last field puts KEY in front of ENCODE, although it comes after the
  // properties in the struct.
  run({
      {"engine for ClickHouse", [] { return node<Kind::EngineProperty>(EngineProperty{fn("MergeTree")}); },
       D::ClickHouse, "ENGINE=MergeTree()"},
      {"engine elsewhere", [] { return node<Kind::EngineProperty>(EngineProperty{var("InnoDB")}); }, D::MySQL,
       "ENGINE = InnoDB"},
      {"encode key", [] { return node<Kind::EncodeProperty>(EncodeProperty{var("AVRO"), {}, present()}); }, {},
       "KEY ENCODE AVRO"},
      {"encode properties",
       [] { return node<Kind::EncodeProperty>(EncodeProperty{var("AVRO"), nodes(str("a"), str("b")), {}}); }, {},
       "ENCODE AVRO ('a', 'b')"},
      {"on cluster", [] { return node<Kind::OnCluster>(OnCluster{col("c")}); }, {}, "ON CLUSTER c"},
      {"settings", [] { return node<Kind::SettingsProperty>(SettingsProperty{nodes(eq(col("a"), num("1")))}); }, {},
       "SETTINGS a = 1"},
      {"one-line ttl", ttl, D::ClickHouse, "TTL d, e WHERE x > 1 GROUP BY k SET (a = max(a), b = 0)"},
      {"ttl action",
       [] {
         // The two actions do not exclude each other: DELETE is written first and TO VOLUME after
         // it.
         MergeTreeTTLAction a;
         a.this_ = col("d");
         a.delete_ = present();
         a.to_volume = str("v");
         return node<Kind::MergeTreeTTLAction>(std::move(a));
       },
       {}, "d DELETE TO VOLUME 'v'"},
  });
}

TEST(EngineClauses, PrettyForms) {
  // The number of settings decides the layout: one stays beside the keyword, two go on lines of
  // their own. The TTL clause breaks only in the ClickHouse case; with pretty on and no dialect it
  // keeps its one-line form, and there the function name comes out as MAX instead of max.
  run(
      {
          {"settings, one", [] { return node<Kind::SettingsProperty>(SettingsProperty{nodes(col("a"))}); }, {},
           "SETTINGS a"},
          {"settings, two", [] { return node<Kind::SettingsProperty>(SettingsProperty{nodes(col("a"), col("b"))}); },
           {}, "SETTINGS\n  a,\n  b"},
          {"ttl outside ClickHouse stays on one line", ttl, std::nullopt,
           "TTL d, e WHERE x > 1 GROUP BY k SET (a = MAX(a), b = 0)"},
          {"ClickHouse ttl", ttl, D::ClickHouse,
           "TTL\n  d,\n  e\nWHERE\n  x > 1\nGROUP BY\n  k\nSET\n  a = max(a),\n  b = 0"},
      },
      true);
}

TEST(DictionaryClauses, SourcesLayoutsAndRanges) {
  // Settings are a tuple of pairs. The PORT pair carries a third member, 7, which does not show in
  // the expected text: a setting is written from its first two members.
  auto source = [] {
    return node<Kind::DictProperty>(DictProperty{
        var("SOURCE"), "CLICKHOUSE",
        tuple(nodes(tuple(nodes(var("HOST"), str("h"))), tuple(nodes(var("PORT"), num("9000"), num("7")))))});
  };
  // The leading keyword comes from the name node. A number in that place is no usable name, so a
  // DictProperty falls back to DICTIONARY and a DictRange to RANGE. Absent settings and an empty
  // tuple both give empty parentheses, and flat keeps its case. With a maximum only, the space
  // before MAX remains, giving "RANGE( MAX 9)".
  run({
      {"source", source, {}, "SOURCE(CLICKHOUSE(HOST 'h' PORT 9000))"},
      {"layout", [] { return node<Kind::DictProperty>(DictProperty{var("LAYOUT"), "flat", {}}); }, {},
       "LAYOUT(flat())"},
      {"empty settings", [] { return node<Kind::DictProperty>(DictProperty{var("LAYOUT"), "FLAT", tuple({})}); }, {},
       "LAYOUT(FLAT())"},
      {"other name node", [] { return node<Kind::DictProperty>(DictProperty{num("1"), "X", {}}); }, {},
       "DICTIONARY(X())"},
      {"lifetime", [] { return node<Kind::DictRange>(DictRange{var("LIFETIME"), num("0"), num("3600")}); }, {},
       "LIFETIME(MIN 0 MAX 3600)"},
      {"max only", [] { return node<Kind::DictRange>(DictRange{num("1"), {}, num("9")}); }, {}, "RANGE( MAX 9)"},
  });
  // The pretty form puts a comma between settings, where the one-line form has just a space.
  EXPECT_EQ(gen(source(), std::nullopt, true), "SOURCE(CLICKHOUSE(\n  HOST 'h',\n  PORT 9000\n))");
  // Here the name is an identifier node and not a Var. It is still used, and it follows the
  // keyword case, so Lifetime becomes lifetime. Without bounds the parentheses stay empty.
  EXPECT_EQ(gen_with(node<Kind::DictRange>(DictRange{id_node("Lifetime", true), {}, {}}), lower_case(std::nullopt)),
            "lifetime()");
}

// ---------------------------------------------------------------- SerDe, transforms, storage

TEST(StorageProperties, SerdeTransformsAndTeradataRedshiftOptions) {
  // Several rows fix what wins or what remains when fields are combined. A ChecksumProperty with
  // both fields filled gives ON, and an empty one gives OFF, not nothing. A LockingProperty with
  // an empty kind keeps the gap for it, so the two spaces before OVERRIDE belong to the expected
  // text.
  run({
      {"serde properties",
       [] { return node<Kind::SerdeProperties>(SerdeProperties{nodes(eq(str("k"), str("v")), str("x")), present()}); },
       {}, "WITH SERDEPROPERTIES ('k'='v', 'x')"},
      {"empty serde list", [] { return node<Kind::SerdeProperties>(SerdeProperties{}); }, {}, "SERDEPROPERTIES ()"},
      {"transform",
       [] {
         // With no schema set there is no AS clause, and RECORDREADER follows the script directly.
         QueryTransform q;
         q.expressions = nodes(col("a"), col("b"));
         q.command_script = str("cat");
         q.record_reader = str("r");
         return node<Kind::QueryTransform>(std::move(q));
       },
       {}, "TRANSFORM(a, b) USING 'cat' RECORDREADER 'r'"},
      {"transform with an empty schema keeps its parentheses",
       [] {
         QueryTransform q;
         q.expressions = nodes(col("a"));
         q.command_script = str("cat");
         // A schema without columns still counts as given. It must come out as AS (), since
         // leaving it out would turn this into the form of the previous case.
         q.schema = node<Kind::Schema>(Schema{});
         q.row_format_after = node<Kind::RowFormatProperty>(RowFormatProperty{str("x")});
         return node<Kind::QueryTransform>(std::move(q));
       },
       {}, "TRANSFORM(a) USING 'cat' AS () ROW FORMAT 'x'"},
      {"journal, all",
       [] {
         // The text order is not the field order: LOCAL is the fourth field but is written second,
         // right after NO.
         return node<Kind::JournalProperty>(JournalProperty{present(), present(), present(), var("LOCAL"), present()});
       },
       {}, "NO LOCAL DUAL BEFORE AFTER JOURNAL"},
      {"journal", [] { return node<Kind::JournalProperty>(JournalProperty{}); }, {}, "JOURNAL"},
      {"locking", [] { return node<Kind::LockingProperty>(LockingProperty{table("t"), "TABLE", {}, var("ACCESS"), {}}); },
       {}, "LOCKING TABLE t ACCESS"},
      {"locking override", [] { return node<Kind::LockingProperty>(LockingProperty{{}, "", {}, {}, present()}); }, {},
       "LOCKING  OVERRIDE"},
      {"compound sort key",
       [] { return node<Kind::SortKeyProperty>(SortKeyProperty{tuple(nodes(col("a"), col("b"))), present()}); }, {},
       "COMPOUND SORTKEY(a, b)"},
      {"dist key", [] { return node<Kind::DistKeyProperty>(DistKeyProperty{col("k")}); }, {}, "DISTKEY(k)"},
      {"dist style", [] { return node<Kind::DistStyleProperty>(DistStyleProperty{var("EVEN")}); }, {},
       "DISTSTYLE EVEN"},
      {"checksum on wins", [] { return node<Kind::ChecksumProperty>(ChecksumProperty{present(), present()}); }, {},
       "CHECKSUM=ON"},
      {"checksum off", [] { return node<Kind::ChecksumProperty>(ChecksumProperty{}); }, {}, "CHECKSUM=OFF"},
      {"freespace", [] { return node<Kind::FreespaceProperty>(FreespaceProperty{num("10"), present()}); }, {},
       "FREESPACE=10 PERCENT"},
  });
  // The two flags land on either side of the keyword, one as NO before it and one as PROTECTION
  // after it.
  run_lower({{"fallback", [] { return node<Kind::FallbackProperty>(FallbackProperty{present(), present()}); }, {},
              "no fallback protection"}});
}

TEST(StorageProperties, FileAndRowFormats) {
  auto parquet = [](bool hive) {
    FileFormatProperty f;
    f.this_ = id_node("parquet", true);
    // Filling hive_format overrides the dialect's own form, so even Databricks writes STORED AS
    // PARQUET where Spark, without the mark, writes USING.
    if (hive) f.hive_format = present();
    return node<Kind::FileFormatProperty>(std::move(f));
  };
  // A format with options and no name. Snowflake writes the options in parentheses; Spark and Hive
  // leave them out and write the bare keyword, whose trailing space is part of the expected text.
  auto options_only = [] {
    FileFormatProperty f;
    f.expressions = nodes(eq(col("TYPE"), str("CSV")), eq(col("X"), num("1")));
    return node<Kind::FileFormatProperty>(std::move(f));
  };
  // The rows hold lambdas that capture parquet by reference. That is sound because run calls them
  // before it returns, while parquet is still in scope; storing the cases for later use would
  // leave the references dangling.
  run({
      {"Hive", [&] { return parquet(false); }, D::Hive, "STORED AS PARQUET"},
      {"Spark", [&] { return parquet(false); }, D::Spark, "USING `parquet`"},
      {"Snowflake", [&] { return parquet(false); }, D::Snowflake, "FILE_FORMAT = \"parquet\""},
      {"marked Hive format everywhere", [&] { return parquet(true); }, D::Databricks, "STORED AS PARQUET"},
      {"options", options_only, D::Snowflake, "FILE_FORMAT = (TYPE = 'CSV', X = 1)"},
      {"options for Spark", options_only, D::Spark, "USING "},
      {"options for Hive", options_only, D::Hive, "STORED AS "},
      {"row format delimited",
       [] {
         // The null clause is set first but written last, since the writer has a fixed order. The
         // C++ literal for lines is a backslash followed by n, two characters, and both reach the
         // SQL string unchanged.
         RowFormatDelimitedProperty r;
         r.null = str("N");
         r.lines = str("\\n");
         return node<Kind::RowFormatDelimitedProperty>(std::move(r));
       },
       {}, "ROW FORMAT DELIMITED LINES TERMINATED BY '\\n' NULL DEFINED AS 'N'"},
      {"row format serde", [] { return node<Kind::RowFormatSerdeProperty>(RowFormatSerdeProperty{str("s"), {}}); }, {},
       "ROW FORMAT SERDE 's'"},
      {"output format only", [] { return node<Kind::InputOutputFormat>(InputOutputFormat{{}, str("o")}); }, {},
       "OUTPUTFORMAT 'o'"},
      {"credentials", [] { return node<Kind::CredentialsProperty>(CredentialsProperty{}); }, {}, "CREDENTIALS=()"},
      {"storage handler", [] { return node<Kind::StorageHandlerProperty>(StorageHandlerProperty{str("h")}); }, {},
       "STORED BY 'h'"},
  });
  // The format name moves with the keyword case: PARQUET in the default settings, parquet here.
  // The name in the Spark and Snowflake forms is quoted and keeps its spelling.
  run_lower({{"Hive", [&] { return parquet(false); }, D::Hive, "stored as parquet"}});
}

TEST(StorageProperties, EngineAndBlockOptions) {
  // These nodes drop fields that make no sense on their own. A unit without a size is not written,
  // the minimum flag beats the maximum one, and NO MERGEBLOCKRATIO discards the ratio of 60.
  // DataDeletionProperty tests the value of its first field: a true literal gives ON, while a
  // column called on gives OFF and loses its filter column as well.
  run({
      {"data block size",
       [] { return node<Kind::DataBlocksizeProperty>(DataBlocksizeProperty{-1, {}, {}, {}, {}}); }, {},
       "DATABLOCKSIZE=-1"},
      {"units need a size",
       [] { return node<Kind::DataBlocksizeProperty>(DataBlocksizeProperty{{}, var("BYTES"), {}, {}, {}}); }, {},
       "DATABLOCKSIZE="},
      {"minimum first",
       [] { return node<Kind::DataBlocksizeProperty>(DataBlocksizeProperty{{}, {}, present(), present(), {}}); }, {},
       "DATABLOCKSIZE=MINIMUM"},
      {"merge block ratio",
       [] { return node<Kind::MergeBlockRatioProperty>(MergeBlockRatioProperty{num("60"), {}, {}, present()}); }, {},
       "MERGEBLOCKRATIO=60 PERCENT"},
      {"no merge block ratio",
       [] { return node<Kind::MergeBlockRatioProperty>(MergeBlockRatioProperty{num("60"), present(), {}, present()}); },
       {}, "NO MERGEBLOCKRATIO"},
      {"block compression",
       [] {
         // The parts are appended without a separator, so AUTOTEMP(x) and NEVER stand directly
         // side by side in the expected text.
         BlockCompressionProperty b;
         b.autotemp = var("x");
         b.never = var("NEVER");
         return node<Kind::BlockCompressionProperty>(std::move(b));
       },
       {}, "BLOCKCOMPRESSION=AUTOTEMP(x)NEVER"},
      {"isolated loading", [] { return node<Kind::IsolatedLoadingProperty>(IsolatedLoadingProperty{present(), present(), {}}); },
       {}, "WITH NO CONCURRENT ISOLATED LOADING"},
      {"data deletion",
       [] { return node<Kind::DataDeletionProperty>(DataDeletionProperty{boolean(true), col("f"), col("p")}); }, {},
       "DATA_DELETION=ON(FILTER_COLUMN=f, RETENTION_PERIOD=p)"},
      {"data deletion off", [] { return node<Kind::DataDeletionProperty>(DataDeletionProperty{col("on"), col("f"), {}}); },
       {}, "DATA_DELETION=OFF"},
      {"character set", [] { return node<Kind::CharacterSetProperty>(CharacterSetProperty{var("utf8"), present()}); },
       {}, "DEFAULT CHARACTER SET=utf8"},
  });
}

// ---------------------------------------------------------------- view, model and object properties

TEST(ObjectProperties, ViewsModelsAndSystemVersioning) {
  // The later parts of a refresh clause depend on the earlier ones. Without a kind, writing stops
  // after the method, so the 1 and 2 given with MANUAL do not appear. Without an amount for EVERY,
  // the unit HOUR is dropped.
  run({
      {"refresh trigger",
       [] {
         return node<Kind::RefreshTriggerProperty>(RefreshTriggerProperty{"AUTO", "SCHEDULE", num("1"), "HOUR", {}});
       },
       {}, "REFRESH AUTO ON SCHEDULE EVERY 1 HOUR"},
      {"no kind, nothing more",
       [] { return node<Kind::RefreshTriggerProperty>(RefreshTriggerProperty{"MANUAL", {}, num("1"), {}, num("2")}); },
       {}, "REFRESH MANUAL"},
      {"unit needs every",
       [] { return node<Kind::RefreshTriggerProperty>(RefreshTriggerProperty{"Complete", "COMMIT", {}, "HOUR", {}}); },
       {}, "REFRESH Complete ON COMMIT"},
      {"materialized", [] { return node<Kind::MaterializedProperty>(MaterializedProperty{}); }, {}, "MATERIALIZED"},
      {"allowed values", [] { return node<Kind::AllowedValuesProperty>(AllowedValuesProperty{}); }, {},
       "ALLOWED_VALUES "},
      {"transform model", [] { return node<Kind::TransformModelProperty>(TransformModelProperty{}); }, {},
       "TRANSFORM()"},
      {"versioning off", [] { return node<Kind::WithSystemVersioningProperty>(WithSystemVersioningProperty{}); }, {},
       "SYSTEM_VERSIONING=OFF"},
      {"versioning with options in default settings",
       [] {
         // The on field is left unset here. Naming a history table is enough to switch the clause
         // to ON, as the lower-case row below shows with a table alone; with nothing filled the
         // result is OFF.
         WithSystemVersioningProperty p;
         p.this_ = table("h");
         p.retention_period = var("1 YEAR");
         return node<Kind::WithSystemVersioningProperty>(std::move(p));
       },
       D::TSQL, "SYSTEM_VERSIONING=ON(HISTORY_TABLE=h, HISTORY_RETENTION_PERIOD=1 YEAR)"},
      {"enclosed", [] {
         // The with_ flag wraps the whole clause in WITH(...). With no table or period there is no
         // option list after ON, so no second pair of parentheses appears.
         WithSystemVersioningProperty p;
         p.on = present();
         p.with_ = present();
         return node<Kind::WithSystemVersioningProperty>(std::move(p));
       },
       {}, "WITH(SYSTEM_VERSIONING=ON)"},
  });
  // Two kinds of text are set apart here. HISTORY_TABLE is a fixed label that ignores the keyword
  // setting. The refresh method Complete, kept as given in the default settings, is lowered
  // together with its keyword.
  run_lower({
      {"labels stay upper case",
       [] {
         WithSystemVersioningProperty p;
         p.this_ = table("h");
         return node<Kind::WithSystemVersioningProperty>(std::move(p));
       },
       {}, "system_versioning=on(HISTORY_TABLE=h)"},
      {"refresh method", [] { return node<Kind::RefreshTriggerProperty>(RefreshTriggerProperty{"Complete", {}, {}, {}, {}}); },
       {}, "refresh complete"},
  });
  // The model clauses do not share a layout: INPUT stays on one line even in pretty mode, while
  // OUTPUT and TRANSFORM open an indented block, for a single column too.
  run(
      {
          {"input model stays on one line", [] { return node<Kind::InputModelProperty>(InputModelProperty{col("a")}); },
           {}, "INPUT(a)"},
          {"output model", [] { return node<Kind::OutputModelProperty>(OutputModelProperty{col("a")}); }, {},
           "OUTPUT(\n  a\n)"},
          {"transform model",
           [] { return node<Kind::TransformModelProperty>(TransformModelProperty{nodes(col("a"), col("b"))}); }, {},
           "TRANSFORM(\n  a,\n  b\n)"},
      },
      true);
}

// ---------------------------------------------------------------- single-clause properties, ALTER SET

TEST(SingleClauseProperties, CollateSampleRollupAndAlterSet) {
  // COLLATE takes an equals sign for MySQL and a space for BigQuery, and the sample node gains BY
  // for ClickHouse. In AlterSortKey the first field beats the column list, so AUTO is written and
  // column a is not. An empty node leaves the trailing space after SORTKEY.
  run({
      {"collate", [] { return node<Kind::CollateProperty>(CollateProperty{var("utf8_bin"), present()}); }, D::MySQL,
       "DEFAULT COLLATE=utf8_bin"},
      {"BigQuery collate", [] { return node<Kind::CollateProperty>(CollateProperty{str("und:ci"), present()}); },
       D::BigQuery, "DEFAULT COLLATE 'und:ci'"},
      {"sample by", [] { return node<Kind::SampleProperty>(SampleProperty{col("k")}); }, D::ClickHouse, "SAMPLE BY k"},
      {"sample", [] { return node<Kind::SampleProperty>(SampleProperty{col("k")}); }, D::Teradata, "SAMPLE k"},
      {"algorithm", [] { return node<Kind::AlgorithmProperty>(AlgorithmProperty{var("MERGE")}); }, {},
       "ALGORITHM=MERGE"},
      {"rollup",
       [] {
         // The names are identifiers, so the reserved word select gets backquotes for StarRocks.
         // An index without columns keeps its parentheses, as r2() shows.
         RollupProperty r;
         r.expressions.push_back(RollupIndex{ident("r1"), {ident("a"), ident("select")}});
         r.expressions.push_back(RollupIndex{ident("r2"), {}});
         return node<Kind::RollupProperty>(std::move(r));
       },
       D::StarRocks, "ROLLUP (r1(a, `select`), r2())"},
      {"set properties",
       [] {
         // No option is set, so the writer puts the word PROPERTIES in front of the assignments
         // itself.
         AlterSet s;
         s.expressions = nodes(eq(col("a"), num("1")), eq(col("b"), num("2")));
         return node<Kind::AlterSet>(std::move(s));
       },
       {}, "SET PROPERTIES a = 1, b = 2"},
      {"option suppresses PROPERTIES",
       [] {
         AlterSet s;
         // The option takes the place of PROPERTIES; writing both would double the keyword.
         s.option = var("TBLPROPERTIES");
         s.expressions = nodes(col("x"), eq(col("a"), num("1")));
         return node<Kind::AlterSet>(std::move(s));
       },
       {}, "SET TBLPROPERTIES x, a = 1"},
      {"stage options",
       [] {
         AlterSet s;
         // Entries are separated by a space here, (TYPE = 'CSV' X = 1), whereas FileFormatProperty
         // puts a comma between the same entries for Snowflake. The tag follows without
         // parentheses.
         s.file_format = tuple(nodes(eq(col("TYPE"), str("CSV")), eq(col("X"), num("1"))));
         s.tag = eq(col("t"), str("v"));
         return node<Kind::AlterSet>(std::move(s));
       },
       {}, "SET STAGE_FILE_FORMAT = (TYPE = 'CSV' X = 1) TAG t = 'v'"},
      {"sort key", [] { return node<Kind::AlterSortKey>(AlterSortKey{{}, nodes(col("a"), col("b")), present()}); }, {},
       "ALTER COMPOUND SORTKEY (a, b)"},
      {"this wins", [] { return node<Kind::AlterSortKey>(AlterSortKey{var("AUTO"), nodes(col("a")), {}}); }, {},
       "ALTER SORTKEY AUTO"},
      {"empty sort key", [] { return node<Kind::AlterSortKey>(AlterSortKey{}); }, {}, "ALTER SORTKEY "},
  });
}

// ---------------------------------------------------------------- partitions and distribution

Expression interval(Expression value, IntervalUnit unit) {
  // The amount comes in as a node, so that a case can hand over a string. In the range cases
  // below, '1' is written as a bare 1 because it reads as a number, while '7 days' keeps its
  // quotes.
  Interval i;
  i.this_ = std::move(value);
  i.unit = IntervalUnitSpec(IntervalUnitSpec::Simple{unit, false});
  return node<Kind::Interval>(std::move(i));
}

TEST(PartitionClauses, ListsBoundsAndTransforms) {
  // Field order and text order can differ: PartitionByTruncate writes its second field first,
  // TRUNCATE(b, a), while PartitionedByBucket keeps the order, BUCKET(a, b). The same
  // PartitionedByProperty reads PARTITION BY for ClickHouse and PARTITIONED BY for PostgreSQL. A
  // random distribution has no column list, so no parentheses follow it.
  run({
      {"partition", [] { return node<Kind::Partition>(Partition{nodes(col("p1"), col("p2")), false}); }, {},
       "PARTITION(p1, p2)"},
      {"empty subpartition", [] { return node<Kind::Partition>(Partition{{}, true}); }, {}, "SUBPARTITION()"},
      {"partition list", [] { return node<Kind::PartitionList>(PartitionList{col("p1"), nodes(num("1"), num("2"))}); },
       {}, "PARTITION p1 VALUES IN (1, 2)"},
      {"hash bound wins",
       [] {
         // The form follows from which fields are filled. The first two together make a hash
         // bound, even with both range ends present. With the first alone, as in the next row, the
         // same field is read as the IN list.
         return node<Kind::PartitionBoundSpec>(PartitionBoundSpec{num("4"), num("0"), tuple({}), tuple({})});
       },
       {}, "WITH (MODULUS 4, REMAINDER 0)"},
      {"list bound", [] { return node<Kind::PartitionBoundSpec>(PartitionBoundSpec{num("1"), {}, {}, {}}); }, {},
       "IN (1)"},
      {"range bound",
       [] {
         // A range bound needs both ends; the row after this one gives only the start and gets an
         // empty text.
         return node<Kind::PartitionBoundSpec>(
             PartitionBoundSpec{{}, {}, tuple(nodes(num("1"), num("2"))), tuple(nodes(var("MAXVALUE")))});
       },
       {}, "FROM (1, 2) TO (MAXVALUE)"},
      {"half a range bound", [] { return node<Kind::PartitionBoundSpec>(PartitionBoundSpec{{}, {}, tuple({}), {}}); },
       {}, ""},
      {"partition of",
       [] {
         // FOR VALUES is added because the second child is a bound spec. Another node in that
         // place, such as the column in the next row, gives DEFAULT.
         return node<Kind::PartitionedOfProperty>(PartitionedOfProperty{
             table("parent"), node<Kind::PartitionBoundSpec>(PartitionBoundSpec{tuple(nodes(str("a"))), {}, {}, {}})});
       },
       D::PostgreSQL, "PARTITION OF parent FOR VALUES IN ('a')"},
      {"default partition",
       [] { return node<Kind::PartitionedOfProperty>(PartitionedOfProperty{table("parent"), col("x")}); }, {},
       "PARTITION OF parent DEFAULT"},
      {"partitioned by", [] { return node<Kind::PartitionedByProperty>(PartitionedByProperty{col("x")}); },
       D::PostgreSQL, "PARTITIONED BY x"},
      {"partition by", [] { return node<Kind::PartitionedByProperty>(PartitionedByProperty{col("x")}); },
       D::ClickHouse, "PARTITION BY x"},
      {"bucket", [] { return node<Kind::PartitionedByBucket>(PartitionedByBucket{col("a"), col("b")}); }, {},
       "BUCKET(a, b)"},
      {"truncate", [] { return node<Kind::PartitionByTruncate>(PartitionByTruncate{col("a"), col("b")}); }, {},
       "TRUNCATE(b, a)"},
      {"list partitioning", [] { return node<Kind::PartitionByListProperty>(PartitionByListProperty{}); }, {},
       "PARTITION BY LIST"},
      {"range partitioning",
       [] {
         // Partitions inside this list lose their own keyword, so the last entry is p and not
         // PARTITION(p). The empty partition gives no text but keeps its place, hence the leading
         // comma in "(, x, p)".
         return node<Kind::PartitionByRangeProperty>(PartitionByRangeProperty{
             tuple(nodes(col("d"))),
             tuple(nodes(node<Kind::Partition>(Partition{}), col("x"), node<Kind::Partition>(Partition{nodes(col("p"))})))});
       },
       {}, "PARTITION BY RANGE (d) (, x, p)"},
      {"dynamic range, start end every",
       [] {
         PartitionByRangePropertyDynamic p;
         // Selects the END and EVERY wording, with the step in parentheses. No start is set, and
         // the space that would follow it stays at the front of the expected text.
         p.use_start_end = true;
         p.end = str("2024-01-01");
         p.every = interval(str("1"), IntervalUnit::Day);
         return node<Kind::PartitionByRangePropertyDynamic>(std::move(p));
       },
       {}, " END ('2024-01-01') EVERY (INTERVAL 1 DAY)"},
      {"dynamic range, from to",
       [] {
         // Without the use_start_end flag the ends are written as FROM and TO, and the step
         // follows bare, as INTERVAL 1 YEAR.
         PartitionByRangePropertyDynamic p;
         p.start = str("s");
         p.end = str("e");
         p.every = interval(str("1"), IntervalUnit::Year);
         return node<Kind::PartitionByRangePropertyDynamic>(std::move(p));
       },
       {}, "FROM ('s') TO ('e') INTERVAL 1 YEAR"},
      {"interval amount that is not a number",
       [] {
         PartitionByRangePropertyDynamic p;
         p.every = interval(str("7 days"), IntervalUnit::Day);
         return node<Kind::PartitionByRangePropertyDynamic>(std::move(p));
       },
       {}, " INTERVAL '7 days' DAY"},
      {"clustered by",
       [] { return node<Kind::ClusteredByProperty>(ClusteredByProperty{nodes(col("a")), tuple(nodes(col("b"))), num("32")}); },
       {}, "CLUSTERED BY (a) SORTED BY (b) INTO 32 BUCKETS"},
      {"empty clustered by", [] { return node<Kind::ClusteredByProperty>(ClusteredByProperty{}); }, {},
       "CLUSTERED BY ()"},
      {"cluster by columns",
       [] { return node<Kind::ClusterByColumnsProperty>(ClusterByColumnsProperty{{ident("a"), ident("b")}}); }, {},
       "CLUSTER BY a, b"},
      {"distributed by",
       [] { return node<Kind::DistributedByProperty>(DistributedByProperty{nodes(col("k")), "hash", num("10"), {}}); },
       {}, "DISTRIBUTED BY hash (k) BUCKETS 10"},
      {"random distribution",
       [] { return node<Kind::DistributedByProperty>(DistributedByProperty{{}, "RANDOM", num("10"), {}}); }, {},
       "DISTRIBUTED BY RANDOM BUCKETS 10"},
      {"duplicate key", [] { return node<Kind::DuplicateKeyProperty>(DuplicateKeyProperty{}); }, {},
       "DUPLICATE KEY ()"},
      {"unique key", [] { return node<Kind::UniqueKeyProperty>(UniqueKeyProperty{nodes(col("k"))}); }, {},
       "UNIQUE KEY (k)"},
  });
  // A tuple operand opens an indented block in pretty mode, with the opening parenthesis left on
  // the keyword's line.
  run(
      {
          {"pretty partitioned by",
           [] { return node<Kind::PartitionedByProperty>(PartitionedByProperty{tuple(nodes(col("a"), col("b")))}); },
           {}, "PARTITIONED BY (\n  a,\n  b\n)"},
      },
      true);
  run_lower({{"partitioned by", [] { return node<Kind::PartitionedByProperty>(PartitionedByProperty{col("x")}); }, {},
              "partitioned by x"}});
}

// ---------------------------------------------------------------- indexes

TEST(IndexClauses, DefinitionsAndParameters) {
  // The leading and trailing spaces in several expected texts are real output: separators are
  // written even when the part beside them is absent, as in "INDEX " for an empty node. Trimming
  // them would make these cases fail.
  run({
      {"nothing set", [] { return node<Kind::Index>(Index{}); }, {}, "INDEX "},
      {"name only",
       [] {
         Index i;
         i.this_ = col("pi");
         return node<Kind::Index>(std::move(i));
       },
       {}, "INDEX pi "},
      {"on a table",
       [] {
         // Once a table is set, the word INDEX is left out and the columns follow the table name
         // directly, t(a). Without a table, as in the next row, the word is written and a space
         // precedes the columns.
         Index i;
         i.table = table("t");
         i.unique = true;
         i.primary = present();
         i.params = nodes(col("a"));
         return node<Kind::Index>(std::move(i));
       },
       {}, "UNIQUE PRIMARY ON t(a)"},
      {"primary amp",
       [] {
         Index i;
         i.primary = present();
         i.amp = present();
         i.params = nodes(col("a"), col("b"));
         return node<Kind::Index>(std::move(i));
       },
       {}, "PRIMARY AMP INDEX (a, b)"},
      {"include only",
       [] {
         // There is no method and no column list, so the text starts with the space that would
         // have separated them from INCLUDE.
         IndexParameters p;
         p.include = col("c");
         return node<Kind::IndexParameters>(std::move(p));
       },
       {}, " INCLUDE (c)"},
      {"using with columns",
       [] {
         // The columns attach to the method without a space, btree(a, b). The filter is a Where
         // node that brings its own keyword, and the tablespace comes last.
         IndexParameters p;
         p.using_ = var("btree");
         p.columns = nodes(col("a"), col("b"));
         p.where_ = node<Kind::Where>(Where{col("x")});
         p.tablespace = col("ts");
         return node<Kind::IndexParameters>(std::move(p));
       },
       {}, "USING btree(a, b) WHERE x USING INDEX TABLESPACE ts"},
      {"include property",
       [] { return node<Kind::IncludeProperty>(IncludeProperty{col("c"), std::string("MixedAlias"), col("d")}); }, {},
       "INCLUDE c d AS MixedAlias"},
      {"with operator", [] { return node<Kind::WithOperator>(WithOperator{col("c"), "&&"}); }, {}, "c WITH &&"},
      {"column prefix", [] { return node<Kind::ColumnPrefix>(ColumnPrefix{col("name"), num("10")}); }, {}, "name(10)"},
  });
  // The operator is a plain string in the node, yet it follows the keyword case: OVERLAPS comes
  // out as overlaps.
  run_lower({
      {"with operator", [] { return node<Kind::WithOperator>(WithOperator{col("c"), "OVERLAPS"}); }, {},
       "c with overlaps"},
      {"projection", [] { return node<Kind::ProjectionDef>(ProjectionDef{col("p"), col("body")}); }, {},
       "projection p (body)"},
  });
}

// ---------------------------------------------------------------- constraint, key and alteration nodes

TEST(ConstraintNodes, ColumnConstraintKinds) {
  // Some flags read backwards from the type name: a filled field in NotNullColumnConstraint means
  // that nulls are allowed and gives NULL, while one in CaseSpecificColumnConstraint adds NOT. An
  // InOutColumnConstraint with neither flag gives an empty text and no keyword.
  run({
      {"check enforced", [] { return node<Kind::CheckColumnConstraint>(CheckColumnConstraint{bin<Kind::Gt>(col("x"), num("0")), present()}); },
       {}, "CHECK (x > 0) ENFORCED"},
      {"assume", [] { return node<Kind::AssumeColumnConstraint>(AssumeColumnConstraint{col("x")}); }, {},
       "ASSUME (x)"},
      {"null", [] { return node<Kind::NotNullColumnConstraint>(NotNullColumnConstraint{present()}); }, {}, "NULL"},
      {"not casespecific", [] { return node<Kind::CaseSpecificColumnConstraint>(CaseSpecificColumnConstraint{present()}); },
       {}, "NOT CASESPECIFIC"},
      {"compress", [] { return node<Kind::CompressColumnConstraint>(CompressColumnConstraint{}); }, {}, "COMPRESS"},
      {"in out", [] { return node<Kind::InOutColumnConstraint>(InOutColumnConstraint{present(), present()}); }, {},
       "IN OUT"},
      {"neither in nor out", [] { return node<Kind::InOutColumnConstraint>(InOutColumnConstraint{}); }, {}, ""},
      {"watermark", [] { return node<Kind::WatermarkColumnConstraint>(WatermarkColumnConstraint{col("t"), col("t2")}); },
       {}, "WATERMARK FOR t AS t2"},
      {"masking policy", [] { return node<Kind::MaskingPolicyColumnConstraint>(MaskingPolicyColumnConstraint{col("p"), {}}); },
       {}, "MASKING POLICY p"},
      {"masking policy using",
       [] { return node<Kind::MaskingPolicyColumnConstraint>(MaskingPolicyColumnConstraint{col("p"), nodes(col("a"), col("b"))}); },
       {}, "MASKING POLICY p USING (a, b)"},
      {"unique with options",
       [] {
         // The options are joined by spaces and follow the index type, with no commas between
         // them.
         UniqueColumnConstraint u;
         u.index_type = var("BTREE");
         u.options = nodes(var("A"), var("B"));
         return node<Kind::UniqueColumnConstraint>(std::move(u));
       },
       {}, "UNIQUE USING BTREE A B"},
      {"fulltext index",
       [] {
         IndexColumnConstraint i;
         // The kind is free text that keeps its spelling in front of INDEX.
         i.kind = "FullText";
         i.this_ = col("ix");
         return node<Kind::IndexColumnConstraint>(std::move(i));
       },
       {}, "FullText INDEX ix"},
      {"index option, first field only",
       [] {
         // This node writes a single option. The fields are tried in a fixed order and using_
         // comes before comment, so the comment is dropped even though it is set.
         IndexConstraintOption o;
         o.using_ = var("BTREE");
         o.comment = str("c");
         return node<Kind::IndexConstraintOption>(std::move(o));
       },
       {}, "USING BTREE"},
      {"empty index option", [] { return node<Kind::IndexConstraintOption>(IndexConstraintOption{}); }, {}, ""},
  });
  run_lower({
      {"unique nulls", [] {
         // Only the word UNIQUE follows the keyword case here; NULLS NOT DISTINCT and USING stay
         // in upper case. The key block size option below is lowered in full, so the two nodes
         // must not be assumed to act alike.
         UniqueColumnConstraint u;
         u.nulls = present();
         u.index_type = var("hash");
         return node<Kind::UniqueColumnConstraint>(std::move(u));
       },
       {}, "unique NULLS NOT DISTINCT USING hash"},
      {"key block size", [] {
         IndexConstraintOption o;
         o.key_block_size = num("8");
         return node<Kind::IndexConstraintOption>(std::move(o));
       },
       {}, "key_block_size = 8"},
  });
}

TEST(ConstraintNodes, KeysReferencesAndAlterations) {
  // Keys without columns are written without parentheses, PRIMARY KEY and not PRIMARY KEY (),
  // which differs from DUPLICATE KEY () among the table properties. In a primary key the include
  // part precedes the options, although it is the last field. A rename without a target ends after
  // the old name, with no TO.
  run({
      {"bare foreign key", [] { return node<Kind::ForeignKey>(ForeignKey{}); }, {}, "FOREIGN KEY"},
      {"foreign key",
       [] {
         ForeignKey f;
         f.expressions = nodes(col("a"));
         f.reference = node<Kind::Reference>(Reference{table("t"), nodes(col("b")), nodes(var("MATCH FULL"))});
         // The update action is set first but written second: ON DELETE precedes ON UPDATE.
         // Options of the reference, here MATCH FULL, belong to its own text and so come before
         // both.
         f.update = var("CASCADE");
         f.delete_ = var("RESTRICT");
         return node<Kind::ForeignKey>(std::move(f));
       },
       {}, "FOREIGN KEY (a) REFERENCES t (b) MATCH FULL ON DELETE RESTRICT ON UPDATE CASCADE"},
      {"primary key without columns", [] { return node<Kind::PrimaryKey>(PrimaryKey{}); }, {}, "PRIMARY KEY"},
      {"primary key",
       [] { return node<Kind::PrimaryKey>(PrimaryKey{{}, nodes(col("a"), col("b")), nodes(var("NOT ENFORCED")), var("INCLUDE (c)")}); },
       {}, "PRIMARY KEY (a, b) INCLUDE (c) NOT ENFORCED"},
      {"constraint",
       [] {
         // The parts of a named constraint are separated by spaces, not commas.
         return node<Kind::Constraint>(
             Constraint{col("c1"), nodes(node<Kind::PrimaryKey>(PrimaryKey{{}, nodes(col("a")), {}, {}}), var("NOT NULL"))});
       },
       {}, "CONSTRAINT c1 PRIMARY KEY (a) NOT NULL"},
      {"alter type using",
       [] {
         // An AlterColumn writes one change, and the type comes first in the order of choice. The
         // default of 0 is set only to show that it is ignored; USING is kept because it belongs
         // to the type change.
         AlterColumn a;
         a.this_ = col("c");
         a.dtype = type_node(DataType(DataType::Int{}));
         a.using_ = cast(col("c"), DataType(DataType::Int{}));
         a.default_ = num("0");
         return node<Kind::AlterColumn>(std::move(a));
       },
       {}, "ALTER COLUMN c SET DATA TYPE INT USING CAST(c AS INT)"},
      {"visibility before rename",
       [] {
         // The visibility is chosen ahead of the new name, so d does not appear in the text.
         AlterColumn a;
         a.this_ = col("c");
         a.visible = var("INVISIBLE");
         a.rename_to = col("d");
         return node<Kind::AlterColumn>(std::move(a));
       },
       {}, "ALTER COLUMN c INVISIBLE"},
      {"no change", [] { return node<Kind::AlterColumn>(AlterColumn{col("c")}); }, {}, "ALTER COLUMN c"},
      {"rename", [] { return node<Kind::RenameColumn>(RenameColumn{col("c"), col("d"), true}); }, {},
       "RENAME COLUMN IF EXISTS c TO d"},
      {"rename without target", [] { return node<Kind::RenameColumn>(RenameColumn{col("c"), {}, false}); }, {},
       "RENAME COLUMN c"},
  });
  run_lower({
      {"set default",
       [] {
         // With no type set the default gets its turn, in contrast to the type case above, where
         // it was passed over.
         AlterColumn a;
         a.this_ = col("c");
         a.default_ = num("0");
         return node<Kind::AlterColumn>(std::move(a));
       },
       {}, "alter column c set default 0"},
      {"references", [] { return node<Kind::Reference>(Reference{table("t"), {}, {}}); }, {}, "references t"},
  });
}

// ---------------------------------------------------------------- semantic views and comprehensions

Expression semantic_view() {
  // Shared by the three layout checks below, so that they differ in settings only. Metrics come as
  // a tuple whose parentheses are not written, and the dimension is a bare column, so both shapes
  // are covered. The filter is a bare comparison and not a Where node: the writer adds the keyword
  // itself.
  SemanticView v;
  v.this_ = table("sv");
  v.metrics = tuple(nodes(col("m1"), col("m2")));
  v.dimensions = col("d1");
  v.where_ = bin<Kind::Gt>(col("x"), num("1"));
  return node<Kind::SemanticView>(std::move(v));
}

TEST(SemanticViews, OneLineAndPretty) {
  EXPECT_EQ(gen(semantic_view()), "SEMANTIC_VIEW(sv METRICS m1, m2 DIMENSIONS d1 WHERE x > 1)");
  // The name SEMANTIC_VIEW stays in upper case because it does not follow the keyword setting,
  // while metrics, dimensions and where do.
  EXPECT_EQ(gen_with(semantic_view(), lower_case(std::nullopt)),
            "SEMANTIC_VIEW(sv metrics m1, m2 dimensions d1 where x > 1)");
  // Each clause starts a line, but the list inside a clause is not broken up: METRICS m1, m2 stays
  // together.
  EXPECT_EQ(gen(semantic_view(), std::nullopt, true),
            "SEMANTIC_VIEW(\n  sv\n  METRICS m1, m2\n  DIMENSIONS d1\n  WHERE x > 1\n)");
  // A view without clauses still opens the indented block in pretty mode.
  EXPECT_EQ(gen(node<Kind::SemanticView>(SemanticView{table("sv")}), std::nullopt, true), "SEMANTIC_VIEW(\n  sv\n)");
}

TEST(Comprehensions, Forms) {
  // IN and IF are independent of each other. IN appears only when there is an iterator, and the
  // condition is written even without one, as in [x FOR x IF c].
  run({
      {"bare", [] { return node<Kind::Comprehension>(Comprehension{col("x"), col("x")}); }, {}, "[x FOR x]"},
      {"full",
       [] {
         // The fields are, in order, the result, the variable, the position, the iterator and the
         // condition. The position i is written after the variable with a comma.
         return node<Kind::Comprehension>(Comprehension{bin<Kind::Mul>(col("x"), num("2")), col("x"), col("i"), col("l"),
                                                        bin<Kind::Gt>(col("x"), num("1"))});
       },
       {}, "[x * 2 FOR x, i IN l IF x > 1]"},
      {"condition without iterator",
       [] { return node<Kind::Comprehension>(Comprehension{col("x"), col("x"), {}, {}, col("c")}); }, {},
       "[x FOR x IF c]"},
  });
  run_lower({{"lower", [] { return node<Kind::Comprehension>(Comprehension{col("x"), col("x"), {}, col("l"), col("c")}); },
              {}, "[x for x in l if c]"}});
}

// ---------------------------------------------------------------- deep input

TEST(PropertyNodes, DeepNestingGivesTheEngineErrorOrText) {
  // Properties inside properties, 100,000 levels: the writer recurses through the stack guard.
  Expression e = col("x");
  // Each round moves the tree built so far into a new list, so the loop adds a level without
  // copying what is below. A list with one entry adds no text of its own, which is why the whole
  // tree should read as just x.
  for (int i = 0; i < 100000; ++i) e = node<Kind::Properties>(Properties{nodes(std::move(e))});
  auto r = generate_statement(e, config_of(std::nullopt));
  // Either outcome passes. The test does not fix the depth at which the guard stops, but it does
  // demand the full text or an error with a message, never a cut-off text. The tree is as deep
  // when e is destroyed at the end, so its destruction has to cope with that depth too.
  if (r) {
    EXPECT_EQ(*r, "x");
  } else {
    EXPECT_FALSE(r.error().to_string().empty());
  }
}

}  // namespace
}  // namespace vernatic::gentest
