#include "bindings/class_methods.hpp"
#include "bindings/convert.hpp"

namespace quorlane::py {

[[noreturn]] static void parity_missing() {
  raise_py_err(bindings::BindingError::not_available("DataParitySession"));
}

std::unique_ptr<ParitySessionBox> make_parity_session(const std::string&) { parity_missing(); }
void release_parity_session(ParitySessionBox* session) noexcept { delete session; }
Ref parity_start(ParitySessionBox&) { parity_missing(); }
Ref parity_step(ParitySessionBox&, const std::string&) { parity_missing(); }

}  // namespace quorlane::py
