// Column definitions: the full definition of CREATE TABLE and ALTER TABLE with its constraint
// clauses, the short definition node, column positions, and the system-valued columns (auto-increment,
// identity, computed and row-period columns).
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/for_each_child.hpp"
#include "sql/generator/function_call.hpp"
#include "sql/generator/generator.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

using generator::ascii_lower;

namespace generator {

namespace {

// Pairs each constraint bit with the words used in the refusal message. The table is scanned in
// this order, so when a column breaks several rules at once, NOT NULL is named before UNIQUE.
constexpr std::pair<GeneratedConstraint, std::string_view> kGeneratedConstraintNames[] = {
    {kGenNotNull, "NOT NULL"}, {kGenNull, "NULL"}, {kGenCheck, "CHECK"}, {kGenUnique, "UNIQUE"},
    {kGenPrimaryKey, "PRIMARY KEY"}};

}  // namespace

// Tests the value itself and everything below it, and writes no output. CHECK, DEFAULT and
// generated-column values pass through here, and clause is the phrase that ends the refusal, as in
// "a subquery in a DEFAULT value".
GenStatus row_value_allowed(const Generator& g, const Expression& value, std::string_view clause) {
  const bool lambdas_refused = g.facts().lambdas_only_in_queries;
  // An explicit stack of borrowed pointers replaces recursion, so a deeply nested expression costs
  // heap memory instead of call stack. The nodes belong to the caller's tree, which stays
  // unchanged during the walk.
  std::vector<const Expression*> stack{&value};
  while (!stack.empty()) {
    const Expression* e = stack.back();
    stack.pop_back();
    if (is_query(*e)) return g.refuse("a subquery in " + std::string(clause));
    // Lambdas and comprehensions are refused only where the target limits them to queries; a
    // subquery is refused for every target.
    if (lambdas_refused && (e->is(Kind::Lambda) || e->is(Kind::Comprehension)))
      return g.refuse("a lambda in " + std::string(clause));
    for_each_child(*e, [&stack](const Expression& child) { stack.push_back(&child); });
  }
  return {};
}

}  // namespace generator

namespace {

// A column's DEFAULT value. Where the target reads only a literal bare after DEFAULT, any other
// value (a call, an operator) is written in parentheses.
bool default_reads_bare(const Expression& v) {
  switch (v.kind()) {
    case Kind::Literal:
    case Kind::Boolean:
    case Kind::Null:
    // A value already in parentheses counts as bare, or it would be wrapped a second time.
    case Kind::Paren:
    case Kind::CurrentDate:
    case Kind::CurrentTime:
    case Kind::CurrentTimestamp: return true;
    // A negative number is a Neg node over a literal, so -5 stays bare, while a minus over a call
    // or a sum does not count as a literal.
    case Kind::Neg: return v.get<Kind::Neg>().this_.is(Kind::Literal);
    case Kind::Function: {
      // CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP are read bare as literals are.
      const std::string_view n = v.get<Kind::Function>().name;
      return generator::name_is(n, "CURRENT_DATE") || generator::name_is(n, "CURRENT_TIME") ||
             generator::name_is(n, "CURRENT_TIMESTAMP");
    }
    default: return false;
  }
}

}  // namespace

GenStatus generator::write_default_value(Generator& g, const Expression& v) {
  // The callers have already written DEFAULT and a blank; this adds the value alone. The check
  // applies to every target, whether or not it needs parentheses.
  QL_GEN_TRY(generator::row_value_allowed(g, v, "a DEFAULT value"));
  // With the parentheses rule on, 5 is written as 5 and f(x) as (f(x)). With it off, both are
  // written as they stand.
  if (!g.facts().default_expression_parens || default_reads_bare(v)) return g.generate_subexpression(v);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(v));
  g.write_text(")");
  return {};
}

