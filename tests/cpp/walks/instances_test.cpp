// The kinds each pass's walk visits, one fixture file per pass (tests/fixtures/walks/<pass>.txt),
// checked against the one rewrite walk: its own kinds (walk_kinds.def), its child rows
// (nodes.def) and what a recording pass actually sees on a node of each kind.
//
// A fixture line is one of:
//   main: Kind Kind ...          kinds the walk takes apart itself
//   Kind Kind ...: slot slot ... the children visited, in order, with the walk's slot names
//                                (slot!list-form, slot!wrap(Kind))
//   arms: Kind Kind ...          kinds whose children are visited (rows checked elsewhere)
//   pass-only: Kind Kind ...     kinds handed to the pass with none of their children visited
//   complete                     every kind named in no row and no arms line is pass only
//   counts: M A                  the walk takes M kinds apart itself and has rows for A kinds
//   same-as: other.txt           the same walk with another pass: the other file's table holds
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../ast/rewrite_row_text.hpp"
#include "../generator/test_util.hpp"
#include "sql/ast/rewrite_children.hpp"
#include "sql/pipeline/kit/walk.hpp"

namespace vernatic {
namespace {

using rewrite_text::row_text;

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

bool pass_only_in_walk(Kind k) { return walk_step(k) == WalkStep::Matcher && rewrite_row(k).empty(); }

struct Instance {
  std::string file;
  std::set<std::string> main;
  std::map<std::string, std::string> rows;  // kind -> slots
  std::set<std::string> arms;
  std::set<std::string> pass_only;
  bool complete = false;
  std::optional<std::pair<std::size_t, std::size_t>> counts;
  std::vector<std::string> unknown;  // names that are no kind
};

std::string squeeze(std::string s) {
  std::istringstream in(s);
  std::string out;
  for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
  return out;
}

Instance read_instance(const fs::path& path, bool follow_same_as = true) {
  Instance inst;
  inst.file = path.filename().string();
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  auto names = [&](const std::string& text, std::set<std::string>& into) {
    std::istringstream ws(text);
    for (std::string k; ws >> k;) {
      if (!kind_from_name(k)) inst.unknown.push_back(k);
      EXPECT_TRUE(into.insert(k).second) << inst.file << ": " << k << " named twice";
    }
  };
  for (std::string line; std::getline(in, line);) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = squeeze(line);
    if (line.empty()) continue;
    if (line == "complete") {
      inst.complete = true;
      continue;
    }
    const auto colon = line.find(':');
    EXPECT_NE(colon, std::string::npos) << inst.file << ": " << line;
    if (colon == std::string::npos) continue;
    const std::string head = line.substr(0, colon);
    const std::string rest = squeeze(line.substr(colon + 1));
    if (head == "same-as") {
      // The table is the other file's; this file only names the pass.
      EXPECT_TRUE(follow_same_as) << inst.file << ": a shared table names another one";
      if (!follow_same_as) return inst;
      Instance other = read_instance(path.parent_path() / rest, false);
      other.file = inst.file;
      return other;
    }
    if (head == "counts") {
      std::istringstream ns(rest);
      std::size_t m = 0, a = 0;
      EXPECT_TRUE(ns >> m >> a) << inst.file << ": " << line;
      inst.counts = std::make_pair(m, a);
    } else if (head == "main") {
      names(rest, inst.main);
    } else if (head == "arms") {
      names(rest, inst.arms);
    } else if (head == "pass-only") {
      names(rest, inst.pass_only);
    } else {
      std::istringstream ks(head);
      for (std::string k; ks >> k;) {
        if (!kind_from_name(k)) inst.unknown.push_back(k);
        EXPECT_TRUE(inst.rows.emplace(k, rest).second) << inst.file << ": " << k << " listed twice";
      }
    }
  }
  return inst;
}

std::vector<fs::path> instance_files() {
  std::vector<fs::path> out;
  const fs::path dir = fs::path(QL_TEST_DATA_DIR) / ".." / ".." / "fixtures" / "walks";
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".txt") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WalkInstances, FixturesAreThere) { EXPECT_FALSE(instance_files().empty()); }

