// The module's functions: one row each, with its Python signature, its docstring and the
// operation it calls. Binding and conversion happen before the operation runs.
#include "bindings/functions.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "bindings/args.hpp"
#include "bindings/class_methods.hpp"
#include "bindings/convert.hpp"
#include "bindings/dict_writer.hpp"
#include "bindings/module_support.hpp"
#include "bindings_common/entries.hpp"
#include "bindings_common/names.hpp"
#include "telemetry/telemetry.hpp"

namespace quorlane::py {
namespace {

namespace b = quorlane::bindings;
namespace tm = quorlane::telemetry;

using Handler = Ref (*)(const Args&);

// One row of the table. Exactly one of handler and no_args is set, and make_defs picks the calling
// convention by testing handler. sig.name and doc must outlive the module's functions, because the
// method definitions keep these pointers; literals do.
struct Function {
  Signature sig;
  const char* doc;  // text signature, "--", empty line, description
  Handler handler;  // nullptr: takes no arguments at all
  Ref (*no_args)();
};

// Common ending of a handler: unwrap raises the Python exception for a failed result, so to_py is
// reached with a value alone.
template <class R>
Ref value(b::BindingResult<R> r) {
  return to_py(unwrap(std::move(r)));
}
Ref none() { return Ref::borrow(Py_None); }

// A transpile record that left original_sql to its caller. A long script is held as few times
// as can be: the input's UTF-8 form goes before the result is built, each written statement
// goes once its str is made, and the dict takes the caller's str itself (an exact str of it
// for a subclass).
Ref transpile_to_py(sqlbridge::TranspileResult r, const TextInPlace& input) {
  // For an exact str this is the caller's object with one more reference. It is held in a Ref
  // because TakenField below just borrows the pointer.
  Ref original = Ref::check(PyUnicode_FromObject(input.object));
  // The operation has already returned, and nothing below reads input.text, which is empty from
  // here on.
  input.release_text();
  // The statements leave the record so that each can be freed alone. A moved-from vector has no
  // specified content, so it is cleared before the record is described.
  std::vector<std::string> texts = std::move(r.transpiled_sql);
  r.transpiled_sql.clear();
  Ref list = Ref::check(PyList_New(static_cast<Py_ssize_t>(texts.size())));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), str(texts[i]).release());  // steals
    // Swapping with an empty temporary gives the buffer back, which clear() need not do. With
    // three statements, the first two buffers are gone by the time the third str is made.
    std::string().swap(texts[i]);
  }
  // DictWriter finds these by key text, so the names must match the record's field names;
  // otherwise the dict would show the emptied fields. original and list stay alive until the dict
  // holds its own references.
  const TakenField taken[] = {{"original_sql", original.get()}, {"transpiled_sql", list.get()}};
  return to_py_taking(r, taken);
}

// The same for a format record: the written text goes once its str is made.
Ref format_to_py(sqlbridge::FormatResult r, const TextInPlace& input) {
  Ref original = Ref::check(PyUnicode_FromObject(input.object));
  input.release_text();
  // The str must be made before the swap below empties formatted_sql.
  Ref formatted = str(r.formatted_sql);
  std::string().swap(r.formatted_sql);
  const TakenField taken[] = {{"original_sql", original.get()}, {"formatted_sql", formatted.get()}};
  return to_py_taking(r, taken);
}

// Shared parameters, copied into the signatures below. They stand above kFunctions because objects
// of one source file that need run-time initialization get it in order of definition.
const Param kSql{"sql", Conv::Text};
// A handler must read this one with text_in_place(0): the bound value is a TextInPlace, and
// text(0) would throw std::bad_variant_access.
const Param kSqlInPlace{"sql", Conv::TextView};
const Param kSchema{"schema", Conv::Schema};
// The default is what a.text(i) yields when the argument is omitted. The pointer is stored as is,
// so d must outlive the table, as a literal does.
Param dialect_default(const char* d) { return {"dialect", Conv::TextDefault, d}; }
const Param kDepth{"depth", Conv::TextDefault, "full"};

