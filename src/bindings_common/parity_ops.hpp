// Binding-neutral entries of DataParitySession: build a session from its specification,
// and run its start and step, each returning the session's next action.
#pragma once

#include <memory>
#include <string_view>

#include "bindings_common/binding_error.hpp"
#include "engine/data_parity/action.hpp"

namespace quorlane::data_parity {
class DataParitySession;
}

namespace quorlane::bindings {

// InvalidInput "invalid session spec: {}" or "invalid session config: {}".
BindingResult<std::shared_ptr<data_parity::DataParitySession>> parity_session_new(std::string_view spec_json);
data_parity::ParityAction parity_session_start(data_parity::DataParitySession& session);
// InvalidInput "invalid responses: {}", leaving the session as it was.
BindingResult<data_parity::ParityAction> parity_session_step(data_parity::DataParitySession& session,
                                                             std::string_view responses_json);

}  // namespace quorlane::bindings
