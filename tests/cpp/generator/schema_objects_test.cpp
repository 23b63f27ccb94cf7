// CREATE INDEX, SCHEMA, DATABASE, TYPE and DOMAIN, VIEW, TRIGGER, SEQUENCE; ALTER VIEW and ALTER
// SEQUENCE; the bare sequence options.
#include "ddl_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds one index key part for the tests below. The flags are positional, desc before asc, and
// nulls_first has three states: unset writes no NULLS text, false writes NULLS LAST and true
// writes NULLS FIRST.
IndexColumn index_column(std::string_view name, bool desc = false, bool asc = false,
                         std::optional<bool> nulls_first = std::nullopt) {
  IndexColumn c;
  c.column = ident(name);
  c.desc = desc;
  c.asc = asc;
  c.nulls_first = nulls_first;
  return c;
}

// The table is fixed to t and the column list stays empty, so each test adds just the clauses it
// wants to see in the output.
CreateIndex index_on_t(std::string_view name) {
  CreateIndex x;
  x.name = ident(name);
  x.table = table_ref("t");
  return x;
}

TEST(CreateIndexStatement, ClausesInOrder) {
  CreateIndex x = index_on_t("ix");
  x.unique = x.concurrently = x.if_not_exists = true;
  x.using_ = "gin";
  // Both direction flags are set here, and the expected text has only DESC, so desc wins over asc.
  // The false for nulls_first gives NULLS LAST.
  x.columns.push_back(index_column("a", true, true, false));
  x.columns.push_back(index_column("b", false, true, true));
  // back() reaches the entry for b that was just pushed. The operator class is written between the
  // column name and its direction, as in "b text_ops ASC NULLS FIRST".
  x.columns.back().opclass = "text_ops";
  // Kept in a variable because the same tree is rendered twice, once with the default keyword case
  // and once in lower case.
  const Expression e = node<Kind::CreateIndex>(std::move(x));
  EXPECT_EQ(gen(e, D::PostgreSQL),
            "CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS ix ON t USING gin(a DESC NULLS LAST, b text_ops ASC NULLS "
            "FIRST)");
  EXPECT_EQ(gen_with(e, lower_case(D::PostgreSQL)),
            "create unique index concurrently if not exists ix on t using gin(a desc nulls last, b text_ops asc nulls "
            "first)");

  // The T-SQL clauses come out in a fixed sequence whatever order the fields are set in: key
  // columns, INCLUDE, WITH, WHERE and then the filegroup. The clustering word goes in front of
  // INDEX, and the option pair is written as FILLFACTOR=80 without quotes.
  CreateIndex ts = index_on_t("ix");
  ts.clustered = "NONCLUSTERED";
  ts.columns.push_back(index_column("a"));
  ts.include_columns = idents({"b", "c"});
  ts.with_options = {{"FILLFACTOR", "80"}};
  ts.where_clause = gt(col("a"), num("0"));
  ts.on_filegroup = "fg";
  EXPECT_EQ(gen(node<Kind::CreateIndex>(std::move(ts)), D::TSQL),
            "CREATE NONCLUSTERED INDEX ix ON t(a) INCLUDE (b, c) WITH (FILLFACTOR=80) WHERE a > 0 ON fg");
}

TEST(CreateIndexStatement, NamelessHiveAndEmptyColumnForms) {
  CreateIndex nameless = index_on_t("");
  nameless.columns.push_back(index_column("a"));
  EXPECT_EQ(gen(node<Kind::CreateIndex>(std::move(nameless)), D::PostgreSQL), "CREATE INDEX ON t(a)");
  // The same fields that give "ON t(a)" elsewhere give "ON TABLE t(a)" for Hive.
  CreateIndex hive = index_on_t("ix");
  hive.columns.push_back(index_column("a"));
  EXPECT_EQ(gen(node<Kind::CreateIndex>(std::move(hive)), D::Hive), "CREATE INDEX ix ON TABLE t(a)");
  // A named method keeps its parentheses even with no columns, giving "hash()". With neither a
  // method nor columns, as in the last check, the statement stops after the table name.
  CreateIndex method_only = index_on_t("ix");
  method_only.using_ = "hash";
  EXPECT_EQ(gen(node<Kind::CreateIndex>(std::move(method_only))), "CREATE INDEX ix ON t USING hash()");
  EXPECT_EQ(gen(node<Kind::CreateIndex>(index_on_t("ix"))), "CREATE INDEX ix ON t");
}