namespace {

// (seed, step) of an IDENTITY column, 0 and 1 standing for the absent ones.
GenStatus write_seed_and_step(Generator& g, const Expression* seed, const Expression* step) {
  g.write_text("(");
  // Both places are always filled, because the form is positional: a seed of 10 alone gives (10,
  // 1) and a step of 5 alone gives (0, 5).
  if (seed) {
    QL_GEN_TRY(g.generate_subexpression(*seed));
  } else {
    g.write_text("0");
  }
  g.write_text(", ");
  if (step) {
    QL_GEN_TRY(g.generate_subexpression(*step));
  } else {
    g.write_text("1");
  }
  g.write_text(")");
  return {};
}

// The node a present optional child holds; null when it is absent.
template <typename Child>
const Expression* present(const Child& child) {
  // The pointer borrows from the child, so it is good only while the node that owns the child
  // lives. The template lets optionals and other holders that test as bool and dereference share
  // this one helper.
  return child ? &*child : nullptr;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Folds ASCII letters only, so bytes outside ASCII must match exactly. The lengths were compared
  // above, which keeps b[i] in range.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The integer type a serial pseudo-type stands for, or empty when the name is none.
std::string_view serial_integer_type(const DataType& t) {
  // Serial types arrive as custom type names, so a built-in type ends the test here. The
  // comparison ignores case: SERIAL and serial both give INT.
  const auto* c = t.get_if<DataType::Custom>();
  if (!c) return {};
  if (iequals(c->name, "serial")) return "INT";
  if (iequals(c->name, "bigserial")) return "BIGINT";
  if (iequals(c->name, "smallserial")) return "SMALLINT";
  return {};
}

// Looks through the whole constraint list, since the computed entry may stand anywhere in it.
bool has_computed_column(const ColumnDef& c) {
  for (const ColumnConstraint& k : c.constraints)
    if (k.is<ColumnConstraint::ComputedColumn>()) return true;
  return false;
}

bool type_omitted(const ColumnDef& c, const GeneratorConfig& cfg) {
  // No type is written when the column is marked as having none or its type is unknown.
  if (c.no_type || c.data_type.is<DataType::Unknown>()) return true;
  // An empty custom name counts as omitted only if the column has no listed constraints or has a
  // computed one among them.
  if (const auto* custom = c.data_type.get_if<DataType::Custom>();
      custom && custom->name.empty() && (c.constraints.empty() || has_computed_column(c)))
    return true;
  // Where the configuration does not keep the type, a computed column such as c INT AS (a + b) is
  // written as c AS (a + b).
  return !cfg.computed_column_keeps_type && has_computed_column(c);
}

// The U-prefixed name of an unsigned integer type, or empty for any other type.
std::string_view unsigned_type_name(const DataType& t) {
  // Only these four integer widths have a U-prefixed name here; the empty result sends any other
  // type on to the next way of writing it.
  if (t.is<DataType::TinyInt>()) return "UTINYINT";
  if (t.is<DataType::SmallInt>()) return "USMALLINT";
  if (t.is<DataType::Int>()) return "UINTEGER";
  if (t.is<DataType::BigInt>()) return "UBIGINT";
  return {};
}

// A YEAR(x) call or node whose argument is not cast to DATE yet: the argument, else null.
const Expression* year_argument(const Expression& e) {
  if (const Function* f = e.get_if<Kind::Function>()) {
    // The call must have exactly one argument to qualify. An argument that is already a DATE cast
    // is returned too; generate_computed_column rules that case out with is_date_cast.
    if (iequals(f->name, "year") && f->args.size() == 1) return &f->args[0];
    return nullptr;
  }
  if (const UnaryFunc* y = e.get_if<Kind::Year>()) return &y->this_;
  return nullptr;
}

bool is_year_call(const Expression& e) {
  // Unlike year_argument this does not look at the arguments. It only answers whether the value is
  // a YEAR call, which decides if parentheses are left off.
  if (const Function* f = e.get_if<Kind::Function>()) return iequals(f->name, "year");
  return e.kind() == Kind::Year;
}

bool is_date_cast(const Expression& e) {
  const Cast* c = e.get_if<Kind::Cast>();
  // Only an ordinary cast to plain DATE counts; a cast to another type gets the DATE cast put
  // around it.
  return c && c->to.is<DataType::Date>();
}

// The year call over an explicit DATE cast of its argument.
Expression year_over_date_cast(const Expression& e, const Expression& arg) {
  Cast cast;
  // The argument is cloned because the source tree is const and must stay as it was; the new call
  // owns its copy.
  cast.this_ = arg.clone();
  cast.to = DataType(DataType::Date{});
  Expression cast_node = Expression::make<Kind::Cast>(std::move(cast));
  // The call keeps the shape it had: a Year node stays a Year node, and a function call stays a
  // function call, now named YEAR in upper case.
  if (e.kind() == Kind::Year) {
    UnaryFunc y;
    y.this_ = std::move(cast_node);
    return Expression::make<Kind::Year>(std::move(y));
  }
  Function f;
  f.name = "YEAR";
  f.args.push_back(std::move(cast_node));
  return Expression::make<Kind::Function>(std::move(f));
}

}  // namespace

// ---------------------------------------------------------------- the full column definition

GenStatus Generator::generate_column_def(const ColumnDef& c) {
  // The pieces follow a fixed sequence: name, type and its modifiers, constraint clauses, storage
  // and value options, then an inline key and the words that complete a serial type. Each piece
  // writes its own leading blank, so pieces can be absent in any combination.
  const GeneratorDialectFacts& f = facts();
  QL_GEN_TRY(generate_identifier(c.name));

  // Filled only when the target rewrites serial types and this column has one. The later tests of
  // serial rely on that: they choose the type word below and add the closing words at the end.
  const std::string_view serial =
      f.serial_column_form != SerialColumnForm::Kept ? serial_integer_type(c.data_type) : std::string_view{};
  // The integer written for a serial type is NOT NULL: a column also declared NULL would be
  // written with both, and read back with the NOT NULL alone (PostgreSQL refuses the pair).
  if (!serial.empty() && c.nullable == true) return refuse("a serial column declared NULL");
  // These refusals apply where the target's storage rule for generated columns is known; with
  // Unknown the column is written without them.
  if (f.generated_column_storage != GeneratedStorage::Unknown && has_computed_column(c)) {
    if (f.generated_column_needs_type && type_omitted(c, config())) return refuse("a generated column without a type");
    // Gathers the constraints as bits from both places they can live, the column's flags and its
    // constraint list, so that one mask can be compared with what the target refuses.
    std::uint8_t present = 0;
    if (c.nullable) present |= *c.nullable ? kGenNull : kGenNotNull;
    if (c.unique) present |= kGenUnique;
    if (c.primary_key) present |= kGenPrimaryKey;
    for (const ColumnConstraint& k : c.constraints) {
      if (k.is<ColumnConstraint::Check>()) present |= kGenCheck;
      // A NOT NULL held inside the computed entry counts the same as the column's own flag.
      if (const auto* x = k.get_if<ColumnConstraint::ComputedColumn>(); x && x->_0.not_null)
        present |= kGenNotNull;
    }
    // Within one dialect the constraints are the user's own text, which the engines of a family read
    // differently (MySQL reads NOT NULL there, MariaDB refuses it).
    const bool translated = config().source_dialect != config().dialect;
    // The three conditions leave only bits that are both present and refused. With UNIQUE and
    // CHECK present and only CHECK refused, the UNIQUE round passes and the CHECK round refuses.
    for (const auto& [bit, name] : generator::kGeneratedConstraintNames)
      if (translated && (present & f.generated_column_refused & bit))
        return refuse(std::string(name) + " on a generated column");
  }
  if (!type_omitted(c, config())) {
    sp();
    // A column type stands bare: the column's own NULL and NOT NULL say what Nullable(...) would.
    auto wrap = nullable_wrap_scope(f.nullable_type_wrapper ? -1 : context_.nullable_wrap);
    // The first form that fits wins: the integer of a serial type, then a U-prefixed name such as
    // UBIGINT for an unsigned BIGINT, then the text the user declared, and last the general type
    // writer.
    if (!serial.empty()) {
      kw(serial);
    } else if (const std::string_view u = unsigned_type_name(c.data_type);
               c.unsigned_ && f.unsigned_integer_type_names && !u.empty()) {
      kw(u);
    } else if (f.declared_column_type_text && c.declared_type && c.declared_type->read_as == c.data_type) {
      // Only the declared text itself keeps the rowid alias and the catalogue; a type some rule
      // changed since is written as the target writes the new one.
      kw(c.declared_type->text);
    } else {
      QL_GEN_TRY(generate_data_type(c.data_type));
    }
  }
  // UNSIGNED and ZEROFILL are part of the type in MySQL's grammar, so they must follow it
  // directly, ahead of any constraint. Where the U-prefixed names are used the word is not written
  // as well.
  if (c.unsigned_ && !f.unsigned_integer_type_names) sp_kw("UNSIGNED");
  if (c.zerofill) sp_kw("ZEROFILL");
  if (c.character_set) {
    sp_kw_sp("CHARACTER SET");
    write_text(*c.character_set);
  }
  if (c.uppercase) sp_kw("UPPERCASE");
  // An absent value writes nothing, while a present false writes the negative form, so the two are
  // not the same.
  if (c.casespecific) sp_kw(*c.casespecific ? "CASESPECIFIC" : "NOT CASESPECIFIC");
  if (c.format) {
    sp_kw_sp("FORMAT");
    // FORMAT and TITLE take quoted strings and go through the literal writer, whereas the
    // character set above is written as plain text.
    write_string_literal(*c.format);
  }
  if (c.title) {
    sp_kw_sp("TITLE");
    write_string_literal(*c.title);
  }
  if (c.inline_length) {
    sp_kw_sp("INLINE LENGTH");
    write_text(std::to_string(*c.inline_length));
  }
  // A present but empty list still means something: it writes the bare word COMPRESS.
  if (c.compress) QL_GEN_TRY(write_compress(*c.compress));

  QL_GEN_TRY(generate_column_constraint_clauses(c));

  if (c.codec) {
    sp_kw("CODEC");
    output += '(';
    write_text(*c.codec);
    output += ')';
  }
  // Visibility has three states, and a column that never stated it gets neither word.
  if (c.visible) sp_kw(*c.visible ? "VISIBLE" : "INVISIBLE");
  QL_GEN_TRY(write_computed_value_options(c));
  if (c.ttl_expr) {
    sp_kw_sp("TTL");
    QL_GEN_TRY(generate_subexpression(*c.ttl_expr));
  }
  // Dropped without a refusal where the target has no such clause.
  if (c.not_for_replication && f.column_not_for_replication) sp_kw("NOT FOR REPLICATION");
  if (!c.options.empty()) {
    sp();
    QL_GEN_TRY(generate_options_list(c.options));
  }
  // The key may be written on the column although the column itself does not carry it, when the
  // context lists its name. The test of primary_key prevents a second PRIMARY KEY on a column that
  // already has one.
  if (!c.primary_key) {
    std::string key = c.name.name;
    // The set is searched with an ASCII lower-case name, so its entries must be lower case too: a
    // column Id is found as id.
    for (char& ch : key) ch = ascii_lower(ch);
    if (context_.inline_primary_key_columns.count(key) != 0) sp_kw("PRIMARY KEY");
  }
  // Completes the integer written for a serial type. For id serial the result is id INT GENERATED
  // BY DEFAULT AS IDENTITY NOT NULL in the identity form, and id INT NOT NULL in the other.
  if (!serial.empty())
    sp_kw(f.serial_column_form == SerialColumnForm::IdentityNotNull ? "GENERATED BY DEFAULT AS IDENTITY NOT NULL"
                                                                     : "NOT NULL");
  return {};
}

GenStatus Generator::write_compress(const std::vector<Expression>& values) {
  sp_kw("COMPRESS");
  if (values.empty()) return {};
  // A single literal 'a' gives COMPRESS 'a'. Two values, or one value that is not a literal, fall
  // through to the parenthesised list below.
  if (values.size() == 1) {
    const Literal* l = values[0].get_if<Kind::Literal>();
    // A single literal reads back without parentheses; anything else needs them.
    if (l) {
      sp();
      return generate_subexpression(values[0]);
    }
  }
  output += " (";
  QL_GEN_TRY(expressions(values));
  output += ')';
  return {};
}

// ---------------------------------------------------------------- constraint clauses

void Generator::write_constraint_name(const std::optional<std::string>& name) {
  // The name is followed by no blank, because the clause that comes next writes its own leading
  // one.
  if (!name) return;
  sp_kw_sp("CONSTRAINT");
  write_text(*name);
}

GenStatus Generator::write_references_clause(const ForeignKeyRef& r, bool with_name) {
  // The name is asked for only when the clauses follow a recorded constraint order; the other
  // callers pass false.
  if (with_name) write_constraint_name(r.constraint_name);
  sp();
  if (r.has_foreign_key_keywords) {
    kw("FOREIGN KEY");
    sp();
  }
  kw("REFERENCES");
  sp();
  QL_GEN_TRY(generate_table(r.table));
  // A reference without columns is written as the table alone, with no empty parentheses.
  if (!r.columns.empty()) {
    output += " (";
    QL_GEN_TRY(list(r.columns, ", ", [this](const Identifier& id) { return generate_identifier(id); }));
    output += ')';
  }
  return generate_reference_options(r);
}

// The parenthesised sequence options of an identity column (START WITH, INCREMENT BY, MINVALUE, MAXVALUE), when
// any is present; `cycle` is absent where the form has no cycle option.
GenStatus Generator::write_identity_options(const std::array<const Expression*, 4>& values,
                                            const std::optional<bool>& cycle) {
  // These words pair with the values by position, so a caller must pass start, increment, minimum
  // and maximum in exactly this order, with null for an absent one.
  static constexpr std::string_view kWords[] = {"START WITH", "INCREMENT BY", "MINVALUE", "MAXVALUE"};
  const bool any = std::any_of(values.begin(), values.end(), [](const Expression* e) { return e != nullptr; });
  // With nothing to say the parentheses are left out too. A cycle that is present but false still
  // counts, since it writes NO CYCLE.
  if (!any && !cycle) return {};
  output += " (";
  bool first = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i]) continue;
    // The blank goes between options only, wherever the first present one stands: a start of 10
    // and a maximum of 99 give (START WITH 10 MAXVALUE 99).
    if (!first) sp();
    first = false;
    kw(kWords[i]);
    sp();
    QL_GEN_TRY(generate_subexpression(*values[i]));
  }
  if (cycle) {
    if (!first) sp();
    kw(*cycle ? "CYCLE" : "NO CYCLE");
  }
  output += ')';
  return {};
}