TEST(WalkInstances, EachTableAgreesWithTheWalksTables) {
  for (const fs::path& path : instance_files()) {
    const Instance inst = read_instance(path);
    SCOPED_TRACE(inst.file);
    EXPECT_TRUE(inst.unknown.empty()) << "not kinds: " << ::testing::PrintToString(inst.unknown);
    for (const std::string& k : inst.main) {
      if (auto kind = kind_from_name(k)) {
        EXPECT_NE(walk_step(*kind), WalkStep::Matcher) << k << " is not the walk's own";
      }
    }
    for (const auto& [k, slots] : inst.rows) {
      if (auto kind = kind_from_name(k)) {
        EXPECT_EQ(walk_step(*kind), WalkStep::Matcher) << k << " is taken apart by the walk itself";
        EXPECT_EQ(row_text(*kind), slots) << k;
      }
    }
    for (const std::string& k : inst.arms) {
      if (auto kind = kind_from_name(k)) {
        EXPECT_FALSE(pass_only_in_walk(*kind)) << k << " has no children in the walk";
      }
    }
    for (const std::string& k : inst.pass_only) {
      if (auto kind = kind_from_name(k)) {
        EXPECT_TRUE(pass_only_in_walk(*kind)) << k << " has children in the walk";
      }
    }
    if (inst.counts) {
      std::size_t own = 0, with_rows = 0;
      for (std::uint16_t i = 1; i <= kKindCount; ++i) {
        const Kind kind = static_cast<Kind>(i);
        if (walk_step(kind) != WalkStep::Matcher) ++own;
        else if (!rewrite_row(kind).empty()) ++with_rows;
      }
      EXPECT_EQ(own, inst.counts->first) << "kinds the walk takes apart itself";
      EXPECT_EQ(with_rows, inst.counts->second) << "kinds with a child row";
    }
    if (!inst.complete) continue;
    // Complete: the walk descends into exactly the kinds the table names.
    for (std::uint16_t i = 1; i <= kKindCount; ++i) {
      const Kind kind = static_cast<Kind>(i);
      const std::string k = kind_name(kind);
      const bool named = inst.main.count(k) || inst.rows.count(k) || inst.arms.count(k);
      EXPECT_EQ(named, !pass_only_in_walk(kind) || inst.main.count(k))
          << k << (named ? " is pass only in the walk" : " has children in the walk but not in the table");
    }
  }
}

// What the pass is handed: columns by name, every other node by kind.
std::string label(const Expression& n) {
  if (const Column* c = n.get_if<Kind::Column>()) return c->name.name;
  return n.kind_name();
}

// Puts a column named after its slot into every child slot and expression list that a node of
// the kind holds when made empty, and lists what it put, in row order.
struct SlotFiller {
  Log& filled;
  bool child(const char* slot, Expression& c) {
    c = gentest::col(slot);
    filled.push_back(slot);
    return true;
  }
  template <typename T>
  bool list(ChildRewrite, const char* slot, std::vector<T>& items) {
    if constexpr (std::is_same_v<T, Expression>) {
      items.push_back(gentest::col(slot));
      filled.push_back(slot);
    }
    return true;
  }
  template <Kind K, typename Slot>
  bool wrapped(const char*, Slot&) {
    return true;
  }
};

TEST(WalkInstances, ARecordingPassSeesTheRowsChildrenInOrderThenTheNode) {
  for (const fs::path& path : instance_files()) {
    const Instance inst = read_instance(path);
    SCOPED_TRACE(inst.file);
    for (const auto& [k, slots] : inst.rows) {
      const auto kind = kind_from_name(k);
      if (!kind) continue;
      Expression node{*kind};
      Log want;
      SlotFiller fill{want};
      rewrite_children(node, fill);
      // The row's slots in the fixture, filtered to those a fresh node holds, give the order.
      std::vector<std::string> row;
      std::istringstream ws(slots);
      for (std::string s; ws >> s;) row.push_back(s.substr(0, s.find('!')));
      Log in_row;
      for (const std::string& s : row)
        if (std::count(want.begin(), want.end(), s) > std::count(in_row.begin(), in_row.end(), s)) in_row.push_back(s);
      EXPECT_EQ(in_row, want) << k << ": the fixture's order";
      want.push_back(k);
      Log seen;
      auto out = rewrite_walk(std::move(node), [&](Expression n) {
        seen.push_back(label(n));
        return n;
      });
      ASSERT_TRUE(out) << k;
      EXPECT_EQ(seen, want) << k;
    }
    auto just_the_node = [&](const std::string& k) {
      const auto kind = kind_from_name(k);
      if (!kind) return;
      Log seen;
      auto out = rewrite_walk(Expression{*kind}, [&](Expression n) {
        seen.push_back(label(n));
        return n;
      });
      ASSERT_TRUE(out) << k;
      EXPECT_EQ(seen.back(), k) << k << ": the node comes after its children";
      if (inst.pass_only.count(k)) {
        EXPECT_EQ(seen, Log{k}) << k;
      }
    };
    for (const std::string& k : inst.pass_only) just_the_node(k);
    for (const std::string& k : inst.main) just_the_node(k);
  }
}

}  // namespace
}  // namespace vernatic
