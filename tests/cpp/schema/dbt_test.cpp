// dbt project reading: the fixture project, build order, warnings and what stays unread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/common/json_writer.hpp"
#include "engine/dbt/parser.hpp"
#include "engine/schema/yaml_events.hpp"

namespace qd = quorlane::dbt;
namespace fs = std::filesystem;

namespace {

// The macro has to expand to a string literal, because it is joined to the path after it at
// compile time.
const std::string kFixture = QL_TEST_DATA_DIR "/../../python/fixtures/dbt_project";

// A throwaway project directory on disk. Each object gets a directory of its own, so one test can
// hold two projects side by side, and the tree goes away with the object.
class Project {
 public:
  Project() {
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal. The result points into the array and is copied into root_ before the
    // array goes out of scope.
    char tmpl[] = "/tmp/ql_dbt_XXXXXX";
    root_ = ::mkdtemp(tmpl);
  }
  ~Project() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    // remove_all deletes symbolic links themselves and does not follow them, so links into another
    // project leave that project's files alone.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Parent directories are created on demand and an existing file is replaced, which lets a test
  // rewrite dbt_project.yml between parses. Pass a relative path: an absolute one would replace
  // root_ in the join.
  void write(const std::string& rel, const std::string& content) const {
    fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    // Binary mode keeps the bytes exactly as given. The temporary stream is flushed and closed at
    // the end of this statement, so the file is complete before any parse.
    std::ofstream(p, std::ios::binary) << content;
  }
  const std::string& root() const { return root_; }
  // A failed parse is recorded as a test failure and yields an empty result, so callers still need
  // a size check before indexing. Tests that expect an error call parse_project directly instead.
  qd::DbtProjectResult parse() const {
    auto r = qd::parse_project(root_);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? std::move(r).value() : qd::DbtProjectResult{};
  }

 private:
  std::string root_;
};

// Returns a pointer into r.models, or null when no model has the name. The result must outlive the
// pointer, so do not pass a temporary.
const qd::DbtModel* model(const qd::DbtProjectResult& r, const std::string& name) {
  for (const auto& m : r.models)
    if (m.name == name) return &m;
  return nullptr;
}

// A missing name gives v.size(), which compares as later than every present one. Check the size of
// the list as well when comparing two positions.
std::size_t position(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<std::size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

}  // namespace

TEST(DbtFixture, ModelsMetadataAndOrder) {
  auto r = qd::parse_project(kFixture);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "shop");
  ASSERT_EQ(r->models.size(), 3u);  // readme.SQL, .sql and notes.txt are no models
  const auto* orders = model(*r, "orders");
  const auto* stg_orders = model(*r, "stg_orders");
  const auto* stg_customers = model(*r, "stg_customers");
  // Stops the test here if a lookup gave null, since the pointers are dereferenced below.
  ASSERT_TRUE(orders && stg_orders && stg_customers);

  EXPECT_EQ(orders->path, "models/marts/orders.sql");
  // 'legacy' is collected as a ref although it does not appear in the stripped SQL below. No model
  // has that name, which gives the single warning checked at the end.
  EXPECT_EQ(orders->refs, (std::vector<std::string>{"legacy", "stg_orders", "stg_customers"}));
  EXPECT_EQ(orders->sql,
            "\nselect o.id, c.name, o.amount\nfrom stg_orders o\njoin stg_customers c on c.id = o.customer_id\n\n"
            "where o.amount > 0\n\n");
  EXPECT_EQ(orders->materialization, "table");
  EXPECT_EQ(orders->description, "Order facts");

  // A source call is replaced by source name, underscore and table name: raw and customers become
  // raw_customers. A ref becomes the bare model name, as in the orders SQL above.
  EXPECT_EQ(stg_customers->sql, "\nselect id, name from raw_customers\n");
  ASSERT_EQ(stg_customers->sources.size(), 1u);
  EXPECT_EQ(stg_customers->sources[0].source_name, "raw");
  EXPECT_EQ(stg_customers->sources[0].table_name, "customers");
  EXPECT_FALSE(stg_customers->materialization);  // config() in the SQL is not evaluated
  EXPECT_FALSE(stg_customers->description);
  EXPECT_EQ(stg_orders->description, "Staged orders");
  EXPECT_EQ(stg_orders->materialization, "view");

  ASSERT_EQ(r->build_order.size(), 3u);
  // Only the last place is fixed. orders refs both staging models, and their order between
  // themselves is left open.
  EXPECT_EQ(r->build_order.back(), "orders");
  EXPECT_EQ(r->warnings, (std::vector<std::string>{"Model 'orders' references 'legacy' which is not found in the project"}));
}

