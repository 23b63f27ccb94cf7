// The DataParitySession class's behaviour, over the data parity engine.
#include "bindings/class_methods.hpp"
#include "bindings/convert.hpp"
#include "bindings/dict_writer.hpp"
#include "bindings_common/parity_ops.hpp"

namespace quorlane::py {
namespace {

namespace b = quorlane::bindings;

// Adds the engine's session to the box type that the class code handles, so the engine type stays
// inside this file.
struct EngineSession : ParitySessionBox {
  std::shared_ptr<data_parity::DataParitySession> session;
};

// The downcast is unchecked: the box must come from make_parity_session, which is also what fills
// in the session dereferenced here.
data_parity::DataParitySession& engine(ParitySessionBox& box) { return *static_cast<EngineSession&>(box).session; }

}  // namespace

std::unique_ptr<ParitySessionBox> make_parity_session(const std::string& spec_json) {
  auto session = b::parity_session_new(spec_json);
  if (!session) raise_py_err(session.error());
  auto box = std::make_unique<EngineSession>();
  box->session = std::move(*session);
  return box;
}

void release_parity_session(ParitySessionBox* session) noexcept { delete session; }

Ref parity_start(ParitySessionBox& session) { return to_py(b::parity_session_start(engine(session))); }

// Unlike parity_start, a step returns a result that may hold an error, so it goes through unwrap
// before conversion.
Ref parity_step(ParitySessionBox& session, const std::string& responses_json) {
  return to_py(unwrap(b::parity_session_step(engine(session), responses_json)));
}

}  // namespace quorlane::py
