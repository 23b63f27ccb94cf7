// Table, view and routine properties: generic property lists, table kind and lifecycle, routine
// characteristics, engine, TTL, SETTINGS and dictionary clauses, SerDe lists and script transforms,
// storage and distribution options, ALTER SET, semantic views and list comprehensions.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/generator/generator.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

// The brackets are written even around no items, so an empty list gives TAG () and not a bare
// keyword.
GenStatus Generator::write_keyword_list(std::string_view keyword, const std::vector<Expression>& items) {
  kw(keyword);
  output += " (";
  QL_GEN_TRY(expressions(items));
  output += ')';
  return {};
}

// ---------------------------------------------------------------- generic property lists

GenStatus Generator::visit_Properties(const Properties& p) { return expressions(p.expressions); }

// A property without a value is just its name. With one, the equals sign is tight: a=1.
GenStatus Generator::visit_Property(const Property& p) {
  QL_GEN_TRY(generate_subexpression(p.this_));
  if (!p.value) return {};
  output += '=';
  return generate_subexpression(*p.value);
}

GenStatus Generator::visit_OptionsProperty(const OptionsProperty& p) {
  kw("OPTIONS");
  // The empty list is settled before the pretty layout is chosen, so it stays on one line as
  // OPTIONS () in both modes.
  if (p.entries.empty()) {
    output += " ()";
    return {};
  }
  output += " (";
  // One writer for a key=value pair serves both layouts, which therefore differ in line breaks and
  // indentation alone.
  auto entry = [this](const OptionEntry& e) -> GenStatus {
    QL_GEN_TRY(generate_identifier(e.key));
    output += '=';
    return generate_subexpression(e.value);
  };
  if (!config().pretty) {
    QL_GEN_TRY(list(p.entries, ", ", entry));
    output += ')';
    return {};
  }
  output += '\n';
  {
    // The scope covers the entries alone and ends with these braces, also when an entry fails and
    // QL_GEN_TRY returns early.
    IndentScope inner(*this);
    bool first = true;
    for (const OptionEntry& e : p.entries) {
      if (!first) output += ",\n";
      first = false;
      write_indent();
      QL_GEN_TRY(entry(e));
    }
  }
  output += "\n)";
  return {};
}

GenStatus Generator::visit_Tags(const Tags& t) { return write_keyword_list("TAG", t.expressions); }

// ---------------------------------------------------------------- table kind and lifecycle

GenStatus Generator::visit_LogProperty(const LogProperty& p) {
  kw(p.no ? "NO LOG" : "LOG");
  return {};
}

// What follows the table is a run of options set apart by blanks, not commas, as in LIKE t
// INCLUDING DEFAULTS.
GenStatus Generator::visit_LikeProperty(const LikeProperty& p) {
  kw("LIKE");
  sp();
  QL_GEN_TRY(generate_subexpression(p.this_));
  for (const Expression& e : p.expressions) {
    sp();
    QL_GEN_TRY(generate_subexpression(e));
  }
  return {};
}

// The shared shape of the single-value properties. The separator is written exactly as given,
// blanks included, so the caller decides between "a b", "a=b" and "a = b". The node is required:
// callers with an optional value test it first and write the bare keyword themselves.
GenStatus Generator::write_keyword_node(std::string_view keyword, std::string_view separator, const Expression& e) {
  kw(keyword);
  output += separator;
  return generate_subexpression(e);
}

GenStatus Generator::visit_LockProperty(const LockProperty& p) { return write_keyword_node("LOCK", " ", p.this_); }
GenStatus Generator::visit_BuildProperty(const BuildProperty& p) { return write_keyword_node("BUILD", " ", p.this_); }
GenStatus Generator::visit_BackupProperty(const BackupProperty& p) { return write_keyword_node("BACKUP", " ", p.this_); }
GenStatus Generator::visit_LocationProperty(const LocationProperty& p) {
  return write_keyword_node("LOCATION", " ", p.this_);
}
GenStatus Generator::visit_ToTableProperty(const ToTableProperty& p) {
  return write_keyword_node("TO_TABLE", " ", p.this_);
}
GenStatus Generator::visit_OnProperty(const OnProperty& p) { return write_keyword_node("ON", " ", p.this_); }

GenStatus Generator::visit_SharingProperty(const SharingProperty& p) {
  if (p.this_) return write_keyword_node("SHARING", " = ", *p.this_);
  kw("SHARING");
  return {};
}

GenStatus Generator::visit_ExternalProperty(const ExternalProperty& p) {
  if (p.this_) return write_keyword_node("EXTERNAL", " ", *p.this_);
  kw("EXTERNAL");
  return {};
}

GenStatus Generator::visit_InheritsProperty(const InheritsProperty& p) {
  return write_keyword_list("INHERITS", p.expressions);
}

GenStatus Generator::visit_OnCommitProperty(const OnCommitProperty& p) {
  kw(p.delete_ ? "ON COMMIT DELETE ROWS" : "ON COMMIT PRESERVE ROWS");
  return {};
}

// The optional node is a qualifier that stands before the keyword, as in GLOBAL TEMPORARY, so the
// blank between them is written just when it exists.
GenStatus Generator::visit_TemporaryProperty(const TemporaryProperty& p) {
  if (p.this_) {
    QL_GEN_TRY(generate_subexpression(*p.this_));
    sp();
  }
  kw("TEMPORARY");
  return {};
}