TEST(DbtFixture, SerializedKeys) {
  auto r = qd::parse_project(kFixture);
  ASSERT_TRUE(r);
  nlohmann::json v = quorlane::record::to_json(*r);
  for (const auto& m : v["models"]) {
    std::vector<std::string> keys;
    // nlohmann::json keeps object keys sorted by default, so the expected list is alphabetical and
    // not in field order.
    for (const auto& [k, x] : m.items()) keys.push_back(k);
    if (m["name"] == "stg_customers") {
      // description and materialization are unset for this model and their keys are left out
      // altogether, while an empty refs list is still written as an empty array.
      EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "raw_sql", "refs", "sources", "sql"}));
      EXPECT_EQ(m["sources"][0], (nlohmann::json{{"source_name", "raw"}, {"table_name", "customers"}}));
      EXPECT_EQ(m["refs"], nlohmann::json::array());
    }
    if (m["name"] == "orders") {
      EXPECT_EQ(m["materialization"], "table");
    }
  }
  EXPECT_TRUE(v.contains("build_order") && v.contains("warnings") && v["name"] == "shop");
}

TEST(DbtReferences, CollectInOrderWithDuplicates) {
  const auto& ref = qd::reference_pattern();
  // The third call opens with a single quote and closes with a double one, and still counts: the
  // pattern does not require the quotes to match. The repeated 'a' is kept.
  EXPECT_EQ(qd::collect_refs(ref, "select * from {{ ref('a') }} join {{ref( \"b\" )}} join {{ ref('a\") }}"),
            (std::vector<std::string>{"a", "b", "a"}));
  // The two-argument form with a package name is not collected as a ref.
  EXPECT_TRUE(qd::collect_refs(ref, "{{ ref('pkg', 'm') }} select 1").empty());
  auto src = qd::collect_sources(qd::source_pattern(), "{{ source('raw','orders') }} {{source( 'a' , \"b\" )}}");
  ASSERT_EQ(src.size(), 2u);
  EXPECT_EQ(src[1], (std::pair<std::string, std::string>{"a", "b"}));
}

TEST(DbtProject, JinjaStripping) {
  Project p;
  p.write("dbt_project.yml", "name: x\n");
  // Four cases in one text: a config call on one line is removed, one that spans lines stays as it
  // is, a ref with a package is removed without being collected, and a comment is removed although
  // the ref inside it is still collected. Newlines around the removed parts remain, hence the
  // leading one in the result.
  p.write("models/m.sql",
          "{{ config(materialized='table') }}\n{{ config(\n  materialized='view') }}\n{{ ref('pkg', 'm') }}x\n"
          "{# {{ ref('x') }} #}y\n");
  auto r = p.parse();
  ASSERT_EQ(r.models.size(), 1u);
  EXPECT_EQ(r.models[0].sql, "\n{{ config(\n  materialized='view') }}\nx\ny\n");
  EXPECT_EQ(r.models[0].refs, (std::vector<std::string>{"x"}));
}

TEST(DbtProject, ModelPathsChoice) {
  Project p;
  p.write("sql_models/a.sql", "select 1");
  p.write("src/b.sql", "select 2");
  p.write("models/c.sql", "select 3");
  // With both keys given as lists, model-paths wins, so only a.sql is found. There is no name key,
  // so the name falls back to "unknown".
  p.write("dbt_project.yml", "model-paths: [sql_models]\nsource-paths: [src]\n");
  auto r = p.parse();
  EXPECT_EQ(r.name, "unknown");
  ASSERT_EQ(r.models.size(), 1u);
  EXPECT_EQ(r.models[0].name, "a");
  // A plain string is not accepted for model-paths, so the choice moves on to source-paths and
  // finds b.sql.
  p.write("dbt_project.yml", "model-paths: sql_models\nsource-paths: [src]\n");
  EXPECT_EQ(p.parse().models.at(0).name, "b");
  // A document that is not a mapping is no error: it acts as if no keys were set, and the default
  // models directory is used.
  p.write("dbt_project.yml", "- a list\n");
  EXPECT_EQ(p.parse().models.at(0).name, "c");
  p.write("dbt_project.yml", "name: proj\nmodel-paths: [1, 2]\n");
  auto none = p.parse();
  EXPECT_EQ(none.name, "proj");
  EXPECT_TRUE(none.models.empty() && none.build_order.empty());
  EXPECT_EQ(none.warnings, (std::vector<std::string>{"No model directories found"}));
}

