// Window specifications, frames, named windows and WITHIN GROUP.
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// Turns window definitions into text, both the inline kind and the ones a WINDOW clause declares.
// generate_window_spec writes what goes between the parentheses and hands a frame to
// generate_window_frame, which writes each end through write_frame_bound. visit_WindowSpec is a
// parallel path for a standalone window node: it shares the frame writer but writes its sort items
// itself. Everything is appended to one output buffer, so each writer puts in its own separators
// and must add none for a part that is absent.
constexpr std::string_view kFrameKinds[] = {"ROWS", "RANGE", "GROUPS"};
// Both arrays are indexed by the numeric value of the frame kind, so their entries must stay in
// the enumerators' order and a new kind needs an entry in each.
constexpr std::string_view kFrameKindsLower[] = {"rows", "range", "groups"};

std::string_view exclude_words(WindowFrameExclude x) {
  switch (x) {
    case WindowFrameExclude::CurrentRow: return "CURRENT ROW";
    case WindowFrameExclude::Group: return "GROUP";
    case WindowFrameExclude::Ties: return "TIES";
    case WindowFrameExclude::NoOthers: return "NO OTHERS";
  }
  return "";
}

}  // namespace

// Writes no surrounding parentheses; callers add them. The order is fixed: base window name,
// partition, sort, frame. A spec with none of these writes nothing.
GenStatus Generator::generate_window_spec(const Over& o) {
  bool any = false;
  // Called before each part that is present, it puts a space ahead of every part but the first, so
  // a name followed by a sort gives "w ORDER BY a" and a lone sort has no leading space.
  auto part = [&] {
    if (any) sp();
    any = true;
  };
  if (o.window_name) {
    part();
    // Through the identifier writer: a base window declared with a quoted or reserved name
    // must be referred to by the same spelling.
    QL_GEN_TRY(generate_identifier(*o.window_name));
  }
  if (!o.partition_by.empty()) {
    part();
    kw("PARTITION BY");
    sp();
    QL_GEN_TRY(expressions(o.partition_by));
  }
  if (!o.order_by.empty()) {
    part();
    kw("ORDER BY");
    sp();
    QL_GEN_TRY(list(o.order_by, ", ", [this](const Ordered& x) { return generate_ordered(x); }));
  }
  if (o.frame) {
    part();
    QL_GEN_TRY(generate_window_frame(*o.frame));
  }
  return {};
}

GenStatus Generator::generate_window_frame(const WindowFrame& f) {
  const auto k = static_cast<std::size_t>(f.kind);
  const bool lower = config_->window_frame_lowercase;
  // The lowercase setting beats the spelling kept in kind_text, which in turn beats the normal
  // keyword casing. The side words in write_frame_bound follow the same precedence.
  if (lower) {
    output += kFrameKindsLower[k];
  } else if (f.kind_text) {
    output += *f.kind_text;
  } else {
    kw(kFrameKinds[k]);
  }
  sp();
  const bool one_sided = f.start.is<WindowFrameBound::UnboundedPreceding>() ||
                         f.start.is<WindowFrameBound::UnboundedFollowing>() ||
                         f.start.is<WindowFrameBound::Preceding>() || f.start.is<WindowFrameBound::Following>();
  // A frame with only a start ends at the current row, so the long form says the same thing: ROWS
  // 2 PRECEDING becomes ROWS BETWEEN 2 PRECEDING AND CURRENT ROW. A start of CURRENT ROW is not
  // one_sided and keeps its short form.
  if (!f.end && config_->frame_bound_alternate_form && one_sided) {
    kw("BETWEEN");
    sp();
    QL_GEN_TRY(write_frame_bound(f.start, f.start_side_text));
    sp_kw("AND CURRENT ROW");
  } else if (!f.end) {
    QL_GEN_TRY(write_frame_bound(f.start, f.start_side_text));
  } else {
    kw("BETWEEN");
    sp();
    QL_GEN_TRY(write_frame_bound(f.start, f.start_side_text));
    sp_kw_sp("AND");
    QL_GEN_TRY(write_frame_bound(*f.end, f.end_side_text));
  }
  // EXCLUDE NO OTHERS is every frame's default, which a target without EXCLUDE need not say.
  if (f.exclude && !facts().window_frame_exclude) {
    // NO OTHERS falls through and writes nothing. The other three remove rows from the frame, so
    // dropping them silently would change results, and the call refuses instead.
    if (*f.exclude != WindowFrameExclude::NoOthers) return refuse("EXCLUDE in a window frame");
  } else if (f.exclude) {
    sp_kw("EXCLUDE");
    sp_kw(exclude_words(*f.exclude));
  }
  return {};
}