TEST(CreateSchemaStatement, NameCloneAndProperties) {
  CreateSchema s = make_create_schema("s");
  EXPECT_EQ(gen(node<Kind::CreateSchema>(make_create_schema("s"))), "CREATE SCHEMA s");
  // The name is a list of parts, outermost first, so inserting at the front turns s into "my
  // cat".s. The second argument of ident marks the part as quoted.
  s.name.insert(s.name.begin(), ident("my cat", true));
  s.if_not_exists = true;
  s.clone_from = idents({"db", "src"});
  // Written directly after the clone source and before AUTHORIZATION, with the node's own text and
  // no added keyword.
  s.at_clause = id_node("AT_CLAUSE");
  s.authorization = ident("bob");
  Property p1;
  p1.this_ = id_node("a");
  p1.value = num("1");
  Property p2;
  p2.this_ = id_node("b");
  p2.value = num("2");
  // Pushed first but expected last. Property nodes are gathered into one WITH (a=1, b=2) list, and
  // other nodes follow it, so the order of the vector holds only within each group.
  s.properties.push_back(id_node("loose"));
  s.properties.push_back(node<Kind::Property>(std::move(p1)));
  s.properties.push_back(node<Kind::Property>(std::move(p2)));
  s.leading_comments = {"c"};
  const Expression e = node<Kind::CreateSchema>(std::move(s));
  expect_written(e, D::PostgreSQL, "/* c */ CREATE SCHEMA IF NOT EXISTS \"my cat\".s CLONE db.src AT_CLAUSE AUTHORIZATION bob WITH "
                   "(a=1, b=2) loose");
}

TEST(CreateSchemaStatement, AthenaBackticksForTheStatementOnly) {
  CreateSchema s = make_create_schema("x");
  s.name[0] = ident("my s", true);
  s.authorization = ident("o w", true);
  // A Generator is built by hand instead of calling gen, because the last check has to read the
  // state of the same object after it has produced its text.
  Generator g = Generator::with_config(Dialect::get(D::Athena).generator_config);
  auto r = g.generate(node<Kind::CreateSchema>(std::move(s)));
  // Has to be an ASSERT: the next line dereferences the result, which is valid only if generation
  // succeeded.
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "CREATE SCHEMA `my s` AUTHORIZATION `o w`");
  // The backticks above depend on the statement being treated as Athena DDL. That mode has to be
  // off again afterwards, or it would carry over to whatever the same generator writes next.
  EXPECT_FALSE(g.context().athena_ddl);
}

TEST(CreateSchemaConstructor, OnePlainNamePart) {
  const CreateSchema s = make_create_schema("sales");
  // Stops the test on a wrong size, since the next line indexes element 0 and would read past the
  // end of an empty vector.
  ASSERT_EQ(s.name.size(), 1u);
  EXPECT_EQ(s.name[0], ident("sales"));
  EXPECT_FALSE(s.if_not_exists);
  // One check covers three optional parts, so it passes only if none of them is set; a failure
  // does not tell which one was.
  EXPECT_FALSE(s.authorization || s.clone_from || s.at_clause);
  EXPECT_TRUE(s.properties.empty() && s.leading_comments.empty());
}