GenStatus Generator::write_identity_clause(const GeneratedAsIdentity& g) {
  // A target without identity columns numbers rows by its auto-increment column; the sequence options have no
  // place there.
  if (facts().identity_as_auto_increment) {
    sp_kw(facts().auto_increment_form == AutoIncrementForm::Autoincrement ? "AUTOINCREMENT" : "AUTO_INCREMENT");
    return {};
  }
  // This form has places for start and increment alone, so the bounds, the cycle and the ALWAYS or
  // BY DEFAULT choice are not written. A start of 100 without an increment gives IDENTITY(100, 1).
  if (facts().identity_as_seed_step) {
    sp_kw("IDENTITY");
    QL_GEN_TRY(write_seed_and_step(*this, present(g.start), present(g.increment)));
    return {};
  }
  sp_kw_sp("GENERATED");
  if (g.always) {
    kw("ALWAYS");
  } else {
    kw("BY DEFAULT");
    // ON NULL qualifies BY DEFAULT only, so the flag is not looked at for an ALWAYS column.
    if (g.on_null) sp_kw("ON NULL");
  }
  sp_kw("AS IDENTITY");
  return write_identity_options({present(g.start), present(g.increment), present(g.minvalue), present(g.maxvalue)},
                                g.cycle);
}

// Writes one list entry with its leading blank, for the column writers and for the standalone
// constraint node, which removes that blank again. with_names matters to the REFERENCES branch
// alone.
GenStatus Generator::write_constraint_entry(const ColumnConstraint& k, bool with_names) {
  if (const auto* x = k.get_if<ColumnConstraint::Check>()) {
    // Checked ahead of the keyword, so a refused condition leaves no half-written CHECK behind.
    QL_GEN_TRY(generator::row_value_allowed(*this, x->_0, "a CHECK constraint"));
    sp_kw("CHECK");
    output += " (";
    QL_GEN_TRY(generate_subexpression(x->_0));
    output += ')';
    return {};
  }
  if (const auto* x = k.get_if<ColumnConstraint::References>()) return write_references_clause(x->_0, with_names);
  if (const auto* x = k.get_if<ColumnConstraint::GeneratedAsIdentity>()) return write_identity_clause(x->_0);
  if (const auto* x = k.get_if<ColumnConstraint::Collate>()) {
    sp_kw_sp("COLLATE");
    return generate_identifier(x->_0);
  }
  if (const auto* x = k.get_if<ColumnConstraint::Comment>()) {
    sp_kw_sp("COMMENT");
    write_string_literal(x->_0);
    return {};
  }
  if (const auto* x = k.get_if<ColumnConstraint::Tags>()) {
    sp_kw("TAG");
    output += " (";
    QL_GEN_TRY(expressions(x->_0.expressions));
    output += ')';
    return {};
  }
  if (const auto* x = k.get_if<ColumnConstraint::ComputedColumn>()) {
    // The computed and row-period writers start directly with their keyword, so the blank has to
    // come from here.
    sp();
    return generate_computed_column(x->_0);
  }
  if (const auto* x = k.get_if<ColumnConstraint::GeneratedAsRow>()) {
    sp();
    return generate_row_period_column(x->_0.start, x->_0.hidden);
  }
  if (const auto* x = k.get_if<ColumnConstraint::Path>()) {
    sp_kw_sp("PATH");
    return generate_subexpression(x->_0);
  }
  // NOT NULL, NULL, UNIQUE, PRIMARY KEY and DEFAULT entries end up here and add nothing. That is
  // what lets a caller run over the whole list after writing those from the column's flags without
  // repeating them.
  return {};
}

