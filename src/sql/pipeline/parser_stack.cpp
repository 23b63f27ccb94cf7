#include "sql/pipeline/parser_stack.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/ascii.hpp"

namespace vernatic::pipeline {
namespace {

enum class Role : std::uint8_t { Clause, Join, JoinCondition, Neutral, SetOp, Select, Case, CaseArm, Then, End, Binary, Prefix, NotCall };

struct Word {
  std::string_view text;
  Role role;
  std::uint8_t precedence = 0;  // of a binary operator; higher binds tighter
};

// The words whose place in the grammar changes what the stack holds. Each clause of a query
// keeps one entry until the query closes; the tables of a FROM fold into one as each is joined;
// a set operator closes the query before it.
constexpr std::array kWords{
    Word{"FROM", Role::Clause},      Word{"WHERE", Role::Clause},     Word{"GROUP", Role::Clause},
    Word{"BY", Role::Neutral},       Word{"HAVING", Role::Clause},    Word{"ORDER", Role::Clause},
    Word{"LIMIT", Role::Clause},     Word{"OFFSET", Role::Clause},    Word{"WINDOW", Role::Clause},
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
    Word{"EXISTS", Role::NotCall},   Word{"AS", Role::NotCall},
};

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

// The entries a level leaves below the ones it opens.
constexpr std::size_t kParenthesis = 1;  // (
constexpr std::size_t kCallArguments = 2;  // ( and the empty DISTINCT of a call's arguments
constexpr std::size_t kCaseOpen = 2;  // CASE and its empty operand
constexpr std::size_t kStatementOpen = 3;
constexpr std::size_t kSelectOpen = 4;  // SELECT, its DISTINCT, the list before the item, its mark
constexpr std::size_t kExtrasKept = 6;  // words after an operand (AS v, DESC NULLS LAST)

enum class Level : std::uint8_t { Statement, Parenthesis, Case };

struct Frame {
  Level level;
  std::size_t held;
  std::vector<std::uint8_t> operators;  // pending binary operators, each over its left operand
  bool operand = false;
  std::size_t extras = 0;
  bool listed = false;
  bool arms = false;
  bool between = false;
  bool select_list = false;
  // Where a query's clauses began: what it holds below them, how many it has, and what the
  // table being joined holds.
  bool in_clauses = false;
  std::size_t query = 0, clauses = 0, joined = 0;

  void clause_parts() { held = query + clauses + joined; }
  std::size_t pending() const { return 2 * operators.size() + (operand ? 1 : 0) + extras; }
  void close_run() {
    operators.clear();
    operand = false;
    extras = 0;
    between = false;
  }
  std::size_t at_open() const { return level == Level::Statement ? kStatementOpen : kParenthesis; }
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
  // The word before the token: whether a "(" opens a call's arguments or a table's derived query.
  bool after_name = false, after_from = false;
  const auto open = [&](Level level, std::size_t held) {
    below += frames.back().held + frames.back().pending();
    frames.push_back(Frame{level, held, {}});
    need.levels = std::max(need.levels, frames.size() - 1);
  };
  const auto operand = [](Frame& f) {
    if (f.operand) f.extras = std::min(f.extras + 1, kExtrasKept);
    else f.operand = true;
  };
  const auto binary = [](Frame& f, std::uint8_t precedence) {
    while (!f.operators.empty() && f.operators.back() >= precedence) f.operators.pop_back();
    f.operators.push_back(precedence);
    f.operand = false;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (blank(c)) {
      ++i;
      continue;
    }
    bool name = false, from = false;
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
        operand(f);
      } else {
        switch (k->role) {
          case Role::Clause:
            if (!f.in_clauses) {
              f.query = f.held - (f.select_list ? 1 : 0);  // the list's mark goes
              f.clauses = 0;
              f.in_clauses = true;
            }
            ++f.clauses;
            f.joined = 0;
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
            f.joined = k->role == Role::Join ? 2 : 3;
            f.clause_parts();
            f.close_run();
            from = quorlane::base::ascii_iequals(w, "JOIN");
            break;
          case Role::Neutral: break;
          case Role::SetOp:
            f.held = f.at_open() + 2;
            f.in_clauses = false;
            f.select_list = false;
            f.listed = false;
            f.close_run();
            break;
          case Role::Select:
            f.held += kSelectOpen;
            f.select_list = true;
            f.close_run();
            break;
          case Role::Case: open(Level::Case, kCaseOpen); break;
          case Role::CaseArm:
            if (f.level != Level::Case) {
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
            frames.pop_back();
            below -= frames.back().held + frames.back().pending();
            frames.back().operand = true;
            break;
          case Role::Binary:
            if (!f.operand) {
              f.extras = std::min(f.extras + 1, kExtrasKept);
            } else if (f.between && k->precedence == 2) {
              f.operators.push_back(4);  // BETWEEN's AND
              f.operand = false;
              f.between = false;
            } else {
              binary(f, k->precedence);
              f.between = quorlane::base::ascii_iequals(w, "BETWEEN");
            }
            break;
          case Role::Prefix: f.extras = std::min(f.extras + 1, kExtrasKept); break;
          case Role::NotCall: operand(f); break;
        }
      }
    } else if (c == '(') {
      ++i;
      open(Level::Parenthesis, after_name || after_from ? kCallArguments : kParenthesis);
    } else if (c == ')') {
      ++i;
      if (frames.size() > 1 && frames.back().level == Level::Parenthesis) {
        frames.pop_back();
        below -= frames.back().held + frames.back().pending();
        frames.back().operand = true;
      }
    } else if (c == ',') {
      ++i;
      Frame& f = frames.back();
      if (f.in_clauses) {
        f.joined = 2;  // the tables so far and the comma, or the list so far and the comma
        f.clause_parts();
        from = true;
      } else if (!f.listed) {
        f.held += 2;
      }
      f.listed = true;
      f.close_run();
    } else {
      const Symbol* op = nullptr;
      for (const Symbol& s : kSymbols)
        if (text.substr(i, s.text.size()) == s.text) {
          op = &s;
          break;
        }
      Frame& f = frames.back();
      if (op && f.operand) binary(f, op->precedence);
      else f.extras = std::min(f.extras + 1, kExtrasKept);
      i += op ? op->text.size() : 1;
    }
    after_name = name && frames.back().operand;
    after_from = from;
    need.entries = std::max(need.entries, below + frames.back().held + frames.back().pending());
  }
  return need;
}

}  // namespace vernatic::pipeline