TEST(CreateDatabaseStatement, OptionsInListOrder) {
  CreateDatabase d;
  d.name = ident("d");
  d.if_not_exists = true;
  // Options are written in vector order, each as KEY = value. Encoding and Location hold text and
  // become string literals, with the quote in it's doubled, while Owner and Template hold
  // identifiers and stay bare.
  d.options = {DatabaseOption(DatabaseOption::Encoding{"UTF8"}), DatabaseOption(DatabaseOption::Owner{ident("admin")}),
               DatabaseOption(DatabaseOption::Template{ident("template0")}),
               DatabaseOption(DatabaseOption::Location{"it's"})};
  EXPECT_EQ(gen(node<Kind::CreateDatabase>(std::move(d)), D::PostgreSQL),
            "CREATE DATABASE IF NOT EXISTS d ENCODING = 'UTF8' OWNER = admin TEMPLATE = template0 LOCATION = 'it''s'");
  CreateDatabase m;
  m.name = ident("d");
  // Collate is listed first and stays first, which shows that the generator does not sort options.
  // Lower-casing reaches the keywords, here "character set".
  m.options = {DatabaseOption(DatabaseOption::Collate{"utf8mb4_bin"}),
               DatabaseOption(DatabaseOption::CharacterSet{"utf8mb4"})};
  EXPECT_EQ(gen_with(node<Kind::CreateDatabase>(std::move(m)), lower_case(D::MySQL)),
            "create database d collate = 'utf8mb4_bin' character set = 'utf8mb4'");
  CreateDatabase c;
  c.name = ident("d");
  c.clone_from = ident("s");
  c.at_clause = id_node("AT_CLAUSE");
  EXPECT_EQ(gen(node<Kind::CreateDatabase>(std::move(c)), D::Snowflake), "CREATE DATABASE d CLONE s AT_CLAUSE");
}

TEST(CreateTypeStatement, EveryDefinition) {
  using T = TypeDefinition;
  // Wraps a definition in a CreateType named s.ty. The definition is taken by value and moved in,
  // so callers can hand over temporaries or moved vectors.
  auto type_of = [](T def) {
    CreateType t;
    t.name = qualified_ref("s", "ty");
    t.definition = std::move(def);
    return node<Kind::CreateType>(std::move(t));
  };
  std::vector<TypeAttribute> attrs;
  attrs.push_back({ident("x"), DataType(DataType::Int{}), std::nullopt});
  // The third member is the optional collation: nullopt on x writes nothing, and c on y adds
  // COLLATE c after the type.
  attrs.push_back({ident("y"), DataType(DataType::Text{}), ident("c")});
  // The constraint name is optional. With pos the check is written as CONSTRAINT pos CHECK (...),
  // and without a name as CHECK (...) alone; both follow the DEFAULT clause, in list order and
  // with no comma between them.
  DomainConstraint named{ident("pos"), gt(col("VALUE"), num("0"))};
  DomainConstraint bare{std::nullopt, bin<Kind::Lt>(col("VALUE"), num("9"))};
  std::vector<DomainConstraint> checks;
  checks.push_back(std::move(named));
  checks.push_back(std::move(bare));
  EXPECT_EQ(gen(type_of(T(T::Enum{{"a", "it's"}})), D::PostgreSQL), "CREATE TYPE s.ty AS ENUM ('a', 'it''s')");
  // An enum with no labels still writes its parentheses.
  EXPECT_EQ(gen(type_of(T(T::Enum{})), D::PostgreSQL), "CREATE TYPE s.ty AS ENUM ()");
  EXPECT_EQ(gen(type_of(T(T::Composite{std::move(attrs)})), D::PostgreSQL),
            "CREATE TYPE s.ty AS (x INT, y TEXT COLLATE c)");
  // The two strings are positional: the first is SUBTYPE_DIFF and the second is CANONICAL. The
  // subtype goes through the dialect's type names, so Double becomes DOUBLE PRECISION.
  EXPECT_EQ(gen(type_of(T(T::Range{DataType(DataType::Double{}), "f", "g"})), D::PostgreSQL),
            "CREATE TYPE s.ty AS RANGE (SUBTYPE = DOUBLE PRECISION, SUBTYPE_DIFF = f, CANONICAL = g)");
  EXPECT_EQ(gen(type_of(T(T::Base{"in_f", "out_f", -1}))), "CREATE TYPE s.ty AS (INPUT = in_f, OUTPUT = out_f, "
                                                             "INTERNALLENGTH = -1)");
  // A domain keeps its own statement: no engine reads CREATE TYPE with a default and checks.
  EXPECT_EQ(gen(type_of(T(T::Domain{DataType(DataType::Int{}), num("1"), std::move(checks)})), D::PostgreSQL),
            "CREATE DOMAIN s.ty AS INT DEFAULT 1 CONSTRAINT pos CHECK (VALUE > 0) CHECK (VALUE < 9)");
}

