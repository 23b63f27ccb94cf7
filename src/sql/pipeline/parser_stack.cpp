#include "sql/pipeline/parser_stack.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/ascii.hpp"

namespace vernatic::pipeline {
namespace {

enum class Role : std::uint8_t { Clause, Join, JoinCondition, Neutral, SetOp, Select, Case, CaseArm, Then, End, Binary, Prefix, NotCall, With, Over, Statement, Body };

struct Word {
  std::string_view text;
  Role role;
  std::uint8_t precedence = 0;  // of a binary operator; higher binds tighter
  // Of a clause of a query: the entries it stands on above the select list, those of the clauses
  // before it (each kept, or an empty one, in its place) and its own words; 0: one above the last.
  std::uint8_t slot = 0;
};

// The words whose place in the grammar changes what the stack holds. Each clause of a query
// stands in its own place, the ones not written as empty entries; the tables of a FROM fold into
// one as each is joined; a set operator closes the query before it.
constexpr std::array kWords{
    Word{"FROM", Role::Clause, 0, 1},   Word{"WHERE", Role::Clause, 0, 2},  Word{"GROUP", Role::Clause, 0, 4},
    Word{"BY", Role::Neutral},          Word{"HAVING", Role::Clause, 0, 4}, Word{"ORDER", Role::Clause, 0, 6},
    Word{"LIMIT", Role::Clause, 0, 6},  Word{"OFFSET", Role::Clause, 0, 8}, Word{"WINDOW", Role::Clause, 0, 5},
    Word{"ON", Role::JoinCondition}, Word{"USING", Role::JoinCondition}, Word{"JOIN", Role::Join},
    Word{"INNER", Role::Join},       Word{"LEFT", Role::Join},        Word{"RIGHT", Role::Join},
    Word{"FULL", Role::Join},        Word{"CROSS", Role::Join},       Word{"OUTER", Role::Join},
    Word{"NATURAL", Role::Join},     Word{"RETURNING", Role::Clause}, Word{"SET", Role::Clause},
    Word{"VALUES", Role::Clause},    Word{"INTO", Role::Clause},      Word{"UNION", Role::SetOp},
    Word{"INTERSECT", Role::SetOp},  Word{"EXCEPT", Role::SetOp},     Word{"SELECT", Role::Select},
    Word{"CASE", Role::Case},        Word{"WHEN", Role::CaseArm},     Word{"ELSE", Role::CaseArm},
    Word{"THEN", Role::Then},        Word{"END", Role::End},          Word{"OR", Role::Binary, 1},
    Word{"AND", Role::Binary, 2},    Word{"IS", Role::Binary, 4},     Word{"LIKE", Role::Binary, 4},
    Word{"GLOB", Role::Binary, 4},   Word{"MATCH", Role::Binary, 4},  Word{"REGEXP", Role::Binary, 4},
    Word{"IN", Role::Binary, 4},     Word{"BETWEEN", Role::Binary, 4}, Word{"ESCAPE", Role::Binary, 4},
    Word{"COLLATE", Role::Binary, 11}, Word{"NOT", Role::Prefix},     Word{"CAST", Role::NotCall},
    Word{"EXISTS", Role::NotCall},   Word{"AS", Role::NotCall},       Word{"MATERIALIZED", Role::NotCall},
    Word{"WITH", Role::With},        Word{"RECURSIVE", Role::Neutral},  Word{"OVER", Role::Over},
    Word{"FILTER", Role::Over},      Word{"PARTITION", Role::Clause},
    // What a change holds before its first expression: its WITH, verb, conflict clause, table and
    // the table's column list or INDEXED BY, each as an entry (empty where not written).
    Word{"INSERT", Role::Statement, 0, 6}, Word{"REPLACE", Role::Statement, 0, 6},
    Word{"UPDATE", Role::Statement, 0, 5}, Word{"DELETE", Role::Statement, 0, 4},
    Word{"CONFLICT", Role::Clause},  Word{"BEGIN", Role::Body},
};

// What a definition holds beneath what it wraps (its verb, kind, name, column names and AS): under
// its query (a view's or a table's), its condition (a partial index's WHERE, a trigger's WHEN) and
// each statement of a trigger's body; above what the same query or statement holds alone. A
// trigger's WHEN takes the most its forms need (a subquery there holds more than a bracketed
// condition), so a bracketed WHEN may be refused a level or two before SQLite stops.
struct Definition {
  std::string_view kind;
  std::uint8_t query, condition, body;
};
constexpr std::array kDefinitions{
    Definition{"VIEW", 7, 0, 0},
    Definition{"TABLE", 2, 0, 0},
    Definition{"INDEX", 0, 9, 0},
    Definition{"TRIGGER", 0, 9, 3},
};

// The definition a text starts with (CREATE [TEMP|UNIQUE|…] kind), if it starts with one.
const Definition* definition_of(std::string_view text) {
  std::size_t i = 0, words = 0;
  const auto next = [&]() -> std::string_view {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) ++i;
    return text.substr(start, i - start);
  };
  if (!quorlane::base::ascii_iequals(next(), "CREATE")) return nullptr;
  for (std::string_view w = next(); !w.empty() && words < 3; w = next(), ++words)
    for (const Definition& d : kDefinitions)
      if (quorlane::base::ascii_iequals(w, d.kind)) return &d;
  return nullptr;
}

struct Symbol {
  std::string_view text;
  std::uint8_t precedence;
};

constexpr std::array kSymbols{
    Symbol{"->>", 9}, Symbol{"==", 4}, Symbol{"!=", 4}, Symbol{"<>", 4}, Symbol{"<=", 5}, Symbol{">=", 5},
    Symbol{"<<", 6},  Symbol{">>", 6}, Symbol{"||", 9}, Symbol{"->", 9}, Symbol{"=", 4},  Symbol{"<", 5},
    Symbol{">", 5},   Symbol{"&", 6},  Symbol{"|", 6},  Symbol{"+", 7},  Symbol{"-", 7},  Symbol{"*", 8},
    Symbol{"/", 8},   Symbol{"%", 8},
};

// A prefix NOT binds looser than a comparison, a sign tighter than any binary operator.
constexpr std::uint8_t kNotPrecedence = 3, kPrefixPrecedence = 12;

// The entries a level leaves below the ones it opens.
constexpr std::size_t kParenthesis = 1;  // (
constexpr std::size_t kCallArguments = 2;  // ( and the empty DISTINCT of a call's arguments
constexpr std::size_t kCaseOpen = 2;  // CASE and its empty operand
constexpr std::size_t kStatementOpen = 3;
constexpr std::size_t kSelectOpen = 4;  // SELECT, its DISTINCT, the list before the item, its mark
constexpr std::size_t kExtrasKept = 6;  // words after an operand (AS v, DESC NULLS LAST)
// A query that ends pushes the empty clauses it lacks before it folds into one: the most it holds
// above the entries below its SELECT.
constexpr std::size_t kQueryClose = 8;
// Within a FROM: the tables so far; an ON or USING over a table (its name, schema and alias) or
// over a derived table (its parentheses, query and alias).
constexpr std::size_t kTablesBefore = 1, kOnTable = 5, kOnDerived = 6;
// A WITH query's parentheses stand on WITH, its name, its column names and AS; on the queries
// before it and a comma after the first. The statement's query stands on WITH and the list.
constexpr std::size_t kFirstWithQuery = 4, kLaterWithQuery = 6, kWithList = 2;
// An END stands on CASE, its operand, its arms and its ELSE; a closing parenthesis on what it
// closes, folded into one, and the words after it that stay (CAST's AS and type).
constexpr std::size_t kCaseEnd = 5;
constexpr std::size_t kReturningExtra = 3, kUpsertExtra = 3;
// A call followed by OVER or FILTER keeps its name, parentheses and arguments apart, and the word.
constexpr std::size_t kCallBeforeWindow = 5;
// Within a window's parentheses: PARTITION BY; ORDER BY alone or after the partition's list; the
// WHERE of a FILTER.
constexpr std::size_t kPartitionSlot = 2, kWindowOrderSlot = 2, kPartitionedOrderSlot = 5, kFilterSlot = 1;

enum class Level : std::uint8_t { Statement, Parenthesis, Case };

struct Frame {
  Level level;
  std::size_t held;
  // Pending operators: a binary one over its left operand, a NOT before one (NOT IN) with it, a
  // prefix one alone; each with the entries it holds.
  struct Pending {
    std::uint8_t precedence, entries;
  };
  std::vector<Pending> operators;
  std::size_t operator_entries = 0;
  bool negated = false;
  bool operand = false;
  std::size_t extras = 0;
  bool listed = false;
  bool arms = false;
  bool between = false;
  bool select_list = false;
  // Where a query's clauses began: what it holds below them, how many it has, and what the
  // table being joined holds.
  bool in_clauses = false, in_from = false, derived_item = false;
  std::size_t query = 0, clauses = 0, joined = 0;
  // What the frame held below its latest SELECT, while one is open.
  std::size_t select_base = 0;
  bool selected = false;
  // Within a WITH list: what the frame held below it and how many queries it has read.
  bool in_with = false;
  std::size_t with_base = 0, with_queries = 0;
  // The parentheses of a call's arguments; of a window (and whether it has a PARTITION BY).
  bool call = false, window = false, partitioned = false;