// The qualifier is written even for a target without the TRANSIENT word. The blank waits until
// after that test, so such a target gets no stray blank behind the qualifier.
GenStatus Generator::visit_TransientProperty(const TransientProperty& p) {
  if (p.this_) QL_GEN_TRY(generate_subexpression(*p.this_));
  if (!facts().transient_keyword) return {};
  if (p.this_) sp();
  kw("TRANSIENT");
  return {};
}

GenStatus Generator::visit_WithDataProperty(const WithDataProperty& p) {
  kw(p.no ? "WITH NO DATA" : "WITH DATA");
  if (p.statistics) {
    // Once statistics is set, just a literal FALSE turns the clause into AND NO STATISTICS; TRUE
    // or a node of another kind gives AND STATISTICS. Unset leaves the clause out.
    const BooleanLiteral* b = p.statistics->get_if<Kind::Boolean>();
    sp_kw(b && !b->value ? "AND NO STATISTICS" : "AND STATISTICS");
  }
  return {};
}

// ---------------------------------------------------------------- routine properties

GenStatus Generator::visit_ReturnsProperty(const ReturnsProperty& p) {
  kw("RETURNS");
  if (p.is_table) sp_kw("TABLE");
  // The table definition wins over the plain type when both are set. The TABLE word hangs on
  // is_table alone, so it can stand without either.
  if (p.table) {
    sp();
    QL_GEN_TRY(generate_subexpression(*p.table));
  } else if (p.this_) {
    sp();
    QL_GEN_TRY(generate_subexpression(*p.this_));
  }
  // With neither a type nor a table before it, this completes the separate clause RETURNS NULL ON
  // NULL INPUT.
  if (p.null) sp_kw("NULL ON NULL INPUT");
  return {};
}

GenStatus Generator::visit_LanguageProperty(const LanguageProperty& p) {
  return write_keyword_node("LANGUAGE", " ", p.this_);
}
GenStatus Generator::visit_SecurityProperty(const SecurityProperty& p) {
  return write_keyword_node("SECURITY", " ", p.this_);
}
GenStatus Generator::visit_ExecuteAsProperty(const ExecuteAsProperty& p) {
  return write_keyword_node("EXECUTE AS", " ", p.this_);
}
GenStatus Generator::visit_DefinerProperty(const DefinerProperty& p) {
  return write_keyword_node("DEFINER", " = ", p.this_);
}

// A set this_ stands for the negation, so the plain VOLATILE is the case where the field is empty.
GenStatus Generator::visit_VolatileProperty(const VolatileProperty& p) {
  kw(p.this_ ? "NOT VOLATILE" : "VOLATILE");
  return {};
}

GenStatus Generator::visit_SetProperty(const SetProperty& p) {
  kw(p.multi ? "MULTISET" : "SET");
  return {};
}

GenStatus Generator::visit_EnviromentProperty(const EnviromentProperty& p) {
  return write_keyword_list("ENVIRONMENT", p.expressions);
}

// ---------------------------------------------------------------- engine, TTL, SETTINGS, cluster

GenStatus Generator::visit_OnCluster(const OnCluster& c) { return write_keyword_node("ON CLUSTER", " ", c.this_); }

// The target decides just the blanks around the sign: ENGINE=x or ENGINE = x.
GenStatus Generator::visit_EngineProperty(const EngineProperty& p) {
  return write_keyword_node("ENGINE", facts().engine_equals_tight ? "=" : " = ", p.this_);
}

GenStatus Generator::visit_EncodeProperty(const EncodeProperty& p) {
  if (p.key) {
    kw("KEY");
    sp();
  }
  QL_GEN_TRY(write_keyword_node("ENCODE", " ", p.this_));
  // The bracketed list is left out when there are no properties, unlike write_keyword_list, which
  // would write empty brackets.
  if (p.properties.empty()) return {};
  output += " (";
  QL_GEN_TRY(expressions(p.properties));
  output += ')';
  return {};
}

// Puts a newline before each item, the first included, so the caller stops right after its keyword
// or opening bracket. Items a and b give a newline, an indented a, a comma, a newline and an
// indented b, with no newline at the end. Compare write_item_lines, where the caller supplies the
// first newline.
GenStatus Generator::write_indented_items(const std::vector<Expression>& items) {
  IndentScope inner(*this);
  bool first = true;
  for (const Expression& e : items) {
    if (!first) output += ',';
    first = false;
    output += '\n';
    write_indent();
    QL_GEN_TRY(generate_subexpression(e));
  }
  return {};
}

GenStatus Generator::visit_SettingsProperty(const SettingsProperty& p) {
  kw("SETTINGS");
  // A single setting stays on the keyword's line even in pretty mode; the list is broken up from
  // two settings on.
  if (config().pretty && p.expressions.size() >= 2) return write_indented_items(p.expressions);
  sp();
  return expressions(p.expressions);
}

// Expects the output to stand at the start of a line already, since the first item gets an indent
// but no newline. The last item ends without one too, so a caller that goes on must write it. The
// deeper indent ends on return.
GenStatus Generator::write_item_lines(const std::vector<Expression>& items) {
  IndentScope inner(*this);
  bool first = true;
  for (const Expression& e : items) {
    if (!first) output += ",\n";
    first = false;
    write_indent();
    QL_GEN_TRY(generate_subexpression(e));
  }
  return {};
}