TEST(DbtProject, FileNamesAndSubdirectories) {
  Project p;
  p.write("dbt_project.yml", "name: x\n");
  // Only the final .sql is dropped, so the earlier dot stays in the name. Subdirectories show up
  // in the path but not in the name, and the upper-case extension is not matched.
  p.write("models/my.model.sql", "select 1");
  p.write("models/deep/er/inner.sql", "select 2");
  p.write("models/orders.SQL", "select 3");
  auto r = p.parse();
  ASSERT_EQ(r.models.size(), 2u);
  EXPECT_TRUE(model(r, "my.model"));
  ASSERT_TRUE(model(r, "inner"));
  EXPECT_EQ(model(r, "inner")->path, "models/deep/er/inner.sql");
}

// File names need not be UTF-8: each bad byte of a path reads as U+FFFD, overlong and
// surrogate forms included, so the result stays valid text.
TEST(DbtProject, PathsThatAreNotUtf8) {
  Project p;
  p.write("dbt_project.yml", "name: x\n");
  // The literals are split because a hex escape takes every hex digit that follows, so the a, b or
  // c of the file name would become part of the escape.
  p.write("models/\xFF" "a.sql", "select 1");
  p.write("models/\xED\xA0\x80" "b.sql", "select 2");
  p.write("models/\xC0\xAF" "c.sql", "select 3");
  auto r = p.parse();
  std::vector<std::string> paths;
  for (const auto& m : r.models) {
    EXPECT_EQ(m.name, "unknown");
    paths.push_back(m.path);
  }
  // Sorting removes the dependence on listing order. A letter sorts before the first byte of
  // U+FFFD, so names with fewer bad bytes come first: one for a, two for c, three for b.
  std::sort(paths.begin(), paths.end());
  const std::string bad = "\xEF\xBF\xBD";
  EXPECT_EQ(paths, (std::vector<std::string>{"models/" + bad + "a.sql", "models/" + bad + bad + "c.sql",
                                             "models/" + bad + bad + bad + "b.sql"}));
}

TEST(DbtProject, BuildOrderAndCycles) {
  Project p;
  p.write("dbt_project.yml", "name: x\n");
  p.write("models/base.sql", "select 1");
  // The doubled ref must not keep mid waiting after base is placed, yet refs still lists both
  // occurrences.
  p.write("models/mid.sql", "select * from {{ ref('base') }} join {{ ref('base') }}");
  // A ref to an unknown model does not hold top back: it is ordered right after mid. Each
  // occurrence gives its own warning, so two are expected.
  p.write("models/top.sql", "select * from {{ ref('mid') }} join {{ ref('ghost') }} join {{ ref('ghost') }}");
  p.write("models/a.sql", "select * from {{ ref('b') }}");
  p.write("models/b.sql", "select * from {{ ref('a') }}");
  p.write("models/self.sql", "select * from {{ ref('self') }}");
  auto r = p.parse();
  ASSERT_EQ(r.build_order.size(), 6u);
  EXPECT_LT(position(r.build_order, "base"), position(r.build_order, "mid"));
  EXPECT_LT(position(r.build_order, "mid"), position(r.build_order, "top"));
  EXPECT_EQ(model(r, "mid")->refs, (std::vector<std::string>{"base", "base"}));
  // The unordered models come last, in model order.
  std::vector<std::string> tail(r.build_order.begin() + 3, r.build_order.end());
  std::vector<std::string> expected_tail;
  // The expected tail is taken from r.models because the order of the models is not fixed by the
  // test.
  for (const auto& m : r.models)
    if (m.name == "a" || m.name == "b" || m.name == "self") expected_tail.push_back(m.name);
  EXPECT_EQ(tail, expected_tail);
  EXPECT_EQ(std::count(r.warnings.begin(), r.warnings.end(),
                       "Model 'top' references 'ghost' which is not found in the project"),
            2);
  EXPECT_EQ(r.warnings.back(), "Circular dependency detected in model refs");
}