// Handlers read arguments by index: positional parameters count from 0 and keyword-only ones go on
// after them, so inserting a parameter shifts the later indices of its row. The accessor must also
// fit the parameter's Conv; neither mistake is caught at compile time. The array size must equal
// the number of rows, since a missing row would be left empty, with a null name and no function to
// call. Only validate hands on the schema's key along with the schema.
const std::array<Function, 39> kFunctions = {{
    {{"validate", {kSql, kSchema}, 2, {}},
     "validate(sql, schema)\n--\n\nValidate SQL against a schema. Returns a dict with `valid`, `errors`, `warnings`.",
     [](const Args& a) { return value(b::validate(a.text(0), a.schema(1), a.schema_key(1))); }, nullptr},
    {{"explain", {kSql, kSchema}, 2, {}},
     "explain(sql, schema)\n--\n\nExplain a SQL query: plan steps, column lineage, cost signals.",
     [](const Args& a) { return value(b::explain(a.text(0), a.schema(1))); }, nullptr},
    {{"fix", {kSql, kSchema, {"max_iterations", Conv::U64Default, nullptr, 5}}, 2, {}},
     "fix(sql, schema, max_iterations=5)\n--\n\nAuto-fix SQL errors using fuzzy matching and iterative re-validation.",
     [](const Args& a) { return value(b::fix(a.text(0), a.schema(1), a.u64(2))); }, nullptr},
    {{"check_policy", {kSql, kSchema, {"policy_json", Conv::Text}}, 3, {}},
     "check_policy(sql, schema, policy_json)\n--\n\nCheck SQL against policy guardrails. `policy_json` is a JSON "
     "string of PolicyConfig.",
     [](const Args& a) { return value(b::check_policy(a.text(0), a.schema(1), a.text(2))); }, nullptr},
    {{"transpile", {kSqlInPlace, {"source", Conv::Text}, {"target", Conv::Text}}, 3, {}},
     "transpile(sql, source, target)\n--\n\nTranspile SQL from one dialect to another.",
     [](const Args& a) {
       // A reference into a, which lives until the handler returns. The operation gets the text as
       // a view and finishes before transpile_to_py, which then drops the UTF-8 form through this
       // same reference.
       const TextInPlace& sql = a.text_in_place(0);
       return transpile_to_py(unwrap(b::transpile(sql.text, a.text(1), a.text(2), sqlbridge::InputCopy::Leave)), sql);
     },
     nullptr},
    {{"format_sql", {kSqlInPlace, dialect_default("generic")}, 1, {}},
     "format_sql(sql, dialect=\"generic\")\n--\n\nFormat / pretty-print SQL for a dialect.",
     [](const Args& a) {
       const TextInPlace& sql = a.text_in_place(0);
       return format_to_py(unwrap(b::format_sql(sql.text, a.text(1), sqlbridge::InputCopy::Leave)), sql);
     },
     nullptr},
    {{"extract_metadata", {kSql, dialect_default("generic")}, 1, {}},
     "extract_metadata(sql, dialect=\"generic\")\n--\n\nExtract metadata (tables, columns, functions) from SQL.",
     [](const Args& a) { return value(b::extract_metadata(a.text(0), a.text(1))); }, nullptr},
    {{"extract_output_columns", {kSql, dialect_default("generic")}, 1, {}},
     "extract_output_columns(sql, dialect=\"generic\")\n--\n\nExtract the output column names from a SQL SELECT list.",
     [](const Args& a) { return value(b::extract_output_columns(a.text(0), a.text(1))); }, nullptr},
    {{"compare_queries", {{"left_sql", Conv::Text}, {"right_sql", Conv::Text}, dialect_default("generic")}, 2, {}},
     "compare_queries(left_sql, right_sql, dialect=\"generic\")\n--\n\nCompare two SQL queries structurally.",
     [](const Args& a) { return value(b::compare_queries(a.text(0), a.text(1), a.text(2))); }, nullptr},
    {{"lint", {kSqlInPlace, kSchema}, 2, {}},
     "lint(sql, schema)\n--\n\nLint SQL for anti-patterns (SELECT *, missing WHERE, etc.).",
     [](const Args& a) {
       // Here the text is not released: to_py compares the record's texts with sql.text and uses
       // the caller's str for an equal one, so the view must stay valid until the dict is done.
       const TextInPlace& sql = a.text_in_place(0);
       return to_py(unwrap(b::lint(sql.text, a.schema(1))), &sql);
     },
     nullptr},
    {{"scan_sql", {kSql}, 1, {}}, "scan_sql(sql)\n--\n\nScan SQL for injection threats (10 detection rules).",
     [](const Args& a) { return value(b::scan_sql(a.text(0))); }, nullptr},
    {{"is_safe", {kSql}, 1, {}}, "is_safe(sql)\n--\n\nQuick boolean check: is this SQL safe from injection?",
     [](const Args& a) { return value(b::is_safe(a.text(0))); }, nullptr},
    {{"classify_pii", {kSchema}, 1, {}}, "classify_pii(schema)\n--\n\nClassify schema columns for PII exposure.",
     [](const Args& a) { return value(b::classify_pii(a.schema(0))); }, nullptr},
    {{"check_query_pii", {kSql, kSchema}, 2, {}},
     "check_query_pii(sql, schema)\n--\n\nCheck if a query accesses PII columns.",
     [](const Args& a) { return value(b::check_query_pii(a.text(0), a.schema(1))); }, nullptr},
    {{"check_semantics", {kSql, kSchema}, 2, {}},
     "check_semantics(sql, schema)\n--\n\nRun semantic validation rules (cartesian products, wrong JOINs, NULL misuse).",
     [](const Args& a) { return value(b::check_semantics(a.text(0), a.schema(1))); }, nullptr},
    {{"resolve_term", {{"term", Conv::Text}, kSchema}, 2, {}},
     "resolve_term(term, schema)\n--\n\nResolve a business term to schema elements via fuzzy matching.",
     [](const Args& a) { return value(b::resolve_term(a.text(0), a.schema(1))); }, nullptr},
    {{"analyze_tags", {kSql, dialect_default("snowflake"), {"skip_tags", Conv::OptList}}, 1, {}},
     "analyze_tags(sql, dialect=\"snowflake\", skip_tags=None)\n--\n\nAnalyze SQL for anti-patterns using the "
     "vernatic-sql tag engine.\n\nReturns a dict with `parse_ok` (bool) and `results` (list of tag dicts).\n"
     "Each tag dict has `tag_name`, `triggered`, and `reports`.",
     [](const Args& a) { return value(b::analyze_tags(a.text(0), a.text(1), a.opt_list(2))); }, nullptr},
    {{"column_lineage",
      {kSql},
      1,
      {dialect_default("generic"), {"schema", Conv::OptSchema}, {"default_database", Conv::OptText},
       {"default_schema", Conv::OptText}, kDepth}},
     "column_lineage(sql, *, dialect=\"generic\", schema=None, default_database=None, default_schema=None, "
     "depth=\"full\")\n--\n\nCompute column-level lineage for a SQL query.\n\n"
     "Returns a dict with `column_dict` (output->sources mapping),\n"
     "`column_lineage` (detailed edge list), `tier`, and `depth`.\n\n"
     "Works without `init()`.\n\n"
     "Pass `default_database` and `default_schema` to qualify unqualified table\n"
     "references (important for Snowflake lineage matching).\n\n"
     "The `depth` parameter controls how much detail is returned:\n"
     "- `\"basic\"`: direct source\u2192target edges only\n"
     "- `\"deep\"`: includes transformation metadata (lens_type, lens_code)\n"
     "- `\"full\"` (default): everything including indirect edges",
     [](const Args& a) {
       // sql is 0 and the keyword-only parameters follow: dialect 1, schema 2, default_database 3,
       // default_schema 4, depth 5. The operation takes depth before the schema, so the indices do
       // not run in order.
       return value(b::column_lineage(a.text(0), a.text(1), a.text(5), a.opt_schema(2), a.opt_text(3), a.opt_text(4)));
     },
     nullptr},
    {{"track_lineage", {{"queries", Conv::List}, kSchema}, 2, {kDepth}},
     "track_lineage(queries, schema, *, depth=\"full\")\n--\n\nTrack column-level lineage across multiple queries.\n\n"
     "Works without `init()`.\n\n"
     "The `depth` parameter mirrors `column_lineage`: `\"basic\"`, `\"deep\"`, or `\"full\"` (default).",
     [](const Args& a) {
       // The state is read for the operation's last argument and is no condition here: the
       // operation is called either way.
       bool initialized = tm::is_initialized();
       return value(b::track_lineage(a.list(0), a.schema(1), a.text(2), initialized));
     },
     nullptr},
    {{"diff_lineage",
      {{"before_sql", Conv::Text}, {"after_sql", Conv::Text}},
      2,
      {dialect_default("generic"), {"schema", Conv::OptSchema}, {"default_database", Conv::OptText},
       {"default_schema", Conv::OptText}, kDepth}},
     "diff_lineage(before_sql, after_sql, *, dialect=\"generic\", schema=None, default_database=None, "
     "default_schema=None, depth=\"full\")\n--\n\nCompute diff-aware column lineage between two SQL queries.\n\n"
     "Returns a dict with `added_columns`, `removed_columns`,\n"
     "`modified_columns`, `affected_downstream`, `before`, and `after`.\n\n"
     "Works without `init()`.",
     [](const Args& a) {
       // Two positional texts come first, so each keyword-only index is one higher than in
       // column_lineage: dialect 2, schema 3, default_database 4, default_schema 5, depth 6.
       return value(b::diff_lineage(a.text(0), a.text(1), a.text(2), a.text(6), a.opt_schema(3), a.opt_text(4),
                                    a.opt_text(5)));
     },
     nullptr},
    {{"check_equivalence", {{"sql_a", Conv::Text}, {"sql_b", Conv::Text}, kSchema, {"dialect", Conv::OptText}}, 3, {}},
     "check_equivalence(sql_a, sql_b, schema, dialect=None)\n--\n\nCheck two SQL queries for semantic equivalence.\n\n"
     "`dialect` is an optional parsing-dialect hint (e.g. `\"duckdb\"`, `\"snowflake\"`,\n"
     "`\"bigquery\"`, `\"postgres\"`) that overrides the dialect declared on the schema.\n"
     "Pass it when comparing compiled warehouse SQL whose schema carries no dialect, so\n"
     "dialect-specific syntax parses and the pair is decidable instead of abstaining.",
     [](const Args& a) { return value(b::check_equivalence(a.text(0), a.text(1), a.schema(2), a.opt_text(3))); },
     nullptr},
    {{"correct", {kSql, kSchema}, 2, {}},
     "correct(sql, schema)\n--\n\nIterative correction protocol: propose-verify-refine loop.",
     [](const Args& a) { return value(b::correct(a.text(0), a.schema(1))); }, nullptr},
    {{"evaluate", {kSql, kSchema}, 2, {}}, "evaluate(sql, schema)\n--\n\nSQL quality scoring and grading (A-F scale).",
     [](const Args& a) { return value(b::evaluate(a.text(0), a.schema(1))); }, nullptr},
    {{"complete", {kSql, {"cursor_pos", Conv::U64}, kSchema}, 3, {}},
     "complete(sql, cursor_pos, schema)\n--\n\nSQL completion engine: suggest tables, columns, functions, keywords at "
     "cursor position.",
     [](const Args& a) { return value(b::complete(a.text(0), a.u64(1), a.schema(2))); }, nullptr},
    {{"rewrite", {kSql, kSchema}, 2, {}}, "rewrite(sql, schema)\n--\n\nSuggest query rewrites and optimizations.",
     [](const Args& a) { return value(b::rewrite(a.text(0), a.schema(1))); }, nullptr},
    {{"generate_tests", {kSql, kSchema}, 2, {}},
     "generate_tests(sql, schema)\n--\n\nGenerate test cases for a SQL query (boundary values, NULLs, edge cases).",
     [](const Args& a) { return value(b::generate_tests(a.text(0), a.schema(1))); }, nullptr},
    {{"analyze_migration", {kSql, kSchema}, 2, {}},
     "analyze_migration(sql, schema)\n--\n\nAnalyze migration safety (data loss, type narrowing, missing defaults).",
     [](const Args& a) { return value(b::analyze_migration(a.text(0), a.schema(1))); }, nullptr},
    {{"parse_dbt_project", {{"project_dir", Conv::Text}}, 1, {}},
     "parse_dbt_project(project_dir)\n--\n\nParse a dbt project directory.",
     [](const Args& a) { return value(b::parse_dbt_project(a.text(0))); }, nullptr},
    {{"optimize_context", {kSchema}, 1, {}},
     "optimize_context(schema)\n--\n\nOptimize schema for context window (5-level progressive disclosure).",
     [](const Args& a) { return value(b::optimize_context(a.schema(0))); }, nullptr},
    {{"optimize_for_query", {kSql, kSchema}, 2, {}},
     "optimize_for_query(sql, schema)\n--\n\nOptimize schema for a specific query (prune to relevant tables/columns).",
     [](const Args& a) { return value(b::optimize_for_query(a.text(0), a.schema(1))); }, nullptr},
    {{"prune_schema", {kSql, kSchema}, 2, {}},
     "prune_schema(sql, schema)\n--\n\nPrune schema to only tables/columns referenced by a SQL query.",
     [](const Args& a) { return value(b::prune_schema(a.text(0), a.schema(1))); }, nullptr},
    {{"diff_schemas", {{"old_schema", Conv::Schema}, {"new_schema", Conv::Schema}}, 2, {}},
     "diff_schemas(old_schema, new_schema)\n--\n\nDiff two schemas with breaking change detection.",
     [](const Args& a) { return value(b::diff_schemas(a.schema(0), a.schema(1))); }, nullptr},
    {{"import_ddl", {{"ddl", Conv::Text}, dialect_default("generic")}, 1, {}},
     "import_ddl(ddl, dialect=\"generic\")\n--\n\nImport DDL into a Schema.", import_ddl_function, nullptr},
    {{"export_ddl", {kSchema}, 1, {}}, "export_ddl(schema)\n--\n\nExport schema as CREATE TABLE DDL statements.",
     [](const Args& a) { return value(b::export_ddl(a.schema(0))); }, nullptr},
    {{"schema_fingerprint", {kSchema}, 1, {}},
     "schema_fingerprint(schema)\n--\n\nCompute a SHA-256 fingerprint of the schema (for caching/change detection).",
     [](const Args& a) { return value(b::schema_fingerprint(a.schema(0))); }, nullptr},
    {{"introspection_sql", {{"db_type", Conv::Text}, {"database", Conv::Text}, {"schema_name", Conv::OptText}}, 2, {}},
     "introspection_sql(db_type, database, schema_name=None)\n--\n\nGenerate INFORMATION_SCHEMA introspection queries "
     "for a database.",
     [](const Args& a) {
       auto schema_name = a.opt_text(2);
       // opt_text gives a view, while an optional std::string is passed on, so a given name is
       // copied. An absent one stays nullopt.
       auto r = b::introspection_sql(a.text(0), a.text(1),
                                     schema_name ? std::optional<std::string>(*schema_name) : std::nullopt);
       // Unlike unwrap, this turns Engine and Serialization errors into ValueError too. It does
       // not return, so r holds a value on the next line.
       if (!r) raise_py_value_err(r.error());
       return to_py(*r);
     },
     nullptr},
    {{"_init_sdk",
      {{"api_key", Conv::Text},
       {"tenant", Conv::Text},
       {"backend_url", Conv::Text},
       {"report_failures", Conv::Bool},
       {"telemetry", Conv::BoolDefault, nullptr, 0, true}},
      4,
      {}},
     "_init_sdk(api_key, tenant, backend_url, report_failures, telemetry=True)\n--\n\nInitialize the SDK with "
     "credentials. Called by Python `quorlane_core.init()`.",
     [](const Args& a) {
       // A returned refusal means the call failed, and its text becomes the RuntimeError. Index 3
       // is report_failures, which must be given; index 4 is telemetry, true when omitted because
       // the last member of its Param, default_bool, is set.
       if (auto refusal = tm::init_sdk(a.text(0), a.text(1), a.text(2), a.flag(3), a.flag(4)))
         raise(PyExc_RuntimeError, *refusal);
       return none();
     },
     nullptr},
    {{"_reset_sdk", {}, 0, {}}, "_reset_sdk()\n--\n\nReset SDK state. Exposed for test teardown only.", nullptr,
     [] {
       if (auto refusal = tm::reset_sdk()) raise(PyExc_RuntimeError, *refusal);
       return none();
     }},
    {{"_flush_sdk", {}, 0, {}},
     "_flush_sdk()\n--\n\nBest-effort flush: drain the queue, then shut down the worker thread.", nullptr, [] {
       // The wait can last seconds; other Python threads must run meanwhile.
       PyThreadState* saved = PyEval_SaveThread();
       // This thread does not hold the interpreter lock here, so no Python object may be touched.
       // An exception would skip PyEval_RestoreThread and unwind into guard without the lock, so
       // the call must stay non-throwing.
       tm::flush_sdk();  // never throws
       PyEval_RestoreThread(saved);
       return none();
     }},
}};