GenStatus Generator::visit_MergeTreeTTL(const MergeTreeTTL& t) {
  // The line-by-line layout needs both the pretty setting and the target's consent. Without either
  // one, everything goes on one line and the optional parts bring their own leading blank.
  if (!(config().pretty && facts().pretty_ttl_lines)) {
    kw("TTL");
    sp();
    QL_GEN_TRY(expressions(t.expressions));
    QL_GEN_TRY(sp_value(t.where_));
    QL_GEN_TRY(sp_value(t.group));
    QL_GEN_TRY(sp_kw_value("SET", t.aggregates));
    return {};
  }
  kw("TTL");
  output += '\n';
  QL_GEN_TRY(write_item_lines(t.expressions));
  if (t.where_) {
    output += '\n';
    write_indent();
    // The Where node is opened up here so that its keyword and its condition can stand on separate
    // lines. A node of another kind is written whole on the one line.
    if (const Where* w = t.where_->get_if<Kind::Where>()) {
      kw("WHERE");
      output += '\n';
      // This scope lasts until the end of the branch, so the GROUP BY and SET keywords below
      // return to the outer indent.
      IndentScope inner(*this);
      write_indent();
      QL_GEN_TRY(generate_subexpression(w->this_));
    } else {
      QL_GEN_TRY(generate_subexpression(*t.where_));
    }
  }
  if (t.group) {
    output += '\n';
    write_indent();
    // As with WHERE, the node is opened so that GROUP BY has its own line and the keys follow one
    // per line, a level deeper.
    if (const Group* g = t.group->get_if<Kind::Group>()) {
      kw("GROUP BY");
      output += '\n';
      QL_GEN_TRY(write_item_lines(g->expressions));
    } else {
      QL_GEN_TRY(generate_subexpression(*t.group));
    }
  }
  if (t.aggregates) {
    output += '\n';
    write_indent();
    kw("SET");
    output += '\n';
    // A tuple stands for several assignments: each gets its own line and the tuple's brackets are
    // not written. A single value of another kind gets one indented line through the same depth of
    // scope.
    if (const Tuple* tuple = t.aggregates->get_if<Kind::Tuple>()) {
      QL_GEN_TRY(write_item_lines(tuple->expressions));
    } else {
      IndentScope inner(*this);
      write_indent();
      QL_GEN_TRY(generate_subexpression(*t.aggregates));
    }
  }
  return {};
}

// The expression comes first and the action behind it, as in d + INTERVAL 1 DAY DELETE or d TO
// DISK 'x'. An absent action leaves no trace, so a bare expression is written alone.
GenStatus Generator::visit_MergeTreeTTLAction(const MergeTreeTTLAction& a) {
  QL_GEN_TRY(generate_subexpression(a.this_));
  if (a.delete_) sp_kw("DELETE");
  QL_GEN_TRY(sp_kw_value("RECOMPRESS", a.recompress));
  QL_GEN_TRY(sp_kw_value("TO DISK", a.to_disk));
  QL_GEN_TRY(sp_kw_value("TO VOLUME", a.to_volume));
  return {};
}

// ---------------------------------------------------------------- dictionary clauses

namespace {

// The clause name a dictionary node carries, or `fallback` when it is not a plain name.
std::string_view dict_clause_name(const Expression& e, std::string_view fallback) {
  // The returned view points into the node or into the fallback's text and copies nothing, so it
  // must not outlive either of them.
  if (const Var* v = e.get_if<Kind::Var>()) return v->this_;
  if (const Identifier* id = e.get_if<Kind::Identifier>()) return id->name;
  return fallback;
}

}  // namespace

// The clause's word comes from the node when that is a plain name. The bounds are set apart by a
// blank and not a comma: RANGE(MIN a MAX b).
GenStatus Generator::visit_DictRange(const DictRange& r) {
  kw(dict_clause_name(r.this_, "RANGE"));
  output += '(';
  if (r.min) QL_GEN_TRY(write_keyword_node("MIN", " ", *r.min));
  if (r.max) {
    sp();
    QL_GEN_TRY(write_keyword_node("MAX", " ", *r.max));
  }
  output += ')';
  return {};
}

// A setting is a tuple of name and value written with a blank between: (PORT, 9000) gives PORT
// 9000. A tuple of one is the name alone, an empty one writes nothing, and a node that is no tuple
// is written as it stands.
GenStatus Generator::write_dict_setting(const Expression& e) {
  const Tuple* pair = e.get_if<Kind::Tuple>();
  if (!pair) return generate_subexpression(e);
  if (pair->expressions.empty()) return {};
  QL_GEN_TRY(generate_subexpression(pair->expressions[0]));
  if (pair->expressions.size() < 2) return {};
  sp();
  return generate_subexpression(pair->expressions[1]);
}