  void clause_parts() { held = query + clauses + joined; }
  std::size_t pending() const { return operator_entries + (operand ? 1 : 0) + extras + (negated ? 1 : 0); }
  void push(std::uint8_t precedence, std::uint8_t entries) {
    while (!operators.empty() && operators.back().precedence >= precedence) {
      operator_entries -= operators.back().entries;
      operators.pop_back();
    }
    operators.push_back({precedence, entries});
    operator_entries += entries;
  }
  void close_run() {
    operators.clear();
    operator_entries = 0;
    negated = false;
    operand = false;
    extras = 0;
    between = false;
  }
  // What a statement holds before its first word: more within a definition.
  std::size_t start = kStatementOpen;
  std::size_t at_open() const { return level == Level::Statement ? start : kParenthesis; }
};

bool word_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.';
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

const Word* word_of(std::string_view w) {
  for (const Word& k : kWords)
    if (quorlane::base::ascii_iequals(k.text, w)) return &k;
  return nullptr;
}

// Where the quoted text, or the comment, starting at i ends (one past it); i where none starts.
std::size_t past_quote(std::string_view s, std::size_t i) {
  const char c = s[i];
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
    const std::size_t nl = s.find('\n', i);
    return nl == std::string_view::npos ? s.size() : nl + 1;
  }
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    const std::size_t end = s.find("*/", i + 2);
    return end == std::string_view::npos ? s.size() : end + 2;
  }
  if (c != '\'' && c != '"' && c != '`' && c != '[') return i;
  const char close = c == '[' ? ']' : c;
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != close) continue;
    if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return s.size();
}

}  // namespace

