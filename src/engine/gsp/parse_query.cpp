// Queries: WITH, set operations, SELECT and its clauses, FROM items with their joins.
#include "engine/gsp/parser_impl.hpp"

namespace quorlane::gsp::detail {

// Only looks ahead and consumes nothing: k is the offset from the current token at which the
// search starts. With k = 1 on `((SELECT 1) a JOIN b`, it steps over the second parenthesis and
// answers true, so a true result says how the text begins, not that the whole parenthesis is a
// query. table_factor_here has to allow for that.
bool Parser::query_ahead(std::size_t k) const {
  // Looks past opening parentheses for the word that starts a query.
  while (punct('(', k)) ++k;
  // TABLE counts when a word follows it, as in `TABLE t`. `TABLE (` is the table function form,
  // which table_factor_here reads separately.
  return kw(Keyword::SELECT, k) || kw(Keyword::WITH, k) || kw(Keyword::VALUES, k) ||
         (kw(Keyword::TABLE, k) && peek(k + 1).kind == TokenKind::Word) || (set_.from_first && kw(Keyword::FROM, k));
}

// Each nesting step may run on a grown stack, so a text as deep as the limit allows never
// overflows the caller's.
Query Parser::query() {
  return vernatic::maybe_grow([&] {
    // The level is counted inside the grown call, around query_here alone. held_query leaves this
    // guard out so that one pair of written parentheses is not charged twice.
    Depth d(*this);
    return query_here();
  });
}

// A subquery or derived table is one written level with its parentheses: the operand or FROM
// item that holds it has counted it.
Query Parser::held_query() {
  return vernatic::maybe_grow([&] { return query_here(); });
}

// Shared body of query and held_query. It reads an optional WITH, then the body, then the tail
// clauses, and stops at the first token it has no use for, so the caller checks the closing
// parenthesis or the end of the text.
Query Parser::query_here() {
  Query q;
  if (kw(Keyword::WITH)) q.with = with_clause();
  // A WITH may lead into a data-changing statement instead of a SELECT. The statement is wrapped
  // as the query's body and returned at once, so no ORDER BY, LIMIT or lock clause is looked for
  // here after it.
  if (q.with && (kw(Keyword::INSERT) || kw(Keyword::UPDATE) || kw(Keyword::DELETE) || kw(Keyword::MERGE) ||
                 kw(Keyword::REPLACE))) {
    StatementBody b;
    b.statement = Own<Statement>(statement());
    q.body = SetExpr(std::move(b));
    return q;
  }
  // A minimum of 0 lets set_expr take set operators of both strengths, so the clauses read below
  // apply to the whole combined result and not to its last operand.
  q.body = set_expr(0);
  // ORDER BY, LIMIT, OFFSET and FETCH are accepted in any order: `OFFSET 2 LIMIT 5` and `LIMIT 5
  // OFFSET 2` fill the same fields. Each pass takes what it finds, and the loop ends after a pass
  // that took nothing. A clause whose field is already filled is left unread.
  bool progress = true;
  while (progress) {
    progress = false;
    if (q.order_by.empty() && kw(Keyword::ORDER) && kw(Keyword::BY, 1)) {
      next();
      next();
      q.order_by = order_by_list();
      progress = true;
    }
    if (!q.limit && !q.limit_all && eat(Keyword::LIMIT)) {
      // LIMIT 10%: the % ends the count, where a modulo would have an operand after it.
      const Token& after = peek(2);
      // LIMIT is already consumed, so the number is at 0, the % at 1 and the deciding token at 2.
      // In `LIMIT 10 % 3` that token is a number, share is false and expr() below reads the
      // modulo.
      const bool share = set_.percent_limit && peek().kind == TokenKind::Number && op("%", 1) &&
                         (after.kind == TokenKind::Eof || after.is_punct(')') || after.is_punct(';') ||
                          after.is(Keyword::OFFSET));
      if (eat(Keyword::ALL)) {
        q.limit_all = true;
      } else if (at_rows_examined()) {
        // LIMIT ROWS EXAMINED m alone: a bound on the rows read, none on those returned.
      } else if (share) {
        // Read at the strength of multiplication, so the expression ends before the % and next()
        // can drop it. A plain expr() would try to use the % as an operator and look for its right
        // side.
        q.limit = Own<Expr>(subexpr(prec::kMul));
        next();
        q.limit_percent = true;
      } else {
        // What the first expression means is known only after the token behind it. In `LIMIT 5,
        // 10` the 5 becomes the offset and the 10 the limit, while in `LIMIT 5` the same
        // expression is the limit. limit_comma remembers the comma spelling.
        Expr first = expr();
        if (eat_punct(',')) {
          q.limit_comma = true;
          Offset o;
          o.value = std::move(first);
          q.offset = std::move(o);
          q.limit = Own<Expr>(expr());
        } else {
          q.limit = Own<Expr>(std::move(first));
          if (set_.percent_limit && eat(Keyword::PERCENT)) q.limit_percent = true;
        }
      }
      // Reached with or without a count before it: `LIMIT 10 ROWS EXAMINED 1000` sets both limit
      // and rows_examined, while the form without a count leaves limit unset.
      if (at_rows_examined()) {
        next();
        next();
        q.rows_examined = Own<Expr>(expr());
      }
      if (kw(Keyword::BY)) {
        next();
        q.limit_by = expr_list();
      }
      progress = true;
    }
    if (!q.offset && eat(Keyword::OFFSET)) {
      Offset o;
      o.value = expr();
      if (kw(Keyword::ROW) || kw(Keyword::ROWS)) o.rows = upper_word(next());
      q.offset = std::move(o);
      progress = true;
    }
    if (!q.fetch && eat(Keyword::FETCH)) {
      Fetch f;
      if (eat(Keyword::NEXT)) f.first = false;
      else expect(Keyword::FIRST);
      // The count may be left out, as in `FETCH FIRST ROW ONLY`. The quantity then stays unset, so
      // code that uses a Fetch must not assume there is one.
      if (!kw(Keyword::ROW) && !kw(Keyword::ROWS)) {
        f.quantity = Own<Expr>(subexpr(prec::kMul));
        if (eat(Keyword::PERCENT)) f.percent = true;
      }
      if (eat(Keyword::ROW)) f.rows_plural = false;
      else expect(Keyword::ROWS);
      if (eat(Keyword::ONLY)) f.with_ties = false;
      else {
        expect_seq({Keyword::WITH, Keyword::TIES});
        f.with_ties = true;
      }
      q.fetch = std::move(f);
      progress = true;
    }
  }
  // INTO is tried here and again after the lock clauses, because `LOCK IN SHARE MODE INTO @a` puts
  // it last. If this call fills the target, the later one finds it set and does nothing.
  trailing_into(q);
  // FOR UPDATE / FOR SHARE ..., FOR XML / FOR JSON / FOR BROWSE
  while (kw(Keyword::FOR) && (kw(Keyword::UPDATE, 1) || word("SHARE", 1) || kw(Keyword::NO, 1) || kw(Keyword::KEY, 1))) {
    // Lock clauses are not analysed, just cut from the source. Each runs to the next FOR, a
    // semicolon, a closing parenthesis or the end, so `FOR UPDATE OF a FOR SHARE OF b` becomes two
    // entries.
    const std::size_t start = mark();
    next();
    while (!at_end() && !punct(';') && !punct(')') && !(kw(Keyword::FOR) && mark() != start)) next();
    q.locks.push_back(LockClause{std::string(source_between(start, mark()))});
  }
  if (at_share_mode_lock()) {
    const std::size_t start = mark();
    // The four words of the lock itself, LOCK IN SHARE MODE. They and any waiting option after
    // them are skipped token by token, and the text between the two marks is what is stored.
    for (int i = 0; i < 4; ++i) next();
    // How long it waits for rows another transaction holds: NOWAIT, WAIT n, SKIP LOCKED.
    if (word("NOWAIT")) {
      next();
    } else if (word("WAIT") && peek(1).kind == TokenKind::Number) {
      next();
      next();
    } else if (word("SKIP") && word("LOCKED", 1)) {
      next();
      next();
    }
    q.locks.push_back(LockClause{std::string(source_between(start, mark()))});
  }
  trailing_into(q);
  if (kw(Keyword::FOR) && (word("XML", 1) || kw(Keyword::JSON, 1) || word("BROWSE", 1))) {
    const std::size_t start = mark();
    next();
    // Tells the clause's own parentheses from the one that closes an enclosing subquery. In
    // `(SELECT a FROM t FOR XML PATH('x'))` the parenthesis after PATH raises depth to 1, the next
    // one brings it back to 0, and the last one, met at 0, ends the loop unread.
    int depth = 0;
    while (!at_end() && !punct(';') && !(depth == 0 && punct(')'))) {
      if (punct('(')) ++depth;
      if (punct(')')) --depth;
      next();
    }
    q.for_clause = std::string(source_between(start, mark()));
  }
  if (eat(Keyword::SETTINGS)) {
    do {
      Setting s;
      s.name = ident();
      if (!eat_op("=")) fail("'='");
      s.value = expr();
      q.settings.push_back(std::move(s));
    } while (eat_punct(','));
  }
  if (eat(Keyword::FORMAT)) q.format = ident();
  return q;
}

With Parser::with_clause() {
  expect(Keyword::WITH);
  With w;
  // RECURSIVE is written once and recorded for the whole list, not for a single CTE.
  w.recursive = eat(Keyword::RECURSIVE);
  do {
    Cte c;
    c.alias = ident();
    if (punct('(')) {
      next();
      do {
        CteColumn col;
        col.name = ident();
        // Column types are optional. A comma or closing parenthesis straight after the name means
        // there is none; anything else has to read as a type.
        if (!punct(',') && !punct(')')) col.type = data_type();
        c.columns.push_back(std::move(col));
      } while (eat_punct(','));
      expect_punct(')');
    }
    expect(Keyword::AS);
    // Three outcomes are kept apart: MATERIALIZED stores true, NOT MATERIALIZED stores false, and
    // with neither the field is left as it was built.
    if (eat(Keyword::MATERIALIZED)) c.materialized = true;
    else if (kw(Keyword::NOT) && kw(Keyword::MATERIALIZED, 1)) {
      next();
      next();
      c.materialized = false;
    }
    expect_punct('(');
    if (kw(Keyword::INSERT) || kw(Keyword::UPDATE) || kw(Keyword::DELETE) || kw(Keyword::MERGE)) {
      // A data-changing statement as the body, what it returns being the CTE's rows.
      Query q;
      StatementBody b;
      b.statement = Own<Statement>(statement());
      q.body = SetExpr(std::move(b));
      c.query = Own<Query>(std::move(q));
    } else {
      // query() and not held_query(), because nothing has counted a level for this parenthesis
      // yet.
      c.query = Own<Query>(query());
    }
    expect_punct(')');
    w.ctes.push_back(std::move(c));
  } while (eat_punct(','));
  return w;
}

namespace {
// Binding strength of a set operator, with 0 for any token that is not one. INTERSECT is stronger
// than the others, so `a UNION b INTERSECT c` groups as a UNION (b INTERSECT c).
int set_precedence(const Token& t) {
  if (t.is(Keyword::UNION) || t.is(Keyword::EXCEPT) || t.is(Keyword::MINUS)) return 10;
  if (t.is(Keyword::INTERSECT)) return 20;
  return 0;
}
}  // namespace

// Precedence climbing: one operand is read, then operators stronger than min_prec are folded onto
// it. For `a UNION b INTERSECT c` the UNION recurses with 10, and that call reads b, sees
// INTERSECT at 20 and takes it along with c before returning.
SetExpr Parser::set_expr(int min_prec) {
  SetExpr left = set_operand();
  for (;;) {
    const int p = set_precedence(peek());
    // Equal strength stops as well, which makes chains group to the left. In `a EXCEPT b EXCEPT c`
    // the right side of the first EXCEPT is read with minimum 10, stops at the second one and
    // returns b alone, giving (a EXCEPT b) EXCEPT c. With < in place of <= the result would be a
    // EXCEPT (b EXCEPT c).
    if (p == 0 || p <= min_prec) break;
    SetOperation s;
    const Token& t = next();
    s.op = t.is(Keyword::UNION) ? SetOperator::Union
           : t.is(Keyword::INTERSECT) ? SetOperator::Intersect
           : t.is(Keyword::EXCEPT) ? SetOperator::Except
                                   : SetOperator::Minus;
    if (eat(Keyword::ALL)) s.quantifier = SetQuantifier::All;
    else if (eat(Keyword::DISTINCT)) s.quantifier = SetQuantifier::Distinct;
    if (kw(Keyword::BY) && word("NAME", 1)) {
      next();
      next();
      // BY NAME comes after ALL or DISTINCT, so the quantifier already read is turned into its
      // by-name counterpart: `UNION ALL BY NAME` goes from All to AllByName.
      s.quantifier = s.quantifier == SetQuantifier::All        ? SetQuantifier::AllByName
                     : s.quantifier == SetQuantifier::Distinct ? SetQuantifier::DistinctByName
                                                               : SetQuantifier::ByName;
    }
    s.left = Own<SetExpr>(std::move(left));
    // p and not min_prec is passed down, so the right side takes nothing but stronger operators.
    // The recursion is wrapped because it can add a stack frame for an operator as well as for a
    // parenthesis.
    s.right = Own<SetExpr>(vernatic::maybe_grow([&] { return set_expr(p); }));
    left = SetExpr(std::move(s));
  }
  return left;
}

SetExpr Parser::set_operand() {
  if (kw(Keyword::SELECT)) return SetExpr(select());
  if (set_.from_first && kw(Keyword::FROM)) return SetExpr(from_first_select());
  if (kw(Keyword::VALUES)) return SetExpr(values());
  if (kw(Keyword::TABLE) && peek(1).kind == TokenKind::Word) {
    next();
    TableStatement t;
    // ONLY is the modifier when another word follows it. In a bare `TABLE ONLY` no word does, and
    // ONLY is left to be read as the table's name. The eat stands last so that nothing is consumed
    // unless the tests before it hold.
    t.only = kw(Keyword::ONLY) && peek(1).kind == TokenKind::Word && eat(Keyword::ONLY);
    t.name = object_name();
    return SetExpr(std::move(t));
  }
  if (punct('(')) {
    next();
    QueryBody b;
    // A full query is read here, so an operand in parentheses can carry its own WITH, ORDER BY or
    // LIMIT, separate from those of the combined query outside.
    b.query = Own<Query>(query());
    expect_punct(')');
    return SetExpr(std::move(b));
  }
  fail("SELECT, VALUES or a parenthesised query");
}

Values Parser::values() {
  expect(Keyword::VALUES);
  Values v;
  do {
    // One flag serves the whole list: a single row written with ROW sets it, and the rows
    // themselves do not record which of them had the word.
    if (eat(Keyword::ROW)) v.explicit_row = true;
    if (punct('(')) {
      v.rows.push_back(parenthesized_expr_list());
    } else {
      // VALUES 1, 2: single values without parentheses
      std::vector<Expr> row;
      // Each bare value becomes a row of its own, so `VALUES 1, 2` gives two rows of one column,
      // where `VALUES (1, 2)` gives one row of two.
      row.push_back(expr());
      v.rows.push_back(std::move(row));
    }
  } while (eat_punct(','));
  return v;
}

Select Parser::select() {
  Select s;
  const Token& st = peek();
  // The position is that of the word SELECT and is taken before the word is consumed.
  // from_first_select replaces it with the position of FROM.
  s.span = {st.line, st.column};
  expect(Keyword::SELECT);
  auto top = [&] {
    Top t;
    if (punct('(')) {
      next();
      t.parenthesized = true;
      t.quantity = Own<Expr>(expr());
      expect_punct(')');
    } else if (peek().kind == TokenKind::Number) {
      // Without parentheses just the number token is taken, not an expression. In `TOP 10 * FROM
      // t` an expression would read the * as a multiplication and swallow the select list.
      t.quantity = Own<Expr>(value_from(next()));
    }
    if (eat(Keyword::PERCENT)) t.percent = true;
    if (kw(Keyword::WITH) && kw(Keyword::TIES, 1)) {
      next();
      next();
      t.with_ties = true;
    }
    return t;
  };
  // top.id is a column of a table named top; where the engine reads top as a name, so is a top
  // that no count follows (SELECT top + 1).
  const auto top_ahead = [this] {
    const Token& n = peek(1);
    const bool count = n.kind == TokenKind::Number || n.kind == TokenKind::Placeholder || n.is_punct('(');
    return kw(Keyword::TOP) && !punct('.', 1) && (count || !names_where_expression_starts(peek()));
  };
  if (top_ahead()) {
    next();
    s.top = top();
    // TOP is looked for on both sides of DISTINCT, and this flag keeps `TOP 5 DISTINCT a` apart
    // from `DISTINCT TOP 5 a`. The second search is skipped once a TOP has been found.
    s.top_before_distinct = true;
  }
  // Where the dialect reads them, the modifiers stand before or after DISTINCT in any order; a
  // word followed by what ends an item is still a column.
  const bool modifiers = settings(dialect_).select_modifiers;
  auto modifier = [&] {
    // The token after the word decides. Before a comma, a dot, FROM or the end of the text it is
    // an ordinary column name, so nothing is consumed and the select list gets to read it.
    if (!modifiers || punct(',', 1) || punct('.', 1) || kw(Keyword::FROM, 1) || peek(1).kind == TokenKind::Eof) return false;
    // The words come from the included list, one array entry for each macro use. To teach the
    // parser another modifier, add it there and not here.
    static constexpr std::string_view kModifiers[] = {
#define QL_SELECT_MODIFIER(w) w,
#include "sql/select_modifiers.def"
#undef QL_SELECT_MODIFIER
    };
    for (std::string_view m : kModifiers)
      if (word(m)) {
        s.modifiers.push_back(upper_word(next()));
        return true;
      }
    return false;
  };
  // The call in the condition does the work: it consumes one modifier at a time and returns false
  // at the first word that is not one, so the body stays empty.
  while (modifier()) {
  }
  if (kw(Keyword::ALL) && !punct(',', 1)) {
    next();
    s.distinct = Distinct{Distinct::Kind::All, {}};
  } else if (eat(Keyword::DISTINCT)) {
    Distinct d;
    // ON belongs to DISTINCT just when a parenthesis follows; otherwise it is left for whatever
    // reads the select list.
    if (kw(Keyword::ON) && punct('(', 1)) {
      next();
      d.kind = Distinct::Kind::On;
      d.on = parenthesized_expr_list();
    }
    s.distinct = std::move(d);
  } else if (modifiers && word("DISTINCTROW") && !punct(',', 1) && !punct('.', 1) && !kw(Keyword::FROM, 1)) {
    next();
    // DISTINCTROW is stored exactly as a plain DISTINCT, so the spelling is not kept.
    s.distinct = Distinct{};
  }
  while (modifier()) {
  }
  if (!s.top && top_ahead()) {
    next();
    s.top = top();
  }
  // Checked before the select list because AS cannot begin an item. The result is kept as text,
  // \"AS STRUCT\" or \"AS VALUE\".
  if (kw(Keyword::AS) && (kw(Keyword::STRUCT, 1) || kw(Keyword::VALUE, 1))) {
    next();
    s.value_table_mode = "AS " + upper_word(next());
  }
  s.projection = projection(&s.trailing_comma);
  if (eat(Keyword::INTO)) s.into = select_into();
  select_rest(s);
  return s;
}

// Reads what follows the word INTO, which the caller has consumed. The target is either session
// variables or one table name, never both. Both select() and trailing_into end up here, so the two
// positions of INTO give the same structure.
SelectInto Parser::select_into() {
  SelectInto into;
  if (eat(Keyword::TEMPORARY) || eat(Keyword::TEMP)) into.temporary = true;
  if (eat_word("UNLOGGED")) into.unlogged = true;
  if (eat(Keyword::TABLE)) into.table = true;
  if (at_session_variable()) {
    do into.variables.emplace_back(next().text);
    while (eat_punct(','));
  } else {
    into.name = object_name();
  }
  return into;
}

// One leading @ marks a session variable; @@ marks a system variable, which cannot be an INTO
// target. trailing_into makes the same test one token further on, because INTO is still unread
// there, so the two must change together.
bool Parser::at_session_variable() const {
  return peek().kind == TokenKind::Placeholder && peek().text.starts_with('@') && !peek().text.starts_with("@@");
}

// Both words are tested and the dialect must allow the clause, since ROWS alone also belongs to
// OFFSET and FETCH. The caller drops the two words itself.
bool Parser::at_rows_examined() const { return set_.rows_examined_limit && kw(Keyword::ROWS) && word("EXAMINED", 1); }

// INTO @a, @b after the clauses of a plain SELECT, where the dialect takes it there: the same
// variables as an INTO after the select list.
void Parser::trailing_into(Query& q) {
  if (!set_.trailing_into || !kw(Keyword::INTO)) return;
  // as() gives null when the body is not a plain SELECT. A set operation, VALUES or parenthesised
  // query has no single SELECT to hold the target, so INTO is left unread there, as it is when the
  // select list already had one.
  auto* s = q.body.as<Select>();
  if (!s || s->into) return;
  const Token& after = peek(1);
  if (after.kind != TokenKind::Placeholder || !after.text.starts_with('@') || after.text.starts_with("@@")) return;
  next();
  s->into = select_into();
}

// The clauses of a SELECT after its list: FROM, WHERE, GROUP BY and those after them.
void Parser::select_rest(Select& s) {
  // From here the clauses are tried in one fixed order, each of them optional. A clause in a
  // position not provided for is not an error here: it stays unread and the caller stumbles on it.
  if (eat(Keyword::FROM)) s.from = from_list();
  while (kw(Keyword::LATERAL) && kw(Keyword::VIEW, 1)) {
    next();
    next();
    LateralView lv;
    lv.outer = eat(Keyword::OUTER);
    lv.expr = expr();
    // The view name is optional. A word is taken for it unless it is AS or an unquoted keyword
    // that cannot be a table alias, so in `LATERAL VIEW explode(a) WHERE b` a reserved WHERE is
    // not taken for the name.
    if (is_word() && !kw(Keyword::AS) && !(reserved_as_table_alias(peek().keyword) && !peek().quote)) lv.view_name = object_name();
    if (eat(Keyword::AS)) {
      do lv.columns.push_back(ident());
      while (eat_punct(','));
    }
    s.lateral_views.push_back(std::move(lv));
  }
  if (eat(Keyword::PREWHERE)) s.prewhere = Own<Expr>(expr());
  if (eat(Keyword::WHERE)) s.selection = Own<Expr>(expr());
  // START WITH may stand before or after CONNECT BY. start_first records the first case, and the
  // second search is skipped when a start condition is already there, so it is read once at most.
  auto connect_by = [&] {
    ConnectBy c;
    if (kw(Keyword::START) && kw(Keyword::WITH, 1)) {
      next();
      next();
      c.start_with = Own<Expr>(expr());
      c.start_first = true;
    }
    expect_seq({Keyword::CONNECT, Keyword::BY});
    if (eat_word("NOCYCLE")) c.nocycle = true;
    c.relationships = expr_list();
    if (!c.start_with && kw(Keyword::START) && kw(Keyword::WITH, 1)) {
      next();
      next();
      c.start_with = Own<Expr>(expr());
    }
    s.connect_by = std::move(c);
  };
  // The hierarchy clauses normally follow WHERE. The check at the end of this function accepts
  // them behind GROUP BY, HAVING and the window clauses too, provided none were read here.
  if ((kw(Keyword::START) && kw(Keyword::WITH, 1)) || (kw(Keyword::CONNECT) && kw(Keyword::BY, 1))) connect_by();
  if (kw(Keyword::GROUP) && kw(Keyword::BY, 1)) s.group_by = group_by();
  auto by_list = [&](Keyword k, std::vector<Expr>& out) {
    if (kw(k) && kw(Keyword::BY, 1)) {
      next();
      next();
      out = expr_list();
    }
  };
  by_list(Keyword::CLUSTER, s.cluster_by);
  by_list(Keyword::DISTRIBUTE, s.distribute_by);
  if (kw(Keyword::SORT) && kw(Keyword::BY, 1)) {
    next();
    next();
    s.sort_by = order_by_list();
  }
  if (eat(Keyword::HAVING)) s.having = Own<Expr>(expr());
  auto windows = [&] {
    do {
      NamedWindow w;
      w.name = ident();
      expect(Keyword::AS);
      w.window = over_clause();
      s.named_windows.push_back(std::move(w));
    } while (eat_punct(','));
  };
  // WINDOW may stand on either side of QUALIFY. The flag records that it came first, and the later
  // attempt runs only if no window has been named yet.
  if (eat(Keyword::WINDOW)) {
    windows();
    s.window_before_qualify = true;
  }
  if (eat(Keyword::QUALIFY)) s.qualify = Own<Expr>(expr());
  if (s.named_windows.empty() && eat(Keyword::WINDOW)) windows();
  if (!s.connect_by && ((kw(Keyword::START) && kw(Keyword::WITH, 1)) || (kw(Keyword::CONNECT) && kw(Keyword::BY, 1))))
    connect_by();
}

// DuckDB's query that starts with FROM: its SELECT list follows, or it reads every column.
Select Parser::from_first_select() {
  const Token& st = peek();
  expect(Keyword::FROM);
  std::vector<TableWithJoins> from = from_list();
  Select s;
  if (kw(Keyword::SELECT)) {
    // select() fills in a span of its own, so the position of FROM and the table list are written
    // into s after both branches, not before.
    s = select();
  } else {
    SelectItem all;
    all.kind = SelectItem::Kind::Wildcard;
    s.projection.push_back(std::move(all));
    // There is no SELECT word, so `FROM t WHERE a > 1` continues straight into WHERE, after a
    // wildcard has been put in as the projection.
    select_rest(s);
  }
  s.span = {st.line, st.column};
  s.from = std::move(from);
  return s;
}

// Expects GROUP BY to be the current two words and drops them unchecked; the caller has tested for
// them.
GroupBy Parser::group_by() {
  next();
  next();
  GroupBy g;
  // ALL alone groups by every plain output; ALL before grouping elements is the set
  // quantifier, which changes nothing, so it leaves plain GROUP BY.
  const auto ends_clause = [&](std::size_t k) {
    const Token& t = peek(k);
    if (t.kind == TokenKind::Eof || t.is_punct(';') || t.is_punct(')')) return true;
    if (t.kind != TokenKind::Word || t.quote || !reserved_as_column_alias(t.keyword)) return false;
    // These words are reserved as aliases yet can begin an expression. Without the exception,
    // `GROUP BY ALL CASE ...` would be taken for a bare ALL, and the CASE would be left unread.
    return !(t.is(Keyword::CASE) || t.is(Keyword::NOT) || t.is(Keyword::TRUE) || t.is(Keyword::FALSE) ||
             t.is(Keyword::NULL_));
  };
  // `GROUP BY ALL;` sets g.all. In `GROUP BY ALL a, b` the next token is an ordinary word, so ALL
  // is dropped below and a and b are the grouping expressions.
  if (kw(Keyword::ALL) && ends_clause(1)) {
    next();
    g.all = true;
  } else {
    if (kw(Keyword::ALL)) {
      next();
    } else if (kw(Keyword::DISTINCT)) {
      next();
      g.distinct = true;
    }
    g.exprs = expr_list();
  }
  // Several suffixes can follow each other: `GROUP BY a WITH ROLLUP WITH TOTALS` adds two
  // modifiers. Requiring the second word keeps any other WITH from being consumed.
  for (;;) {
    if (kw(Keyword::WITH) && (kw(Keyword::ROLLUP, 1) || kw(Keyword::CUBE, 1) || word("TOTALS", 1))) {
      next();
      g.modifiers.push_back("WITH " + upper_word(next()));
    } else if (kw(Keyword::GROUPING) && kw(Keyword::SETS, 1) && punct('(', 2)) {
      g.grouping_sets = Own<Expr>(grouping_expr(0));
    } else {
      break;
    }
  }
  return g;
}

std::vector<SelectItem> Parser::projection(bool* trailing_comma) {
  // Items are large: growing the list one doubling at a time moves every item again.
  std::vector<SelectItem> items;
  items.reserve(list_length_hint());
  do {
    // A trailing comma before FROM.
    if (!items.empty() && kw(Keyword::FROM)) {
      // For `SELECT a, FROM t`: the comma started another round, but FROM shows that the list is
      // over. The test for an earlier item keeps `SELECT FROM t` from counting as a trailing
      // comma, and callers that do not care may pass null.
      if (trailing_comma) *trailing_comma = true;
      break;
    }
    items.push_back(select_item());
  } while (eat_punct(','));
  return items;
}

// The forms are tried from the most specific to the most general: a star, a qualified star, an
// alias written first, and last an expression with an optional alias. The order matters, because
// expr() would read `name = e` as a comparison.
SelectItem Parser::select_item() {
  SelectItem item;
  if (op("*")) {
    next();
    item.kind = SelectItem::Kind::Wildcard;
    item.options = wildcard_options();
    return item;
  }
  if (is_word()) {
    // k walks over the dotted name without consuming it. For `a.b.*` it starts at 1, finds a dot
    // and a word, moves to 3, and there finds the dot and the star. object_name then takes `a.b`,
    // and the two next() calls drop the dot and the star.
    std::size_t k = 1;
    while (punct('.', k) && peek(k + 1).kind == TokenKind::Word) k += 2;
    if (punct('.', k) && op("*", k + 1)) {
      item.kind = SelectItem::Kind::QualifiedWildcard;
      item.qualifier = object_name();
      next();
      next();
      item.options = wildcard_options();
      return item;
    }
  }
  if ((equals_alias_ || settings(dialect_).equals_alias) && is_word() && op("=", 1)) {
    item.alias = ident();
    next();
    item.expr = expr();
    item.kind = SelectItem::Kind::ExprWithAlias;
    return item;
  }
  // The dialects that write the alias first (read here by a parser of another) write names in
  // brackets, which that parser takes for an array: `[name] = e` is the alias all the same.
  if (equals_alias_ && punct('[') && peek(1).kind == TokenKind::Word && punct(']', 2) && op("=", 3)) {
    next();
    item.alias = ident();
    // Marks the alias as bracket-quoted by hand, since the brackets were consumed as separate
    // punctuation and ident() saw a bare word.
    item.alias.quote = '[';
    next();
    next();
    item.expr = expr();
    item.kind = SelectItem::Kind::ExprWithAlias;
    return item;
  }
  item.expr = expr();
  // A star behind something that is not a plain dotted name, such as `(e).*`. The expression
  // already read stays in item.expr and serves as the qualifier, which expr_qualifier signals;
  // item.qualifier is not filled.
  if (punct('.') && op("*", 1)) {
    next();
    next();
    item.kind = SelectItem::Kind::QualifiedWildcard;
    item.expr_qualifier = true;
    item.options = wildcard_options();
    return item;
  }
  // Has to be noted before optional_alias consumes the AS.
  const bool as = kw(Keyword::AS);
  if (auto alias = optional_alias(false)) {
    item.kind = SelectItem::Kind::ExprWithAlias;
    item.alias = std::move(*alias);
    item.as_keyword = as;
  }
  return item;
}

// Reads the options behind a star in a fixed order: ILIKE, EXCLUDE, EXCEPT, REPLACE, RENAME. All
// may be absent, and the default options are returned then.
WildcardOptions Parser::wildcard_options() {
  WildcardOptions o;
  if (eat(Keyword::ILIKE)) o.ilike = string_value();
  if (eat(Keyword::EXCLUDE)) {
    if (punct('(')) {
      o.exclude_form = WildcardOptions::ExcludeForm::List;
      o.exclude = parenthesized_idents();
    } else {
      o.exclude_form = WildcardOptions::ExcludeForm::Single;
      o.exclude.push_back(ident());
    }
  }
  // EXCEPT is also a set operator. `SELECT * EXCEPT SELECT a` is left alone here so that set_expr
  // can read it, while `* EXCEPT (a, b)` and `* EXCEPT a` name columns to leave out.
  if (kw(Keyword::EXCEPT) && (punct('(', 1) || (peek(1).kind == TokenKind::Word && !kw(Keyword::SELECT, 1)))) {
    next();
    if (punct('(')) {
      o.except = parenthesized_idents();
      if (o.except.empty()) fail("a column name");
    } else {
      o.except_parenthesized = false;
      o.except.push_back(ident());
    }
  }
  if (kw(Keyword::REPLACE) && punct('(', 1)) {
    next();
    next();
    o.has_replace = true;
    do {
      WildcardOptions::Replacement r;
      r.expr = expr();
      // AS may be omitted in a replacement, and whether it was written is recorded; RENAME below
      // insists on it.
      r.as_keyword = eat(Keyword::AS);
      r.column = ident();
      o.replace.push_back(std::move(r));
    } while (eat_punct(','));
    expect_punct(')');
  }
  if (eat(Keyword::RENAME)) {
    auto one = [&] {
      WildcardOptions::Rename r;
      r.name = ident();
      expect(Keyword::AS);
      r.alias = ident();
      o.rename.push_back(std::move(r));
    };
    if (eat_punct('(')) {
      o.rename_parenthesized = true;
      do one();
      while (eat_punct(','));
      expect_punct(')');
    } else {
      one();
    }
  }
  return o;
}

std::vector<TableWithJoins> Parser::from_list() {
  std::vector<TableWithJoins> out;
  out.reserve(list_length_hint());
  do out.push_back(table_with_joins());
  while (eat_punct(','));
  return out;
}

// Joins are kept as a flat list in written order: `a JOIN b JOIN c` has a as the relation and two
// entries, b and c. Grouping by parentheses shows up as a NestedJoin relation instead.
TableWithJoins Parser::table_with_joins() {
  TableWithJoins t;
  t.relation = table_factor();
  while (auto j = join()) t.joins.push_back(std::move(*j));
  return t;
}

// Returns nothing, with the position unchanged, when no join starts here; that ends the loop in
// table_with_joins. Once a side such as LEFT has been read, a missing JOIN is an error and not a
// way out.
std::optional<Join> Parser::join() {
  Join j;
  // GLOBAL and NATURAL are consumed before it is known that a join follows, so the position is
  // needed to give them back.
  const std::size_t start = mark();
  if (eat(Keyword::GLOBAL)) j.global = true;
  const bool natural = eat(Keyword::NATURAL);
  bool constraint = true;
  if (eat(Keyword::JOIN)) j.op = JoinOperator::Join;
  else if (kw(Keyword::INNER) && kw(Keyword::JOIN, 1)) { next(); next(); j.op = JoinOperator::Inner; }
  else if (kw(Keyword::LEFT) || kw(Keyword::RIGHT) || kw(Keyword::FULL)) {
    const Keyword side = next().keyword;
    const bool outer = eat(Keyword::OUTER);
    // SEMI and ANTI need a side of LEFT or RIGHT and no OUTER, and ASOF needs LEFT. In other
    // combinations the word stays unread and the expect for JOIN below rejects it.
    if (side != Keyword::FULL && !outer && eat(Keyword::SEMI)) j.op = side == Keyword::LEFT ? JoinOperator::LeftSemi : JoinOperator::RightSemi;
    else if (side != Keyword::FULL && !outer && eat(Keyword::ANTI)) j.op = side == Keyword::LEFT ? JoinOperator::LeftAnti : JoinOperator::RightAnti;
    else if (side == Keyword::LEFT && !outer && eat(Keyword::ASOF)) j.op = JoinOperator::LeftAsOf;
    else if (side == Keyword::LEFT) j.op = outer ? JoinOperator::LeftOuter : JoinOperator::Left;
    else if (side == Keyword::RIGHT) j.op = outer ? JoinOperator::RightOuter : JoinOperator::Right;
    else j.op = outer ? JoinOperator::FullOuter : JoinOperator::Full;
    expect(Keyword::JOIN);
  } else if (kw(Keyword::SEMI) && kw(Keyword::JOIN, 1)) { next(); next(); j.op = JoinOperator::Semi; }
  else if (kw(Keyword::ANTI) && kw(Keyword::JOIN, 1)) { next(); next(); j.op = JoinOperator::Anti; }
  else if (kw(Keyword::ASOF) && kw(Keyword::JOIN, 1)) { next(); next(); j.op = JoinOperator::AsOf; }
  // DuckDB writes the side after ASOF.
  else if (kw(Keyword::ASOF) && kw(Keyword::LEFT, 1) && kw(Keyword::JOIN, 2)) { next(); next(); next(); j.op = JoinOperator::LeftAsOf; }
  else if (kw(Keyword::CROSS) && kw(Keyword::JOIN, 1)) { next(); next(); j.op = JoinOperator::Cross; constraint = false; }
  else if (kw(Keyword::CROSS) && kw(Keyword::APPLY, 1)) { next(); next(); j.op = JoinOperator::CrossApply; constraint = false; }
  else if (kw(Keyword::OUTER) && kw(Keyword::APPLY, 1)) { next(); next(); j.op = JoinOperator::OuterApply; constraint = false; }
  else if (eat(Keyword::STRAIGHT_JOIN)) j.op = JoinOperator::StraightJoin;
  else {
    reset(start);
    return std::nullopt;
  }
  j.relation = table_factor();
  // A natural join derives its columns itself, so the function returns before looking for ON or
  // USING.
  if (natural) {
    j.constraint.kind = JoinConstraint::Kind::Natural;
    return j;
  }
  if (kw(Keyword::MATCH_CONDITION) && punct('(', 1)) {
    next();
    expect_punct('(');
    j.match_condition = Own<Expr>(expr());
    expect_punct(')');
  }
  // CROSS JOIN and both APPLY forms take no condition. For the other joins it is optional here:
  // with neither ON nor USING the constraint keeps its default kind, and no error is raised.
  if (!constraint) return j;
  if (eat(Keyword::ON)) {
    j.constraint.kind = JoinConstraint::Kind::On;
    j.constraint.on = expr();
  } else if (eat(Keyword::USING)) {
    j.constraint.kind = JoinConstraint::Kind::Using;
    expect_punct('(');
    do j.constraint.using_columns.push_back(object_name());
    while (eat_punct(','));
    expect_punct(')');
  }
  return j;
}

TableFactor Parser::table_factor() {
  return vernatic::maybe_grow([&] { return table_factor_here(); });
}

// Reads one FROM item. The Depth guard counts this item's level, which is why derived tables below
// use held_query. Nearly every branch ends in table_factor_postfix, so PIVOT and its relatives can
// follow each kind of item.
TableFactor Parser::table_factor_here() {
  Depth d(*this);
  TableFactor f;
  if (punct('(')) {
    const std::size_t start = mark();
    if (query_ahead(1)) {
      // When the query word stands right behind the first parenthesis, no other reading is
      // possible, so an error inside is the real error and is passed on. With more parentheses
      // between them the text may still be a join.
      const bool direct = kw(Keyword::SELECT, 1) || kw(Keyword::WITH, 1) || kw(Keyword::VALUES, 1);
      try {
        next();
        DerivedTable dt;
        dt.subquery = Own<Query>(held_query());
        expect_punct(')');
        dt.alias = table_alias();
        return table_factor_postfix(TableFactor(std::move(dt)));
      } catch (ParseError& e) {
        // In `((SELECT 1) x JOIN t ON a = b)` the query reading takes `(SELECT 1)`, fails on x
        // where it expects a parenthesis, and the position goes back so the item is read as a
        // nested join. A recursion limit is passed on instead, since a second reading would
        // descend through the same nesting.
        if (direct || e.kind == ParseError::Kind::RecursionLimit) throw;
        reset(start);
      }
    }
    next();
    NestedJoin nj;
    nj.table = Own<TableWithJoins>(table_with_joins());
    expect_punct(')');
    nj.alias = table_alias();
    return table_factor_postfix(TableFactor(std::move(nj)));
  }
  // ROWS FROM (f(a), g(b)): the rows of the calls side by side, LATERAL or not. One call is a call
  // in FROM; more are a list of calls, a column for each, shaped as UNNEST's lists.
  const auto rows_from = [&](bool lateral) {
    next();
    next();
    expect_punct('(');
    std::vector<Expr> calls;
    do calls.push_back(expr());
    while (eat_punct(','));
    expect_punct(')');
    bool ordinality = false;
    // WITH ORDINALITY is accepted on either side of the alias, so this runs before and after it,
    // setting one shared flag.
    const auto take_ordinality = [&] {
      if (kw(Keyword::WITH) && kw(Keyword::ORDINALITY, 1)) {
        next();
        next();
        ordinality = true;
      }
    };
    take_ordinality();
    std::optional<TableAlias> alias = table_alias();
    take_ordinality();
    // A single call with an ordinary argument list becomes a FunctionFactor, the same as `f(a)` in
    // FROM. Anything else, several calls or a single item that is no such call, goes to the
    // UnnestFactor below, marked with rows_from.
    FunctionCall* call = calls.size() == 1 ? calls[0].as<FunctionCall>() : nullptr;
    if (call && call->args.kind == FunctionArguments::Kind::List) {
      FunctionFactor ff;
      ff.lateral = lateral;
      // call points into calls[0], and its name and arguments are moved out of it. That is fine
      // because this branch returns without using calls again.
      ff.name = std::move(call->name);
      ff.args = std::move(call->args.list.args);
      ff.with_ordinality = ordinality;
      ff.alias = std::move(alias);
      return table_factor_postfix(TableFactor(std::move(ff)));
    }
    UnnestFactor u;
    u.arrays = std::move(calls);
    u.with_ordinality = ordinality;
    u.alias = std::move(alias);
    u.rows_from = true;
    return table_factor_postfix(TableFactor(std::move(u)));
  };
  // All three tokens are required, so a table that is merely named rows is still read as a name.
  if (kw(Keyword::ROWS) && kw(Keyword::FROM, 1) && punct('(', 2)) return rows_from(false);
  if (kw(Keyword::LATERAL) && kw(Keyword::ROWS, 1) && kw(Keyword::FROM, 2) && punct('(', 3)) {
    next();
    return rows_from(true);
  }
  if (kw(Keyword::LATERAL)) {
    next();
    if (punct('(')) {

      // After LATERAL a parenthesis means a subquery, with no second reading as a join. Its level
      // was counted by this item, hence held_query.
      next();
      DerivedTable dt;
      dt.lateral = true;
      dt.subquery = Own<Query>(held_query());
      expect_punct(')');
      dt.alias = table_alias();
      return table_factor_postfix(TableFactor(std::move(dt)));
    }
    FunctionFactor ff;
    ff.name = object_name();
    FunctionArguments args = function_arguments();
    ff.args = std::move(args.list.args);
    // WITH ORDINALITY stands before the alias, as after a plain function item; taken after it too.
    const auto ordinality = [&] {
      if (kw(Keyword::WITH) && kw(Keyword::ORDINALITY, 1)) {
        next();
        next();
        ff.with_ordinality = true;
      }
    };
    ordinality();
    ff.alias = table_alias();
    ordinality();
    return table_factor_postfix(TableFactor(std::move(ff)));
  }
  if (kw(Keyword::TABLE) && punct('(', 1)) {
    next();

    next();
    TableFunctionFactor tf;
    tf.expr = expr();
    expect_punct(')');
    tf.alias = table_alias();
    return table_factor_postfix(TableFactor(std::move(tf)));
  }
  if (kw(Keyword::UNNEST) && punct('(', 1)) {
    next();
    UnnestFactor u;
    u.arrays = parenthesized_expr_list();
    if (kw(Keyword::WITH) && kw(Keyword::ORDINALITY, 1)) {
      next();
      next();
      u.with_ordinality = true;
    }
    u.alias = table_alias();
    if (kw(Keyword::WITH) && kw(Keyword::ORDINALITY, 1)) {
      next();
      next();
      u.with_ordinality = true;
    }
    // WITH OFFSET comes after the table alias and can carry an alias of its own for the position
    // column.
    if (kw(Keyword::WITH) && kw(Keyword::OFFSET, 1)) {
      next();
      next();
      u.with_offset = true;
      u.offset_alias = optional_alias(true);
    }
    return table_factor_postfix(TableFactor(std::move(u)));
  }
  if (kw(Keyword::JSON_TABLE) && punct('(', 1)) return table_factor_postfix(json_table());
  // The standard form only: XMLTABLE(doc) is a call of a table function of that name.
  if (word("XMLTABLE") && punct('(', 1) &&
      (word("XMLNAMESPACES", 2) || (peek(2).kind == TokenKind::String && word("PASSING", 3))))
    return table_factor_postfix(xml_table());
  NamedTable t;
  // ONLY t or ONLY (t); ONLY before a word that ends the item is a table of that name.
  const Token& after = peek(1);
  if (kw(Keyword::ONLY) && after.kind == TokenKind::Word && (after.quote || !reserved_as_table_alias(after.keyword))) {
    next();
    t.only = true;
  } else if (kw(Keyword::ONLY) && punct('(', 1) && peek(2).kind == TokenKind::Word) {
    next();
    next();
    t.only = true;
    // The name stands inside the parentheses, while the alias, hints and sampling stand outside,
    // so the tail is read after the closing one.
    t.name = object_name();
    expect_punct(')');
    named_table_tail(t);
    return table_factor_postfix(TableFactor(std::move(t)));
  }
  t.name = object_name();
  // t * names the inheriting tables too, which reading t does already.
  if (set_.inheritance_star && !t.only && op("*")) next();
  named_table_tail(t);
  return table_factor_postfix(TableFactor(std::move(t)));
}

// Reads what may follow a table name, largely in one fixed order. It serves both the plain name
// and `ONLY (t)`, and it fills in the table that the caller then passes to table_factor_postfix.
void Parser::named_table_tail(NamedTable& t) {
  if (punct('(')) {
    FunctionArguments a = function_arguments();
    t.args = std::move(a.list.args);
  }
  auto ordinality = [&] {
    if (kw(Keyword::WITH) && kw(Keyword::ORDINALITY, 1)) {
      next();
      next();
      t.with_ordinality = true;
    }
  };
  ordinality();
  if (kw(Keyword::PARTITION) && punct('(', 1)) {
    next();
    t.partitions = parenthesized_idents();
  }
  if (kw(Keyword::FOR) && kw(Keyword::SYSTEM_TIME, 1) && kw(Keyword::AS, 2) && kw(Keyword::OF, 3)) {
    for (int i = 0; i < 4; ++i) next();
    TableVersion v;
    v.kind = TableVersion::Kind::ForSystemTimeAsOf;
    v.expr = expr();
    t.version = std::move(v);
  } else if ((kw(Keyword::AT) || word("BEFORE")) && punct('(', 1)) {
    // AT(TIMESTAMP => ...) / BEFORE(STATEMENT => ...)
    TableVersion v;
    v.kind = TableVersion::Kind::Expression;
    // `AT(TIMESTAMP => ...)` has the shape of a call, so the word becomes a one-part function name
    // and function_call reads the rest. The version expression is therefore a call named AT or
    // BEFORE.
    ObjectName n;
    n.parts.push_back(ident());
    v.expr = function_call(std::move(n));
    t.version = std::move(v);
  }
  // FINAL is tried on both sides of the alias, so `t FINAL AS x` and `t AS x FINAL` give the same
  // result.
  if (set_.final_modifier && eat(Keyword::FINAL)) t.final = true;
  t.alias = table_alias();
  if (set_.final_modifier && eat(Keyword::FINAL)) t.final = true;
  ordinality();
  // USE / IGNORE / FORCE INDEX (...)
  while ((kw(Keyword::USE) || kw(Keyword::IGNORE) || kw(Keyword::FORCE)) && (kw(Keyword::INDEX, 1) || kw(Keyword::KEY, 1))) {
    const std::size_t start = mark();
    next();
    next();
    if (eat(Keyword::FOR)) {
      if (eat(Keyword::JOIN)) {
      } else if (kw(Keyword::ORDER) || kw(Keyword::GROUP)) {
        next();
        expect(Keyword::BY);
      }
    }
    // The names are parsed just to check them and move past the list. The hint is stored as source
    // text, from USE, IGNORE or FORCE up to here.
    parenthesized_idents();
    t.index_hints.emplace_back(source_between(start, mark()));
  }
  // The parenthesis is what marks table hints; WITH followed by a word is left for other clauses.
  if (kw(Keyword::WITH) && punct('(', 1)) {
    next();
    t.hints = parenthesized_expr_list();
  }
  if (kw(Keyword::TABLESAMPLE) || (kw(Keyword::SAMPLE) && !punct(',', 1))) t.sample = table_sample();
}

// Called with TABLESAMPLE or SAMPLE as the current token. sample_keyword records which of the two
// it was before the word is dropped.
TableSample Parser::table_sample() {
  TableSample s;
  s.sample_keyword = kw(Keyword::SAMPLE);
  next();
  if (kw(Keyword::BERNOULLI) || kw(Keyword::SYSTEM) || kw(Keyword::ROW) || kw(Keyword::BLOCK)) s.method = upper_word(next());
  if (punct('(')) {
    next();
    s.parenthesized = true;
    if (eat(Keyword::BUCKET)) {
      // For `BUCKET 3 OUT OF 32 ON c`: each count is read as a single operand, which leaves OUT
      // and ON for the checks that follow.
      s.bucket = Own<Expr>(prefix());
      expect(Keyword::OUT);
      expect(Keyword::OF);
      s.bucket_total = Own<Expr>(prefix());
      if (eat(Keyword::ON)) s.bucket_on = Own<Expr>(expr());
      expect_punct(')');
    } else {
      s.quantity = Own<Expr>(expr());
      if (kw(Keyword::ROWS) || kw(Keyword::PERCENT)) s.unit = upper_word(next());
      expect_punct(')');
    }
  } else if (!kw(Keyword::REPEATABLE) && !kw(Keyword::SEED)) {
    // The form without parentheses, as in `SAMPLE 1/10`. Read at the strength of addition, the
    // expression still includes the division, so the ratio stays whole.
    s.quantity = Own<Expr>(subexpr(prec::kAdd));
    if (kw(Keyword::ROWS) || kw(Keyword::PERCENT)) s.unit = upper_word(next());
  }
  if (kw(Keyword::REPEATABLE) || kw(Keyword::SEED)) {
    s.seed_keyword = upper_word(next());
    expect_punct('(');
    s.seed = Own<Expr>(expr());
    expect_punct(')');
  }
  if (eat(Keyword::OFFSET)) s.offset = Own<Expr>(expr());
  return s;
}

// Applies the table operators from left to right. Each one takes the factor built so far as its
// source, so `t PIVOT (...) UNPIVOT (...)` yields an unpivot whose source is the pivot. The
// looked-for second token keeps the bare words out of this.
TableFactor Parser::table_factor_postfix(TableFactor f) {
  for (;;) {
    if (kw(Keyword::PIVOT) && punct('(', 1)) f = pivot(std::move(f));
    else if (kw(Keyword::UNPIVOT) && (punct('(', 1) || kw(Keyword::INCLUDE, 1) || kw(Keyword::EXCLUDE, 1))) f = unpivot(std::move(f));
    else if (kw(Keyword::MATCH_RECOGNIZE) && punct('(', 1)) f = match_recognize(std::move(f));
    else return f;
  }
}

// The source is moved into the new factor, so the caller must replace its own factor with the
// result, as table_factor_postfix does. The clause runs aggregates, FOR column, IN values, and an
// alias behind the outer parenthesis.
TableFactor Parser::pivot(TableFactor source) {
  next();
  expect_punct('(');
  PivotFactor p;
  p.source = Own<TableFactor>(std::move(source));
  do {
    ExprWithAlias a;
    a.expr = expr();
    a.alias = optional_alias(false);
    p.aggregates.push_back(std::move(a));
  } while (eat_punct(','));
  expect(Keyword::FOR);
  // Without parentheses the column is read at the strength of comparison, so it ends before IN. A
  // full expr() could take `region IN (...)` as one predicate and leave nothing for the IN
  // expected next.
  if (punct('(')) p.value_column = parenthesized_expr_list();
  else p.value_column.push_back(subexpr(prec::kCompare));
  expect(Keyword::IN);
  expect_punct('(');
  // The IN list has three forms, told apart by its first word: ANY, a subquery, or a list of
  // expressions with optional aliases. value_source says which of the fields is filled.
  if (kw(Keyword::ANY)) {
    next();
    p.value_source = PivotFactor::Source::Any;
    if (kw(Keyword::ORDER) && kw(Keyword::BY, 1)) {
      next();
      next();
      p.any_order_by = order_by_list();
    }
  } else if (kw(Keyword::SELECT) || kw(Keyword::WITH)) {
    p.value_source = PivotFactor::Source::Subquery;
    p.subquery = Own<Query>(query());
  } else {
    p.value_source = PivotFactor::Source::List;
    do {
      ExprWithAlias a;
      a.expr = expr();
      a.alias = optional_alias(false);
      p.values.push_back(std::move(a));
    } while (eat_punct(','));
  }
  expect_punct(')');
  if (kw(Keyword::DEFAULT) && kw(Keyword::ON, 1) && kw(Keyword::NULL_, 2)) {
    next();
    next();
    next();
    expect_punct('(');
    p.default_on_null = Own<Expr>(expr());
    expect_punct(')');
  }
  // Closes PIVOT itself; the earlier one closed the IN list. DEFAULT ON NULL sits between the two.
  expect_punct(')');
  p.alias = table_alias();
  return TableFactor(std::move(p));
}

// Reads `(value FOR name IN (columns))`, where value and name are new column names, so they are
// identifiers and not expressions. The optional INCLUDE or EXCLUDE NULLS stands before the
// parenthesis and is stored as one string.
TableFactor Parser::unpivot(TableFactor source) {
  next();
  UnpivotFactor u;
  u.source = Own<TableFactor>(std::move(source));
  if (kw(Keyword::INCLUDE) || kw(Keyword::EXCLUDE)) {
    u.nulls = upper_word(next());
    expect(Keyword::NULLS);
    u.nulls += " NULLS";
  }
  expect_punct('(');
  u.value = ident();
  expect(Keyword::FOR);
  u.name = ident();
  expect(Keyword::IN);
  expect_punct('(');
  do {
    ExprWithAlias a;
    a.expr = expr();
    a.alias = optional_alias(false);
    u.columns.push_back(std::move(a));
  } while (eat_punct(','));
  expect_punct(')');
  expect_punct(')');
  u.alias = table_alias();
  return TableFactor(std::move(u));
}

// The subclauses come in a fixed order, and PATTERN is the one that must be present. The row and
// skip options and the pattern are kept as text, while measures and definitions are parsed as
// expressions.
TableFactor Parser::match_recognize(TableFactor source) {
  next();
  expect_punct('(');
  MatchRecognizeFactor m;
  m.source = Own<TableFactor>(std::move(source));
  if (kw(Keyword::PARTITION) && kw(Keyword::BY, 1)) {
    next();
    next();
    m.partition_by = expr_list();
  }
  if (kw(Keyword::ORDER) && kw(Keyword::BY, 1)) {
    next();
    next();
    m.order_by = order_by_list();
  }
  if (eat(Keyword::MEASURES)) {
    do {
      Measure me;
      me.expr = expr();
      expect(Keyword::AS);
      me.alias = ident();
      m.measures.push_back(std::move(me));
    } while (eat_punct(','));
  }
  // Joins the tokens up to a stop word or closing parenthesis with single blanks, leaving the stop
  // token unread. Unquoted words are upper-cased, so `one row per match` is stored as \"ONE ROW
  // PER MATCH\" however it was spaced.
  auto words_until = [&](std::initializer_list<Keyword> stops) {
    std::string out;
    while (!at_end() && !punct(')')) {
      bool stop = false;
      for (Keyword k : stops)
        if (kw(k)) stop = true;
      if (stop) break;
      if (!out.empty()) out += ' ';
      const Token& t = next();
      out += t.kind == TokenKind::Word && !t.quote ? upper_word(t) : std::string(t.text);
    }
    return out;
  };
  if (kw(Keyword::ONE) || (kw(Keyword::ALL) && kw(Keyword::ROWS, 1))) {
    m.rows_per_match = words_until({Keyword::AFTER, Keyword::PATTERN, Keyword::DEFINE});
  }
  if (kw(Keyword::AFTER) && kw(Keyword::MATCH, 1) && kw(Keyword::SKIP, 2)) {
    next();
    next();
    next();
    std::string skip;
    while (!at_end() && !kw(Keyword::PATTERN) && !punct(')')) {
      if (!skip.empty()) skip += ' ';
      const Token& t = next();
      // Only the fixed words of the clause are upper-cased, because the rest may be a pattern
      // symbol: `to last b` becomes \"TO LAST b\", with b in its written case.
      skip += t.kind == TokenKind::Word && !t.quote &&
                      (t.keyword == Keyword::PAST || t.keyword == Keyword::LAST || t.keyword == Keyword::TO ||
                       t.keyword == Keyword::NEXT || t.keyword == Keyword::ROW || t.keyword == Keyword::FIRST)
                  ? upper_word(t)
                  : std::string(t.text);
    }
    m.after_match_skip = std::move(skip);
  }
  expect(Keyword::PATTERN);
  {
    expect_punct('(');
    // The pattern is kept as written, white space runs folded to one blank.
    const std::size_t start = mark();
    // Starts at 1 for the parenthesis already consumed. Groups inside the pattern go up and down
    // again, and the loop breaks on the parenthesis that reaches 0 without consuming it, so
    // expect_punct below can check it.
    int depth = 1;
    while (!at_end()) {
      if (punct('(')) ++depth;
      if (punct(')') && --depth == 0) break;
      next();
    }
    const std::string_view raw = source_between(start, mark());
    std::string pat;
    for (char c : raw) {
      const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      if (space) {
        // A blank is added only after a non-blank character, so leading space vanishes and a run
        // counts once: `a+` and `b*` on separate lines become \"a+ b*\". One blank can remain at
        // the end and is removed after the loop.
        if (!pat.empty() && pat.back() != ' ') pat += ' ';
      } else {
        pat += c;
      }
    }
    if (!pat.empty() && pat.back() == ' ') pat.pop_back();
    expect_punct(')');
    m.pattern = std::move(pat);
  }
  if (eat(Keyword::DEFINE)) {
    do {
      SymbolDefinition s;
      s.symbol = ident();
      expect(Keyword::AS);
      s.definition = expr();
      m.define.push_back(std::move(s));
    } while (eat_punct(','));
  }
  expect_punct(')');
  m.alias = table_alias();
  return TableFactor(std::move(m));
}

// Moves to the comma or closing parenthesis that ends the current item and leaves it unread.
// Commas inside parentheses do not count: in `DEFAULT (1, 2) ON EMPTY, b` it stops at the comma
// after EMPTY.
void Parser::skip_to_end_of_item() {
  int depth = 0;
  while (!at_end() && (depth > 0 || (!punct(',') && !punct(')')))) {
    if (punct('(')) ++depth;
    else if (punct(')')) --depth;
    next();
  }
}

// Reads one column for both JSON_TABLE and XMLTABLE; xml selects the small differences between
// them. A column FOR ORDINALITY is just a row counter, so it returns early with neither type nor
// path.
JsonTableColumn Parser::table_function_column(bool xml) {
  JsonTableColumn c;
  c.name = ident();
  if (kw(Keyword::FOR) && kw(Keyword::ORDINALITY, 1)) {
    next();
    next();
    c.for_ordinality = true;
    return c;
  }
  c.type = data_type();
  if (!xml && word("EXISTS")) next();
  // XMLTABLE's path may be any expression; the text of one is kept with the rest.
  if (eat_word("PATH") && (!xml || peek().kind == TokenKind::String)) c.path = string_value();
  // The rest (DEFAULT (..) ON EMPTY, ERROR ON ERROR ...) as written, its parentheses included.
  const std::size_t start = mark();
  skip_to_end_of_item();
  c.tail = std::string(source_between(start, mark()));
  return c;
}

// The document comes first, then the path. COLUMNS has parentheses of its own here, so two closing
// ones are expected at the end, where xml_table expects one.
TableFactor Parser::json_table() {
  next();
  expect_punct('(');
  JsonTableFactor j;
  j.json = expr();
  expect_punct(',');
  j.path = string_value();
  expect(Keyword::COLUMNS);
  expect_punct('(');
  do j.columns.push_back(table_function_column(false));
  while (eat_punct(','));
  expect_punct(')');
  expect_punct(')');
  j.alias = table_alias();
  return TableFactor(std::move(j));
}

TableFactor Parser::xml_table() {
  next();
  expect_punct('(');
  // BY REF and BY VALUE are accepted before and after the document and dropped; nothing in the
  // result records them.
  const auto passing_mode = [&] {
    if (word("BY") && (word("REF", 1) || word("VALUE", 1))) {
      next();
      next();
    }
  };
  JsonTableFactor j;
  // XMLTABLE shares the factor type of JSON_TABLE. This flag tells them apart, and the json field
  // then holds the XML document.
  j.xml = true;
  if (word("XMLNAMESPACES") && punct('(', 1)) {
    const std::size_t start = mark();
    next();
    // Starts at the opening parenthesis, so depth rises at once and commas between the namespaces
    // are passed over. It stops at the comma after the closing parenthesis, and the whole
    // declaration is kept as source text.
    skip_to_end_of_item();
    j.xml_namespaces = std::string(source_between(start, mark()));
    expect_punct(',');
  }
  // The row path comes before the document here, the reverse of JSON_TABLE, though both end up in
  // the same fields.
  j.path = string_value();
  if (!eat_word("PASSING")) fail("PASSING");
  passing_mode();
  j.json = expr();
  passing_mode();
  expect(Keyword::COLUMNS);
  do j.columns.push_back(table_function_column(true));
  while (eat_punct(','));
  expect_punct(')');
  j.alias = table_alias();
  return TableFactor(std::move(j));
}

}  // namespace quorlane::gsp::detail