namespace {

// The recorded order; where the auto-increment word may only follow PRIMARY KEY, the identity and
// auto-increment marks of a key column move behind the key's mark.
std::vector<ColumnConstraintKind> written_order(const ColumnDef& c, bool after_primary_key) {
  using K = ColumnConstraintKind;
  std::vector<K> order = c.constraint_order;
  const auto key = std::find(order.begin(), order.end(), K::PrimaryKey);
  // The order is changed only if the target asks for it, the column is a key and the key has a
  // recorded mark; without the mark there would be no place to move the numbering to.
  if (!after_primary_key || !c.primary_key || key == order.end()) return order;
  auto numbering = [](K k) { return k == K::AutoIncrement || k == K::GeneratedAsIdentity; };
  std::vector<K> out;
  bool moved = false;
  // Numbering marks are skipped where they stand and copied in behind the key. AutoIncrement,
  // NotNull, PrimaryKey becomes NotNull, PrimaryKey, AutoIncrement.
  for (K k : order) {
    if (numbering(k)) continue;
    out.push_back(k);
    // The moved flag stops a second PrimaryKey mark from copying the numbering marks again.
    if (k != K::PrimaryKey || moved) continue;
    std::copy_if(order.begin(), order.end(), std::back_inserter(out), numbering);
    moved = true;
  }
  return out;
}

// Whether a list entry is of the variant that a recorded constraint kind names.
bool entry_matches(const ColumnConstraint& k, ColumnConstraintKind kind) {
  using K = ColumnConstraintKind;
  switch (kind) {
    case K::Collate: return k.is<ColumnConstraint::Collate>();
    case K::Comment: return k.is<ColumnConstraint::Comment>();
    case K::References: return k.is<ColumnConstraint::References>();
    case K::Check: return k.is<ColumnConstraint::Check>();
    case K::GeneratedAsIdentity: return k.is<ColumnConstraint::GeneratedAsIdentity>();
    case K::Tags: return k.is<ColumnConstraint::Tags>();
    case K::ComputedColumn: return k.is<ColumnConstraint::ComputedColumn>();
    case K::GeneratedAsRow: return k.is<ColumnConstraint::GeneratedAsRow>();
    case K::Path: return k.is<ColumnConstraint::Path>();
    // The remaining kinds are written from the column's flags and fields rather than from a list
    // entry, so no entry matches them.
    default: return false;
  }
}

}  // namespace

void Generator::write_primary_key_clause(const ColumnDef& c) {
  sp_kw("PRIMARY KEY");
  // The direction is written only if the source gave one: an explicit ascending key writes ASC,
  // and an absent order writes neither word.
  if (c.primary_key_order) sp_kw(*c.primary_key_order == SortOrder::Desc ? "DESC" : "ASC");
  if (c.primary_key_clustering) sp_kw(*c.primary_key_clustering);
}

void Generator::write_unique_clause(const ColumnDef& c) {
  sp_kw("UNIQUE");
  // Written in upper case whatever the keyword case: the phrase reads as one token.
  if (c.unique_nulls_not_distinct) write_text(" NULLS NOT DISTINCT");
}

