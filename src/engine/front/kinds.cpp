#include "engine/front/kinds.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "base/ascii.hpp"
#include "engine/front/kept.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/token.hpp"
#include "engine/gsp/walk.hpp"

namespace quorlane::front {

namespace {

using SK = gsp::StatementKind;

// The word of each kind of statement the tree models; queries, inserts and the statements kept
// by their first word say their own.
constexpr std::pair<SK, std::string_view> kWords[] = {
    {SK::Update, "UPDATE"},         {SK::Delete, "DELETE"},      {SK::Merge, "MERGE"},
    {SK::CreateTable, "CREATE"},    {SK::CreateView, "CREATE"},  {SK::CreateIndex, "CREATE"},
    {SK::AlterTable, "ALTER"},      {SK::AlterIndex, "ALTER"},   {SK::AlterView, "ALTER"},
    {SK::Drop, "DROP"},             {SK::Truncate, "TRUNCATE"},  {SK::RenameTable, "RENAME"},
    {SK::Grant, "GRANT"},           {SK::Revoke, "REVOKE"},      {SK::Explain, "EXPLAIN"},
};

// The change each MERGE action makes, by MergeAction::Kind.
constexpr std::string_view kMergeActions[] = {"INSERT", "UPDATE", "DELETE"};
// The statement keywords that may stand where a statement runs inside another.
constexpr gsp::Keyword kInnerStatements[] = {gsp::Keyword::SELECT, gsp::Keyword::INSERT, gsp::Keyword::UPDATE,
                                             gsp::Keyword::DELETE, gsp::Keyword::MERGE,  gsp::Keyword::VALUES,
                                             gsp::Keyword::TABLE,  gsp::Keyword::REPLACE};
constexpr gsp::Keyword kChanges[] = {gsp::Keyword::INSERT, gsp::Keyword::UPDATE, gsp::Keyword::DELETE,
                                     gsp::Keyword::MERGE};

bool among(gsp::Keyword k, std::span<const gsp::Keyword> set) { return std::find(set.begin(), set.end(), k) != set.end(); }

struct Kinds {
  std::vector<std::string> out;
  void add(std::string_view k) {
    if (!k.empty() && std::find(out.begin(), out.end(), k) == out.end()) out.emplace_back(k);
  }
};

// The kind of a query: the first word of its leftmost branch. A data-changing statement after
// WITH says its own kind.
std::string_view query_kind(const gsp::Query& q) {
  const gsp::SetExpr* b = &q.body;
  for (;;) {
    if (const auto* op = b->as<gsp::SetOperation>(); op && op->left) b = op->left.get();
    else if (const auto* p = b->as<gsp::QueryBody>(); p && p->query) b = &p->query->body;
    else break;
  }
  if (b->as<gsp::StatementBody>()) return {};
  if (b->as<gsp::Values>()) return "VALUES";
  if (b->as<gsp::TableStatement>()) return "TABLE";
  return "SELECT";
}

// Whether a parenthesised EXPLAIN option list turns ANALYZE on: the option alone or with a value
// other than false, off or 0.
bool options_analyze(std::string_view options) {
  std::string list = base::ascii_lower(options);
  for (char& c : list)
    if (c == '(' || c == ')' || c == '\t' || c == '\n' || c == '\r') c = ' ';
  std::string_view rest = list;
  const auto trim = [](std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
  };
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // ANALYSE is the same option spelled the British way.
    if (item != "analyze" && !item.starts_with("analyze ") && item != "analyse" && !item.starts_with("analyse ")) continue;
    const std::string_view value = trim(item.substr(7));
    if (value != "false" && value != "off" && value != "0") return true;
  }
  return false;
}

void word_kinds(std::string_view sql, gsp::Dialect d, Kinds& kinds);

class TreeKinds final : public gsp::Visitor {
 public:
  TreeKinds(Front& input, gsp::Dialect d, Kinds& kinds) : input_(input), d_(d), kinds_(kinds) {}

  gsp::WalkControl statement(const gsp::Statement& s) override {
    if (const auto* q = s.as<gsp::Query>()) {
      kinds_.add(query_kind(*q));
    } else if (const auto* i = s.as<gsp::Insert>()) {
      const std::string_view verb = i->verb;
      kinds_.add(verb.empty() ? "INSERT" : base::ascii_upper(verb.substr(0, verb.find(' '))));
    } else if (const auto* o = s.as<gsp::OtherStatement>()) {
      kinds_.add(o->keyword);
      // ANALYZE followed by a statement runs it (ANALYZE TABLE only gathers statistics), and so
      // does SET STATEMENT ... FOR.
      if (const auto text = statement_prefixed(o->keyword, o->rest, d_)) {
        if (const auto& inner = input_.read(*text, d_)) {
          for (const auto& st : *inner) gsp::walk(st, *this);
        } else {
          word_kinds(*text, d_, kinds_);
        }
      }
    } else {
      for (const auto& [kind, word] : kWords)
        if (s.kind() == kind) kinds_.add(word);
      // Each WHEN of a MERGE runs the change it names on the rows it matches.
      if (const auto* m = s.as<gsp::Merge>())
        for (const auto& clause : m->clauses) kinds_.add(kMergeActions[static_cast<std::size_t>(clause.action.kind)]);
      // EXPLAIN without ANALYZE describes its statement and does not run it.
      if (const auto* e = s.as<gsp::Explain>(); e && !explain_runs(*e))
        return gsp::WalkControl::SkipChildren;
    }
    return gsp::WalkControl::Continue;
  }

