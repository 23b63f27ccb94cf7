// Table constraints: each kind, the name before or after the key words, the characteristics of
// keys and of index entries, and the dialects that spell an index word their own way.
#include "ddl_util.hpp"

namespace vernatic::gentest {
namespace {

using TC = TableConstraint;

// Rows without a dialect, in upper case and on one line. Where the name goes depends on the kind:
// with nothing but the name set, a primary key or unique constraint writes it after its key words,
// while a foreign key, default or exclusion opens with CONSTRAINT and the name.
TEST(TableConstraints, KindsAndNames) {
  struct Case {
    // A factory rather than a stored value, so a row can set its fields one by one and the loop
    // builds the constraint just before writing it.
    std::function<TableConstraint()> make;
    const char* out;
  };
  const Case cases[] = {
      {[] { return primary_key_of({"a", "b"}, "pk"); }, "CONSTRAINT pk PRIMARY KEY (a, b)"},
      {[] {
         // The name is set with no request for the CONSTRAINT word, so it lands between PRIMARY
         // KEY and the column list. The row above shows the other placement for the same name.
         TC::PrimaryKey pk;
         pk.name = ident("pk");
         pk.columns = idents({"a"});
         pk.include_columns = idents({"c"});
         return TableConstraint(std::move(pk));
       },
       "PRIMARY KEY pk (a) INCLUDE (c)"},
      {[] { return primary_key_of({}); }, "PRIMARY KEY ()"},
      {[] {
         TC::Unique u;
         u.columns = idents({"a"});
         u.columns_parenthesized = true;
         u.has_constraint_keyword = true;  // no name: nothing to introduce
         return TableConstraint(std::move(u));
       },
       "UNIQUE (a)"},
      {[] {
         // With columns_parenthesized left unset the columns follow the name bare, parted by
         // spaces: in "UNIQUE u a b" the u is the name, a and b the columns.
         TC::Unique u;
         u.name = ident("u");
         u.columns = idents({"a", "b"});
         return TableConstraint(std::move(u));
       },
       "UNIQUE u a b"},
      {[] { return TableConstraint(TC::Unique{}); }, "UNIQUE"},
      {[] {
         // With no reference to take actions from, the constraint's own two are written, the
         // delete action first.
         TC::ForeignKey fk;
         fk.columns = idents({"a"});
         fk.on_delete = ReferentialAction::Cascade;
         fk.on_update = ReferentialAction::SetNull;
         return TableConstraint(std::move(fk));
       },
       "FOREIGN KEY (a) ON DELETE CASCADE ON UPDATE SET NULL"},
      {[] {
         TC::ForeignKey fk;
         fk.name = ident("fk");
         fk.columns = idents({"a"});
         // The constraint's own actions give way to those of its reference.
         fk.on_delete = ReferentialAction::Cascade;
         // emplace returns a reference to the object inside fk, so r has to be filled in before fk
         // is moved into the result; the return is the last step for that reason.
         ForeignKeyRef& r = fk.references.emplace();
         r.table = table_ref("p");
         r.columns = idents({"id"});
         r.on_update = ReferentialAction::Restrict;
         r.on_delete = ReferentialAction::NoAction;
         // Swaps the usual order of the two actions. The row above, without a reference, shows
         // delete before update.
         r.on_update_first = true;
         return TableConstraint(std::move(fk));
       },
       "CONSTRAINT fk FOREIGN KEY (a) REFERENCES p (id) ON UPDATE RESTRICT ON DELETE NO ACTION"},
      {[] {
         // A reference with a table but no columns writes the table name alone, with no empty
         // parentheses after it.
         TC::ForeignKey fk;
         fk.columns = idents({"a"});
         fk.references.emplace().table = table_ref("p");
         return TableConstraint(std::move(fk));
       },
       "FOREIGN KEY (a) REFERENCES p"},
      {[] { return check_of(gt(col("a"), num("0")), "c"); }, "CONSTRAINT c CHECK (a > 0)"},
      {[] {
         TC::Assume a;
         a.expression = gt(col("a"), num("0"));
         return TableConstraint(std::move(a));
       },
       "ASSUME (a > 0)"},
      {[] {
         TC::Default d;
         d.name = ident("df");
         d.expression = num("0");
         d.column = ident("a");
         return TableConstraint(std::move(d));
       },
       "CONSTRAINT df DEFAULT 0 FOR a"},
      {[] {
         TC::Projection p;
         p.name = ident("p");
         p.expression = select_col_from("a", "t");
         return TableConstraint(std::move(p));
       },
       "PROJECTION p (SELECT a FROM t)"},
      {[] {
         // Options keep the order of the list, each written as its action followed by its word.
         TC::Like l;
         l.source = qualified_ref("s", "src");
         l.options = {{LikeOptionAction::Including, "DEFAULTS"}, {LikeOptionAction::Excluding, "INDEXES"}};
         return TableConstraint(std::move(l));
       },
       "LIKE s.src INCLUDING DEFAULTS EXCLUDING INDEXES"},
      {[] { return TableConstraint(TC::PeriodForSystemTime{ident("vf"), ident("vt")}); },
       "PERIOD FOR SYSTEM_TIME (vf, vt)"},
      {[] {
         TC::Exclude ex;
         ex.name = ident("ex");
         ex.using_ = "gist";
         // Each element is a column and its operator, joined by WITH. The later assignments fill
         // optional clauses whose place in the text is fixed by the writer: INCLUDE, WITH, USING
         // INDEX TABLESPACE, then WHERE.
         ex.elements = {{"c", "&&"}, {"r", "="}};
         ex.include_columns = idents({"d"});
         ex.with_params = {{"fillfactor", "70"}};
         ex.using_index_tablespace = "ts";
         ex.where_clause = gt(col("a"), num("0"));
         return TableConstraint(std::move(ex));
       },
       "CONSTRAINT ex EXCLUDE USING gist(c WITH &&, r WITH =) INCLUDE (d) WITH (fillfactor=70) USING INDEX "
       "TABLESPACE ts WHERE (a > 0)"},
      {[] {
         // Without an index method a space parts EXCLUDE from the list; with one, the parenthesis
         // sits right against the method, as in "gist(c WITH &&".
         TC::Exclude ex;
         ex.elements = {{"c", "&&"}};
         return TableConstraint(std::move(ex));
       },
       "EXCLUDE (c WITH &&)"},
      {[] {
         Tags t;
         t.expressions = nodes(eq(col("a"), str("x")));
         return TableConstraint(TC::Tags{std::move(t)});
       },
       "TAG (a = 'x')"},
      {[] { return TableConstraint(TC::InitiallyDeferred{false}); }, "INITIALLY IMMEDIATE"},
  };
  for (const Case& c : cases) EXPECT_EQ(constraint_text(c.make()), c.out);
}

// Sets many characteristics at once to pin their relative order in the text. Moving one in the
// writer breaks both expectations below.
TEST(TableConstraints, KeyCharacteristics) {
  TC::Check c;
  c.expression = col("ok");
  c.modifiers.using_ = "btree";
  c.modifiers.enforced = false;
  c.modifiers.deferrable = true;
  c.modifiers.initially_deferred = true;
  // NORELY and RELY are separate flags, not two states of one: with both set, both are written,
  // NORELY first.
  c.modifiers.norely = true;
  c.modifiers.rely = true;
  c.modifiers.not_valid = true;
  c.modifiers.on_conflict = "ABORT";
  c.modifiers.with_options = {{"a", "1"}, {"b", "2"}};
  c.modifiers.on_filegroup = ident("fg");
  // Index-only characteristics stay off key constraints.
  c.modifiers.comment = "never";
  // On an index entry this value writes INVISIBLE, as a later test shows; on a CHECK it must leave
  // no trace.
  c.modifiers.visible = false;
  // Held as a const value because it is written twice, in upper and then in lower case.
  const TableConstraint tc(std::move(c));
  EXPECT_EQ(constraint_text(tc),
            "CHECK (ok) USING btree NOT ENFORCED DEFERRABLE INITIALLY DEFERRED NORELY RELY NOT VALID ON CONFLICT "
            "ABORT WITH (a=1, b=2) ON fg");
  // The last two arguments turn off pretty printing and upper-case keywords. ABORT, stored as text
  // in upper case, is lowered along with the keywords.
  EXPECT_EQ(constraint_text(tc, std::nullopt, false, false),
            "check (ok) using btree not enforced deferrable initially deferred norely rely not valid on conflict "
            "abort with (a=1, b=2) on fg");
}

TEST(TableConstraints, ClusteredAndNullsNotDistinct) {
  TC::Unique u;
  u.columns = idents({"a"});
  u.columns_parenthesized = true;
  u.nulls_not_distinct = true;
  // The clustering word comes straight after UNIQUE and follows the keyword case, whereas NULLS
  // NOT DISTINCT keeps its capitals in the expected text.
  u.modifiers.clustered = "NONCLUSTERED";
  EXPECT_EQ(constraint_text(TableConstraint(std::move(u)), std::nullopt, false, false),
            "unique nonclustered NULLS NOT DISTINCT (a)");
}

TEST(TableConstraints, IndexEntries) {
  struct Case {
    std::optional<D> dialect;
    std::optional<std::string> kind;
    // Asks for KEY in place of INDEX. MySQL writes INDEX even so; PostgreSQL and the run without a
    // dialect honour it.
    bool key;
    std::optional<bool> using_before;  // absent: no USING
    const char* out;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, std::nullopt, "KEY i (a)"},
      {D::PostgreSQL, std::nullopt, true, std::nullopt, "KEY i (a)"},
      {D::MySQL, std::nullopt, true, std::nullopt, "INDEX i (a)"},
      {std::nullopt, std::nullopt, false, std::nullopt, "INDEX i (a)"},
      {std::nullopt, "FULLTEXT", false, std::nullopt, "FULLTEXT INDEX i (a)"},
      {std::nullopt, "UNIQUE", true, std::nullopt, "UNIQUE i (a)"},
      // Only the exact word stands for the index word.
      {std::nullopt, "unique", false, std::nullopt, "unique INDEX i (a)"},
      {std::nullopt, std::nullopt, false, true, "INDEX i USING BTREE (a)"},
      {std::nullopt, std::nullopt, false, false, "INDEX i (a) USING BTREE"},
  };
  for (const Case& c : cases) {
    TC::Index ix;
    ix.name = ident("i");
    ix.columns = idents({"a"});
    ix.kind = c.kind;
    ix.use_key_keyword = c.key;
    // The optional has three states: absent leaves the method unset, true puts USING BTREE before
    // the columns, and false puts it after them.
    if (c.using_before) {
      ix.modifiers.using_ = "BTREE";
      ix.modifiers.using_before_columns = *c.using_before;
    }
    EXPECT_EQ(constraint_text(TableConstraint(std::move(ix)), c.dialect), c.out);
  }
}

TEST(TableConstraints, IndexCharacteristicsAndExpressionForm) {
  TC::Index ix;
  ix.name = ident("i");
  ix.columns = idents({"a"});
  ix.modifiers.not_valid = true;
  // The quote inside the comment is doubled when written, giving 'it''s'.
  ix.modifiers.comment = "it's";
  ix.modifiers.visible = false;
  ix.modifiers.engine_attribute = "{}";
  ix.modifiers.with_parser = "ngram";
  // These options are written for a CHECK but left out of an index entry, so the word "never" must
  // not show up in the text.
  ix.modifiers.with_options = {{"never", "1"}};
  EXPECT_EQ(constraint_text(TableConstraint(std::move(ix)), D::MySQL),
            "INDEX i (a) NOT VALID COMMENT 'it''s' INVISIBLE ENGINE_ATTRIBUTE = '{}' WITH PARSER ngram");

  // Setting an expression switches the entry to the form with TYPE and GRANULARITY. The columns
  // and the comment are filled in to prove that this form passes over them.
  TC::Index ex;
  ex.name = ident("idx");
  ex.expression = col("x");
  ex.index_type = id_node("minmax");
  ex.granularity = num("4");
  ex.columns = idents({"ignored"});
  ex.modifiers.comment = "ignored";
  EXPECT_EQ(constraint_text(TableConstraint(std::move(ex))), "INDEX idx x TYPE minmax GRANULARITY 4");
}

TEST(TableConstraints, KeyPartsKeepTheirLengthOutsideTheQuotes) {
  TC::PrimaryKey pk;
  // The length is part of the name string and the identifier is marked quoted. Quoting the string
  // whole would name a column `order(10)`, so the writer has to close the quotes before the
  // parenthesis.
  pk.columns.push_back(ident("order(10)", true));
  EXPECT_EQ(constraint_text(TableConstraint(std::move(pk)), D::MySQL), "PRIMARY KEY (`order`(10))");
}

TEST(TableConstraints, PrettyReferencedColumns) {
  TC::ForeignKey fk;
  fk.columns = idents({"a", "b"});
  ForeignKeyRef& r = fk.references.emplace();
  r.table = table_ref("p");
  r.columns = idents({"x", "y"});
  // Pretty printing breaks the referenced columns over lines, while the constraint's own column
  // list stays on one line.
  EXPECT_EQ(constraint_text(TableConstraint(std::move(fk)), std::nullopt, true),
            "FOREIGN KEY (a, b) REFERENCES p (\n  x,\n  y\n)");
}

TEST(TableConstraints, ChildErrorsStopTheConstraint) {
  // Under these settings the unwritable child fails the run at once, so the error reaches the
  // constraint while it is being written.
  GeneratorConfig cfg = strict_config();
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(cfg));
  const TableConstraint c = check_of(unwritable(), "c");
  EXPECT_FALSE(g.generate_table_constraint(c));
  // The text stops where the child failed. A closing parenthesis here would mean the writer had
  // gone on after the error.
  EXPECT_EQ(g.output_text(), "CONSTRAINT c CHECK (");
}

}  // namespace
}  // namespace vernatic::gentest