GenStatus Generator::generate_column_constraint_clauses(const ColumnDef& c) {
  using K = ColumnConstraintKind;
  const GeneratorDialectFacts& f = facts();
  // Without a recorded order the clauses come in a fixed one: key, UNIQUE, nullability, DEFAULT,
  // auto-increment, the listed entries, ON UPDATE and ENCODE.
  if (c.constraint_order.empty()) {
    if (c.primary_key) write_primary_key_clause(c);
    if (c.unique) write_unique_clause(c);
    // An absent nullable means that the source said nothing, which differs from an explicit NULL,
    // so neither phrase is written for it.
    if (c.nullable) sp_kw(*c.nullable ? "NULL" : "NOT NULL");
    if (c.default_) {
      sp_kw_sp("DEFAULT");
      QL_GEN_TRY(generator::write_default_value(*this, *c.default_));
    }
    if (c.auto_increment) {
      sp();
      QL_GEN_TRY(generate_auto_increment(c));
    }
    // A column built without a recorded order still keeps every constraint it holds.
    for (const ColumnConstraint& k : c.constraints) QL_GEN_TRY(write_constraint_entry(k, false));
    if (c.on_update) {
      sp_kw_sp("ON UPDATE");
      QL_GEN_TRY(generate_subexpression(*c.on_update));
    }
    if (c.encoding) {
      sp_kw_sp("ENCODE");
      write_text(*c.encoding);
    }
    return {};
  }

  // Each of the repeatable kinds walks the list on its own: the n-th mark writes the n-th entry.
  std::size_t next[5] = {0, 0, 0, 0, 0};
  // Gives each repeatable kind its place in next. The five kinds here must match the five case
  // labels that index the array below, since any other kind yields -1.
  auto slot = [](K kind) -> int {
    switch (kind) {
      case K::Collate: return 0;
      case K::Comment: return 1;
      case K::References: return 2;
      case K::Check: return 3;
      case K::GeneratedAsIdentity: return 4;
      default: return -1;
    }
  };
  // The marks only give the order; the flags and the list hold the content. A mark whose flag or
  // entry is gone, or has changed since, writes nothing.
  for (K kind : written_order(c, facts().auto_increment_after_primary_key)) {
    switch (kind) {
      case K::NotNull:
        // Compares an optional with false, so it holds only for an explicit NOT NULL; an absent
        // value does not pass.
        if (c.nullable == false) {
          write_constraint_name(c.not_null_constraint_name);
          sp_kw("NOT NULL");
        }
        break;
      case K::Null:
        if (c.nullable == true) sp_kw("NULL");
        break;
      case K::PrimaryKey:
        // Some targets leave the key off the column even though it was recorded there, and its
        // name then goes unwritten as well.
        if (c.primary_key && f.recorded_column_primary_key) {
          write_constraint_name(c.primary_key_constraint_name);
          write_primary_key_clause(c);
        }
        break;
      case K::Unique:
        if (c.unique) {
          write_constraint_name(c.unique_constraint_name);
          write_unique_clause(c);
        }
        break;
      case K::Default:
        if (c.default_) {
          // As in the unordered path, the value goes through write_default_value, so the checks
          // and the parentheses rule hold in both.
          sp_kw_sp("DEFAULT");
          QL_GEN_TRY(generator::write_default_value(*this, *c.default_));
        }
        break;
      case K::AutoIncrement:
        if (!c.auto_increment) break;
        // The target decides what a recorded auto-increment turns into: no text at all, a plain
        // NOT NULL, or the numbering clause.
        if (f.recorded_auto_increment == RecordedAutoIncrement::Omitted) break;
        if (f.recorded_auto_increment == RecordedAutoIncrement::NotNull) {
          // A column that is already NOT NULL is skipped here, because its own NotNull mark writes
          // the phrase and it would otherwise appear twice.
          if (c.nullable != false) sp_kw("NOT NULL");
          break;
        }
        sp();
        QL_GEN_TRY(generate_auto_increment(c));
        break;
      case K::OnUpdate:
        if (c.on_update) {
          sp_kw_sp("ON UPDATE");
          QL_GEN_TRY(generate_subexpression(*c.on_update));
        }
        break;
      case K::Encode:
        if (c.encoding) {
          sp_kw_sp("ENCODE");
          write_text(*c.encoding);
        }
        break;
      case K::Collate:
      case K::Comment:
      case K::References:
      case K::Check:
      case K::GeneratedAsIdentity: {
        // The reference lets the cursor persist between marks. With the entries Check A, Collate,
        // Check B, the first Check mark writes entry 0 and leaves the cursor at 1; the second
        // steps over Collate, writes entry 2 and leaves it at 3.
        std::size_t& at = next[slot(kind)];
        while (at < c.constraints.size() && !entry_matches(c.constraints[at], kind)) ++at;
        // More marks than entries of the kind is harmless: the cursor has reached the end and the
        // extra mark writes nothing.
        if (at == c.constraints.size()) break;
        const std::size_t index = at++;
        if (kind == K::Check && index == 0) write_constraint_name(c.check_constraint_name);
        QL_GEN_TRY(write_constraint_entry(c.constraints[index], true));
        break;
      }
      case K::Tags:
      case K::ComputedColumn:
      case K::GeneratedAsRow:
      case K::Path:
        // These kinds keep no cursor; a mark writes the first entry that matches. The inner break
        // ends this search only, and the one after it leaves the switch.
        for (const ColumnConstraint& k : c.constraints)
          if (entry_matches(k, kind)) {
            QL_GEN_TRY(write_constraint_entry(k, true));
            break;
          }
        break;
    }
  }
  return {};
}

// ---------------------------------------------------------------- system-valued columns

GenStatus Generator::generate_auto_increment(const ColumnDef& c) {
  const AutoIncrementForm form = facts().auto_increment_form;
  // The callers have written the blank in front, so every form here begins directly with its
  // keyword.
  auto start_step = [&](std::string_view word) -> GenStatus {
    kw(word);
    // MySQL and SQLite number from 1 by 1 and read no seed or step after the word; another
    // seed or step stays written, so the engine refuses it rather than numbering otherwise.
    auto one = [](const auto& e) { return !e || generator::is_number_text(*e, "1"); };
    // An absent seed or step counts as 1. Where the target reads neither, a start of 1 leaves the
    // bare word, while a start of 100 gives AUTO_INCREMENT START 100.
    if (!facts().auto_increment_seed_step && one(c.auto_increment_start) && one(c.auto_increment_increment))
      return {};
    if (c.auto_increment_start) {
      sp_kw_sp("START");
      QL_GEN_TRY(generate_subexpression(*c.auto_increment_start));
    }
    if (c.auto_increment_increment) {
      sp_kw_sp("INCREMENT");
      QL_GEN_TRY(generate_subexpression(*c.auto_increment_increment));
    }
    // ORDER and NOORDER are both explicit choices; an absent value leaves the engine's default in
    // force.
    if (c.auto_increment_order) sp_kw(*c.auto_increment_order ? "ORDER" : "NOORDER");
    return {};
  };
  switch (form) {
    case AutoIncrementForm::AutoIncrement: return start_step("AUTO_INCREMENT");
    case AutoIncrementForm::Autoincrement: return start_step("AUTOINCREMENT");
    case AutoIncrementForm::Identity:
      kw("IDENTITY");
      // With neither number given the word stands alone and the engine's own defaults apply. As
      // soon as one is given both are written: a start of 5 gives IDENTITY(5, 1).
      if (!c.auto_increment_start && !c.auto_increment_increment) return {};
      QL_GEN_TRY(write_seed_and_step(*this, present(c.auto_increment_start), present(c.auto_increment_increment)));
      return {};
    case AutoIncrementForm::GeneratedByDefault:
    case AutoIncrementForm::GeneratedAlwaysIfBare:
      // The two forms differ only for a column without seed and step, ALWAYS against BY DEFAULT.
      // With either number present both forms write BY DEFAULT and the options.
      if (!c.auto_increment_start && !c.auto_increment_increment) {
        kw(form == AutoIncrementForm::GeneratedAlwaysIfBare ? "GENERATED ALWAYS AS IDENTITY"
                                                            : "GENERATED BY DEFAULT AS IDENTITY");
        return {};
      }
      kw("GENERATED BY DEFAULT AS IDENTITY");
      output += " (";
      if (c.auto_increment_start) {
        kw("START WITH");
        sp();
        QL_GEN_TRY(generate_subexpression(*c.auto_increment_start));
        // The blank between the options is needed only if both are there: a start of 10 and a step
        // of 5 give (START WITH 10 INCREMENT BY 5).
        if (c.auto_increment_increment) sp();
      }
      if (c.auto_increment_increment) {
        kw("INCREMENT BY");
        sp();
        QL_GEN_TRY(generate_subexpression(*c.auto_increment_increment));
      }
      // Must come before the closing parenthesis, since a bound is one more sequence option. It
      // brings its own leading blank and often adds nothing.
      write_identity_bound(c.auto_increment_start, c.auto_increment_increment);
      output += ')';
      return {};
  }
  return {};
}

