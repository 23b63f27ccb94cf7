/*
 * Turns a dbt project directory into a list of models with their SQL, references and a build
 * order, using pattern matching in place of a template engine. parse_project drives it all: it
 * reads the project file, picks the model directories, then walks them twice, first for SQL files
 * and then for schema files whose metadata is joined by model name. Each SQL file then has its
 * references collected and its template markup removed. Last, the references become a graph that
 * is sorted so that dependencies come first. Problems with single models become warnings, while a
 * bad project file ends the run with an error.
 */
#include "engine/dbt/parser.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <set>

#include "base/utf8.hpp"
#include "engine/schema/file_io.hpp"
#include "engine/schema/yaml_events.hpp"

namespace quorlane::dbt {

namespace {

// White space as the Unicode White_Space property has it, not only ASCII.
#define QL_WS "[\\s\\x{0B}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}]"
// Matches a call with one quoted name and nothing else between the braces; the name is the only
// capture, so {{ ref('orders') }} yields orders.
constexpr const char* kReference = "\\{\\{" QL_WS "*ref\\(" QL_WS "*['\"]([^'\"]+)['\"]" QL_WS "*\\)" QL_WS "*\\}\\}";
// Two captures, the source name and then the table name; the replacement in parse_project relies
// on that order.
constexpr const char* kSource = "\\{\\{" QL_WS "*source\\(" QL_WS "*['\"]([^'\"]+)['\"]" QL_WS "*," QL_WS
                                "*['\"]([^'\"]+)['\"]" QL_WS "*\\)" QL_WS "*\\}\\}";
#undef QL_WS
// The lazy match stops at the first closing mark, so {% if a %}x{% endif %} loses both tags and
// keeps x. The next two patterns work alike.
constexpr const char* kJinjaStatement = "\\{%.*?%\\}";
constexpr const char* kJinjaExpression = "\\{\\{.*?\\}\\}";
constexpr const char* kJinjaComment = "\\{#.*?#\\}";

// RE2 logs a pattern that fails to compile unless told otherwise; here callers test ok() and
// report it themselves.
RE2::Options pattern_options() {
  RE2::Options o;
  o.set_log_errors(false);
  return o;
}

// The pointer leads into v and lasts only as long as v is alive and unchanged. A value that is not
// an object counts as lacking the key.
const nlohmann::ordered_json* key_of(const nlohmann::ordered_json& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// Nothing is converted: a YAML value such as name: 42 counts as absent, like a missing key.
std::optional<std::string> string_key(const nlohmann::ordered_json& v, const char* key) {
  const auto* x = key_of(v, key);
  if (x && x->is_string()) return x->get<std::string>();
  return std::nullopt;
}

// Resolves symbolic links and dot segments, which needs the path to exist; otherwise the result is
// empty.
std::optional<std::string> real_path(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

// Both paths must already be resolved. The slash test keeps siblings out: with root /a/shop, the
// path /a/shop2/x shares the prefix but has '2' where a slash must stand. Root "/" has its own
// case because it already ends in the slash.
bool inside(const std::string& root, const std::string& real) {
  if (real == root) return true;
  if (root == "/") return true;
  return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

// An absolute name replaces dir entirely, so a model path from the project file can point
// anywhere, which is why callers check the result with inside.
std::string join_path(const std::string& dir, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Drops empty parts and every "." but a leading one, so "./a//b/" gives ".", "a", "b". A leading
// slash becomes its own part, which keeps absolute and relative paths from comparing equal; ".."
// is kept as written.
std::vector<std::string> components(const std::string& p) {
  std::vector<std::string> out;
  if (!p.empty() && p[0] == '/') out.push_back("/");
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t slash = p.find('/', start);
    std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty() && !(part == "." && !out.empty())) out.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

// Paths need not be UTF-8; each byte that is not becomes U+FFFD, so the text stays valid.
std::string lossy(std::string_view s) { return base::to_valid_utf8(s); }

// Compares by whole parts, not characters: project "./shop" and file "./shop/models/a.sql" give
// "models/a.sql". When the file does not start with the project's parts, as with an absolute model
// path under a relative project, the full path is returned.
std::string relative_text(const std::string& project_dir, const std::string& full) {
  std::vector<std::string> base = components(project_dir), parts = components(full);
  if (!base.empty() && base[0] == ".") base.erase(base.begin());
  if (!parts.empty() && parts[0] == ".") parts.erase(parts.begin());
  bool prefix = base.size() <= parts.size() && std::equal(base.begin(), base.end(), parts.begin());
  if (!prefix) return lossy(full);
  std::string out;
  for (std::size_t i = base.size(); i < parts.size(); ++i) {
    if (!out.empty()) out += '/';
    out += parts[i];
  }
  return lossy(out);
}

// Set root before walking. The visited set lasts across calls to walk, so overlapping model paths
// do not report a file twice; clear it to walk the same directories again.
struct Walker {
  std::string root;  // the project directory, resolved
  std::set<std::pair<dev_t, ino_t>> visited;

  // Visits every file below `dir` (in listing order, depth-first).
  template <typename F>
  void walk(const std::string& dir, F on_file, int depth = 0) {
    if (depth > 256) return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    // stat follows links, so a link and its target share one device and inode pair, and a link
    // back to a parent ends here and does not loop.
    if (!visited.insert({st.st_dev, st.st_ino}).second) return;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    // Names are gathered and the handle closed before any descent, so deep trees do not hold one
    // open directory per level.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      names.push_back(std::move(name));
    }
    ::closedir(d);
    for (const auto& name : names) {
      std::string path = join_path(dir, name);
      struct stat es {};
      if (::stat(path.c_str(), &es) != 0) continue;
      // Each entry is resolved anew, since a link inside the project may lead out of it. The
      // unresolved path is still what gets passed on, so reported names follow the project's own
      // layout.
      auto real = real_path(path);
      if (!real || !inside(root, *real)) continue;
      if (S_ISDIR(es.st_mode)) {
        walk(path, on_file, depth + 1);
      } else if (S_ISREG(es.st_mode)) {
        on_file(path, name);
      }
    }
  }
};

// The extension is case-sensitive, and a file named just ".sql" has no stem and is refused.
bool is_model_file(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return false;
  return name.substr(dot + 1) == "sql";
}

// The suffix form takes only .yml: orders_schema.yml matches and orders_schema.yaml does not.
bool is_schema_file(const std::string& name) {
  if (!base::is_valid_utf8(name)) return false;
  if (name == "schema.yml" || name == "schema.yaml") return true;
  const std::string suffix = "_schema.yml";
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only the last extension goes, so stg.orders.sql is named stg.orders. This name is what refs and
// schema entries are matched against.
std::string model_name(const std::string& file_name) {
  std::size_t dot = file_name.rfind('.');
  std::string stem = (dot == std::string::npos || dot == 0) ? file_name : file_name.substr(0, dot);
  if (stem.empty() || !base::is_valid_utf8(stem)) return "unknown";
  return stem;
}

std::string strip(std::string text, const char* pattern) {
  RE2 re(pattern, pattern_options());
  if (!re.ok()) return text;  // a pattern that never matches would leave the text as it is
  RE2::GlobalReplace(&text, re, "");
  return text;
}

}  // namespace

// Compiled once on first use and kept for the life of the program, so the reference stays valid.
const RE2& reference_pattern() {
  static const RE2 re(kReference, pattern_options());
  return re;
}
const RE2& source_pattern() {
  static const RE2 re(kSource, pattern_options());
  return re;
}

// FindAndConsume moves input past each match, which is what ends the loop. Names come in order of
// appearance with repeats kept; the pattern needs a capture group for the name.
std::vector<std::string> collect_refs(const RE2& pattern, std::string_view sql) {
  std::vector<std::string> out;
  re2::StringPiece input(sql.data(), sql.size());
  std::string name;
  while (RE2::FindAndConsume(&input, pattern, &name)) out.push_back(name);
  return out;
}

std::vector<std::pair<std::string, std::string>> collect_sources(const RE2& pattern, std::string_view sql) {
  std::vector<std::pair<std::string, std::string>> out;
  re2::StringPiece input(sql.data(), sql.size());
  std::string a, b;
  while (RE2::FindAndConsume(&input, pattern, &a, &b)) out.emplace_back(a, b);
  return out;
}

base::Expected<DbtProjectResult, std::string> parse_project(std::string_view project_dir_view) {
  const std::string project_dir(project_dir_view);
  const std::string project_file = join_path(project_dir, "dbt_project.yml");
  // An empty directory means the current one, matching join_path, which then returns the bare file
  // name.
  auto root = real_path(project_dir.empty() ? "." : project_dir);
  if (root) {
    auto real_file = real_path(project_file);
    if (real_file && !inside(*root, *real_file))
      return base::unexpected(std::string("Failed to read dbt_project.yml: the file lies outside the project directory"));
  }
  auto text = schema::read_regular_file(project_file);
  if (!text) return base::unexpected("Failed to read dbt_project.yml: " + text.error());
  auto project = schema::yaml::load_generic(*text);
  if (!project) return base::unexpected("Failed to parse dbt_project.yml: " + project.error());

  DbtProjectResult result;
  result.name = string_key(*project, "name").value_or("unknown");

  std::vector<std::string> model_paths;
  const auto* paths = key_of(*project, "model-paths");
  if (!paths || !paths->is_array()) paths = key_of(*project, "source-paths");
  // The default of "models" applies only when neither key holds a list. An empty list is taken at
  // its word and leads to the warning about no model directories.
  if (paths && paths->is_array()) {
    for (const auto& p : *paths)
      if (p.is_string()) model_paths.push_back(p.get<std::string>());
  } else {
    model_paths.push_back("models");
  }

  Walker walker;
  walker.root = root.value_or("/");
  std::vector<std::string> model_dirs;
  for (const auto& p : model_paths) {
    std::string dir = join_path(project_dir, p);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    auto real = real_path(dir);
    if (!real || !inside(walker.root, *real)) continue;
    model_dirs.push_back(dir);
  }
  // This is a success with a warning, not an error: the name is kept and the models stay empty.
  if (model_dirs.empty()) {
    result.warnings.push_back("No model directories found");
    return result;
  }

  std::vector<std::pair<std::string, std::string>> files;  // (full path, file name)
  for (const auto& dir : model_dirs)
    walker.walk(dir, [&](const std::string& path, const std::string& name) {
      if (is_model_file(name)) files.emplace_back(path, name);
    });
  std::map<std::string, ModelMeta> meta;
  for (const auto& dir : model_dirs) {
    // The first pass marked these directories as visited, so without clearing the schema pass
    // would enter none of them.
    walker.visited.clear();
    walker.walk(dir, [&](const std::string& path, const std::string& name) {
      if (!is_schema_file(name)) return;
      auto yml = schema::read_regular_file(path);
      // A schema file that cannot be read or parsed is passed over without a warning; its models
      // merely lack metadata.
      if (!yml) return;
      auto doc = schema::yaml::load_generic(*yml);
      if (!doc) return;
      const auto* models = key_of(*doc, "models");
      if (!models || !models->is_array()) return;
      for (const auto& item : *models) {
        auto name_value = string_key(item, "name");
        if (!item.is_object() || !name_value) continue;
        ModelMeta m;
        m.description = string_key(item, "description");
        if (const auto* config = key_of(item, "config"); config && config->is_object())
          m.materialized = string_key(*config, "materialized");
        // The entry met last replaces the earlier one whole: if it has no description, the earlier
        // description is gone too.
        meta.insert_or_assign(*name_value, std::move(m));
      }
    });
  }

  const RE2& ref_re = reference_pattern();
  const RE2& src_re = source_pattern();
  if (!ref_re.ok()) return base::unexpected("Regex error: " + ref_re.error());
  if (!src_re.ok()) return base::unexpected("Regex error: " + src_re.error());

  for (const auto& [path, file_name] : files) {
    const std::string rel = relative_text(project_dir, path);
    auto raw = schema::read_regular_file(path);
    if (!raw) {
      result.warnings.push_back("Failed to read " + rel + ": " + raw.error());
      // A skipped model is also missing from the index below, so references to it are warned about
      // as not found.
      continue;
    }
    DbtModel m;
    m.name = model_name(file_name);
    m.path = rel;
    m.raw_sql = *raw;
    m.refs = collect_refs(ref_re, m.raw_sql);
    for (auto& [a, b] : collect_sources(src_re, m.raw_sql)) m.sources.push_back({std::move(a), std::move(b)});
    std::string sql = m.raw_sql;
    // References must be replaced before the general expression pattern runs, or it would delete
    // them along with the table names. So "from {{ ref('a') }} join {{ source('raw', 'b') }}"
    // becomes "from a join raw_b".
    RE2::GlobalReplace(&sql, ref_re, "\\1");
    RE2::GlobalReplace(&sql, src_re, "\\1_\\2");
    sql = strip(std::move(sql), kJinjaStatement);
    sql = strip(std::move(sql), kJinjaExpression);
    sql = strip(std::move(sql), kJinjaComment);
    m.sql = std::move(sql);
    if (auto it = meta.find(m.name); it != meta.end()) {
      m.materialization = it->second.materialized;
      m.description = it->second.description;
    }
    result.models.push_back(std::move(m));
  }

  // Build order: Kahn's method over model names. Each name keeps the names that depend on
  // it, so placing a model touches only its own dependents.
  std::map<std::string, std::size_t> index;  // name -> position in model order
  // Files of the same stem in different directories share one name and one slot, so the build
  // order lists that name once and its dependencies are the union of theirs.
  std::vector<std::string> unique;
  for (const auto& m : result.models)
    if (index.try_emplace(m.name, unique.size()).second) unique.push_back(m.name);
  // A set, so that a model referring twice to another waits on it once; otherwise its count would
  // never fall to zero.
  std::vector<std::set<std::size_t>> deps(unique.size());
  std::vector<std::vector<std::size_t>> dependents(unique.size());
  for (const auto& m : result.models) {
    const std::size_t self = index[m.name];
    for (const auto& r : m.refs) {
      auto it = index.find(r);
      if (it == index.end()) {
        // An unknown name adds no edge, so the model can still be placed.
        result.warnings.push_back("Model '" + m.name + "' references '" + r + "' which is not found in the project");
        continue;
      }
      // A model that refers to itself waits on itself and so lands among the circular ones.
      if (deps[self].insert(it->second).second && it->second != self) dependents[it->second].push_back(self);
    }
  }
  // Counts the dependencies still unplaced. If b refers to a, b starts at 1, and placing a lowers
  // it to 0 and queues b.
  std::vector<std::size_t> in_degree(unique.size());
  for (std::size_t i = 0; i < unique.size(); ++i) in_degree[i] = deps[i].size();
  std::deque<std::size_t> queue;
  std::vector<bool> placed_at(unique.size(), false);
  std::size_t placed = 0;
  for (std::size_t i = 0; i < unique.size(); ++i)
    if (in_degree[i] == 0) queue.push_back(i);
  while (!queue.empty()) {
    const std::size_t n = queue.front();
    queue.pop_front();
    if (placed_at[n]) continue;
    placed_at[n] = true;
    ++placed;
    result.build_order.push_back(unique[n]);
    // Dependents become ready in model order, as a scan over all models would find them.
    std::vector<std::size_t>& ds = dependents[n];
    std::sort(ds.begin(), ds.end());
    for (std::size_t d : ds)
      if (in_degree[d] > 0 && --in_degree[d] == 0) queue.push_back(d);
  }
  // What remains is every model on a cycle and every model downstream of one: if a and b refer to
  // each other and c refers to a, all three are appended in model order. The build order thus
  // still names each model, but these last ones carry no promise about dependencies.
  if (placed < unique.size()) {
    result.warnings.push_back("Circular dependency detected in model refs");
    for (std::size_t i = 0; i < unique.size(); ++i)
      if (!placed_at[i]) result.build_order.push_back(unique[i]);
  }
  return result;
}

}  // namespace quorlane::dbt