// Writes two levels of brackets, the outer for the clause and the inner for the settings of its
// kind: SOURCE(KIND(HOST 'h')).
GenStatus Generator::visit_DictProperty(const DictProperty& p) {
  kw(dict_clause_name(p.this_, "DICTIONARY"));
  output += '(';
  write_text(p.kind);
  // A kind without settings still takes its inner brackets, as in LAYOUT(FLAT()). The text here
  // closes both levels, so it must return before the inner bracket is opened again below.
  if (!p.settings) {
    output += "())";
    return {};
  }
  output += '(';
  const Tuple* t = p.settings->get_if<Kind::Tuple>();
  // Settings that are no tuple are written as one expression. An empty tuple writes nothing and,
  // in pretty mode too, leaves the inner brackets closed on the same line.
  if (!t) {
    QL_GEN_TRY(generate_subexpression(*p.settings));
  } else if (!t->expressions.empty()) {
    if (!config().pretty) {
      QL_GEN_TRY(list(t->expressions, " ", [this](const Expression& e) { return write_dict_setting(e); }));
    } else {
      output += '\n';
      {
        IndentScope inner(*this);
        bool first = true;
        for (const Expression& e : t->expressions) {
          if (!first) output += ",\n";
          first = false;
          write_indent();
          QL_GEN_TRY(write_dict_setting(e));
        }
      }
      output += '\n';
      // The scope has ended, so the two closing brackets line up with the clause and not with its
      // settings.
      write_indent();
    }
  }
  output += "))";
  return {};
}

// ---------------------------------------------------------------- SerDe lists and transforms

GenStatus Generator::visit_SerdeProperties(const SerdeProperties& s) {
  if (s.with_) {
    kw("WITH");
    sp();
  }
  kw("SERDEPROPERTIES");
  output += " (";
  QL_GEN_TRY(list(s.expressions, ", ", [this](const Expression& e) -> GenStatus {
    // An Eq node in this list is a key with its value and not a comparison. Writing both sides
    // here keeps the sign tight, 'k'='v', and leaves out the brackets a comparison might put
    // around its operands.
    if (const BinaryOp* eq = e.get_if<Kind::Eq>()) {
      QL_GEN_TRY(generate_subexpression(eq->left));
      output += '=';
      return generate_subexpression(eq->right);
    }
    return generate_subexpression(e);
  }));
  output += ')';
  return {};
}

GenStatus Generator::visit_QueryTransform(const QueryTransform& q) {
  kw("TRANSFORM");
  QL_GEN_TRY(parens([&] { return expressions(q.expressions); }));
  // An absent part leaves neither keyword nor blank behind. An empty keyword is for parts whose
  // node brings its own words, such as the two row formats.
  auto piece = [this](std::string_view keyword, const std::optional<Expression>& e) -> GenStatus {
    if (!e) return {};
    sp();
    if (!keyword.empty()) {
      kw(keyword);
      sp();
    }
    return generate_subexpression(*e);
  };
  // The order is fixed by the syntax: one row format and the RECORDWRITER describe what goes into
  // the script, while the other row format and the RECORDREADER, after the AS list, describe what
  // comes out.
  QL_GEN_TRY(piece({}, q.row_format_before));
  QL_GEN_TRY(piece("RECORDWRITER", q.record_writer));
  QL_GEN_TRY(piece("USING", q.command_script));
  // An empty column list stays "()": without it the AS would read back as no schema at all.
  if (const Schema* schema = q.schema ? q.schema->get_if<Kind::Schema>() : nullptr;
      schema && !schema->this_ && schema->expressions.empty()) {
    sp_kw("AS");
    output += " ()";
  } else {
    // A schema with a name or at least one column comes this way, and so does an absent one, for
    // which nothing is written.
    QL_GEN_TRY(piece("AS", q.schema));
  }
  QL_GEN_TRY(piece({}, q.row_format_after));
  return piece("RECORDREADER", q.record_reader);
}

// ---------------------------------------------------------------- storage and distribution options

GenStatus Generator::visit_JournalProperty(const JournalProperty& j) {
  // Each modifier writes the blank behind itself, so JOURNAL is set off by one blank whichever of
  // them are present: JOURNAL, NO JOURNAL or NO BEFORE JOURNAL. Their order is fixed by the order
  // of these tests.
  if (j.no) {
    kw("NO");
    sp();
  }
  if (j.local) {
    QL_GEN_TRY(generate_subexpression(*j.local));
    sp();
  }
  if (j.dual) {
    kw("DUAL");
    sp();
  }
  if (j.before) {
    kw("BEFORE");
    sp();
  }
  if (j.after) {
    kw("AFTER");
    sp();
  }
  kw("JOURNAL");
  return {};
}

GenStatus Generator::visit_LockingProperty(const LockingProperty& l) {
  kw("LOCKING");
  sp();
  write_text(l.kind);
  // The loop walks pointers to the optional parts so that none is copied. The order in the braces
  // is the order in the text: the object, then FOR or IN, then the lock type.
  for (const std::optional<Expression>* e : {&l.this_, &l.for_or_in, &l.lock_type})
    if (*e) {
      sp();
      QL_GEN_TRY(generate_subexpression(**e));
    }
  if (l.override_) sp_kw("OVERRIDE");
  return {};
}

GenStatus Generator::visit_DistKeyProperty(const DistKeyProperty& p) {
  kw("DISTKEY");
  return parens([&] { return generate_subexpression(p.this_); });
}

GenStatus Generator::visit_FallbackProperty(const FallbackProperty& p) {
  if (p.no) {
    kw("NO");
    sp();
  }
  kw("FALLBACK");
  if (p.protection) sp_kw("PROTECTION");
  return {};
}