ParserStackNeed parser_stack_need(std::string_view text) {
  std::vector<Frame> frames{Frame{Level::Statement, kStatementOpen, {}}};
  std::size_t below = 0;  // what the frames under the top one hold
  ParserStackNeed need;
  const Definition* const made = definition_of(text);
  const Definition* definition = made;  // until what it wraps begins
  bool in_body = false;
  // The definition's entries go beneath the first query or condition it wraps.
  const auto wrapped = [&](Frame& f, std::uint8_t entries) {
    if (definition == nullptr || frames.size() != 1 || in_body) return;
    f.held += entries;
    f.start += entries;
    definition = nullptr;
  };
  const auto statement_in_body = [&](Frame& f) {
    if (f.selected) need.entries = std::max(need.entries, below + f.select_base + kQueryClose);
    f = Frame{Level::Statement, kStatementOpen + made->body, {}};
    f.start = f.held;
  };
  // The word before the token: whether a "(" opens a call's arguments or a table's derived query.
  bool after_name = false, after_from = false, after_as_in_with = false, after_over = false;
  const auto open = [&](Level level, std::size_t held) {
    below += frames.back().held + frames.back().pending();
    frames.push_back(Frame{level, held, {}});
    need.levels = std::max(need.levels, frames.size() - 1);
  };
  const auto close_query = [&](Frame& f) {
    if (f.selected) need.entries = std::max(need.entries, below + f.select_base + kQueryClose);
    f.selected = false;
  };
  const auto operand = [](Frame& f) {
    if (f.operand) f.extras = std::min(f.extras + 1, kExtrasKept);
    else f.operand = true;
  };
  const auto binary = [](Frame& f, std::uint8_t precedence) {
    f.extras = 0;  // the operand and the words after it fold into one
    f.push(precedence, f.negated ? 3 : 2);
    f.negated = false;
    f.operand = false;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (blank(c)) {
      ++i;
      continue;
    }
    bool name = false, from = false, dotted = false, with_query = false, over = false;
    if (const std::size_t end = past_quote(text, i); end != i) {
      if (c != '-' && c != '/') operand(frames.back());
      i = end;
    } else if (word_char(c)) {
      std::size_t end = i;
      while (end < text.size() && word_char(text[end])) ++end;
      const std::string_view w = text.substr(i, end - i);
      i = end;
      Frame& f = frames.back();
      const Word* k = word_of(w);
      if (!k) {
        name = true;
        dotted = w.find('.') != std::string_view::npos;
        operand(f);
      } else {
        switch (k->role) {
          case Role::Clause:
            if (quorlane::base::ascii_iequals(w, "WHERE") && definition != nullptr) wrapped(f, definition->condition);
            if (!f.in_clauses) {
              f.query = f.held - (f.select_list ? 1 : 0);  // the list's mark goes
              f.clauses = 0;
              f.in_clauses = true;
            }
            if (f.window) {
              const bool partition = quorlane::base::ascii_iequals(w, "PARTITION");
              f.clauses = partition                                 ? kPartitionSlot
                          : quorlane::base::ascii_iequals(w, "WHERE") ? kFilterSlot
                          : f.partitioned                             ? kPartitionedOrderSlot
                                                                      : kWindowOrderSlot;
              f.partitioned = f.partitioned || partition;
            } else {
              f.clauses = k->slot != 0 ? k->slot : f.clauses + 1;
              // RETURNING stands on the change's WHERE and its own list's start.
              if (quorlane::base::ascii_iequals(w, "RETURNING")) f.clauses += kReturningExtra;
              // ON CONFLICT stands on the rows' query, its target's list and its own WHERE.
              if (quorlane::base::ascii_iequals(w, "CONFLICT")) f.clauses += kUpsertExtra;
            }
            f.in_from = k->slot == 1;
            f.derived_item = false;
            f.joined = f.in_from ? kTablesBefore : 0;
            f.clause_parts();
            f.select_list = false;
            f.listed = false;
            f.close_run();
            from = quorlane::base::ascii_iequals(w, "FROM");
            break;
          case Role::Join:
          case Role::JoinCondition:
            if (!f.in_clauses) {
              operand(f);
              break;
            }
            f.joined = k->role == Role::Join ? kTablesBefore : f.derived_item ? kOnDerived : kOnTable;
            if (k->role == Role::Join) f.derived_item = false;
            f.clause_parts();
            f.close_run();
            from = quorlane::base::ascii_iequals(w, "JOIN");
            break;
          case Role::Neutral: break;
          case Role::SetOp:
            close_query(f);
            f.held = f.at_open() + 2;
            f.in_clauses = false;
            f.select_list = false;
            f.listed = false;
            f.close_run();
            break;
          case Role::Select:
            if (definition != nullptr) wrapped(f, definition->query);
            if (f.in_with) {
              f.held = f.with_base + kWithList;
              f.in_with = false;
            }
            f.select_base = f.held;
            f.selected = true;
            f.held += kSelectOpen;
            f.select_list = true;
            f.close_run();
            break;
          case Role::Case: open(Level::Case, kCaseOpen); break;
          case Role::CaseArm:
            if (f.level != Level::Case) {
              if (definition != nullptr) wrapped(f, definition->condition);
              operand(f);
              break;
            }
            f.held = kCaseOpen + 1 + (f.arms ? 1 : 0);
            f.arms = true;
            f.close_run();
            break;
          case Role::Then:
            if (f.level != Level::Case) {
              operand(f);
              break;
            }
            f.held += 2;
            f.close_run();
            break;
          case Role::End:
            if (f.level != Level::Case || frames.size() == 1) {
              operand(f);
              break;
            }
            need.entries = std::max(need.entries, below + kCaseEnd);
            frames.pop_back();
            below -= frames.back().held + frames.back().pending();
            frames.back().operand = true;
            break;
          case Role::Binary:
            if (!f.operand) {
              f.extras = std::min(f.extras + 1, kExtrasKept);
            } else if (f.between && k->precedence == 2) {
              f.operators.push_back({4, 2});  // BETWEEN's AND
              f.operator_entries += 2;
              f.operand = false;
              f.between = false;
            } else {
              binary(f, k->precedence);
              f.between = quorlane::base::ascii_iequals(w, "BETWEEN");
            }
            break;
          case Role::Prefix:
            if (f.operand) f.negated = true;
            else f.push(kNotPrecedence, 1);
            break;
          case Role::NotCall:
            operand(f);
            with_query = f.in_with;
            break;
          case Role::Over:
            if (f.operand) f.extras = kCallBeforeWindow - 1;
            else operand(f);
            over = true;
            break;
          case Role::Statement:
            if (f.in_with) {
              f.held = f.with_base + kWithList + k->slot;
              f.in_with = false;
              f.close_run();
            } else if (f.level == Level::Statement && f.held == f.start && !f.operand && !f.in_clauses) {
              f.held += k->slot;
            } else {
              operand(f);
              name = true;  // REPLACE( is a call
            }
            break;
          case Role::Body:
            if (frames.size() == 1 && made != nullptr && made->body != 0) {
              in_body = true;
              statement_in_body(f);
            } else {
              operand(f);
            }
            break;
          case Role::With:
            if (definition != nullptr) wrapped(f, definition->query);
            f.in_with = true;
            f.with_base = f.held;
            f.with_queries = 0;
            f.held += 1;
            f.close_run();
            break;
        }
      }
    } else if (c == '(') {
      ++i;
      if (after_from) frames.back().derived_item = true;
      if (after_as_in_with) {
        Frame& f = frames.back();
        f.held = f.with_base + (f.with_queries++ == 0 ? kFirstWithQuery : kLaterWithQuery);
        f.close_run();
      }
      open(Level::Parenthesis, after_name ? kCallArguments : kParenthesis);
      frames.back().call = after_name;
      frames.back().window = after_over;
    } else if (c == ')') {
      ++i;
      if (frames.size() > 1 && frames.back().level == Level::Parenthesis) {
        const Frame& f = frames.back();
        if (!f.call) need.entries = std::max(need.entries, below + f.held + (f.operand ? 1 : 0) + f.extras + 1);
        close_query(frames.back());
        frames.pop_back();
        below -= frames.back().held + frames.back().pending();
        frames.back().operand = true;
      }
    } else if (c == ',') {
      ++i;
      Frame& f = frames.back();
      if (f.in_clauses) {
        // the tables so far, or the list so far and the comma
        f.joined = f.in_from ? kTablesBefore : 2;
        f.derived_item = false;
        f.clause_parts();
        from = true;
      } else if (!f.listed && !f.select_list) {
        f.held += 2;
      }
      f.listed = true;
      f.close_run();
    } else if (c == ';' && in_body && frames.size() == 1) {
      ++i;
      statement_in_body(frames.back());
    } else {
      const Symbol* op = nullptr;
      for (const Symbol& s : kSymbols)
        if (text.substr(i, s.text.size()) == s.text) {
          op = &s;
          break;
        }
      Frame& f = frames.back();
      if (op && f.operand) binary(f, op->precedence);
      else if (op) f.push(kPrefixPrecedence, 1);
      else f.extras = std::min(f.extras + 1, kExtrasKept);
      i += op ? op->text.size() : 1;
    }
    after_name = name && frames.back().operand;
    after_from = from;
    after_as_in_with = with_query;
    after_over = over;
    // A qualified name holds its parts until it is whole.
    need.entries = std::max(need.entries, below + frames.back().held + frames.back().pending() + (dotted ? 1 : 0));
  }
  close_query(frames.front());
  return need;
}

}  // namespace vernatic::pipeline
