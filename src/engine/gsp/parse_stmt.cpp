// Statements: queries, data changes, the DDL the tree models, and the closed list of other
// statements kept by their first keyword.
#include <algorithm>
#include <span>

#include "engine/gsp/parser_impl.hpp"

namespace quorlane::gsp::detail {
namespace {

// Statements kept whole as OtherStatement, by their first word.
constexpr std::string_view kOtherLeadingWords[] = {
    "ABORT", "ANALYZE", "ATTACH", "BEGIN", "CACHE", "CALL", "CHECKPOINT", "CLOSE", "CLUSTER", "COMMENT", "COMMIT",
    "COPY", "DEALLOCATE", "DECLARE", "DESC", "DESCRIBE", "DETACH", "DISCARD", "DO", "END", "EXEC",
    "EXECUTE", "EXPLAIN", "FETCH", "FLUSH", "GET", "INSTALL", "KILL", "LIST", "LISTEN", "LOAD", "LOCK",
    "MSCK", "NOTIFY", "OPTIMIZE", "PRAGMA", "PREPARE", "PURGE", "PUT", "REFRESH", "REINDEX", "RELEASE",
    "REMOVE", "RESET", "ROLLBACK", "SAVEPOINT", "SET", "SHOW", "START", "UNCACHE", "UNDROP", "UNLOCK",
    "UNLISTEN", "USE", "VACUUM",
};

// A routine, trigger or event made with a block (BEGIN ... END) holds the block's statements: the
// server reads the making whole, up to the END that closes the block. Within it CASE ... END opens
// and closes as a block does; END IF, END LOOP and the like close forms not counted.
constexpr std::string_view kBlockMakers[] = {"FUNCTION", "PROCEDURE", "PROC", "TRIGGER", "EVENT"};
// The words that may stand before the kind of object made (DEFINER = user among them).
constexpr std::string_view kKindLeads[] = {"OR", "REPLACE", "ALTER", "TEMP", "TEMPORARY", "AGGREGATE", "CONSTRAINT",
                                           "DEFINER"};
constexpr std::string_view kFormsEnded[] = {"IF", "LOOP", "WHILE", "REPEAT", "FOR"};

bool listed(std::span<const std::string_view> words, const std::string& up) {
  return std::find(words.begin(), words.end(), up) != words.end();
}

bool other_leading_word(const std::string& up) {
  for (std::string_view w : kOtherLeadingWords)
    if (w == up) return true;
  return false;
}

}  // namespace

}  // namespace quorlane::gsp::detail

namespace quorlane::gsp {
std::span<const std::string_view> kept_statement_words() { return detail::kOtherLeadingWords; }
}  // namespace quorlane::gsp

