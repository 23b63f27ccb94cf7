// The frame of column_lineage: comment removal, the nesting limit, the lineage worker, the
// statement tree and the main query, the phases in order, and the result.
#include <cstdio>
#include <set>
#include <cstdlib>

#include "base/utf8.hpp"
#include "engine/common/with_names.hpp"
#include "engine/front/calls.hpp"
#include "engine/front/names.hpp"
#include "engine/front/scopes.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/token.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/lineage/state.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/tree.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/nesting.hpp"
#include "sql/worker.hpp"

namespace quorlane::lineage {
namespace {

inline constexpr std::size_t kLineageStackSize = std::size_t{64} << 20;
inline constexpr std::size_t kParseRecursionLimit = vernatic::kNestingLimit;

// QUORLANE_PRINT_LINEAGE names the phases after which the output-column map is printed to
// stderr ("all", or names separated by commas); read once.
class PhasePrints {
 public:
  static const PhasePrints& get() {
    static const PhasePrints p(std::getenv("QUORLANE_PRINT_LINEAGE"));
    return p;
  }
  bool wants(std::string_view phase) const {
    if (all_) return true;
    for (const std::string& n : names_)
      if (n == phase) return true;
    return false;
  }
  bool empty() const { return !all_ && names_.empty(); }

 private:
  explicit PhasePrints(const char* value) {
    std::string_view v = value ? value : "";
    while (!v.empty()) {
      const std::size_t comma = v.find(',');
      std::string_view item = v.substr(0, comma);
      while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
      while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
      if (item == "all")
        all_ = true;
      else if (!item.empty())
        names_.emplace_back(item);
      if (comma == std::string_view::npos) break;
      v.remove_prefix(comma + 1);
    }
  }
  bool all_ = false;
  std::vector<std::string> names_;
};

void after_phase(const Build& b, std::string_view phase) {
  if (b.options.trace) b.options.trace(phase, b.column_dict);
  const PhasePrints& prints = PhasePrints::get();
  if (prints.empty() || !prints.wants(phase)) return;
  std::string block = "-- after ";
  block.append(phase).append("\n").append(dump_output_map(b.column_dict));
  std::fwrite(block.data(), 1, block.size(), stderr);
}

std::optional<std::vector<gsp::Statement>> parse_library(const std::string& text, SqlDialect dialect,
                                                         const schema::SchemaDefinition* schema) {
  const gsp::ParseOptions options{.recursion_limit = kParseRecursionLimit};
  auto first = gsp::parse_statements(text, gsp::dialect_for_queries(dialect), options);
  if (!first) {
    // A chain of joins whose constraints follow one another (a JOIN b JOIN c ON .. ON ..) is
    // read with its inner joins grouped, as the normaliser groups them; one chain a round.
    std::string grouped = text;
    for (int round = 0; round < 64; ++round) {
      std::string next = textnorm::run_pass(textnorm::PassId::RewriteGenericChainedJoinConstraints, grouped);
      if (next == grouped) break;
      grouped = std::move(next);
    }
    if (grouped != text) first = gsp::parse_statements(grouped, gsp::dialect_for_queries(dialect), options);
  }
  if (first) {
    for (gsp::Statement& st : *first) textnorm::read_equals_aliases(st, dialect);
    if (schema) front::read_column_first_calls(*first, *schema, gsp::dialect_for_queries(dialect));
    return std::move(*first);
  }
  auto second = gsp::parse_statements(text, gsp::Dialect::BigQuery, options);
  if (second) return std::move(*second);
  return std::nullopt;
}

// A name as the index resolves a text: its quoted parts in double quotes, so they keep their case.
std::string written_name(const gsp::ObjectName& name) {
  std::string out;
  for (const gsp::Ident& part : name.parts) {
    if (!out.empty()) out.push_back('.');
    out += part.quote ? front::quoted_part(part.value) : part.value;
  }
  return out;
}

// Every plain table a query names in its FROM lists, at any depth (a CTE's name among them).
std::vector<const gsp::NamedTable*> named_tables(const gsp::Query& q) {
  struct Collect : gsp::Visitor {
    std::vector<const gsp::NamedTable*> out;
    gsp::WalkControl table_factor(const gsp::TableFactor& f) override {
      if (const auto* n = f.as<gsp::NamedTable>(); n && !n->args) out.push_back(n);
      return gsp::WalkControl::Continue;
    }
  } c;
  gsp::walk(q, c);
  return std::move(c.out);
}

// The tables a query reads as a whole body (TABLE name), at any depth, and the names of its WITH
// queries, which such a body may name instead.
struct TableBodies : gsp::Visitor {
  std::vector<const gsp::ObjectName*> names;
  std::set<std::string> with_names;
  void body(const gsp::SetExpr& e) {
    if (const auto* t = e.as<gsp::TableStatement>()) names.push_back(&t->name);
    if (const auto* op = e.as<gsp::SetOperation>()) {
      body(*op->left);
      body(*op->right);
    }
  }
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    vernatic::maybe_grow([&] { body(q.body); });
    if (q.with)
      for (const gsp::Cte& cte : q.with->ctes) with_names.insert(unquoted_lower(cte.alias.value));
    return gsp::WalkControl::Continue;
  }
};

ColumnLineageResult assemble(Build& b) {
  ColumnLineageResult r;
  r.column_lineage.reserve(4 * b.column_dict.size());
  b.column_dict.for_each([&](const std::string& target, const SourceSet& sources) {
    std::vector<std::string> listed(sources.begin(), sources.end());
    const SourceSet* direct_set = b.secondary_dict ? b.secondary_dict->find(target) : nullptr;
    for (const std::string& s : listed) {
      const bool direct = !b.secondary_dict || (direct_set && direct_set->count(s));
      const bool indirect = b.include_indirect() && b.indirect_columns.count(s);
      ColumnLineageEdge edge{s, target, LineageType::Direct, LensType::NotSure, {}};
      if (direct) {
        auto lens = b.lens_map.find(target + '\0' + s);
        if (lens != b.lens_map.end()) {
          edge.lens_type = static_cast<LensType>(std::min<std::uint8_t>(lens->second.lens_type, 4));
          edge.lens_code = std::move(lens->second.steps);
          b.lens_map.erase(lens);
        }
        r.column_lineage.push_back(std::move(edge));
        if (indirect) r.column_lineage.push_back({s, target, LineageType::Indirect, LensType::NonSelect, {}});
      } else if (indirect) {
        r.column_lineage.push_back({s, target, LineageType::Indirect, LensType::NonSelect, {}});
      } else {
        r.column_lineage.push_back(std::move(edge));
      }
    }
    r.column_dict.emplace(target, std::move(listed));
  });
  b.column_dict.for_each([&](const std::string&, const SourceSet& sources) {
    for (const std::string& s : sources) {
      const auto parts = split_dots(s);
      if (parts.size() < 2) continue;
      // A qualified source is its table by the whole path: its last part alone may be the
      // default schema's table of that name, or none.
      const std::string* t = parts.size() == 2 ? b.schema.resolve(trim_double_quotes(parts[0]))
                                               : b.schema.resolve(s.substr(0, s.rfind('.')));
      if (!t) continue;
      if (parts.size() == 2)
        b.source_table_set.insert(*t);
      else
        b.source_table_set.insert(s.substr(0, s.rfind('.')));
    }
  });
  // A table is listed as the schema names it, not as its quoted source keys spell it:
  // "sales"."orders" is sales.orders, and "db"."sch"."t" is t read under the defaults db and sch.
  std::set<std::string> listed;
  for (const std::string& t : b.source_table_set) {
    const std::string* key = t.find('"') == std::string::npos ? nullptr : b.schema.resolve(t);
    std::string named = key ? qualify_table_with_defaults(*key, b) : std::string();
    listed.insert(key && unquoted_lower(named) == unquoted_lower(t) ? std::move(named) : t);
  }
  b.source_table_set = std::move(listed);
  r.source_tables.assign(b.source_table_set.begin(), b.source_table_set.end());
  for (const auto& [column, message] : b.thread_errors) r.errors.push_back(message);
  r.default_database = b.options.default_database;
  r.default_schema = b.options.default_schema;
  return r;
}

// The results' texts with the WITH queries' own names back (isolate_with_names).
void restore_names(ColumnLineageResult& r, std::string_view marker) {
  const auto restore = [marker](std::string& s) { s = restore_with_names(s, marker); };
  std::map<std::string, std::vector<std::string>> column_dict;
  for (auto& [column, sources] : r.column_dict) {
    for (std::string& s : sources) restore(s);
    column_dict[restore_with_names(column, marker)] = std::move(sources);
  }
  r.column_dict = std::move(column_dict);
  for (ColumnLineageEdge& e : r.column_lineage) {
    restore(e.source);
    restore(e.target);
    for (LensStep& step : e.lens_code) restore(step.expression);
  }
  for (std::string& s : r.source_tables) restore(s);
  for (std::string& s : r.errors) restore(s);
}

namespace {

// DUAL, the one-row table of a dialect that has one, which no schema lists.
bool reads_dual(const gsp::NamedTable& t, SqlDialect dialect) {
  return generator_dialect_facts(to_dialect_type(dialect)).dual_table && t.name.parts.size() == 1 &&
         !t.name.parts[0].quote && ascii_lower(t.name.parts[0].value) == "dual";
}

}  // namespace

ColumnLineageResult build(const std::string& sql_text, const SchemaIndex& schema, SqlDialect dialect,
                          const LineageOptions& options) {
  Build b(schema, dialect, options);
  b.sql_text = sql_text;
  b.statements = parse_library(b.sql_text, dialect, options.schema);
  // A table the schema lacks is said so, as validation says it, rather than read as whichever
  // table of the schema has the column.
  std::vector<std::string> missing;
  std::set<const std::string*> read;  // the paths of the schema tables the text names
  if (b.statements && options.schema) {
    const front::Scopes scopes(*b.statements, *options.schema, front::ScopeStyle::Tables);
    for (const front::Relation* t : scopes.tables()) {
      // Which table a name means is the catalogue's answer (find_named_table), not the wider
      // reach of the read checks: `sales.t` is not a bare key t of the default schema.
      const auto* named = t->factor ? t->factor->as<gsp::NamedTable>() : nullptr;
      const auto found = named ? front::find_named_table(*options.schema, named->name) : std::nullopt;
      if (named && !found && !reads_dual(*named, dialect)) missing.push_back("Table '" + t->shown + "' not found");
      if (found)
        if (const std::string* path = schema.path_of_key(*found->key)) read.insert(path);
    }
    // The main query reads a table it names only in a condition or a subquery as much as one whose
    // columns it shows. Taken before the statements are rewritten, which the scopes point into.
    std::vector<gsp::Statement> unused;
    if (const auto m = select_main_query(*b.statements, unused))
      for (const gsp::NamedTable* named : named_tables(m->written ? *m->written : *m->query))
        if (const front::Relation* r = scopes.named(named->name); r && r->kind == front::Relation::Kind::Table)
          if (const std::string* path = schema.resolve(written_name(named->name))) b.source_table_set.insert(*path);
    if (const auto m = select_main_query(*b.statements, unused)) {
      TableBodies bodies;
      gsp::walk(m->written ? *m->written : *m->query, bodies);
      for (const gsp::ObjectName* name : bodies.names)
        if (name->parts.size() > 1 || !bodies.with_names.count(unquoted_lower(name->parts.back().value)))
          if (const std::string* path = schema.resolve(written_name(*name))) b.source_table_set.insert(*path);
    }
  }
  const bool reordered = b.statements && order_with_entries(*b.statements, dialect);
  const std::optional<std::string> with_marker =
      b.statements ? isolate_with_names(*b.statements, dialect, b.sql_text,
                                        [&schema](std::string_view name) { return schema.resolve(name) != nullptr; })
                   : std::nullopt;
  b.with_marker = with_marker;
  const bool listed_tables =
      b.statements && name_table_column_lists(*b.statements, [&schema](std::string_view name) {
        const std::string* key = schema.resolve(name);
        return key ? schema.columns(*key) : nullptr;
      });
  const bool listed = (b.statements && name_listed_columns(*b.statements)) || listed_tables;
  const bool renamed = listed || with_marker || reordered;
  std::optional<MainQuery> main;
  if (b.statements) main = select_main_query(*b.statements, b.merge_source);
  const gsp::SetExpr* whole_body = nullptr;
  const gsp::Query* whole_query = nullptr;
  if (main && (has_filtering_side_within(*main->query) || has_row_test_join_within(*main->query))) {
    gsp::Query kept = *main->query;
    const bool dropped = drop_filtering_sides_within(kept);
    if (row_test_joins_as_exists(kept) || dropped) {
      whole_query = main->query;
      whole_body = &main->query->body;
      b.value_sides = std::move(kept);
      main->query = &*b.value_sides;
    }
  }

  // The engine reads the statement the builder describes: the text itself when that is one
  // query, else the main query as the parser prints it (as also when column lists were named).
  std::string engine_text = b.sql_text;
  if (main && (renamed || whole_body || !(main->is_statement && b.statements->size() == 1)))
    engine_text = gsp::to_sql(*main->query);
  if (options.analysis) {
    ColumnRecords found = options.analysis(engine_text, dialect);
    b.records = std::move(found.records);
    b.thread_errors = std::move(found.errors);
  }

  if (main && main->insert && main->target_columns.empty() && !main->insert->table_function) {
    // An INSERT without a column list fills its target's columns in order.
    const std::string* table = schema.resolve(display_name(main->insert->table));
    if (!table) table = schema.resolve(bare_table_name(display_name(main->insert->table)));
    if (table) main->target_columns = *schema.columns(*table);
  }
  if (main) {
    b.ctx.emplace(build_query_context(*main->query, std::move(main->target_columns)));
    b.ctx->whole_body_ = whole_body;
    b.ctx->whole_query_ = whole_query;
    b.ctx->names_beyond_places = main->names_beyond_places;
    b.ctx->view = main->view;
    b.ctx->insert = main->insert;
    Env env = b.env();
    build_subquery_lineage(*b.ctx, env);
  }

  resolve_records(b);
  after_phase(b, "records");
  if (b.ctx) {
    expand_wildcard_entries(b);
    after_phase(b, "wildcard-entries");
    projection_lineage(b);
    after_phase(b, "projection");
    empty_lineage_fallback(b);
    after_phase(b, "empty-fallback");
    merge_set_operation_branches(b);
    report_unreadable_columns(b);
    after_phase(b, "set-operations");
    split_outputs_of_one_name(b, true);
    apply_target_columns(b);
    after_phase(b, "target-columns");
    apply_wildcard_options(b);
    after_phase(b, "wildcard-options");
  }
  qualified_wildcard_text(b);
  after_phase(b, "wildcard-text");
  indirect_sources(b);
  after_phase(b, "indirect");
  refine_projection_items(b);
  after_phase(b, "projection-refinement");
  lambda_parameters_in_text(b);
  after_phase(b, "lambda-text");
  // Apart before the narrowing, which goes by name: a derived table's column of the name would
  // take every place's sources.
  split_outputs_of_one_name(b, false);
  narrow_sources(b);
  merged_column_values(b);
  record_field_values(b);
  lateral_correlations(b);
  after_phase(b, "narrowing");
  derived_column_usage(b);
  prune_ambiguous_sources(b);
  after_phase(b, "pruning");
  clean_up_column_map(b);
  after_phase(b, "cleanup");
  qualify_with_defaults(b);
  after_phase(b, "defaults");
  build_lens_map(b);
  repair_sources(b);
  after_phase(b, "repairs");
  union_of_wildcard_selects(b);
  after_phase(b, "wildcard-unions");
  wildcard_cleanup_and_refresh(b);
  after_phase(b, "wildcard-cleanup");
  split_outputs_of_one_name(b, false);
  list_outputs_reading_no_column(b);
  if (b.refused) b.column_dict = OutputMap();
  ColumnLineageResult r = assemble(b);
  if (!missing.empty()) {
    // A column of a missing table is no column of another table that happens to hold its name.
    const auto guessed = [&](const std::string& source) {
      const std::size_t dot = source.rfind('.');
      const std::string* path = dot == std::string::npos ? nullptr : schema.resolve(source.substr(0, dot));
      return path && !read.count(path);
    };
    for (auto& [column, sources] : r.column_dict) std::erase_if(sources, guessed);
    std::erase_if(r.column_lineage, [&](const ColumnLineageEdge& e) { return guessed(e.source); });
    std::erase_if(r.source_tables, [&](const std::string& t) {
      const std::string* path = schema.resolve(t);
      return path && !read.count(path);
    });
    r.errors.insert(r.errors.end(), missing.begin(), missing.end());
  }
  if (with_marker) restore_names(r, *with_marker);
  return r;
}

}  // namespace