TEST(CreateViewStatement, FixedClauseOrder) {
  // Sets a name and a query first and calls fill afterwards, so a case can override these
  // defaults, as the one that clears the query does.
  auto view = [](std::function<void(CreateView&)> fill) {
    CreateView v;
    v.name = table_ref("v");
    v.query = select_col_from("a", "t");
    fill(v);
    return node<Kind::CreateView>(std::move(v));
  };
  struct Case {
    Expression e;
    const char* out;
  };
  std::vector<Case> cases;
  // The fields are set in a different order from the output on purpose of the check: position
  // depends on the field. OR REPLACE lands after ALGORITHM, DEFINER and SQL SECURITY. The definer
  // text is written as given, backticks included.
  cases.push_back({view([](CreateView& v) {
                     v.algorithm = "MERGE";
                     v.definer = "`u`@`%`";
                     v.security_sql_style = true;
                     v.security = SqlSecurityKind::Definer;
                     v.or_replace = true;
                   }),
                   "CREATE ALGORITHM=MERGE DEFINER=`u`@`%` SQL SECURITY DEFINER OR REPLACE VIEW v AS SELECT a FROM t"});
  // Without security_sql_style the security clause is plain SECURITY and follows the column list.
  // The row access policy text is copied as it stands after WITH, whereas the comments and the tag
  // value are string literals with their quotes doubled.
  cases.push_back({view([](CreateView& v) {
                     v.secure = v.copy_grants = true;
                     v.comment = "it's";
                     v.columns.push_back({ident("c1"), "first", {}});
                     v.columns.push_back({ident("my col", true), std::nullopt, {}});
                     v.security = SqlSecurityKind::None;
                     v.tags = {{"t1", "x'y"}};
                     v.row_access_policy = "ROW ACCESS POLICY p ON (a)";
                   }),
                   "CREATE SECURE VIEW v (c1 COMMENT 'first', \"my col\") SECURITY NONE COPY GRANTS WITH ROW ACCESS "
                   "POLICY p ON (a) COMMENT='it''s' TAG (t1='x''y') AS SELECT a FROM t"});
  // The column named never and the Invoker setting leave no trace in this output; the
  // parenthesised list comes from schema instead. An engaged but empty unique_key still writes KEY
  // (), and auto_refresh set to false writes AUTO REFRESH NO, unlike an unset one, which writes
  // nothing.
  cases.push_back({view([](CreateView& v) {
                     v.materialized = v.copy_grants = true;
                     v.on_cluster.emplace().this_ = id_node("c");
                     v.to_table = table_ref("dest");
                     v.columns.push_back({ident("never"), std::nullopt, {}});
                     v.schema.emplace().expressions = nodes(col("a"), col("b"));
                     v.unique_key.emplace();
                     v.build = "IMMEDIATE";
                     v.auto_refresh = false;
                     v.security = SqlSecurityKind::Invoker;
                   }),
                   "CREATE MATERIALIZED VIEW v ON CLUSTER c TO dest COPY GRANTS (a, b) KEY () BUILD IMMEDIATE AUTO "
                   "REFRESH NO AS SELECT a FROM t"});
  // OR ALTER wins when both it and OR REPLACE are set. security_after_name moves the SQL SECURITY
  // clause behind the view name, and the locking text goes between AS and the query, outside the
  // query's parentheses.
  cases.push_back({view([](CreateView& v) {
                     v.or_alter = v.or_replace = v.temporary = v.if_not_exists = true;
                     v.security_sql_style = v.security_after_name = true;
                     v.security = SqlSecurityKind::Invoker;
                     v.locking_mode = "ROW";
                     v.locking_access = "ACCESS";
                     v.query_parenthesized = true;
                     v.no_schema_binding = true;
                   }),
                   "CREATE OR ALTER TEMPORARY VIEW IF NOT EXISTS v SQL SECURITY INVOKER AS LOCKING ROW FOR ACCESS "
                   "(SELECT a FROM t) WITH NO SCHEMA BINDING"});
  // With no query, AS and the locking clause both vanish, although locking_mode is set. OPTIONS
  // and the schema binding clause do not depend on the query and are still written.
  cases.push_back({view([](CreateView& v) {
                     v.query = null_node();
                     v.locking_mode = "ROW";
                     v.no_schema_binding = true;
                     v.options = nodes(eq(id_node("description"), str("d")));
                   }),
                   "CREATE VIEW v OPTIONS (description='d') WITH NO SCHEMA BINDING"});
  for (const Case& c : cases) EXPECT_EQ(gen(c.e), c.out);
  // Lower-casing also covers words held as strings, such as MERGE, DEFERRED, TABLE and READ, but
  // the definer keeps its case because Bob is a name.
  EXPECT_EQ(gen_with(view([](CreateView& v) {
                       v.algorithm = "MERGE";
                       v.definer = "Bob";
                       v.build = "DEFERRED";
                       v.locking_mode = "TABLE";
                       v.locking_access = "READ";
                     }),
                     lower_case(std::nullopt)),
            "create algorithm=merge definer=Bob view v build deferred as locking table for read select a from t");
  expect_written(view([](CreateView& v) { v.refresh.emplace().method = "FAST"; }), D::Doris,
                 "CREATE VIEW v REFRESH FAST AS SELECT a FROM t");
}

