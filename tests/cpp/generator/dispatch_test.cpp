// The node dispatcher, generated from the schema: every kind goes to its own writer, to its
// family's writer, or to one of the two refusals, and the refusals say which.
#include <set>
#include <string>

#include "sql/ast/kind_info.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// The kinds no dialect writes: the dispatcher reports each as an unsupported expression.
const std::set<std::string> kNoWriter = {
    "PreWhere", "Stream", "UsingData", "XmlNamespace", "Join", "With", "LateralView", "Hint", "Over",
    "CurrentTimestampLTZ", "DateFromUnixDate", "UnixDate", "UnixSeconds", "UnixMillis", "UnixMicros",
    "UnixToTimeStr", "DateToDi", "DiToDate", "TsOrDiToDi", "TsOrDsToDatetime", "TsOrDsToTimestamp",
    "YearOfWeek", "YearOfWeekIso", "BitwiseCount", "ArrayUniqueAgg", "BoolXorAgg", "Hex",
    "LowerHex", "Unicode", "IsNan", "IsInf", "DayOfWeekIso", "TimeStrToUnix", "SessionUser", "SHA",
    "SHA1Digest", "ExplodingGenerateSeries", "ToArray", "StarMap", "HexStringExpr",
    "AutoIncrementColumnConstraint", "CommentColumnConstraint", "Pad", "Int64", "StringFunc", "JSONObject",
    "JSONBExtract", "JSONBool", "MD5NumberLower64", "MD5NumberUpper64", "Ntile", "ReturnStmt",
};

// Function kinds of the one- and two-argument families whose forms are not written yet: their
// family writer refuses them as not built.
const std::set<std::string> kFamilyRefuses = {"Date", "Time", "Nvl", "TimeStrToDate", "TimeToUnix"};

TEST(Dispatcher, EveryKindGoesWhereTheSchemaSays) {
  ASSERT_EQ(kNoWriter.size(), 52u);
  GeneratorConfig cfg;
  cfg.unsupported_level = UnsupportedLevel::FailImmediately;
  auto shared = std::make_shared<const GeneratorConfig>(cfg);
  std::set<std::string> unsupported;
  for (std::uint16_t i = 1; i <= kKindCount; ++i) {
    const Kind k = static_cast<Kind>(i);
    const std::string name = kind_name(k);
    const std::string not_built = "Generation error: generating " + name + " is not supported yet";
    Generator g = Generator::with_config(shared);
    // A default payload of every kind, written or refused, never brings the process down.
    auto r = g.generate(Expression(k));
    const std::string err = r ? std::string() : r.error().to_string();
    if (err == "Generation error: unsupported expression") unsupported.insert(name);
    switch (Generator::route_of(k)) {
      case Generator::Route::Unsupported:
        EXPECT_TRUE(kNoWriter.count(name)) << name;
        EXPECT_EQ(err, "Generation error: unsupported expression") << name;
        break;
      case Generator::Route::NotBuilt:
        EXPECT_EQ(err, not_built) << name;
        break;
      case Generator::Route::FamilyWriter:
        EXPECT_NE(kind_family(k), KindFamily::None) << name;
        EXPECT_EQ(err == not_built, kFamilyRefuses.count(name) == 1) << name << ": " << err;
        break;
      case Generator::Route::Writer:
        EXPECT_NE(err, not_built) << name;
        break;
    }
  }
  EXPECT_EQ(unsupported, kNoWriter);
}

TEST(Dispatcher, FamilyWritersTakeTheKindsWithoutWritersOfTheirOwn) {
  EXPECT_EQ(Generator::route_of(Kind::Sub), Generator::Route::FamilyWriter);
  EXPECT_EQ(Generator::route_of(Kind::And), Generator::Route::Writer);
  EXPECT_EQ(Generator::route_of(Kind::Not), Generator::Route::FamilyWriter);
  EXPECT_EQ(Generator::route_of(Kind::BitwiseNot), Generator::Route::Writer);
  // A kind that no dialect writes is refused even where its family has a writer.
  EXPECT_EQ(Generator::route_of(Kind::UnixDate), Generator::Route::Unsupported);
  EXPECT_EQ(gen(bin<Kind::Sub>(col("a"), col("b"))), "a - b");
  EXPECT_EQ(gen(bin<Kind::BitwiseXor>(col("a"), col("b")), D::PostgreSQL), "a # b");
  EXPECT_EQ(gen(un<Kind::Neg>(un<Kind::BitwiseNot>(col("a")))), "- ~a");
  EXPECT_EQ(gen(un<Kind::BitwiseNot>(col("a")), D::Trino), "BITWISE_NOT(a)");
  // A kind of a family may have a writer of its own, which takes it from the family writer.
  EXPECT_EQ(Generator::route_of(Kind::MemberOf), Generator::Route::Writer);
  EXPECT_EQ(gen(bin<Kind::MemberOf>(col("a"), col("b"))), "a MEMBER OF(b)");
}

}  // namespace
}  // namespace vernatic::gentest
