// qlsql: a developer's view into the SQL engine. Reads SQL from the last argument or stdin.
//
//   qlsql parse --dialect D [--pretty] [--print-after NAMES] [SQL]
//       the compact (or pretty) debug text of every statement, one per line
//   qlsql steps --src S --dst T
//       the schedule steps whose gates pass for the pair, with the passes each runs
//   qlsql transpile --src S --dst T [--pretty] [--print-before NAMES] [--print-after NAMES] [SQL]
//       the statements written for the target, separated by ";"
//
// NAMES is a comma-separated list of pass and step names, or "all"; the trees go to stderr. The
// flags set QUORLANE_PRINT_BEFORE and QUORLANE_PRINT_AFTER, which work without this tool too.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/pipeline/kit/print_hooks.hpp"
#include "sql/pipeline/schedule.hpp"

namespace {

using vernatic::DialectType;

constexpr const char* kUsage =
    "usage: qlsql parse --dialect D [--pretty] [--print-after NAMES] [SQL]\n"
    "       qlsql steps --src S --dst T\n"
    "       qlsql transpile --src S --dst T [--pretty] [--print-before NAMES] [--print-after NAMES] [SQL]\n";

struct Options {
  std::string command;
  std::optional<DialectType> dialect, src, dst;
  bool pretty = false;
  std::optional<std::string> sql;
};

int usage_error(const std::string& message) {
  std::cerr << "qlsql: " << message << "\n" << kUsage;
  return 2;
}

std::optional<DialectType> dialect_by_name(std::string_view name) {
  for (DialectType d : vernatic::kAllDialects)
    if (vernatic::dialect_name(d) == name) return d;
  return std::nullopt;
}

std::string dialect_names() {
  std::string out;
  for (DialectType d : vernatic::kAllDialects) out.append(out.empty() ? "" : ", ").append(vernatic::dialect_name(d));
  return out;
}

bool check_print_names(std::string_view flag, std::string_view names) {
  bool ok = true;
  const auto points = vernatic::pipeline::PrintPoints::parse(names);
  for (const std::string& name : points.names())
    if (!vernatic::pipeline::is_print_point(name)) {
      std::cerr << "qlsql: " << flag << ": no pass or step is named " << name << "\n";
      ok = false;
    }
  return ok;
}

// Returns 0, or the exit status of a usage error.
int parse_options(int argc, char** argv, Options& o) {
  if (argc < 2) return usage_error("a command is needed");
  o.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--pretty") {
      o.pretty = true;
    } else if (arg == "--dialect" || arg == "--src" || arg == "--dst") {
      auto v = value();
      if (!v) return usage_error(std::string(arg) + " needs a dialect");
      auto d = dialect_by_name(*v);
      if (!d) return usage_error("unknown dialect " + std::string(*v) + " (one of " + dialect_names() + ")");
      (arg == "--dialect" ? o.dialect : arg == "--src" ? o.src : o.dst) = d;
    } else if (arg == "--print-before" || arg == "--print-after") {
      auto v = value();
      if (!v) return usage_error(std::string(arg) + " needs names");
      if (!check_print_names(arg, *v)) return 2;
      // Read once by the engine, on its first statement: set before any work starts.
      setenv(arg == "--print-before" ? "QUORLANE_PRINT_BEFORE" : "QUORLANE_PRINT_AFTER", std::string(*v).c_str(), 1);
    } else if (arg == "-") {
      // The text comes from stdin, as without an argument.
    } else if (arg.front() == '-') {
      return usage_error("unknown option " + std::string(arg));
    } else if (!o.sql) {
      o.sql = std::string(arg);
    } else {
      return usage_error("one SQL text at most");
    }
  }
  return 0;
}

std::string read_sql(const Options& o) {
  if (o.sql) return *o.sql;
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

std::string pass_tags(const vernatic::PassInfo& info) {
  std::string tags = info.scope == vernatic::PassScope::Walk ? "walk" : "statement";
  if (info.pending) tags += ", pending";
  return " [" + tags + "]";
}

int run_steps(const Options& o) {
  if (!o.src || !o.dst) return usage_error("steps needs --src and --dst");
  for (std::string_view name : vernatic::scheduled_steps(*o.src, *o.dst)) {
    const vernatic::ScheduleStep* step = nullptr;
    for (const vernatic::ScheduleStep& s : vernatic::transpile_schedule())
      if (s.name == name) step = &s;
    std::cout << name;
    if (step == nullptr) {
      std::cout << "\n";
      continue;
    }
    std::span<const vernatic::PassId> passes = step->passes.span();
    if (step->action == vernatic::StepAction::SourceTransform) {
      passes = vernatic::pass_list(*o.src);
      std::cout << " (" << vernatic::dialect_name(*o.src) << ")";
    } else if (step->action == vernatic::StepAction::TargetTransform) {
      passes = vernatic::pass_list(*o.dst);
      std::cout << " (" << vernatic::dialect_name(*o.dst) << ")";
    }
    if (passes.size() == 1 && vernatic::pass_name(passes[0]) == name) {
      std::cout << pass_tags(vernatic::pass_info(passes[0])) << "\n";
      continue;
    }
    std::cout << "\n";
    for (vernatic::PassId id : passes) {
      const vernatic::PassInfo& info = vernatic::pass_info(id);
      std::cout << "  " << info.name << pass_tags(info) << "\n";
    }
  }
  return 0;
}

int run_parse(const Options& o) {
  if (!o.dialect) return usage_error("parse needs --dialect");
  const std::string sql = read_sql(o);
  auto statements = vernatic::parse(vernatic::EngineDialect::build(*o.dialect), sql);
  if (!statements) {
    std::cerr << "qlsql: " << statements.error().to_string() << "\n";
    return 1;
  }
  for (const vernatic::Expression& statement : *statements)
    std::cout << vernatic::debug_string(statement, o.pretty) << "\n";
  return 0;
}

int run_transpile(const Options& o) {
  if (!o.src || !o.dst) return usage_error("transpile needs --src and --dst");
  const std::string sql = read_sql(o);
  const auto source = vernatic::EngineDialect::build(*o.src);
  const auto target = vernatic::EngineDialect::build(*o.dst);
  auto out = vernatic::transpile_statements(source, sql, target, o.pretty);
  if (!out) {
    std::cerr << "qlsql: " << out.error().to_string() << "\n";
    return 1;
  }
  for (std::size_t i = 0; i < out->size(); ++i) std::cout << (*out)[i] << (i + 1 < out->size() ? ";\n" : "\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int status = parse_options(argc, argv, o)) return status;
  if (o.command == "parse") return run_parse(o);
  if (o.command == "steps") return run_steps(o);
  if (o.command == "transpile") return run_transpile(o);
  if (o.command == "--help" || o.command == "-h" || o.command == "help") {
    std::cout << kUsage;
    return 0;
  }
  return usage_error("unknown command " + o.command);
}
