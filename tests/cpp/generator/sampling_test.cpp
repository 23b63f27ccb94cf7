// Sampling: a table's sample, the TABLESAMPLE node and the sample clause of a whole query.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds sampling nodes by hand and compares the SQL text generated for them, with std::nullopt as
// the target meaning no dialect. Three carriers are covered: a sample stored on a table reference,
// a TableSample node wrapped around an item, and a sample stored on a Select. The small builders
// set only method and size, so a case switches on just the flags it is about. Table-driven tests
// collect their cases in a vector and compare them in a loop at the end, where the sample is
// either cloned out of a const case or moved out of a mutable one.
Sample sample(SampleMethod m, Expression size) {
  Sample s;
  s.method = m;
  s.size = std::move(size);
  return s;
}

// The text after the table name of a sampled table t.
std::string table_suffix(const Sample& s, std::optional<D> d) {
  TableRef t = table_ref("t");
  Sample copy;
  CloneWork work;
  // The sample comes in by const reference, so it is cloned instead of moved. clone_val and
  // drain_clone share one CloneWork, and the copy goes into the table only after both have run.
  clone_val(s, copy, work);
  drain_clone(work);
  t.table_sample = std::move(copy);
  const std::string text = gen(Expression::make<Kind::Table>(std::move(t)), d);
  // rfind with position 0 can match only at the start, so this is a prefix test. "t TABLESAMPLE
  // (10)" yields "TABLESAMPLE (10)"; other text is returned whole behind a marker, so the
  // comparison fails and shows it.
  return text.rfind("t ", 0) == 0 ? text.substr(2) : "unexpected: " + text;
}

