#include "sql/serialize/serialize.hpp"

#include <vector>

#include "base/utf8.hpp"
#include "sql/ast/ser_gen.hpp"

namespace vernatic {

namespace ser_detail {

Json ser_char(char32_t c) {
  std::string s;
  // A value past U+10FFFF is no code point: the replacement character keeps the text valid.
  quorlane::base::append_utf8(s, c < 0x110000 ? c : quorlane::base::kReplacementCharacter);
  return Json(std::move(s));
}

Json ser_span(const Span& s) {
  Json o = Json::object();
  o["start"] = s.start;
  o["end"] = s.end;
  o["line"] = s.line;
  o["column"] = s.column;
  return o;
}

}  // namespace ser_detail

const char* written_kind_name(Kind k) noexcept {
  auto i = static_cast<std::size_t>(k);
  return i >= 1 && i <= kKindCount ? ser_detail::kWrittenNames[i] : "";
}

nlohmann::json serialize(const Expression& e) {
  using namespace ser_detail;
  Json root;
  SerWork w;
  w.push_back({&e, &root, false});
  while (!w.empty()) {
    SerItem it = w.back();
    w.pop_back();
    Json& target = it.merge ? *it.slot : (*it.slot = Json::object());
    Json& payload = target[written_kind_name(it.node->kind())];
    payload_ser(it.node->kind(), it.node->payload_ptr(), payload, w);
  }
  return root;
}

namespace {

// Bytes that are not UTF-8 (a tree may hold them) become U+FFFD instead of an exception.
std::string leaf_text(const nlohmann::json& x) {
  return x.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One open array or object of json_text: where its walk stands.
struct Frame {
  const nlohmann::json* v;
  nlohmann::json::const_iterator it;
  bool first;
};

}  // namespace

std::string json_text(const nlohmann::json& v) {
  std::string out;
  std::vector<Frame> st;
  auto open = [&](const nlohmann::json& x) {
    if (x.is_object()) {
      out.push_back('{');
      st.push_back({&x, x.cbegin(), true});
    } else if (x.is_array()) {
      out.push_back('[');
      st.push_back({&x, x.cbegin(), true});
    } else {
      out += leaf_text(x);
    }
  };
  open(v);
  while (!st.empty()) {
    Frame& f = st.back();
    if (f.it == f.v->cend()) {
      out.push_back(f.v->is_object() ? '}' : ']');
      st.pop_back();
      continue;
    }
    if (!f.first) out.push_back(',');
    f.first = false;
    if (f.v->is_object()) {
      out += leaf_text(nlohmann::json(f.it.key()));
      out.push_back(':');
    }
    const nlohmann::json& child = *f.it;
    ++f.it;
    open(child);  // may grow st: f is not used after this
  }
  return out;
}

void release_json(nlohmann::json&& v) noexcept {
  // Detach every nested container before it is destroyed, so that no destructor recurses.
  std::vector<nlohmann::json> st;
  st.push_back(std::move(v));
  while (!st.empty()) {
    nlohmann::json x = std::move(st.back());
    st.pop_back();
    if (x.is_object()) {
      for (auto& [k, c] : x.items()) {
        (void)k;
        if (c.is_structured()) st.push_back(std::move(c));
      }
    } else if (x.is_array()) {
      for (auto& c : x) {
        if (c.is_structured()) st.push_back(std::move(c));
      }
    }
  }
}

}  // namespace vernatic