namespace {

// A whole number as a seed or step is written: digits, or a minus before them.
std::optional<std::int64_t> whole_value(const std::optional<Expression>& e) {
  if (!e) return std::nullopt;
  const Expression* x = &*e;
  bool negative = false;
  // A negative number is a minus node over a literal, so one minus is taken off and remembered: -5
  // is read as 5 and returned as -5.
  if (const UnaryOp* neg = x->get_if<Kind::Neg>()) {
    negative = true;
    x = &neg->this_;
  }
  const Literal* lit = x->get_if<Kind::Literal>();
  const auto* number = lit ? lit->get_if<Literal::Number>() : nullptr;
  if (!number) return std::nullopt;
  const std::string_view text = number->_0;
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be consumed and must fit. 1.5 stops at the point and a number beyond 64
  // bits reports an error, so both count as unknown rather than as a shortened value.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return negative ? -n : n;
}

}  // namespace

// A sequence counting down is bounded at -1 and one counting up at 1 unless told otherwise, and
// refuses a start beyond that bound: such a start bounds it.
void Generator::write_identity_bound(const std::optional<Expression>& start, const std::optional<Expression>& step) {
  const std::optional<std::int64_t> from = whole_value(start), by = whole_value(step);
  // Without a start that can be read as a whole number there is nothing to compare, so no bound is
  // written.
  if (!from) return;
  // A step that is absent or not a plain whole number is taken as 1, that is, as counting up.
  const std::int64_t increment = by.value_or(1);
  // A start of 10 with a step of -1 gives MAXVALUE 10, and a start of 0 with a step of 1 gives
  // MINVALUE 0. A start of 5 counting up lies within the default bound and adds nothing.
  if (increment < 0 && *from > -1) output += " MAXVALUE " + std::to_string(*from);
  else if (increment > 0 && *from < 1) output += " MINVALUE " + std::to_string(*from);
}

GenStatus Generator::generate_computed_column(const ComputedColumn& c) {
  const ComputedColumnForm form = facts().computed_column_form;
  // Holds the rewritten tree for the rest of the method, because value below refers to it without
  // owning it.
  std::optional<Expression> rewritten;
  // Only the year-cast form rewrites, and only if the argument is not a DATE cast already, which
  // keeps the cast from being doubled when the output is read and written again.
  if (form == ComputedColumnForm::AsYearCast)
    if (const Expression* arg = year_argument(c.expression); arg && !is_date_cast(*arg))
      rewritten = year_over_date_cast(c.expression, *arg);
  const Expression& value = rewritten ? *rewritten : c.expression;
  // The value that will be written is the one checked, after any rewrite and before the first
  // keyword.
  QL_GEN_TRY(generator::row_value_allowed(*this, value, "a generated column"));
  auto parenthesised = [&]() -> GenStatus {
    output += " (";
    QL_GEN_TRY(generate_subexpression(value));
    output += ')';
    return {};
  };
  // Any other text in persistence_kind is treated as if no storage word had been given.
  const bool storage_word = c.persistence_kind && (*c.persistence_kind == "STORED" || *c.persistence_kind == "VIRTUAL" ||
                                                   *c.persistence_kind == "PERSISTED");
  // Where the target's storage rule is known, the column takes the GENERATED ALWAYS form if the
  // source named a storage, or if the target stores every generated column. Otherwise it goes on
  // to the plain forms at the end.
  if (const GeneratedStorage storage = facts().generated_column_storage;
      storage != GeneratedStorage::Unknown && (storage_word || storage == GeneratedStorage::StoredOnly)) {
    // A type written after PERSISTED has no place in these targets' grammar.
    if (c.data_type) return refuse("a type after PERSISTED");
    const bool is_virtual = c.persistence_kind && *c.persistence_kind == "VIRTUAL";
    std::string_view word;
    // StoredOnly writes STORED whatever the source said. Either writes STORED for a persisted
    // column and VIRTUAL for one declared so. An empty word means that no storage word follows the
    // expression.
    switch (storage) {
      case GeneratedStorage::Unknown: break;
      case GeneratedStorage::StoredOnly: word = "STORED"; break;
      case GeneratedStorage::VirtualOnly: word = is_virtual ? "VIRTUAL" : ""; break;
      case GeneratedStorage::Either: word = c.persisted ? "STORED" : is_virtual ? "VIRTUAL" : ""; break;
    }
    kw("GENERATED ALWAYS AS");
    QL_GEN_TRY(parenthesised());
    if (!word.empty()) sp_kw(word);
    // The NOT NULL held by the computed entry comes after the storage word.
    if (c.not_null) sp_kw("NOT NULL");
    return {};
  }
  // A storage word gets this far only if the target's storage rule is Unknown, so the source's own
  // style is kept: GENERATED ALWAYS for STORED and VIRTUAL here, AS with PERSISTED below.
  if (c.persistence_kind && (*c.persistence_kind == "STORED" || *c.persistence_kind == "VIRTUAL")) {
    kw("GENERATED ALWAYS AS");
    QL_GEN_TRY(parenthesised());
    sp_kw(c.persisted ? "STORED" : "VIRTUAL");
    return {};
  }
  if (c.persistence_kind && *c.persistence_kind == "PERSISTED") {
    kw("AS");
    QL_GEN_TRY(parenthesised());
    sp_kw("PERSISTED");
    // The type, when there is one, stands between PERSISTED and NOT NULL: AS (a + b) PERSISTED INT
    // NOT NULL.
    if (c.data_type) {
      sp();
      QL_GEN_TRY(generate_data_type(*c.data_type));
    }
    if (c.not_null) sp_kw("NOT NULL");
    return {};
  }
  if (form == ComputedColumnForm::GeneratedAlways) {
    kw("GENERATED ALWAYS AS");
    return parenthesised();
  }
  kw("AS");
  // In this form a YEAR call stands without parentheses, whether it was rewritten above or already
  // had its cast; every other value still gets them.
  if (form == ComputedColumnForm::AsYearCast && is_year_call(value)) {
    sp();
    return generate_subexpression(value);
  }
  return parenthesised();
}