TEST(AlterViewStatement, HeadColumnsAndActions) {
  using A = AlterViewAction;
  AlterView v;
  v.name = table_ref("v");
  v.algorithm = "MERGE";
  v.definer = "Bob";
  v.sql_security = "DEFINER";
  // The third member holds extra column nodes, which this statement does not write: only the name
  // and its comment appear.
  v.columns.push_back({ident("a"), "it's", nodes(id_node("ignored"))});
  v.with_option = "CHECK OPTION";
  // Actions are written in list order, separated by spaces with no commas. The list mixes kinds to
  // pin the text of each one in a single pass.
  v.actions.push_back(A(A::Rename{table_ref("w")}));
  v.actions.push_back(A(A::OwnerTo{ident("o")}));
  v.actions.push_back(A(A::SetSchema{ident("s")}));
  v.actions.push_back(A(A::SetAuthorization{"Role1"}));
  v.actions.push_back(A(A::AlterColumn{ident("c"), AlterColumnAction(AlterColumnAction::SetNotNull{})}));
  v.actions.push_back(A(A::SetTblproperties{{{"k", "v"}}}));
  // An empty key list still writes its parentheses.
  v.actions.push_back(A(A::UnsetTblproperties{}));
  v.actions.push_back(A(A::AsSelect{select_col_from("a", "t")}));
  const Expression e = node<Kind::AlterView>(std::move(v));
  EXPECT_EQ(gen(e), "ALTER ALGORITHM = MERGE DEFINER = Bob SQL SECURITY = DEFINER VIEW v (a COMMENT 'it''s') WITH "
                    "CHECK OPTION RENAME TO w OWNER TO o SET SCHEMA s SET AUTHORIZATION Role1 ALTER COLUMN c SET NOT "
                    "NULL SET TBLPROPERTIES ('k'='v') UNSET TBLPROPERTIES () AS SELECT a FROM t");
  // For Hive the type change is written as the column name followed by the type, with no SET DATA
  // TYPE words in between.
  AlterView bare;
  bare.name = table_ref("v");
  bare.actions.push_back(
      A(A::AlterColumn{ident("c"), AlterColumnAction(AlterColumnAction::SetDataType{DataType(DataType::Int{}), std::nullopt, std::nullopt})}));
  EXPECT_EQ(gen(node<Kind::AlterView>(std::move(bare)), D::Hive), "ALTER VIEW v ALTER COLUMN c INT");
}