 private:
  Front& input_;
  gsp::Dialect d_;
  Kinds& kinds_;
};

// Without a reading: each statement's first word as the dialect lexes it (comments as it reads
// them), the main statement of a WITH, the statement after EXPLAIN ANALYZE, ANALYZE or SET STATEMENT, and each
// data-changing statement opening a parenthesis.
void word_kinds(std::string_view sql, gsp::Dialect d, Kinds& kinds) {
  auto tokens = gsp::tokenize(sql, d);
  if (!tokens) {
    kinds.add(kUnknownKind);
    return;
  }
  const std::vector<gsp::Token>& t = *tokens;
  std::size_t i = 0;
  while (i < t.size() && t[i].kind != gsp::TokenKind::Eof) {
    if (t[i].is_punct(';')) {
      ++i;
      continue;
    }
    std::size_t end = i;
    for (int depth = 0; end < t.size() && t[end].kind != gsp::TokenKind::Eof; ++end) {
      if (t[end].is_punct('(')) ++depth;
      else if (t[end].is_punct(')')) --depth;
      else if (depth <= 0 && t[end].is_punct(';')) break;
    }
    const gsp::Token& first = t[i];
    const bool word = first.kind == gsp::TokenKind::Word && !first.quote;
    const std::string lead = word ? base::ascii_upper(first.text) : std::string();
    // The next statement keyword at the statement's own depth, after the first word.
    const auto inner = [&](std::size_t from) -> std::optional<std::string> {
      for (int depth = 0; from < end; ++from) {
        if (t[from].is_punct('(')) ++depth;
        else if (t[from].is_punct(')')) --depth;
        else if (depth == 0 && t[from].kind == gsp::TokenKind::Word && !t[from].quote &&
                 among(t[from].keyword, kInnerStatements))
          return base::ascii_upper(t[from].text);
      }
      return std::nullopt;
    };
    const auto next_is = [&](gsp::Keyword k) { return i + 1 < end && t[i + 1].is(k); };
    if (!word) {
      kinds.add(kUnknownKind);
    } else if (lead == "WITH") {
      kinds.add(inner(i + 1).value_or(std::string(kUnknownKind)));
    } else {
      kinds.add(lead);
      const bool runs = (lead == "ANALYZE" && !next_is(gsp::Keyword::TABLE)) ||
                        (lead == "EXPLAIN" && next_is(gsp::Keyword::ANALYZE)) ||
                        (lead == "SET" && i + 1 < end && t[i + 1].kind == gsp::TokenKind::Word && !t[i + 1].quote &&
                         base::ascii_upper(t[i + 1].text) == "STATEMENT");
      if (runs)
        if (auto k = inner(i + 1)) kinds.add(*k);
    }
    for (std::size_t k = i + 1; k < end; ++k)
      if (t[k - 1].is_punct('(') && t[k].kind == gsp::TokenKind::Word && !t[k].quote && among(t[k].keyword, kChanges))
        kinds.add(base::ascii_upper(t[k].text));
    i = end;
  }
}

}  // namespace

std::vector<std::string> statement_kinds(Front& input, gsp::Dialect d) {
  Kinds kinds;
  if (const Reading& r = input.statements(d)) {
    TreeKinds walk(input, d, kinds);
    for (const auto& s : *r) gsp::walk(s, walk);
  } else {
    word_kinds(input.sql(), d, kinds);
  }
  return std::move(kinds.out);
}

bool known_statement_kind(std::string_view word) {
  const std::string up = base::ascii_upper(word);
  constexpr std::string_view kOwn[] = {"SELECT", "WITH", "VALUES", "TABLE", "INSERT", "REPLACE", kUnknownKind};
  const auto kept = gsp::kept_statement_words();
  return std::find(std::begin(kOwn), std::end(kOwn), up) != std::end(kOwn) ||
         std::any_of(std::begin(kWords), std::end(kWords), [&](const auto& w) { return w.second == up; }) ||
         std::find(kept.begin(), kept.end(), up) != kept.end();
}

bool explain_runs(const gsp::Explain& e) { return e.analyze || options_analyze(e.options); }

}  // namespace quorlane::front