GenStatus Generator::generate_row_period_column(bool start, bool hidden) {
  // The phrase ends with a blank, so START or END must follow through kw, which is used here
  // without a blank of its own.
  kw("GENERATED ALWAYS AS ROW ");
  kw(start ? "START" : "END");
  if (hidden) sp_kw("HIDDEN");
  return {};
}

GenStatus Generator::generate_reference_options(const ForeignKeyRef& r) {
  // MATCH may stand on either side of the actions. As a lambda it can be called from both places,
  // and match_after_actions picks exactly one of them.
  auto match = [&] {
    if (!r.match_type) return;
    sp_kw("MATCH");
    switch (*r.match_type) {
      case MatchType::Full: sp_kw("FULL"); break;
      case MatchType::Partial: sp_kw("PARTIAL"); break;
      case MatchType::Simple: sp_kw("SIMPLE"); break;
    }
  };
  auto action = [&](std::string_view words, const std::optional<ReferentialAction>& a) {
    if (!a) return;
    sp_kw_sp(words);
    write_referential_action_word(*a);
  };
  if (!r.match_after_actions) match();
  // The two actions keep the order they had in the source, so ON UPDATE CASCADE ON DELETE RESTRICT
  // is written back the same way round.
  if (r.on_update_first) {
    action("ON UPDATE", r.on_update);
    action("ON DELETE", r.on_delete);
  } else {
    action("ON DELETE", r.on_delete);
    action("ON UPDATE", r.on_update);
  }
  if (r.match_after_actions) match();
  // An absent value writes nothing; NOT DEFERRABLE appears only for an explicit false.
  if (r.deferrable) sp_kw(*r.deferrable ? "DEFERRABLE" : "NOT DEFERRABLE");
  return {};
}

// Writes the action alone, since the caller has already put ON DELETE or ON UPDATE and a blank in
// front of it.
void Generator::write_referential_action_word(ReferentialAction a) {
  switch (a) {
    case ReferentialAction::Cascade: kw("CASCADE"); return;
    case ReferentialAction::SetNull: kw("SET NULL"); return;
    case ReferentialAction::SetDefault: kw("SET DEFAULT"); return;
    case ReferentialAction::Restrict: kw("RESTRICT"); return;
    case ReferentialAction::NoAction: kw("NO ACTION"); return;
  }
}

// ---------------------------------------------------------------- nodes of their own

namespace {

// Tells visit_ColumnDef whether a flag is repeated in the constraint list, so that it writes the
// phrase once.
template <typename Entry>
bool has_entry(const ColumnDef& c) {
  return std::any_of(c.constraints.begin(), c.constraints.end(),
                     [](const ColumnConstraint& k) { return k.is<Entry>(); });
}

}  // namespace

// The short form follows the constraint list itself, not constraint_order, and writes the type
// without the serial, unsigned and declared-text handling of generate_column_def.
GenStatus Generator::visit_ColumnDef(const ColumnDef& c) {
  QL_GEN_TRY(generate_identifier(c.name));
  if (!c.data_type.is<DataType::Unknown>()) {
    sp();
    QL_GEN_TRY(generate_data_type(c.data_type));
  }
  // A column spec keeps its constraints as a list in written order and repeats NOT NULL and
  // DEFAULT in its flags; a flag without its list entry still stands, ahead of the list.
  if (c.nullable == false && !has_entry<ColumnConstraint::NotNull>(c)) sp_kw("NOT NULL");
  // A default that is also in the list is left for the loop below, which writes it at its place
  // among the other constraints.
  if (c.default_ && !has_entry<ColumnConstraint::Default>(c)) {
    sp_kw_sp("DEFAULT");
    QL_GEN_TRY(generator::write_default_value(*this, *c.default_));
  }
  for (const ColumnConstraint& k : c.constraints) {
    // These five variants must be handled here, because write_constraint_entry adds no text for
    // them.
    if (k.is<ColumnConstraint::NotNull>()) {
      sp_kw("NOT NULL");
    } else if (k.is<ColumnConstraint::Null>()) {
      sp_kw("NULL");
    } else if (k.is<ColumnConstraint::PrimaryKey>()) {
      sp_kw("PRIMARY KEY");
    } else if (k.is<ColumnConstraint::Unique>()) {
      sp_kw("UNIQUE");
    } else if (const auto* d = k.get_if<ColumnConstraint::Default>()) {
      sp_kw_sp("DEFAULT");
      QL_GEN_TRY(generator::write_default_value(*this, d->_0));
    } else {
      QL_GEN_TRY(write_constraint_entry(k, false));
    }
  }
  // Auto-increment is written from its flag, after every listed constraint.
  if (c.auto_increment) {
    sp();
    QL_GEN_TRY(generate_auto_increment(c));
  }
  QL_GEN_TRY(write_computed_value_options(c));
  if (c.codec) {
    sp_kw("CODEC");
    output += '(';
    write_text(*c.codec);
    output += ')';
  }
  if (c.ttl_expr) {
    sp_kw_sp("TTL");
    QL_GEN_TRY(generate_subexpression(*c.ttl_expr));
  }
  return {};
}