TEST(CreateTriggerStatement, EventsClausesAndBodies) {
  // Starts from a BEFORE trigger on t that executes f, with no events; fill then changes or
  // replaces any of that.
  auto trigger = [](std::function<void(CreateTrigger&)> fill) {
    CreateTrigger t;
    t.name = ident("log");
    t.table = table_ref("t");
    t.timing = TriggerTiming::Before;
    TriggerBody::Execute ex;
    ex.function = table_ref("f");
    t.body = TriggerBody(std::move(ex));
    fill(t);
    return node<Kind::CreateTrigger>(std::move(t));
  };
  EXPECT_EQ(gen(trigger([](CreateTrigger& t) {
              t.events.push_back(TriggerEvent(TriggerEvent::Insert{}));
              // Events are joined with OR, and the columns of an update event follow OF, separated
              // by commas.
              t.events.push_back(TriggerEvent(TriggerEvent::Update{idents({"a", "b"})}));
              t.for_each = TriggerForEach::Row;
            })),
            "CREATE TRIGGER log BEFORE INSERT OR UPDATE OF a, b ON t FOR EACH ROW EXECUTE FUNCTION f()");
  EXPECT_EQ(gen(trigger([](CreateTrigger& t) {
              t.or_alter = t.or_replace = t.constraint = true;
              t.timing = TriggerTiming::After;
              t.events.push_back(TriggerEvent(TriggerEvent::Delete{}));
              t.events.push_back(TriggerEvent(TriggerEvent::Truncate{}));
              // The two flags are separate: deferrable writes DEFERRABLE, and initially_deferred
              // set to false writes INITIALLY IMMEDIATE instead of leaving the clause out.
              t.deferrable = true;
              t.initially_deferred = false;
              // emplace has to come first, because the next line writes through the same optional.
              t.referencing.emplace().new_table = ident("nt");
              t.referencing->old_row = ident("o");
              t.for_each = TriggerForEach::Statement;
              t.when = gt(col("x"), num("0"));
              t.when_paren = true;
              // Relies on the helper having put an Execute in the body; std::get throws if the
              // variant holds another alternative.
              std::get<TriggerBody::Execute>(t.body.v).args = nodes(num("1"), str("X"));
            })),
            "CREATE OR ALTER CONSTRAINT TRIGGER log AFTER DELETE OR TRUNCATE ON t REFERENCING NEW TABLE AS nt OLD ROW "
            "AS o DEFERRABLE INITIALLY IMMEDIATE FOR EACH STATEMENT WHEN (x > 0) EXECUTE FUNCTION f(1, 'X')");
  EXPECT_EQ(gen_with(trigger([](CreateTrigger& t) {
                       t.timing = TriggerTiming::InsteadOf;
                       t.events.push_back(TriggerEvent(TriggerEvent::Update{std::vector<Identifier>{}}));
                       // when_paren is left alone here, so the condition has no parentheses, in
                       // contrast to WHEN (x > 0) above.
                       t.when = gt(col("x"), num("0"));
                       // Replaces the helper's Execute body. The block text keeps its upper case
                       // under lower-casing, while the surrounding begin and end follow the
                       // keyword setting.
                       t.body = TriggerBody(TriggerBody::Block{"INSERT INTO A VALUES (1);"});
                     }),
                     lower_case(std::nullopt)),
            "create trigger log instead of update of on t when x > 0 begin INSERT INTO A VALUES (1); end");
  EXPECT_EQ(gen(trigger([](CreateTrigger&) {})), "CREATE TRIGGER log BEFORE ON t EXECUTE FUNCTION f()");
}