// The saved side_text replaces just the PRECEDING or FOLLOWING word. CURRENT ROW and UNBOUNDED go
// through kw whatever side_text or the lowercase setting says.
GenStatus Generator::write_frame_bound(const WindowFrameBound& b, const std::optional<std::string>& side_text) {
  auto side = [&](bool preceding) {
    if (config_->window_frame_lowercase) {
      output += preceding ? "preceding" : "following";
    } else if (side_text) {
      output += *side_text;
    } else {
      kw(preceding ? "PRECEDING" : "FOLLOWING");
    }
  };
  if (b.is<WindowFrameBound::CurrentRow>()) {
    kw("CURRENT ROW");
  } else if (b.is<WindowFrameBound::UnboundedPreceding>() || b.is<WindowFrameBound::UnboundedFollowing>()) {
    kw("UNBOUNDED");
    sp();
    side(b.is<WindowFrameBound::UnboundedPreceding>());
  } else if (const auto* p = b.get_if<WindowFrameBound::Preceding>()) {
    QL_GEN_TRY(generate_subexpression(p->_0));
    sp();
    side(true);
  } else if (const auto* fo = b.get_if<WindowFrameBound::Following>()) {
    QL_GEN_TRY(generate_subexpression(fo->_0));
    sp();
    side(false);
  } else if (b.is<WindowFrameBound::BarePreceding>()) {
    side(true);
  } else if (b.is<WindowFrameBound::BareFollowing>()) {
    side(false);
  } else if (const auto* v = b.get_if<WindowFrameBound::Value>()) {
    QL_GEN_TRY(generate_subexpression(v->_0));
  }
  return {};
}

GenStatus Generator::visit_Window(const WindowSpec& w) { return visit_WindowSpec(w); }

// A window node writes its sort items as the tree holds them: no dialect rule drops a NULLS
// clause here.
GenStatus Generator::visit_WindowSpec(const WindowSpec& w) {
  bool any = false;
  if (!w.partition_by.empty()) {
    kw("PARTITION BY");
    sp();
    QL_GEN_TRY(expressions(w.partition_by));
    any = true;
  }
  if (!w.order_by.empty()) {
    if (any) sp();
    kw("ORDER BY");
    sp();
    QL_GEN_TRY(list(w.order_by, ", ", [this](const Ordered& o) -> GenStatus {
      QL_GEN_TRY(generate_subexpression(o.this_));
      // DESC is tested first, and ASC appears only if it was explicit, so a default ascending item
      // stays bare. An unset nulls_first likewise adds nothing.
      if (o.desc) {
        sp_kw("DESC");
      } else if (o.explicit_asc) {
        sp_kw("ASC");
      }
      if (o.nulls_first) sp_kw(*o.nulls_first ? "NULLS FIRST" : "NULLS LAST");
      return {};
    }));
    any = true;
  }
  if (w.frame) {
    if (any) sp();
    QL_GEN_TRY(generate_window_frame(*w.frame));
  }
  return {};
}

GenStatus Generator::visit_WithinGroup(const WithinGroup& w) {
  QL_GEN_TRY(generate_subexpression(w.this_));
  sp_kw_sp("WITHIN GROUP");
  return parens([&]() -> GenStatus {
    kw("ORDER BY");
    sp();
    return list(w.order_by, ", ", [this](const Ordered& o) { return generate_ordered(o); });
  });
}

GenStatus Generator::generate_named_windows(const std::vector<NamedWindow>& windows) {
  // Returning before any output lets a caller pass an empty list without leaving a stray WINDOW
  // keyword.
  if (windows.empty()) return {};
  auto window = [this](const NamedWindow& w) -> GenStatus {
    QL_GEN_TRY(generate_identifier(w.name));
    sp_kw_sp("AS");
    return parens([&] { return generate_window_spec(w.spec); });
  };
  if (config_->pretty) {
    sep_kw("WINDOW");
    output += '\n';
    // The scope has to stay open until list returns, since each item calls write_indent for its
    // own line. The separator supplies the line breaks between items, so the last one is not
    // followed by a newline.
    IndentScope indent(*this);
    return list(windows, ",\n", [&](const NamedWindow& w) {
      write_indent();
      return window(w);
    });
  }
  sp_kw_sp("WINDOW");
  return list(windows, ", ", window);
}

}  // namespace vernatic