GenStatus Generator::visit_SortKeyProperty(const SortKeyProperty& p) {
  if (p.compound) {
    kw("COMPOUND");
    sp();
  }
  kw("SORTKEY");
  // The tuple is unwrapped because parens already supplies the brackets: columns a and b give
  // SORTKEY(a, b) and not SORTKEY((a, b)).
  return parens([&] { return generate_unwrapped_tuple(p.this_); });
}

GenStatus Generator::visit_FreespaceProperty(const FreespaceProperty& p) {
  QL_GEN_TRY(write_keyword_node("FREESPACE", "=", p.this_));
  if (p.percent) sp_kw("PERCENT");
  return {};
}

GenStatus Generator::visit_DistStyleProperty(const DistStyleProperty& p) {
  return write_keyword_node("DISTSTYLE", " ", p.this_);
}

GenStatus Generator::visit_ChecksumProperty(const ChecksumProperty& p) {
  kw("CHECKSUM");
  output += '=';
  // on is asked first, then default_; with neither set the property reads CHECKSUM=OFF.
  kw(p.on ? "ON" : p.default_ ? "DEFAULT" : "OFF");
  return {};
}

// ---------------------------------------------------------------- ALTER SET and sort keys

GenStatus Generator::visit_AlterSet(const AlterSet& s) {
  kw("SET");
  QL_GEN_TRY(sp_value(s.option));
  if (!s.expressions.empty()) {
    // One key = value pair among the items is enough to call for the word PROPERTIES, provided no
    // option has already named what is being set. Items without such a pair follow SET directly.
    bool has_pair = false;
    for (const Expression& e : s.expressions) has_pair = has_pair || e.kind() == Kind::Eq;
    if (!s.option && has_pair) sp_kw("PROPERTIES");
    sp();
    QL_GEN_TRY(expressions(s.expressions));
  }
  // Writes keyword = (items) with blanks between the items. The brackets come from here, which is
  // why the helper leaves out the tuple's own.
  auto stage = [this](std::string_view keyword, const std::optional<Expression>& e) -> GenStatus {
    if (!e) return {};
    sp_kw(keyword);
    output += " = (";
    QL_GEN_TRY(generate_space_separated_tuple(*e));
    output += ')';
    return {};
  };
  QL_GEN_TRY(stage("STAGE_FILE_FORMAT", s.file_format));
  QL_GEN_TRY(stage("STAGE_COPY_OPTIONS", s.copy_options));
  QL_GEN_TRY(sp_kw_value("TAG", s.tag));
  // Fields no other piece writes are kept rather than dropped.
  QL_GEN_TRY(sp_kw_value("TABLESPACE", s.tablespace));
  QL_GEN_TRY(sp_kw_value("ACCESS METHOD", s.access_method));
  QL_GEN_TRY(sp_kw_value("LOCATION", s.location));
  QL_GEN_TRY(sp_kw_value("SERDE", s.serde));
  return {};
}

GenStatus Generator::visit_AlterSortKey(const AlterSortKey& a) {
  kw("ALTER");
  if (a.compound) sp_kw("COMPOUND");
  sp_kw_sp("SORTKEY");
  // A single node such as AUTO replaces the column list, so the list is not looked at when this_
  // is set.
  if (a.this_) return generate_subexpression(*a.this_);
  if (a.expressions.empty()) return {};
  return parens([&] { return expressions(a.expressions); });
}

// ---------------------------------------------------------------- single-clause properties

GenStatus Generator::visit_AlgorithmProperty(const AlgorithmProperty& p) {
  return write_keyword_node("ALGORITHM", "=", p.this_);
}

GenStatus Generator::visit_CollateProperty(const CollateProperty& p) {
  if (p.default_) {
    kw("DEFAULT");
    sp();
  }
  return write_keyword_node("COLLATE", facts().collate_property_blank ? " " : "=", p.this_);
}

// There are two levels of brackets: one around the whole list and one around the columns of each
// index, as in ROLLUP (r1(a, b), r2(c)).
GenStatus Generator::generate_rollup(const std::vector<RollupIndex>& entries) {
  kw("ROLLUP");
  output += " (";
  QL_GEN_TRY(list(entries, ", ", [this](const RollupIndex& r) -> GenStatus {
    QL_GEN_TRY(generate_identifier(r.name));
    return parens([&] {
      return list(r.expressions, ", ", [this](const Identifier& id) { return generate_identifier(id); });
    });
  }));
  output += ')';
  return {};
}

GenStatus Generator::visit_RollupProperty(const RollupProperty& p) { return generate_rollup(p.expressions); }

// The target decides whether BY belongs to the keyword; the expression is written alike in both
// cases.
GenStatus Generator::visit_SampleProperty(const SampleProperty& p) {
  return write_keyword_node(facts().sample_property_by ? "SAMPLE BY" : "SAMPLE", " ", p.this_);
}

// ---------------------------------------------------------------- row and file formats

GenStatus Generator::visit_RowFormatProperty(const RowFormatProperty& p) {
  return write_keyword_node("ROW FORMAT", " ", p.this_);
}