TEST(SequenceStatements, FixedAndRecordedOrder) {
  using K = SequencePropertyKind;
  // Every call sets the same values and varies just property_order, so differences in the output
  // come from that list alone.
  auto sequence = [](std::vector<K> order) {
    CreateSequence s;
    s.name = table_ref("sq");
    s.start = 1;
    s.increment = -2;
    s.cycle = true;
    s.minvalue = SequenceBound(SequenceBound::None{});
    s.owned_by = qualified_ref("t", "id");
    s.comment = "it's";
    s.sharing = "METADATA";
    s.scale_modifier = "EXTEND";
    s.shard_modifier = "";
    s.property_order = std::move(order);
    return node<Kind::CreateSequence>(std::move(s));
  };
  // An empty order list selects the fixed sequence, which writes the increment before the start
  // and leaves out the sharing, scale and shard settings.
  EXPECT_EQ(gen(sequence({})), "CREATE SEQUENCE sq COMMENT='it''s' INCREMENT BY -2 NO MINVALUE START WITH 1 CYCLE "
                               "OWNED BY t.id");
  // A recorded order writes the listed properties in that order. OWNED BY is missing because its
  // kind is not listed, and NoMinvalueWord and NoCacheWord select the one-word spellings
  // NOMINVALUE and NOCACHE.
  EXPECT_EQ(gen(sequence({K::Comment, K::Start, K::Increment, K::Cycle, K::NoMinvalueWord, K::Sharing, K::Scale,
                          K::Shard, K::NoCacheWord, K::Order, K::Keep, K::Session})),
            "CREATE SEQUENCE sq COMMENT='it''s' START WITH 1 INCREMENT BY -2 CYCLE NOMINVALUE SHARING=METADATA SCALE "
            "EXTEND SHARD NOCACHE ORDER KEEP SESSION");
  // The comment is written first even though the list does not name it. NoCycle writes "no cycle"
  // although the cycle field is true, so the listed kind decides. SHARING=METADATA keeps its upper
  // case.
  EXPECT_EQ(gen_with(sequence({K::Sharing, K::Scale, K::NoCycle}), lower_case(std::nullopt)),
            "create sequence sq comment='it''s' SHARING=METADATA scale extend no cycle");
  CreateSequence none;
  none.name = table_ref("sq");
  none.or_replace = none.temporary = none.if_not_exists = true;
  none.owned_by = table_ref("t");
  none.owned_by_none = true;
  none.property_order = {K::OwnedBy};
  // The type is written straight after the name and needs no entry in property_order.
  none.as_type = DataType(DataType::BigInt{});
  EXPECT_EQ(gen(node<Kind::CreateSequence>(std::move(none))), "CREATE OR REPLACE TEMPORARY SEQUENCE IF NOT EXISTS sq AS BIGINT");
}

TEST(SequenceStatements, AlterSequenceAndBareOptions) {
  AlterSequence a;
  a.name = table_ref("sq");
  a.if_exists = true;
  a.cache = 5;
  a.start = 3;
  // restart has two levels: emplace(100) gives RESTART WITH 100, an emplace with no argument, as
  // used further down, gives RESTART alone, and an untouched field gives nothing.
  a.restart.emplace(100);
  a.maxvalue = SequenceBound(SequenceBound::Value{9});
  a.cycle = false;
  // An engaged but empty owner means OWNED BY NONE, while a field never set leaves the clause out.
  // Likewise cycle set to false writes NO CYCLE, and unset it writes nothing.
  a.owned_by.emplace();
  EXPECT_EQ(gen(node<Kind::AlterSequence>(std::move(a))),
            "ALTER SEQUENCE IF EXISTS sq MAXVALUE 9 START WITH 3 RESTART WITH 100 CACHE 5 NO CYCLE OWNED BY NONE");
  AlterSequence r;
  r.name = table_ref("sq");
  r.restart.emplace();
  r.owned_by.emplace(qualified_ref("t", "id"));
  EXPECT_EQ(gen(node<Kind::AlterSequence>(std::move(r))), "ALTER SEQUENCE sq RESTART OWNED BY t.id");

  // The bare options are expressions, not integers as in the statements above. With no start value
  // the text begins with a space, which is part of the expected string, and the extra option nodes
  // come last.
  SequenceProperties p;
  p.increment = num("1");
  p.owned = col("t", "id");
  p.options = nodes(id_node("NOCYCLE"));
  EXPECT_EQ(gen(node<Kind::SequenceProperties>(std::move(p))), " INCREMENT BY 1 OWNED BY t.id NOCYCLE");
  SequenceProperties s;
  s.start = num("1");
  s.increment = num("1");
  EXPECT_EQ(gen(node<Kind::SequenceProperties>(std::move(s))), "START WITH 1 INCREMENT BY 1");
  EXPECT_EQ(gen(node<Kind::SequenceProperties>(SequenceProperties{})), "");
}

}  // namespace
}  // namespace vernatic::gentest