TEST(TableSample, BodyPerDialect) {
  struct Case {
    const char* name;
    std::optional<D> d;
    Sample s;
    const char* out;
  };
  // An initializer list has const elements that a vector would have to copy; push_back lets each
  // Sample be moved in.
  std::vector<Case> cases;
  cases.push_back({"default", std::nullopt, sample(SampleMethod::System, num("10")), "TABLESAMPLE (10)"});
  // explicit_method is unset, so System here is only the stored default, and the Snowflake text
  // names BERNOULLI in its place.
  cases.push_back(
      {"implicit method", D::Snowflake, sample(SampleMethod::System, num("10")), "TABLESAMPLE BERNOULLI (10)"});
  // With explicit_method unset, PostgreSQL still gets the word for Bernoulli, while the next case
  // shows System left unnamed.
  cases.push_back(
      {"implicit Bernoulli", D::PostgreSQL, sample(SampleMethod::Bernoulli, num("10")), "TABLESAMPLE BERNOULLI (10)"});
  cases.push_back(
      {"implicit other method", D::PostgreSQL, sample(SampleMethod::System, num("10")), "TABLESAMPLE (10)"});
  {
    // Two flags work together: unit_after_size asks for a unit and is_percent makes it PERCENT.
    // The reservoir case below leaves is_percent unset and gets ROWS.
    Sample s = sample(SampleMethod::System, num("10"));
    s.unit_after_size = true;
    s.is_percent = true;
    cases.push_back({"unit after size", D::TSQL, std::move(s), "TABLESAMPLE (10 PERCENT)"});
  }
  {
    Sample s = sample(SampleMethod::Reservoir, num("50"));
    s.explicit_method = true;
    s.unit_after_size = true;
    cases.push_back({"rows of a reservoir", D::DuckDB, std::move(s), "TABLESAMPLE RESERVOIR (50 ROWS)"});
  }
  {
    // The Percent method has no word of its own. It brings the PERCENT unit along although neither
    // unit_after_size nor is_percent is set.
    Sample s = sample(SampleMethod::Percent, num("5"));
    s.explicit_method = true;
    cases.push_back({"Percent is written SYSTEM", std::nullopt, std::move(s), "TABLESAMPLE SYSTEM (5 PERCENT)"});
  }
  {
    // Spark drops the method word even though it is explicit, and writes the unit without
    // unit_after_size.
    Sample s = sample(SampleMethod::Bernoulli, num("5"));
    s.explicit_method = true;
    s.is_percent = true;
    cases.push_back({"no method word, always a unit", D::Spark, std::move(s), "TABLESAMPLE (5 PERCENT)"});
  }
  {
    Sample s = sample(SampleMethod::Bernoulli, num("5"));
    s.explicit_method = true;
    cases.push_back({"unit only after the size", D::Trino, std::move(s), "TABLESAMPLE BERNOULLI (5)"});
  }
  {
    // ClickHouse uses the keyword SAMPLE without parentheses. There is neither an explicit method
    // nor a unit, so 0.1 is written as it stands.
    Sample s = sample(SampleMethod::System, num("0.1"));
    s.offset = num("0.5");
    cases.push_back({"offset", D::ClickHouse, std::move(s), "SAMPLE 0.1 OFFSET 0.5"});
  }
  {
    // The same sample for DuckDB loses its offset without an error, and the size is unchanged.
    Sample s = sample(SampleMethod::System, num("0.1"));
    s.offset = num("0.5");
    cases.push_back({"offset dropped elsewhere", D::DuckDB, std::move(s), "TABLESAMPLE (0.1)"});
  }
  // The parentheses in the expected text come from the paren node, since Teradata's SAMPLE adds
  // none itself.
  cases.push_back({"bare size list", D::Teradata, sample(SampleMethod::System, paren(num("1"))), "SAMPLE (1)"});
  {
    // A bucket sample is written from its three bucket fields; the size of 0 only fills the
    // builder's parameter and does not show up in the text.
    Sample s = sample(SampleMethod::Bucket, num("0"));
    s.bucket_numerator = num("3");
    s.bucket_denominator = num("32");
    s.bucket_field = col("c");
    cases.push_back({"bucket", D::Hive, std::move(s), "TABLESAMPLE (BUCKET 3 OUT OF 32 ON c)"});
  }
  {
    // Missing bucket parts leave their places empty, hence the two spaces after BUCKET and the one
    // before the closing parenthesis. ON disappears together with its field.
    Sample s = sample(SampleMethod::Bucket, num("0"));
    cases.push_back({"bucket parts missing", std::nullopt, std::move(s), "TABLESAMPLE (BUCKET  OUT OF )"});
  }
  {
    // Suppression removes the word BERNOULLI but not the effect of explicit_method: the size still
    // counts as a percentage and gets its unit.
    Sample s = sample(SampleMethod::Bernoulli, num("10"));
    s.explicit_method = true;
    s.suppress_method_output = true;
    cases.push_back({"suppressed method word", std::nullopt, std::move(s), "TABLESAMPLE (10 PERCENT)"});
  }
  {
    Sample s = sample(SampleMethod::System, num("10"));
    s.is_using_sample = true;
    s.seed = num("42");
    cases.push_back({"USING SAMPLE and a seed", D::DuckDB, std::move(s), "USING SAMPLE (10) REPEATABLE (42)"});
  }
  {
    // use_seed_keyword is unset, yet the word is SEED: on a table the dialect decides. The same
    // sample on a whole query gives REPEATABLE, as QuerySample shows.
    Sample s = sample(SampleMethod::System, num("10"));
    s.seed = num("42");
    cases.push_back({"the dialect's seed word", std::nullopt, std::move(s), "TABLESAMPLE (10) SEED (42)"});
  }
  for (const auto& c : cases) EXPECT_EQ(table_suffix(c.s, c.d), c.out) << c.name;
}

TEST(TableSample, TupleSizeWithoutParentheses) {
  EXPECT_EQ(gen(
      [] {
        TableRef t = table_ref("t");
        // The tuple brings its own parentheses inside those of TABLESAMPLE, which gives the
        // doubled pair. Teradata below writes the two sizes as a bare list instead.
        t.table_sample = sample(SampleMethod::System, tuple(items(num("1"), num("2"))));
        return Expression::make<Kind::Table>(std::move(t));
      }(),
      D::Snowflake), "t TABLESAMPLE BERNOULLI ((1, 2))");
  TableRef m = table_ref("t");
  m.table_sample = sample(SampleMethod::System, tuple(items(num("1"), num("2"))));
  EXPECT_EQ(gen(Expression::make<Kind::Table>(std::move(m)), D::Teradata), "t SAMPLE 1, 2");
}