GenStatus Generator::visit_RowFormatDelimitedProperty(const RowFormatDelimitedProperty& p) {
  kw("ROW FORMAT DELIMITED");
  // This table fixes the order of the clauses, which Hive's grammar prescribes, so a new entry
  // belongs at its place in that grammar. It holds pointers into the property, so nothing is
  // copied and an unset part is skipped in the loop.
  const std::pair<std::string_view, const std::optional<Expression>*> parts[] = {
      {"FIELDS TERMINATED BY", &p.fields},          {"ESCAPED BY", &p.escaped},
      {"COLLECTION ITEMS TERMINATED BY", &p.collection_items}, {"MAP KEYS TERMINATED BY", &p.map_keys},
      {"LINES TERMINATED BY", &p.lines},            {"NULL DEFINED AS", &p.null},
  };
  for (const auto& part : parts)
    if (*part.second) {
      sp();
      QL_GEN_TRY(write_keyword_node(part.first, " ", **part.second));
    }
  QL_GEN_TRY(sp_value(p.serde));
  return {};
}

GenStatus Generator::visit_RowFormatSerdeProperty(const RowFormatSerdeProperty& p) {
  QL_GEN_TRY(write_keyword_node("ROW FORMAT SERDE", " ", p.this_));
  if (!p.serde_properties) return {};
  sp();
  return generate_subexpression(*p.serde_properties);
}

GenStatus Generator::visit_InputOutputFormat(const InputOutputFormat& f) {
  if (f.input_format) QL_GEN_TRY(write_keyword_node("INPUTFORMAT", " ", *f.input_format));
  if (!f.output_format) return {};
  // The blank belongs between the two formats, so it is written just when an input format came
  // before.
  if (f.input_format) sp();
  return write_keyword_node("OUTPUTFORMAT", " ", *f.output_format);
}

GenStatus Generator::visit_FileFormatProperty(const FileFormatProperty& p) {
  // A node marked hive_format keeps STORED AS whatever the target; otherwise the target's own form
  // decides.
  const FileFormatForm form = p.hive_format ? FileFormatForm::StoredAs : facts().file_format_form;
  if (form == FileFormatForm::StoredAs) {
    kw("STORED AS");
    sp();
    if (!p.this_) return {};
    // A format name is written as a keyword, not as an identifier: parquet becomes STORED AS
    // PARQUET, in capitals before it reaches kw and without an identifier's quoting. The capitals
    // are made in a copy, since the tree is const. Other nodes are written by their own visitors.
    if (const Identifier* id = p.this_->get_if<Kind::Identifier>()) {
      std::string name = id->name;
      for (char& c : name) c = generator::ascii_upper(c);
      kw(name);
      return {};
    }
    return generate_subexpression(*p.this_);
  }
  if (form == FileFormatForm::Using) {
    kw("USING");
    sp();
    return p.this_ ? generate_subexpression(*p.this_) : GenStatus{};
  }
  kw("FILE_FORMAT");
  output += " = ";
  // A single format wins over a list of options. The options take brackets, as in FILE_FORMAT =
  // (TYPE = CSV).
  if (p.this_) return generate_subexpression(*p.this_);
  if (p.expressions.empty()) return {};
  return parens([&] { return expressions(p.expressions); });
}

GenStatus Generator::visit_CredentialsProperty(const CredentialsProperty& p) {
  kw("CREDENTIALS");
  output += '=';
  return parens([&] { return expressions(p.expressions); });
}

GenStatus Generator::visit_StorageHandlerProperty(const StorageHandlerProperty& p) {
  return write_keyword_node("STORED BY", " ", p.this_);
}

// ---------------------------------------------------------------- view, model and object properties

GenStatus Generator::visit_MaterializedProperty(const MaterializedProperty& p) {
  if (p.this_) return write_keyword_node("MATERIALIZED", " ", *p.this_);
  kw("MATERIALIZED");
  return {};
}

GenStatus Generator::visit_AutoRefreshProperty(const AutoRefreshProperty& p) {
  return write_keyword_node("AUTO_REFRESH", "=", p.this_);
}

GenStatus Generator::generate_refresh_trigger_property(const RefreshTriggerProperty& r) {
  kw("REFRESH");
  sp();
  kw(r.method);
  // Without a kind the clause ends at the method, and the interval and start are not looked at,
  // because they belong to what follows ON.
  if (!r.kind) return {};
  sp_kw("ON");
  sp_kw(*r.kind);
  if (r.every) {
    sp();
    QL_GEN_TRY(write_keyword_node("EVERY", " ", *r.every));
    // The unit is nested under EVERY since it has no meaning without the interval's number: ON
    // SCHEDULE EVERY 1 DAY.
    if (r.unit) sp_kw(*r.unit);
  }
  if (r.starts) {
    sp();
    QL_GEN_TRY(write_keyword_node("STARTS", " ", *r.starts));
  }
  return {};
}

GenStatus Generator::visit_RefreshTriggerProperty(const RefreshTriggerProperty& r) {
  return generate_refresh_trigger_property(r);
}

GenStatus Generator::visit_SqlSecurityProperty(const SqlSecurityProperty& p) {
  return write_keyword_node("SQL SECURITY", " ", p.this_);
}

GenStatus Generator::visit_InputModelProperty(const InputModelProperty& p) {
  kw("INPUT");
  return parens([&] { return generate_subexpression(p.this_); });
}

GenStatus Generator::visit_OutputModelProperty(const OutputModelProperty& p) {
  kw("OUTPUT");
  if (!config().pretty) return parens([&] { return generate_subexpression(p.this_); });
  output += '(';
  {
    // The newline and indent come after the scope opens, so the columns stand one level deeper
    // than the keyword.
    IndentScope inner(*this);
    output += '\n';
    write_indent();
    QL_GEN_TRY(generate_subexpression(p.this_));
  }
  output += "\n)";
  return {};
}