std::string dump_output_map(const OutputMap& columns) {
  std::map<std::string, const SourceSet*> sorted;
  columns.for_each([&](const std::string& k, const SourceSet& v) { sorted.emplace(k, &v); });
  std::string out;
  if (sorted.empty()) out = "  (empty)\n";
  for (const auto& [k, v] : sorted) {
    out.append("  ").append(k).append(": [");
    bool first = true;
    for (const std::string& s : *v) {
      if (!first) out.append(", ");
      out.append(s);
      first = false;
    }
    out.append("]\n");
  }
  return out;
}

std::string strip_sql_comments(std::string_view sql, SqlDialect dialect) {
  // The dialect's own tokens tell a comment from a "--" inside a literal or a quoted name.
  auto tokens = gsp::tokenize(sql, gsp::dialect_for_queries(dialect), {.keep_trivia = true});
  if (!tokens) return std::string(sql);
  std::string out;
  out.reserve(sql.size());
  for (const gsp::Token& t : *tokens) {
    if (t.kind == gsp::TokenKind::Eof) break;
    if (t.kind != gsp::TokenKind::Comment) out.append(t.text);
    // A block comment parts the tokens around it; a line comment ends before its line break.
    else if (t.text.rfind("/*", 0) == 0) out.push_back(' ');
  }
  return out;
}