// ClickHouse and Teradata take a fraction or a count of rows; MySQL and StarRocks take no sample.
TEST(TableSample, FractionOrRefusal) {
  struct Case {
    const char* name;
    std::optional<D> d;
    Sample s;
    std::string out;  // the suffix, or the start of the refusal
  };
  std::vector<Case> cases;
  // An explicit method without a unit makes the size a percentage. To become a fraction its
  // decimal point moves two places left and the digits stay, so 100 gives 1.00, 1 gives 0.01 and
  // 12.5 gives 0.125.
  auto percent = [](const char* size, SampleMethod m = SampleMethod::Bernoulli) {
    Sample s = sample(m, num(size));
    s.explicit_method = true;
    return s;
  };
  cases.push_back({"whole table", D::ClickHouse, percent("100"), "SAMPLE 1.00"});
  cases.push_back({"one percent", D::Teradata, percent("1"), "SAMPLE 0.01"});
  cases.push_back({"fractional percent", D::ClickHouse, percent("12.5", SampleMethod::System), "SAMPLE 0.125"});
  {
    // ROWS is the unit here, so 50 is a count and must not be divided by 100.
    Sample s = sample(SampleMethod::Row, num("50"));
    s.unit_after_size = true;
    cases.push_back({"rows", D::Teradata, std::move(s), "SAMPLE 50"});
  }
  {
    // USING SAMPLE does not change Teradata's keyword, and the percentage is still converted, 10
    // to 0.10.
    Sample s = sample(SampleMethod::System, num("10"));
    s.unit_after_size = true;
    s.is_percent = true;
    s.is_using_sample = true;
    cases.push_back({"USING SAMPLE percent", D::Teradata, std::move(s), "SAMPLE 0.10"});
  }
  // With neither method nor unit marked, the size already counts as a fraction; converting it
  // would turn 0.1 into 0.001.
  cases.push_back({"no method, no unit: as written", D::ClickHouse, sample(SampleMethod::Bernoulli, num("0.1")),
                   "SAMPLE 0.1"});
  {
    Sample s = percent("10");
    s.seed = num("3");
    cases.push_back({"seed", D::ClickHouse, std::move(s), "Unsupported: a sample seed"});
  }
  // The value of a column is unknown while the text is generated, so its percentage cannot be
  // turned into a fraction and the writer refuses.
  cases.push_back({"percentage not a number", D::Teradata, [] {
                     Sample s = sample(SampleMethod::Bernoulli, col("n"));
                     s.explicit_method = true;
                     return s;
                   }(),
                   "Unsupported: a sample percentage that is not a number"});
  cases.push_back({"no sample in MySQL", D::MySQL, percent("10"), "Unsupported: TABLESAMPLE"});
  cases.push_back({"no sample in StarRocks", D::StarRocks, sample(SampleMethod::System, num("1")),
                   "Unsupported: TABLESAMPLE"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected text itself selects the check: one that starts with "Unsupported" goes on to
    // the error path below.
    if (c.out.rfind("Unsupported", 0) != 0) {
      EXPECT_EQ(table_suffix(c.s, c.d), c.out);
      continue;
    }
    TableRef t = table_ref("t");
    Sample copy;
    CloneWork work;
    clone_val(c.s, copy, work);
    drain_clone(work);
    t.table_sample = std::move(copy);
    // Only the start of the message is compared, so its wording after the expected prefix may
    // change without breaking the test.
    EXPECT_EQ(gen_error(Expression::make<Kind::Table>(std::move(t)), c.d).rfind(c.out, 0), 0u);
  }
}

TEST(TableSample, KeywordCase) {
  Sample s = sample(SampleMethod::Bernoulli, num("10"));
  s.explicit_method = true;
  s.seed = num("1");
  TableRef t = table_ref("t");
  t.table_sample = std::move(s);
  EXPECT_EQ(gen_with(Expression::make<Kind::Table>(std::move(t)), lower_case(D::PostgreSQL)),
            "t tablesample bernoulli (10) repeatable (1)");
}

Expression sample_node(Expression sampled, Sample s) {
  // Fills the structured sample member; the flat fields of the same node, such as method and
  // expressions, are tested separately below.
  TableSample t;
  t.this_ = std::move(sampled);
  t.sample = std::move(s);
  return Expression::make<Kind::TableSample>(std::move(t));
}

TEST(TableSampleNode, StructuredFormAroundTheAlias) {
  auto seeded = [](bool seed_keyword) {
    Sample s = sample(SampleMethod::System, num("10"));
    s.seed = num("7");
    s.use_seed_keyword = seed_keyword;
    return s;
  };
  // The alias is inside the sampled item, and the target decides its place: Hive, Spark and Oracle
  // get the sample before AS, PostgreSQL and DuckDB after it.
  Expression aliased = sample_node(alias(table("t"), "s"), seeded(true));
  EXPECT_EQ(gen(aliased, D::Hive), "t TABLESAMPLE (10) SEED (7) AS s");
  EXPECT_EQ(gen(aliased, D::PostgreSQL), "t AS s TABLESAMPLE (10) SEED (7)");
  // Spark writes REPEATABLE whichever word the source used; the keyword is fixed to TABLESAMPLE.
  EXPECT_EQ(gen(aliased, D::Spark), "t TABLESAMPLE (10 PERCENT) REPEATABLE (7) AS s");
  EXPECT_EQ(gen(sample_node(table("t"), seeded(false)), D::Oracle), "t TABLESAMPLE (10) REPEATABLE (7)");

  // A subquery keeps its alias in its own fields and not in an alias node, so this is a second way
  // to the same reordering.
  Subquery q;
  q.this_ = select_node(select_a_from_t());
  q.alias = ident("q");
  q.column_aliases = {ident("x")};
  Expression sub = sample_node(Expression::make<Kind::Subquery>(std::move(q)), seeded(true));
  EXPECT_EQ(gen(sub, D::Oracle), "(SELECT a FROM t) TABLESAMPLE (10) SEED (7) AS q");
  EXPECT_EQ(gen(sub, D::DuckDB), "(SELECT a FROM t) AS q(x) TABLESAMPLE (10) SEED (7)");
}

TEST(TableSampleNode, FlatFormKeepsTheSampledItem) {
  // The sampled item is optional; without it the text starts at the keyword, with no leading
  // space.
  auto flat = [](std::optional<Expression> sampled) {
    TableSample t;
    t.this_ = std::move(sampled);
    // The flat method is plain text and keeps its mixed case, unless lower-case keywords are
    // configured.
    t.method = "Bernoulli";
    t.expressions = items(num("10"));
    return Expression::make<Kind::TableSample>(std::move(t));
  };
  EXPECT_EQ(gen(flat(table("t"))), "t TABLESAMPLE Bernoulli (10)");
  EXPECT_EQ(gen_with(flat(std::nullopt), lower_case(std::nullopt)), "tablesample bernoulli (10)");

  TableSample bucket;
  bucket.bucket_numerator = num("1");
  bucket.bucket_denominator = num("4");
  bucket.bucket_field = col("id");
  EXPECT_EQ(gen(Expression::make<Kind::TableSample>(std::move(bucket)), D::Snowflake),
            "TABLESAMPLE BERNOULLI BUCKET 1 OUT OF 4 ON id");
  // Three sizes compete here and percent wins: neither the 9 rows nor the size of 3 appears.
  TableSample pct;
  pct.percent = num("5");
  pct.rows = num("9");
  pct.size = 3;
  EXPECT_EQ(gen(Expression::make<Kind::TableSample>(std::move(pct))), "TABLESAMPLE (5 PERCENT)");
  EXPECT_EQ(gen(Expression::make<Kind::TableSample>(TableSample{})), "TABLESAMPLE");
}

// Takes the sample by value and moves it into the query, so no clone is needed, but a case can be
// generated only once.
std::string query_sample(Sample s, std::optional<D> d, bool pretty = false) {
  Select q = select_a_from_t();
  q.sample = std::move(s);
  return gen(select_node(std::move(q)), d, pretty);
}

TEST(QuerySample, AfterTheRowLimitsWithFixedKeywords) {
  Sample using_sample = sample(SampleMethod::System, num("10"));
  using_sample.is_using_sample = true;
  using_sample.explicit_method = true;
  using_sample.unit_after_size = true;
  EXPECT_EQ(query_sample(std::move(using_sample), D::DuckDB), "SELECT a FROM t USING SAMPLE SYSTEM (10 PERCENT)");

  struct Case {
    const char* name;
    std::optional<D> d;
    Sample s;
    const char* out;
  };
  std::vector<Case> cases;
  {
    Sample s = sample(SampleMethod::System, num("10"));
    s.unit_after_size = true;
    s.explicit_method = true;
    s.method_before_size = true;
    cases.push_back({"method before a size with a unit", D::Oracle, std::move(s), "TABLESAMPLE SYSTEM (10 PERCENT)"});
  }
  {
    // ROW is the method word and ROWS the unit, so both appear.
    Sample s = sample(SampleMethod::Row, num("10"));
    s.unit_after_size = true;
    s.explicit_method = true;
    s.method_before_size = true;
    cases.push_back({"rows", std::nullopt, std::move(s), "TABLESAMPLE ROW (10 ROWS)"});
  }
  cases.push_back(
      {"method word", D::Oracle, sample(SampleMethod::Bernoulli, num("10")), "TABLESAMPLE BERNOULLI (10)"});
  // On a query Percent is written BERNOULLI, while on a table it is written SYSTEM.
  cases.push_back(
      {"Percent", D::PostgreSQL, sample(SampleMethod::Percent, num("10")), "TABLESAMPLE BERNOULLI (10 PERCENT)"});
  {
    Sample s = sample(SampleMethod::Bucket, num("0"));
    s.bucket_numerator = num("1");
    s.bucket_denominator = num("4");
    s.bucket_field = col("id");
    cases.push_back({"bucket", D::Hive, std::move(s), "TABLESAMPLE (BUCKET 1 OUT OF 4 ON id)"});
  }
  {
    Sample s = sample(SampleMethod::System, num("10"));
    s.seed = num("42");
    s.use_seed_keyword = true;
    cases.push_back({"SEED", D::DuckDB, std::move(s), "TABLESAMPLE SYSTEM (10) SEED (42)"});
  }
  {
    // Databricks writes REPEATABLE even when the SEED word was asked for.
    Sample s = sample(SampleMethod::System, num("10"));
    s.seed = num("42");
    s.use_seed_keyword = true;
    cases.push_back({"SEED is REPEATABLE", D::Databricks, std::move(s), "TABLESAMPLE SYSTEM (10) REPEATABLE (42)"});
  }
  {
    Sample s = sample(SampleMethod::System, num("10"));
    s.seed = num("42");
    cases.push_back({"REPEATABLE stays", std::nullopt, std::move(s), "TABLESAMPLE SYSTEM (10) REPEATABLE (42)"});
  }
  // A target that names BERNOULLI for an unnamed method names it once.
  cases.push_back(
      {"implicit method", D::Snowflake, sample(SampleMethod::System, num("10")), "TABLESAMPLE BERNOULLI (10)"});
  // The loop variable is a mutable reference because the sample is moved out; name and out stay
  // usable for the message.
  for (auto& c : cases) EXPECT_EQ(query_sample(std::move(c.s), c.d), std::string("SELECT a FROM t ") + c.out) << c.name;
}

TEST(QuerySample, AfterQualifyBeforeTheOrderingAndOnALineOfItsOwn) {
  // DuckDB reads USING SAMPLE after QUALIFY and refuses it after ORDER BY or LIMIT.
  auto query = [] {
    // The lambda builds a new tree on each call, because the query is generated twice and the
    // sample is moved in.
    Select q = select_a_from_t();
    q.qualify.emplace().this_ = bin<Kind::Gt>(col("a"), num("0"));
    q.order_by.emplace().expressions.push_back(ordered(col("a")));
    q.limit.emplace().this_ = num("5");
    Sample s = sample(SampleMethod::Bernoulli, num("10"));
    s.is_using_sample = true;
    s.explicit_method = true;
    s.unit_after_size = true;
    q.sample = std::move(s);
    q.locks.emplace_back();
    return select_node(std::move(q));
  };
  // DuckDB refuses a locking clause: it is left out.
  EXPECT_EQ(gen(query(), D::DuckDB), "SELECT a FROM t QUALIFY a > 0 USING SAMPLE BERNOULLI (10 PERCENT) ORDER BY a LIMIT 5");
  // In pretty output QUALIFY and ORDER BY put their contents on indented lines, while the sample
  // stays on a single line like LIMIT.
  EXPECT_EQ(gen(query(), D::DuckDB, true),
            "SELECT\n  a\nFROM t\nQUALIFY\n  a > 0\nUSING SAMPLE BERNOULLI (10 PERCENT)\nORDER BY\n  a\nLIMIT 5");
}

}  // namespace
}  // namespace vernatic::gentest