GenStatus Generator::visit_TransformModelProperty(const TransformModelProperty& p) {
  kw("TRANSFORM");
  // An empty list takes the one-line path even in pretty mode, which keeps the brackets together
  // as TRANSFORM().
  if (!config().pretty || p.expressions.empty()) return parens([&] { return expressions(p.expressions); });
  output += '(';
  // This helper starts with a newline, so the opening bracket above is left at the end of its
  // line.
  QL_GEN_TRY(write_indented_items(p.expressions));
  output += "\n)";
  return {};
}

GenStatus Generator::visit_RemoteWithConnectionModelProperty(const RemoteWithConnectionModelProperty& p) {
  return write_keyword_node("REMOTE WITH CONNECTION", " ", p.this_);
}

GenStatus Generator::visit_UsingTemplateProperty(const UsingTemplateProperty& p) {
  return write_keyword_node("USING TEMPLATE", " ", p.this_);
}

GenStatus Generator::visit_SchemaCommentProperty(const SchemaCommentProperty& p) {
  return write_keyword_node("COMMENT", " ", p.this_);
}

GenStatus Generator::visit_WithSchemaBindingProperty(const WithSchemaBindingProperty& p) {
  return write_keyword_node("WITH", " ", p.this_);
}

GenStatus Generator::visit_WithSystemVersioningProperty(const WithSystemVersioningProperty& p) {
  // The options are written as the engine that owns them spells them, whatever the target.
  std::vector<std::string> options;
  // Each keyword carries its equals sign so that a part can be joined to its value as one string.
  // The order here is the order of the options in the text.
  const std::pair<std::string_view, const std::optional<Expression>*> parts[] = {
      {"HISTORY_TABLE=", &p.this_},
      {"DATA_CONSISTENCY_CHECK=", &p.data_consistency},
      {"HISTORY_RETENTION_PERIOD=", &p.retention_period},
  };
  for (const auto& part : parts) {
    if (!*part.second) continue;
    // A fresh generator from create() renders the value, so neither this generator's settings nor
    // its output are involved. The pieces are gathered before the property's first word is
    // written, so a value that fails ends the visit without leaving half a clause.
    Generator plain = Generator::create();
    auto text = plain.generate(**part.second);
    if (!text) return unexpected(std::move(text).error());
    options.push_back(std::string(part.first) + *text);
  }
  if (p.with_) write_text("WITH(");
  kw("SYSTEM_VERSIONING");
  output += '=';
  // An option implies ON, so p.on matters just when there are none. A history table h gives
  // SYSTEM_VERSIONING=ON(HISTORY_TABLE=h).
  if (options.empty()) {
    kw(p.on ? "ON" : "OFF");
  } else {
    kw("ON");
    output += '(';
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (i > 0) output += ", ";
      output += options[i];
    }
    output += ')';
  }
  // Closes the bracket opened with WITH( above; both must hang on the same flag to stay balanced.
  if (p.with_) output += ')';
  return {};
}

GenStatus Generator::visit_AllowedValuesProperty(const AllowedValuesProperty& p) {
  kw("ALLOWED_VALUES");
  sp();
  return expressions(p.expressions);
}

GenStatus Generator::visit_AutoIncrementProperty(const AutoIncrementProperty& p) {
  return write_keyword_node("AUTO_INCREMENT", "=", p.this_);
}

// ---------------------------------------------------------------- storage and engine options

GenStatus Generator::visit_BlockCompressionProperty(const BlockCompressionProperty& p) {
  kw("BLOCKCOMPRESSION");
  output += '=';
  if (p.autotemp) {
    kw("AUTOTEMP");
    QL_GEN_TRY(parens([&] { return generate_subexpression(*p.autotemp); }));
  }
  for (const std::optional<Expression>* e : {&p.always, &p.default_, &p.manual, &p.never})
    if (*e) QL_GEN_TRY(generate_subexpression(**e));
  return {};
}

GenStatus Generator::visit_DataBlocksizeProperty(const DataBlocksizeProperty& p) {
  kw("DATABLOCKSIZE");
  output += '=';
  // An explicit size wins, then the minimum, the maximum and the default. The units are written
  // with a size alone, as in DATABLOCKSIZE=64 KBYTES.
  if (p.size) {
    write_text(std::to_string(*p.size));
    QL_GEN_TRY(sp_value(p.units));
  } else if (p.minimum) {
    kw("MINIMUM");
  } else if (p.maximum) {
    kw("MAXIMUM");
  } else if (p.default_) {
    kw("DEFAULT");
  }
  return {};
}

GenStatus Generator::visit_MergeBlockRatioProperty(const MergeBlockRatioProperty& p) {
  // The NO and DEFAULT forms go in front of the keyword and take no value, so they return before
  // the equals sign. NO wins when both are set.
  if (p.no) {
    kw("NO MERGEBLOCKRATIO");
    return {};
  }
  if (p.default_) {
    kw("DEFAULT MERGEBLOCKRATIO");
    return {};
  }
  kw("MERGEBLOCKRATIO");
  output += '=';
  if (p.this_) QL_GEN_TRY(generate_subexpression(*p.this_));
  if (p.percent) sp_kw("PERCENT");
  return {};
}