namespace quorlane::gsp::detail {

Statement Parser::statement() {
  const Token& t = peek();
  if (t.kind == TokenKind::Word && !t.quote) {
    switch (t.keyword) {
      case Keyword::SELECT:
      case Keyword::WITH:
      case Keyword::VALUES:
        return query_statement();
      case Keyword::TABLE:
        if (peek(1).kind == TokenKind::Word) return query_statement();
        break;
      case Keyword::FROM:
        if (set_.from_first) return query_statement();
        break;
      case Keyword::INSERT: return Statement(insert());
      case Keyword::REPLACE:
        if (kw(Keyword::INTO, 1)) return Statement(insert());
        break;
      case Keyword::UPDATE: return Statement(update());
      case Keyword::DELETE: return Statement(delete_statement());
      case Keyword::MERGE: return Statement(merge());
      case Keyword::CREATE: return create();
      case Keyword::ALTER: return alter();
      case Keyword::DROP: return drop();
      case Keyword::TRUNCATE: return Statement(truncate());
      case Keyword::RENAME:
        if (kw(Keyword::TABLE, 1)) return Statement(rename_table());
        break;
      case Keyword::EXPLAIN: return explain();
      case Keyword::GRANT: {
        next();
        return Statement(Grant{rest_of_statement()});
      }
      case Keyword::REVOKE: {
        next();
        return Statement(Revoke{rest_of_statement()});
      }
      default: break;
    }
    if (t.text.size() <= 12 && other_leading_word(upper_word(t))) return other_statement(mark());
    if (set_.handler_statements && upper_word(t) == "HANDLER") return other_statement(mark());
  }
  if (punct('(') && query_ahead()) return query_statement();
  fail("an SQL statement");
}

Statement Parser::query_statement() { return Statement(query()); }

Statement Parser::explain() {
  const std::size_t start = mark();
  next();
  Explain e;
  e.analyze = eat(Keyword::ANALYZE) || eat_word("ANALYSE");  // the engine takes either spelling
  e.verbose = eat_word("VERBOSE");
  if (punct('(') && !query_ahead()) {
    const std::size_t open = mark();
    int depth = 0;
    do {
      if (punct('(')) ++depth;
      else if (punct(')')) --depth;
      next();
    } while (depth > 0 && !at_end() && !punct(';'));
    e.options = std::string(source_between(open, mark()));
  }
  // Only a statement the tree models is kept as a tree; EXPLAIN QUERY PLAN, FORMAT=... and
  // the like stay whole.
  const bool modeled = query_ahead() || kw(Keyword::INSERT) || kw(Keyword::UPDATE) || kw(Keyword::DELETE) ||
                       kw(Keyword::MERGE) || kw(Keyword::CREATE);
  if (!modeled) return other_statement(start);
  e.statement = Own<Statement>(statement());
  return Statement(std::move(e));
}

std::string Parser::rest_of_statement(bool blocks, bool opened) {
  const std::size_t start = mark();
  int depth = 0, open_blocks = opened ? 1 : 0;
  // Whether the object made is one that holds a block: its kind stands first, after the words
  // that may lead it; anything else makes another object. A statement that opens a block holds it.
  bool maker = opened, seeking = blocks && !opened;
  int definer = 0;  // the tokens of DEFINER = user still to pass: at most = u @ host
  while (!at_end() && !batch_end()) {
    const Token& t = peek();
    if (punct('(') || punct('[') || punct('{')) {
      ++depth;
    } else if ((punct(')') || punct(']') || punct('}')) && depth > 0) {
      --depth;
    } else if (punct(';') && depth == 0 && open_blocks == 0) {
      break;
    } else if (seeking) {
      const std::string up = t.kind == TokenKind::Word && !t.quote ? upper_word(t) : std::string();
      if (listed(kBlockMakers, up)) maker = true;
      const bool led = listed(kKindLeads, up);
      definer = up == "DEFINER" ? 5 : std::max(definer - 1, 0);
      seeking = !maker && (led || definer > 0);
    } else if (maker && depth == 0 && t.kind == TokenKind::Word && !t.quote) {
      const std::string up = upper_word(t);
      // begin(...) and s.begin name a function: no block opens there.
      const bool named = punct('(', 1) || (pos_ > 0 && toks_[pos_ - 1].is_punct('.'));
      if ((up == "BEGIN" && !named) || (up == "CASE" && open_blocks > 0)) {
        ++open_blocks;
      } else if (up == "END" && open_blocks > 0) {
        const Token& after = peek(1);
        const std::string ended = after.kind == TokenKind::Word && !after.quote ? upper_word(after) : std::string();
        if (!listed(kFormsEnded, ended)) --open_blocks;
        if (listed(kFormsEnded, ended) || ended == "CASE") next();
      }
    }
    next();
  }
  // A block that never closes is no block the server reads: the statement ends at its ';'.
  if (open_blocks > 0) {
    reset(start);
    return rest_of_statement(false);
  }
  return std::string(source_between(start, mark()));
}

Statement Parser::other_statement(std::size_t start) {
  reset(start);
  OtherStatement o;
  o.keyword = upper_word(next());
  // BEGIN [NOT] ATOMIC standing as a statement opens a block of statements, which the server reads
  // whole up to the END closing it; any other BEGIN opens a transaction or holds what follows it.
  const bool block = o.keyword == "BEGIN" && (word("ATOMIC") || (word("NOT") && word("ATOMIC", 1)));
  o.rest = rest_of_statement(o.keyword == "CREATE", block);
  return Statement(std::move(o));
}

std::string Parser::raw_until_clause_end() {
  // Text up to the next ',' or ')' at this level, or the end of the statement.
  const std::size_t start = mark();
  int depth = 0;
  while (!at_end() && !(depth == 0 && (punct(',') || punct(')') || punct(';')))) {
    if (punct('(')) ++depth;
    else if (punct(')')) --depth;
    next();
  }
  return std::string(source_between(start, mark()));
}

std::vector<Assignment> Parser::assignments() {
  std::vector<Assignment> out;
  do out.push_back(assignment());
  while (eat_punct(','));
  return out;
}

Assignment Parser::assignment() {
  Assignment a;
  if (punct('(')) {
    next();
    a.parenthesized = true;
    do a.targets.push_back(object_name());
    while (eat_punct(','));
    expect_punct(')');
  } else {
    a.targets.push_back(object_name());
  }
  if (!eat_op("=")) fail("'='");
  a.value = expr();
  return a;
}

std::vector<SelectItem> Parser::returning() {
  if (!eat(Keyword::RETURNING)) return {};
  return projection();
}

Insert Parser::insert() {
  Insert in;
  if (eat(Keyword::REPLACE)) {
    in.verb = "REPLACE";
  } else {
    expect(Keyword::INSERT);
    in.verb = "INSERT";
    if (kw(Keyword::OR) && is_word()) {
      next();
      in.verb += " OR " + upper_word(next());
    }
    if (kw(Keyword::IGNORE)) {
      next();
      in.verb += " IGNORE";
    }
  }
  if (eat(Keyword::OVERWRITE)) {
    in.overwrite = true;
    in.into = false;
  } else {
    in.into = eat(Keyword::INTO);
  }
  if (eat(Keyword::TABLE)) in.table_keyword = true;
  if (kw(Keyword::FUNCTION)) {
    next();
    ObjectName n = object_name();
    in.table_function = box(std::move(*function_call(std::move(n)).as<FunctionCall>()));
  } else {
    in.table = object_name();
  }
  if (kw(Keyword::AS) && is_word()) {
    next();
    in.alias = ident();
  }
  if (punct('(') && !query_ahead(0) && peek(1).kind == TokenKind::Word) in.columns = parenthesized_idents();
  if (kw(Keyword::PARTITION) && punct('(', 1)) {
    next();
    in.partitions = parenthesized_expr_list();
  }
  if (punct('(') && !query_ahead(0) && peek(1).kind == TokenKind::Word && in.columns.empty())
    in.columns = parenthesized_idents();
  // Whether an identity's numbering gives way to the values given, or numbers them anyway.
  if (word("OVERRIDING") && (word("SYSTEM", 1) || word("USER", 1)) && word("VALUE", 2)) {
    next();
    in.overriding = upper_word(next());
    next();
  }
  if (kw(Keyword::DEFAULT) && kw(Keyword::VALUES, 1)) {
    next();
    next();
    in.default_values = true;
  } else if (eat(Keyword::SET)) {
    in.set_assignments = assignments();
  } else if (query_ahead(0)) {
    in.source = Own<Query>(query());
  } else {
    fail("VALUES, SELECT, SET or DEFAULT VALUES");
  }
  if (kw(Keyword::ON) && kw(Keyword::DUPLICATE, 1)) {
    next();
    next();
    expect_seq({Keyword::KEY, Keyword::UPDATE});
    in.has_on_duplicate = true;
    in.on_duplicate = assignments();
  } else if (kw(Keyword::ON) && kw(Keyword::CONFLICT, 1)) {
    next();
    next();
    OnConflict oc;
    if (punct('(')) {
      oc.target = OnConflict::Target::Columns;
      oc.columns = parenthesized_idents();
    } else if (kw(Keyword::ON) && kw(Keyword::CONSTRAINT, 1)) {
      next();
      next();
      oc.target = OnConflict::Target::OnConstraint;
      oc.constraint = object_name();
    }
    expect(Keyword::DO);
    if (eat(Keyword::NOTHING)) {
      oc.do_nothing = true;
    } else {
      expect(Keyword::UPDATE);
      expect(Keyword::SET);
      oc.do_nothing = false;
      oc.assignments = assignments();
      if (eat(Keyword::WHERE)) oc.selection = Own<Expr>(expr());
    }
    in.on_conflict = std::move(oc);
  }
  in.returning = returning();
  return in;
}

Update Parser::update() {
  expect(Keyword::UPDATE);
  Update u;
  u.table = table_with_joins();
  if (eat(Keyword::FROM)) {
    UpdateFrom f;
    f.before_set = true;
    f.tables = from_list();
    u.from = std::move(f);
  }
  expect(Keyword::SET);
  u.assignments = assignments();
  if (!u.from && eat(Keyword::FROM)) {
    UpdateFrom f;
    f.tables = from_list();
    u.from = std::move(f);
  }
  if (eat(Keyword::WHERE)) u.selection = Own<Expr>(expr());
  u.returning = returning();
  if (kw(Keyword::ORDER) && kw(Keyword::BY, 1)) {
    next();
    next();
    u.order_by = order_by_list();
  }
  if (eat(Keyword::LIMIT)) u.limit = Own<Expr>(expr());
  return u;
}

Delete Parser::delete_statement() {
  expect(Keyword::DELETE);
  Delete d;
  if (eat(Keyword::FROM)) {
    d.from = from_list();
  } else {
    std::vector<ObjectName> names;
    do names.push_back(object_name());
    while (eat_punct(','));
    if (eat(Keyword::FROM)) {
      d.tables = std::move(names);
      d.from = from_list();
    } else {
      d.from_keyword = false;
      for (auto& n : names) {
        TableWithJoins t;
        NamedTable nt;
        nt.name = std::move(n);
        t.relation = TableFactor(std::move(nt));
        d.from.push_back(std::move(t));
      }
    }
  }
  if (eat(Keyword::USING)) d.using_ = from_list();
  if (eat(Keyword::WHERE)) d.selection = Own<Expr>(expr());
  d.returning = returning();
  if (kw(Keyword::ORDER) && kw(Keyword::BY, 1)) {
    next();
    next();
    d.order_by = order_by_list();
  }
  if (eat(Keyword::LIMIT)) d.limit = Own<Expr>(expr());
  return d;
}

Merge Parser::merge() {
  expect(Keyword::MERGE);
  Merge m;
  m.into = eat(Keyword::INTO);
  m.table = table_factor();
  expect(Keyword::USING);
  m.source = table_factor();
  expect(Keyword::ON);
  m.on = expr();
  while (eat(Keyword::WHEN)) {
    MergeClause c;
    if (eat(Keyword::MATCHED)) {
      c.kind = MergeClause::Kind::Matched;
    } else {
      expect(Keyword::NOT);
      expect(Keyword::MATCHED);
      c.kind = MergeClause::Kind::NotMatched;
      if (eat(Keyword::BY)) {
        if (eat_word("SOURCE")) c.kind = MergeClause::Kind::NotMatchedBySource;
        else if (eat_word("TARGET")) c.kind = MergeClause::Kind::NotMatchedByTarget;
        else fail("SOURCE or TARGET");
      }
    }
    if (eat(Keyword::AND)) c.predicate = Own<Expr>(expr());
    expect(Keyword::THEN);
    if (eat(Keyword::UPDATE)) {
      expect(Keyword::SET);
      c.action.kind = MergeAction::Kind::Update;
      c.action.assignments = assignments();
    } else if (eat(Keyword::DELETE)) {
      c.action.kind = MergeAction::Kind::Delete;
    } else {
      expect(Keyword::INSERT);
      c.action.kind = MergeAction::Kind::Insert;
      if (punct('(')) c.action.columns = parenthesized_idents();
      if (eat(Keyword::ROW)) {
        c.action.row = true;
      } else {
        expect(Keyword::VALUES);
        do c.action.values.push_back(parenthesized_expr_list());
        while (eat_punct(','));
      }
    }
    m.clauses.push_back(std::move(c));
  }
  if (m.clauses.empty()) fail("WHEN");
  return m;
}

}  // namespace quorlane::gsp::detail