TEST(DbtProject, LongChainsAndFansKeepTheirOrder) {
  // A chain written in reverse model order and a fan that waits on every chain link.
  Project p;
  p.write("dbt_project.yml", "name: x\n");
  const int n = 300;
  std::string fan = "select 1";
  for (int i = 0; i < n; ++i) {
    const std::string name = "m" + std::to_string(1000 + i);
    // Each link refs the next higher number, m1000 to m1001 and so on, and m1299 refs nothing. The
    // build order must therefore run from m1299 down to m1000.
    p.write("models/" + name + ".sql", i + 1 < n ? "select * from {{ ref('m" + std::to_string(1001 + i) + "') }}"
                                                 : std::string("select 1"));
    fan += " {{ ref('" + name + "') }}";
  }
  p.write("models/fan.sql", fan);
  auto r = p.parse();
  ASSERT_EQ(r.build_order.size(), static_cast<std::size_t>(n + 1));
  // Exactly one model is ready at each step, so the whole order can be checked: index 0 is m1299
  // and index 299 is m1000.
  for (int i = 0; i < n; ++i) EXPECT_EQ(r.build_order[i], "m" + std::to_string(1000 + n - 1 - i));
  EXPECT_EQ(r.build_order.back(), "fan");
  EXPECT_TRUE(r.warnings.empty());
}

TEST(DbtProject, OnlyRegularFilesAreRead) {
  // A FIFO never delivers an end of file: opening or reading one would wait forever.
  Project p;
  p.write("dbt_project.yml", "name: x\n");
  p.write("models/real.sql", "select 1");
  // mkfifo does not create parent directories, so sub has to exist first.
  fs::create_directories(fs::path(p.root()) / "models" / "sub");
  for (const char* name : {"models/pipe.sql", "models/sub/schema.yml"})
    ASSERT_EQ(::mkfifo((fs::path(p.root()) / name).c_str(), 0600), 0) << name;
  // If a pipe were opened, this call would hang rather than fail an expectation. Pipes below
  // models are passed over without a warning, while one in place of dbt_project.yml is an error.
  auto r = p.parse();
  ASSERT_EQ(r.models.size(), 1u);
  EXPECT_EQ(r.models[0].name, "real");
  EXPECT_TRUE(r.warnings.empty());
  Project q;
  ASSERT_EQ(::mkfifo((fs::path(q.root()) / "dbt_project.yml").c_str(), 0600), 0);
  auto fifo = qd::parse_project(q.root());
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error(), "Failed to read dbt_project.yml: not a regular file");
}

TEST(DbtProject, SchemaFilesLastOneWins) {
  Project p;
  p.write("dbt_project.yml", "name: x\n");
  p.write("models/m.sql", "select 1");
  p.write("models/a/schema.yaml", "models:\n  - name: m\n    description: first\n");
  p.write("models/b/x_schema.yml", "models:\n  - name: m\n    config: {materialized: table}\n");
  // The prefixed form is accepted with the .yml ending only. If this file were read last, its
  // description would break the check below.
  p.write("models/c/x_schema.yaml", "models:\n  - name: m\n    description: never read\n");
  p.write("models/d/schema.yml", "models: [\n");  // broken: skipped silently
  auto r = p.parse();
  ASSERT_EQ(r.models.size(), 1u);
  // Which of the two readable files comes last depends on the listing order.
  const auto& m = r.models[0];
  // The later entry replaces the earlier one as a whole. Description and materialization come from
  // different files and must not appear together.
  EXPECT_TRUE((m.description == "first" && !m.materialization) || (!m.description && m.materialization == "table"));
  EXPECT_TRUE(r.warnings.empty());
}

TEST(DbtProject, Failures) {
  Project p;
  auto missing = qd::parse_project(p.root());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to read dbt_project.yml: No such file or directory (os error 2)");
  p.write("dbt_project.yml", "name: [unclosed\n");
  auto bad = qd::parse_project(p.root());
  ASSERT_FALSE(bad);
  // rfind with position 0 tests for a prefix. The rest of the message is left open.
  EXPECT_EQ(bad.error().rfind("Failed to parse dbt_project.yml: ", 0), 0u) << bad.error();
  // An empty project file is an error, unlike a list document, which falls back to the defaults.
  p.write("dbt_project.yml", "");
  EXPECT_EQ(qd::parse_project(p.root()).error(), "Failed to parse dbt_project.yml: EOF while parsing a value");
  p.write("dbt_project.yml", "name: a\n---\nname: b\n");
  EXPECT_EQ(qd::parse_project(p.root()).error(),
            "Failed to parse dbt_project.yml: deserializing from YAML containing more than one document is not supported");
}

TEST(DbtProject, UnreadableModelBecomesAWarning) {
  Project p;
  p.write("dbt_project.yml", "name: x\n");
  p.write("models/bad.sql", "select '\xff'");
  p.write("models/good.sql", "select * from {{ ref('bad') }}");
  auto r = p.parse();
  ASSERT_EQ(r.models.size(), 1u);
  // The unreadable model is dropped from the project, so a ref to it then counts as unknown. Read
  // warnings come before ref warnings.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"Failed to read models/bad.sql: stream did not contain valid UTF-8",
                                                  "Model 'good' references 'bad' which is not found in the project"}));
}