GenStatus Generator::visit_IsolatedLoadingProperty(const IsolatedLoadingProperty& p) {
  kw("WITH");
  // The modifiers keep this order, so both together read WITH NO CONCURRENT ISOLATED LOADING.
  if (p.no) sp_kw("NO");
  if (p.concurrent) sp_kw("CONCURRENT");
  sp_kw("ISOLATED LOADING");
  if (!p.target) return {};
  sp();
  return generate_subexpression(*p.target);
}

GenStatus Generator::visit_WithJournalTableProperty(const WithJournalTableProperty& p) {
  return write_keyword_node("WITH JOURNAL TABLE", "=", p.this_);
}

GenStatus Generator::visit_CharacterSetProperty(const CharacterSetProperty& p) {
  if (p.default_) {
    kw("DEFAULT");
    sp();
  }
  return write_keyword_node("CHARACTER SET", "=", p.this_);
}

GenStatus Generator::visit_DataDeletionProperty(const DataDeletionProperty& p) {
  kw("DATA_DELETION");
  output += '=';
  const BooleanLiteral* on = p.on.get_if<Kind::Boolean>();
  // Just a literal TRUE counts as on. FALSE or a node of another kind gives DATA_DELETION=OFF, and
  // the filter column and retention period are then left out.
  if (!on || !on->value) {
    kw("OFF");
    return {};
  }
  kw("ON");
  // Without this return, a plain ON would be followed by empty brackets.
  if (!p.filter_column && !p.retention_period) return {};
  output += '(';
  if (p.filter_column) QL_GEN_TRY(write_keyword_node("FILTER_COLUMN", "=", *p.filter_column));
  if (p.retention_period) {
    // The comma is needed just when a filter column came first, so either option can also stand
    // alone in the brackets.
    if (p.filter_column) output += ", ";
    QL_GEN_TRY(write_keyword_node("RETENTION_PERIOD", "=", *p.retention_period));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_SetConfigProperty(const SetConfigProperty& p) {
  return write_keyword_node("SET", " ", p.this_);
}

// ---------------------------------------------------------------- semantic views, comprehensions

GenStatus Generator::generate_space_separated_tuple(const Expression& e) {
  // The tuple's own brackets are left out because the caller writes them. A node that is no tuple
  // counts as a list of one.
  if (const Tuple* t = e.get_if<Kind::Tuple>()) return expressions(t->expressions, " ");
  return generate_subexpression(e);
}

// The comma-separated partner of generate_space_separated_tuple, for callers that write the
// brackets themselves or, like the clauses of a semantic view, need none.
GenStatus Generator::generate_unwrapped_tuple(const Expression& e) {
  if (const Tuple* t = e.get_if<Kind::Tuple>()) return expressions(t->expressions);
  return generate_subexpression(e);
}

GenStatus Generator::visit_SemanticView(const SemanticView& v) {
  const bool pretty = config().pretty;
  // The function name is part of the object's name rather than a keyword.
  write_text("SEMANTIC_VIEW(");
  // The scope is optional because it opens in pretty mode alone, and because it must end before
  // the closing bracket and not at the end of the method.
  std::optional<IndentScope> inner;
  // Parts each fall on a new line in pretty mode and are set apart by one blank otherwise, so the
  // clauses below need not know the layout.
  auto clause_break = [&] {
    if (pretty) {
      output += '\n';
      write_indent();
    } else {
      sp();
    }
  };
  if (pretty) {
    output += '\n';
    inner.emplace(*this);
    write_indent();
  }
  QL_GEN_TRY(generate_subexpression(v.this_));
  // An unset clause writes nothing, not even its break. A tuple loses its brackets: a and b give
  // METRICS a, b.
  auto clause = [&](std::string_view keyword, const std::optional<Expression>& e) -> GenStatus {
    if (!e) return {};
    clause_break();
    kw(keyword);
    sp();
    return generate_unwrapped_tuple(*e);
  };
  QL_GEN_TRY(clause("METRICS", v.metrics));
  QL_GEN_TRY(clause("DIMENSIONS", v.dimensions));
  QL_GEN_TRY(clause("FACTS", v.facts));
  if (v.where_) {
    clause_break();
    kw("WHERE");
    sp();
    QL_GEN_TRY(generate_subexpression(*v.where_));
  }
  if (pretty) {
    output += '\n';
    // The indent must drop back before write_indent runs, or the closing bracket would stand as
    // deep as the clauses.
    inner.reset();
    write_indent();
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_Comprehension(const Comprehension& c) {
  // A comprehension binds its variable as a lambda does: a target that reads no lambda reads none.
  if (!facts_->lambda_expressions) return refuse("a list comprehension ([x FOR x IN ...])");
  // The refusal above comes before this first character, so a refused comprehension writes
  // nothing. A full one reads [x + 1 FOR x, i IN xs IF x > 0].
  output += '[';
  QL_GEN_TRY(generate_subexpression(c.this_));
  sp_kw_sp("FOR");
  QL_GEN_TRY(generate_subexpression(c.expression));
  // The position is a second loop variable and stands after the first, before IN.
  if (c.position) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*c.position));
  }
  QL_GEN_TRY(sp_kw_value("IN", c.iterator));
  QL_GEN_TRY(sp_kw_value("IF", c.condition));
  output += ']';
  return {};
}

}  // namespace vernatic