// The interpreter passes a C function no row number, so one function is instantiated per row, with
// the index fixed at compile time.
template <std::size_t I>
PyObject* call_with_args(PyObject*, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    const Function& f = kFunctions[I];
    // The bound Args is a temporary that lives to the end of this expression, so the references
    // and views a handler takes from it hold while it runs. If binding throws, the handler is not
    // called. release passes the owned reference on to the interpreter.
    return f.handler(bind_arguments(f.sig, args, kwargs)).release();
  });
}

// METH_NOARGS makes the interpreter refuse arguments itself, so nothing is bound and the row's sig
// supplies just the name. For a row with a handler, no_args is null and this must not be called.
template <std::size_t I>
PyObject* call_no_args(PyObject*, PyObject*) {
  return guard([] { return kFunctions[I].no_args().release(); });
}

// Builds one definition per row, in table order. Row 0, validate, has a handler and gets
// call_with_args<0>; row 38, _flush_sdk, has none and gets call_no_args<38>.
template <std::size_t... I>
std::array<PyMethodDef, sizeof...(I)> make_defs(std::index_sequence<I...>) {
  // The index arrives as a std::integral_constant, whose type carries the number, because the
  // value of an ordinary function parameter could not be used as a template argument.
  auto one = [](auto index) -> PyMethodDef {
    constexpr std::size_t i = decltype(index)::value;
    const Function& f = kFunctions[i];
    // A run-time test, as kFunctions is not a constant expression: both functions are compiled for
    // every row and one is chosen. The three-argument form needs the cast and both flags together.
    if (f.handler)
      return {f.sig.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&call_with_args<i>)),
              METH_VARARGS | METH_KEYWORDS, f.doc};
    return {f.sig.name, &call_no_args<i>, METH_NOARGS, f.doc};
  };
  return {one(std::integral_constant<std::size_t, I>{})...};
}

}  // namespace

void add_module_functions(PyObject* module) {
  // Static because PyCFunction_NewEx keeps a pointer to its definition instead of a copy; a local
  // array would leave the functions pointing at dead memory. No closing null entry is needed, as
  // the loop below goes over the array.
  static std::array<PyMethodDef, kFunctions.size()> defs = make_defs(std::make_index_sequence<kFunctions.size()>{});
  Ref module_name = Ref::check(PyModule_GetNameObject(module));
  for (PyMethodDef& def : defs) {
    // module becomes the function's __self__ and module_name its __module__; the function takes
    // its own references to both.
    Ref fn = Ref::check(PyCFunction_NewEx(&def, module, module_name.get()));
    // Reads the name back as a str object, the form in which it is handed to add_to_module.
    Ref name = Ref::check(PyObject_GetAttrString(fn.get(), "__name__"));
    add_to_module(module, name.get(), fn.get());
  }
}

}  // namespace quorlane::py
