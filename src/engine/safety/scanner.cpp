#include "engine/safety/scanner.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/safety/masks.hpp"

namespace quorlane::safety {
namespace {

using RuleOperation = Findings (*)(const ScanText&);

Findings rule_none(const ScanText&) { return {}; }

struct RuleRow {
  std::string_view name;
  RuleOperation run;
  bool by_default;
};

constexpr std::array kRules = {
#define QL_INJECTION_RULE(id, name, fn, by_default) RuleRow{name, &fn, by_default},
#include "engine/safety/injection_rules.def"
};

const RuleRow& row(InjectionRule r) { return kRules[static_cast<std::size_t>(r)]; }

// The first white-space-separated word, upper-cased.
std::optional<std::string> first_word_upper(std::string_view text) {
  std::size_t i = 0;
  const auto ws_at = [&](std::size_t p, std::size_t& len) {
    char32_t cp;
    len = base::decode_utf8_at(text, p, cp);
    const bool ws = len != 0 && base::is_white_space(cp);
    if (len == 0) len = 1;
    return ws;
  };
  std::size_t len = 0;
  while (i < text.size() && ws_at(i, len)) i += len;
  const std::size_t start = i;
  while (i < text.size() && !ws_at(i, len)) i += len;
  if (i == start) return std::nullopt;
  return base::to_upper_full(text.substr(start, i - start));
}

bool has_with(const gsp::Query& q) {
  if (q.with) return true;
  if (const auto* inner = q.body.as<gsp::QueryBody>()) return inner->query && has_with(*inner->query);
  return false;
}

std::optional<std::string> type_of(const gsp::Statement& s);

std::optional<std::string> type_of_query(const gsp::Query& q) {
  if (const auto* body = q.body.as<gsp::StatementBody>(); body && body->statement) {
    const auto kind = body->statement->kind();
    if (kind == gsp::StatementKind::Insert || kind == gsp::StatementKind::Update) return type_of(*body->statement);
  }
  return has_with(q) ? "WITH" : "SELECT";
}

std::optional<std::string> type_of(const gsp::Statement& s) {
  using K = gsp::StatementKind;
  switch (s.kind()) {
    case K::Query: return type_of_query(*s.as<gsp::Query>());
    case K::Insert: return "INSERT";
    case K::Update: return "UPDATE";
    case K::Delete: return "DELETE";
    case K::Truncate: return "TRUNCATE";
    case K::CreateTable:
    case K::CreateView:
    case K::CreateIndex: return "CREATE";
    case K::AlterTable:
    case K::AlterIndex:
    case K::AlterView: return "ALTER";
    case K::Drop: return "DROP";
    case K::Grant: return "GRANT";
    case K::Revoke: return "REVOKE";
    case K::Merge: return "MERGE";
    default: return first_word_upper(gsp::to_sql(s));
  }
}

// ["A", "B"], each entry quoted with backslash escapes.
std::string render_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    for (const char c : items[i]) {
      const auto u = static_cast<unsigned char>(c);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
          } else {
            out += c;
          }
      }
    }
    out += '"';
  }
  return out + "]";
}

}  // namespace

std::string_view rule_name(InjectionRule r) { return row(r).name; }

std::string_view severity_name(ThreatSeverity s) {
  static constexpr std::array<std::string_view, 4> names = {"low", "medium", "high", "critical"};
  return names[static_cast<std::size_t>(s)];
}

double risk_weight(ThreatSeverity s) {
  static constexpr std::array<double, 4> weights = {0.25, 0.5, 0.75, 1.0};
  return weights[static_cast<std::size_t>(s)];
}

InjectionScanConfig default_scan_config() {
  InjectionScanConfig c;
  for (std::size_t i = 0; i < kRules.size(); ++i)
    if (kRules[i].by_default) c.rules.push_back(static_cast<InjectionRule>(i));
  c.allowed_statement_types = {"SELECT", "WITH"};
  return c;
}

std::vector<std::string> split_statements(std::string_view sql) {
  const std::string blanked = detail::blank_for_split(sql);
  std::vector<std::string> out;
  std::string_view rest = blanked;
  while (true) {
    const std::size_t semi = rest.find(';');
    const std::string_view piece = base::trim_white_space(rest.substr(0, semi));
    if (!piece.empty()) out.emplace_back(piece);
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return out;
}

std::optional<std::string> statement_type(std::string_view statement) {
  auto parsed = gsp::parse_statements(statement, gsp::Dialect::Generic);
  if (parsed && !parsed->empty()) return type_of(parsed->front());
  return first_word_upper(statement);
}

InjectionScanResult scan_sql(std::string_view sql, const InjectionScanConfig& config) {
  InjectionScanResult result;
  Findings& found = result.threats;
  const ScanText text(sql);
  for (InjectionRule r : config.rules) {
    Findings more = row(r).run(text);
    std::move(more.begin(), more.end(), std::back_inserter(found));
  }
  {
    Findings more = rule_template_injection(text);
    std::move(more.begin(), more.end(), std::back_inserter(found));
  }
  std::erase_if(found, [&](const InjectionFinding& f) { return f.severity < config.min_severity; });

  const std::vector<std::string> statements = split_statements(sql);
  result.statement_count = statements.size();
  for (const auto& s : statements)
    if (auto t = statement_type(s)) result.statement_types.push_back(std::move(*t));

  if (statements.size() >= 2 && !config.allow_multi_statement &&
      std::none_of(found.begin(), found.end(),
                   [](const InjectionFinding& f) { return f.rule == InjectionRule::StackedQueries; })) {
    const std::string n = std::to_string(statements.size());
    found.push_back({InjectionRule::StackedQueries, ThreatSeverity::High,
                     "Multiple statements detected (" + n + ") but multi-statement is disabled",
                     "The safety config disallows multi-statement SQL.", std::nullopt, n + " statements"});
  }

  std::vector<std::string> allowed_upper;
  for (const auto& a : config.allowed_statement_types) allowed_upper.push_back(base::to_upper_full(a));
  for (const auto& t : result.statement_types) {
    const std::string u = base::to_upper_full(t);
    if (std::find(allowed_upper.begin(), allowed_upper.end(), u) != allowed_upper.end()) continue;
    found.push_back({InjectionRule::MultiStatement, ThreatSeverity::Critical, "Disallowed statement type: " + u,
                     "Statement type '" + u + "' is not in the allowed list: " + render_list(config.allowed_statement_types),
                     std::nullopt, u});
  }

  if (!found.empty()) {
    double top = 0.0;
    for (const auto& f : found) top = std::max(top, risk_weight(f.severity));
    result.risk_score = std::min(1.0, top + std::min(0.25, 0.1 * static_cast<double>(found.size())));
  }
  result.safe = found.empty();
  return result;
}

bool is_safe(std::string_view sql) { return scan_sql(sql, default_scan_config()).safe; }

}  // namespace quorlane::safety