// ClickHouse's ways of giving a column its value instead of storing what is inserted.
GenStatus Generator::write_computed_value_options(const ColumnDef& c) {
  // An optional inside an optional: the outer one says that the column is EPHEMERAL, the inner one
  // whether it has a default expression. EPHEMERAL alone is therefore valid output.
  if (c.ephemeral) {
    sp_kw("EPHEMERAL");
    if (*c.ephemeral) {
      sp();
      QL_GEN_TRY(generate_subexpression(**c.ephemeral));
    }
  }
  // Each of these options is tested on its own, so the order here is the order in the output if
  // more than one is set.
  if (c.materialized_expr) {
    sp_kw_sp("MATERIALIZED");
    QL_GEN_TRY(generate_subexpression(*c.materialized_expr));
  }
  if (c.alias_expr) {
    sp_kw_sp("ALIAS");
    QL_GEN_TRY(generate_subexpression(*c.alias_expr));
  }
  return {};
}

GenStatus Generator::visit_ColumnPosition(const ColumnPosition& p) {
  if (const auto* after = p.get_if<ColumnPosition::After>()) {
    kw("AFTER");
    sp();
    return generate_identifier(after->_0);
  }
  // There are two positions as far as this method is concerned: whatever is not After is written
  // as FIRST.
  kw("FIRST");
  return {};
}

GenStatus Generator::visit_ColumnConstraint(const ColumnConstraint& k) {
  // Picks out the variants that are a fixed phrase. An empty word means that the constraint has
  // content and is handled by the branches below.
  const std::string_view word = k.is<ColumnConstraint::NotNull>()      ? "NOT NULL"
                                : k.is<ColumnConstraint::Null>()       ? "NULL"
                                : k.is<ColumnConstraint::Unique>()     ? "UNIQUE"
                                : k.is<ColumnConstraint::PrimaryKey>() ? "PRIMARY KEY"
                                                                       : std::string_view{};
  if (!word.empty()) {
    kw(word);
    return {};
  }
  if (const auto* x = k.get_if<ColumnConstraint::Default>()) {
    kw("DEFAULT");
    sp();
    return generator::write_default_value(*this, x->_0);
  }
  if (const auto* x = k.get_if<ColumnConstraint::References>()) {
    const ForeignKeyRef& r = x->_0;
    // Written out here instead of through write_references_clause, which would begin with a blank
    // that a standalone node must not have.
    if (r.has_foreign_key_keywords) {
      kw("FOREIGN KEY");
      sp();
    }
    kw("REFERENCES");
    sp();
    QL_GEN_TRY(generate_table(r.table));
    if (!r.columns.empty()) {
      output += " (";
      QL_GEN_TRY(list(r.columns, ", ", [this](const Identifier& id) { return generate_identifier(id); }));
      output += ')';
    }
    return {};
  }
  if (const auto* x = k.get_if<ColumnConstraint::GeneratedAsIdentity>()) {
    kw("GENERATED");
    sp();
    if (x->_0.always) {
      kw("ALWAYS");
    } else {
      kw("BY DEFAULT");
      if (x->_0.on_null) sp_kw("ON NULL");
    }
    sp_kw("AS IDENTITY");
    return {};
  }
  // Both this writer and the row-period one begin without a blank, so their output can be used
  // directly.
  if (const auto* x = k.get_if<ColumnConstraint::ComputedColumn>()) return generate_computed_column(x->_0);
  if (const auto* x = k.get_if<ColumnConstraint::GeneratedAsRow>())
    return generate_row_period_column(x->_0.start, x->_0.hidden);
  // The remaining variants write as they do inside a column, less the blank before them.
  const std::size_t at = output.size();
  QL_GEN_TRY(write_constraint_entry(k, false));
  // The size test comes first because the entry may have written nothing, and output[at] would
  // then lie past the text just produced.
  if (output.size() > at && output[at] == ' ') {
    // Removing the blank moves everything after it one place to the left, so positions in output
    // noted while the entry was written no longer fit.
    output.erase(at, 1);
    forget_call_closes();
  }
  return {};
}

// ---------------------------------------------------------------- system-valued constraint nodes

GenStatus Generator::visit_GeneratedAsIdentityColumnConstraint(const GeneratedAsIdentityColumnConstraint& g) {
  // In this form only the start and the increment are written, each after its own word: a start of
  // 10 and an increment of 2 give AUTOINCREMENT START 10 INCREMENT 2.
  if (facts().identity_node_autoincrement) {
    kw("AUTOINCREMENT");
    if (g.start) {
      sp_kw_sp("START");
      QL_GEN_TRY(generate_subexpression(*g.start));
    }
    if (g.increment) {
      sp_kw_sp("INCREMENT");
      QL_GEN_TRY(generate_subexpression(*g.increment));
    }
    return {};
  }
  kw("GENERATED");
  // The choice has three outcomes: a Boolean false gives BY DEFAULT, any other node gives ALWAYS,
  // and an absent one gives GENERATED AS IDENTITY with neither phrase.
  if (g.this_) {
    const BooleanLiteral* b = g.this_->get_if<Kind::Boolean>();
    if (b && !b->value) {
      sp_kw("BY DEFAULT");
      if (g.on_null) sp_kw("ON NULL");
    } else {
      sp_kw("ALWAYS");
    }
  }
  sp_kw("AS IDENTITY");
  // The node's cycle and order are not written.
  return write_identity_options({present(g.start), present(g.increment), present(g.minvalue), present(g.maxvalue)},
                                std::nullopt);
}

GenStatus Generator::visit_GeneratedAsRowColumnConstraint(const GeneratedAsRowColumnConstraint& g) {
  // Only the presence of the two children counts, not their value: any start node gives ROW START,
  // and its absence gives ROW END.
  return generate_row_period_column(g.start.has_value(), g.hidden.has_value());
}

GenStatus Generator::visit_ComputedColumnConstraint(const ComputedColumnConstraint& c) {
  kw("AS");
  sp();
  // No parentheses are added around the expression here, unlike in generate_computed_column; it is
  // written just as the node holds it.
  QL_GEN_TRY(generate_subexpression(c.this_));
  // Tested ahead of persisted because its phrase already includes PERSISTED, so the two branches
  // must not both run.
  if (c.not_null) {
    sp_kw("PERSISTED NOT NULL");
  } else if (c.persisted) {
    sp_kw("PERSISTED");
  }
  return {};
}

GenStatus Generator::visit_PeriodForSystemTimeConstraint(const PeriodForSystemTimeConstraint& p) {
  kw("PERIOD FOR SYSTEM_TIME");
  output += " (";
  // The order of the two columns carries meaning: in the SQL grammar the row-start column comes
  // first and the row-end column second.
  QL_GEN_TRY(generate_subexpression(p.this_));
  output += ", ";
  QL_GEN_TRY(generate_subexpression(p.expression));
  output += ')';
  return {};
}

}  // namespace vernatic