std::size_t nesting_depth(std::string_view text, SqlDialect dialect) {
  std::size_t depth = 0, max = 0;
  auto count = [&](char c) {
    if (c == '(') {
      if (++depth > max) max = depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  };
  // Parentheses inside literals and quoted names are no nesting.
  if (auto tokens = gsp::tokenize(text, gsp::dialect_for_queries(dialect))) {
    for (const gsp::Token& t : *tokens)
      if (t.kind == gsp::TokenKind::Punct && t.text.size() == 1) count(t.text[0]);
    return max;
  }
  for (char c : text) count(c);
  return max;
}

base::Expected<ColumnLineageResult, std::string> column_lineage(std::string_view sql, const nlohmann::json& schema,
                                                                SqlDialect dialect, const LineageOptions& options) {
  const std::string sql_text = strip_sql_comments(sql, dialect);
  if (const std::size_t depth = nesting_depth(sql_text, dialect); depth > kMaxNesting) {
    ColumnLineageResult refused;
    refused.errors.push_back("query nesting depth " + std::to_string(depth) + " exceeds limit " +
                             std::to_string(kMaxNesting));
    refused.default_database = options.default_database;
    refused.default_schema = options.default_schema;
    return refused;
  }
  auto done = ::vernatic::run_on_worker_stack(kLineageStackSize, [&] {
    std::string defaults;
    for (const auto* d : {&options.default_database, &options.default_schema})
      if (*d) defaults += (defaults.empty() ? "" : ".") + **d;
    // Where the caller's defaults qualify bare names, a table of the document's own default
    // schema keyed bare is named by that schema, or it would be taken for the caller's.
    std::string home;
    if (options.schema && options.default_schema) {
      const schema::SchemaDefinition& s = *options.schema;
      const auto own = s.schema_name ? std::optional<std::string_view>(*s.schema_name) : quorlane::default_schema(s.dialect);
      if (own && !equals_ascii_ci(*own, *options.default_schema)) home = std::string(*own);
    }
    SchemaIndex index = SchemaIndex::from_document(home.empty() ? schema : lineage_schema_map(options.schema, home));
    index.find_as(options.schema, std::move(defaults), home);
    // Every lookup of the build reads one index of the schema's keys.
    const front::SchemaHold hold(options.schema);
    return build(sql_text, index, dialect, options);
  });
  if (!done) return base::unexpected(done.error().message("lineage thread spawn failed: {}", "lineage thread panicked"));
  return std::move(*done);
}

nlohmann::json lineage_schema_map(const schema::SchemaDefinition* schema, std::string_view home) {
  nlohmann::json map = nlohmann::json::object();
  if (!schema) return map;
  for (const auto& [table, def] : schema->tables) {
    // A list of column records keeps the table's own column order, which a wildcard and the
    // branches of a UNION of wildcards go by; an object of names would sort them.
    nlohmann::json columns = nlohmann::json::array();
    for (const schema::ColumnDef& c : def.columns) columns.push_back({{"name", c.name}, {"type", c.type}});
    map[table_path(table, def, home)] = {{"columns", std::move(columns)}};
  }
  return map;
}

std::string_view lineage_depth_name(LineageDepth d) {
  switch (d) {
    case LineageDepth::Basic: return "basic";
    case LineageDepth::Deep: return "deep";
    case LineageDepth::Full: return "full";
  }
  return "full";
}

std::string_view lineage_type_name(LineageType t) { return t == LineageType::Indirect ? "indirect" : "direct"; }

std::string_view lens_type_name(LensType t) {
  switch (t) {
    case LensType::Original: return "Original";
    case LensType::Alias: return "Alias";
    case LensType::Transformation: return "Transformation";
    case LensType::NotSure: return "Not sure";
    case LensType::NonSelect: return "Non select";
  }
  return "Not sure";
}

std::map<std::string, SourceSet> diff_column_sets(const ColumnLineageResult& r) {
  std::map<std::string, SourceSet> out;
  for (const ColumnLineageEdge& e : r.column_lineage)
    if (e.lineage_type == LineageType::Direct) out[e.target].insert(e.source);
  if (!out.empty() || r.column_dict.empty()) return out;
  for (const auto& [k, v] : r.column_dict) out[k].insert(v.begin(), v.end());
  return out;
}

std::set<std::string> diff_lineage_edges(const ColumnLineageResult& r) {
  std::set<std::string> out;
  for (const auto& [k, v] : r.column_dict) out.insert(k);
  for (const ColumnLineageEdge& e : r.column_lineage) out.insert(e.target);
  return out;
}

}  // namespace quorlane::lineage
