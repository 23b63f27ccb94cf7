// ALTER TABLE actions read as Other when the reader asks for it: an action no known form reads,
// or one a known form reads only in part, keeps its text; the rest of the statement still reads.
#include <gtest/gtest.h>

#include <string>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"

namespace g = quorlane::gsp;

namespace {

g::ParseOptions lenient() {
  g::ParseOptions o;
  o.unknown_alter_actions_as_other = true;
  return o;
}

TEST(AlterActionsAsOther, UnreadableActionsKeepTheirText) {
  using K = g::AlterTableAction::Kind;
  const std::string sql =
      "ALTER TABLE t RENAME CONSTRAINT qc TO q2, ADD CONSTRAINT c EXCLUDE USING gist (qty WITH =), "
      "ALTER COLUMN a SET DATA TYPE INT COLLATE \"C\", ADD COLUMN c INT, ADD";
  EXPECT_FALSE(g::parse_statements(sql, g::Dialect::PostgreSql));
  auto r = g::parse_statements(sql, g::Dialect::PostgreSql, lenient());
  ASSERT_TRUE(r) << r.error().message;
  const auto* alter = r->at(0).as<g::AlterTable>();
  ASSERT_TRUE(alter);
  ASSERT_EQ(alter->actions.size(), 5u);
  EXPECT_EQ(alter->actions[0].kind, K::Other);
  EXPECT_EQ(alter->actions[0].text, "RENAME CONSTRAINT qc TO q2");
  EXPECT_EQ(alter->actions[1].text, "ADD CONSTRAINT c EXCLUDE USING gist (qty WITH =)");
  EXPECT_EQ(alter->actions[2].kind, K::Other);
  EXPECT_EQ(alter->actions[3].kind, K::AddColumn);
  EXPECT_EQ(alter->actions[4].text, "ADD");
  // The printed tree reads back to itself.
  auto again = g::parse_statements(g::to_sql(*r), g::Dialect::PostgreSql, lenient());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *r);
}

// RENAME names a column when a name and TO follow it (COLUMN may be left out), else the table's new name.
TEST(AlterActions, RenameReadsAColumnOrTheTable) {
  using K = g::AlterTableAction::Kind;
  struct Case {
    const char* sql;
    g::Dialect dialect;
    K kind;
    const char* named;  // the column renamed, or the table's new name
  };
  const Case cases[] = {
      {"ALTER TABLE t RENAME qty TO q2", g::Dialect::PostgreSql, K::RenameColumn, "qty"},
      {"ALTER TABLE t RENAME COLUMN qty TO q2", g::Dialect::PostgreSql, K::RenameColumn, "qty"},
      {"ALTER TABLE t RENAME COLUMN qty TO q2", g::Dialect::MySql, K::RenameColumn, "qty"},
      {"ALTER TABLE t RENAME TO t2", g::Dialect::PostgreSql, K::RenameTable, "t2"},
      {"ALTER TABLE t RENAME AS t2", g::Dialect::MySql, K::RenameTable, "t2"},
      {"ALTER TABLE t RENAME t2", g::Dialect::MySql, K::RenameTable, "t2"},
  };
  for (const Case& c : cases) {
    auto r = g::parse_statements(c.sql, c.dialect);
    ASSERT_TRUE(r) << c.sql << ": " << r.error().message;
    const auto* alter = r->at(0).as<g::AlterTable>();
    ASSERT_TRUE(alter && alter->actions.size() == 1u) << c.sql;
    const auto& a = alter->actions[0];
    EXPECT_EQ(a.kind, c.kind) << c.sql;
    EXPECT_EQ(c.kind == K::RenameColumn ? a.name.value : g::to_sql(a.table_name), c.named) << c.sql;
    if (c.kind == K::RenameColumn) {
      EXPECT_EQ(a.new_name.value, "q2") << c.sql;
    }
    auto again = g::parse_statements(g::to_sql(*r), c.dialect);
    ASSERT_TRUE(again) << g::to_sql(*r);
    EXPECT_EQ(again->at(0).as<g::AlterTable>()->actions[0].kind, c.kind) << c.sql;
  }
}

TEST(AlterActionsAsOther, OtherErrorsStillFail) {
  EXPECT_FALSE(g::parse_statements("ALTER TABLE t", g::Dialect::Generic, lenient()));
  EXPECT_FALSE(g::parse_statements("ALTER TABLE t ADD COLUMN c INT,", g::Dialect::Generic, lenient()));
  EXPECT_FALSE(g::parse_statements("ALTER TABLE t ADD c INT) x", g::Dialect::Generic, lenient()));
  const auto deep = g::parse_statements("ALTER TABLE t ADD CHECK " + std::string(1100, '(') + "1" + std::string(1100, ')'),
                                        g::Dialect::Generic, lenient());
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, g::ParseError::Kind::RecursionLimit);
}

}  // namespace