TEST(DbtProject, NothingOutsideTheProjectIsRead) {
  Project outside, p;
  outside.write("secret.sql", "select secret");
  outside.write("models/other.sql", "select other");
  outside.write("schema.yml", "models:\n  - name: inside\n    description: leaked\n");
  // Both temporary directories share a parent, so ../ plus the directory name reaches the other
  // project. The list tries a relative and an absolute way out beside the real models directory.
  p.write("dbt_project.yml", "name: x\nmodel-paths: [models, ../" + fs::path(outside.root()).filename().string() +
                                 "/models, " + outside.root() + "/models]\n");
  p.write("models/inside.sql", "select 1");
  fs::create_symlink(outside.root() + "/secret.sql", p.root() + "/models/link.sql");
  fs::create_symlink(outside.root(), p.root() + "/models/escape");
  fs::create_symlink(outside.root() + "/schema.yml", p.root() + "/models/schema.yml");
  fs::create_symlink(p.root() + "/models", p.root() + "/models/loop");  // a cycle ends cleanly
  auto r = p.parse();
  ASSERT_EQ(r.models.size(), 1u);
  EXPECT_EQ(r.models[0].name, "inside");
  // The linked schema file describes a model named inside, so a description here would show that
  // the link had been followed.
  EXPECT_FALSE(r.models[0].description);
  // A project file that is a link to elsewhere is not read either.
  Project q;
  fs::create_symlink(outside.root() + "/schema.yml", q.root() + "/dbt_project.yml");
  // The link target is valid YAML with a mapping at the top, so the failure comes from the link
  // and not from the content.
  EXPECT_FALSE(qd::parse_project(q.root()));
}

TEST(DbtYaml, GenericValueResolution) {
  auto v = quorlane::schema::yaml::load_generic(
      "a: 010\nb: 0x10\nc: 1e3\nd: -5\ne: 'true'\nf: ~\ng: .nan\nh: -0o17\ni: +12\nj: 0123.5\n");
  ASSERT_TRUE(v) << v.error();
  // A leading zero keeps a whole number as a string, but 0123.5 below is still read as a float.
  // Signs and the 0x and 0o prefixes are understood: -0o17 is -15.
  EXPECT_EQ((*v)["a"], "010");
  EXPECT_EQ((*v)["b"], 16u);
  EXPECT_TRUE((*v)["c"].is_number_float());
  EXPECT_EQ((*v)["c"].get<double>(), 1000.0);
  EXPECT_EQ((*v)["d"].get<std::int64_t>(), -5);
  EXPECT_EQ((*v)["e"], "true");
  EXPECT_TRUE((*v)["f"].is_null());
  EXPECT_TRUE(std::isnan((*v)["g"].get<double>()));
  // NaN compares unequal to everything, so its sign needs a check of its own.
  EXPECT_FALSE(std::signbit((*v)["g"].get<double>()));
  EXPECT_EQ((*v)["h"].get<std::int64_t>(), -15);
  EXPECT_EQ((*v)["i"], 12u);
  EXPECT_EQ((*v)["j"].get<double>(), 123.5);
}

TEST(DbtYaml, LimitsEndCleanly) {
  // The brackets are balanced, so the nesting depth is the only thing wrong with this input.
  std::string deep = "a: " + std::string(200, '[') + std::string(200, ']') + "\n";
  EXPECT_EQ(quorlane::schema::yaml::load_generic(deep).error(), "recursion limit exceeded");
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  // Each list holds ten aliases of the one before. a has 10 items, b expands to 100, and j would
  // reach 10^10 from a text of under a kilobyte, so the limit must stop the expansion early.
  for (char c = 'b'; c <= 'j'; ++c) {
    bomb += std::string(1, c) + ": &" + c + " [";
    for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", " : "") + "*" + prev;
    bomb += "]\n";
    prev = c;
  }
  EXPECT_EQ(quorlane::schema::yaml::load_generic(bomb).error(), "repetition limit exceeded");
  // The value is above the unsigned 64-bit maximum of about 1.8e19. It is rejected rather than
  // rounded to a float.
  EXPECT_EQ(quorlane::schema::yaml::load_generic("a: 99999999999999999999\n").error(),
            "invalid type: integer `99999999999999999999`, expected any YAML value");
}
