// Binding-neutral entries of DataParitySession: build a session from its specification,
// and run its start and step, each action returned as a structured value.
#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bindings_common/binding_error.hpp"

namespace quorlane::data_parity {
class DataParitySession;
}

namespace quorlane::bindings {

// InvalidInput "invalid session spec: {}" or "invalid session config: {}".
BindingResult<std::shared_ptr<data_parity::DataParitySession>> parity_session_new(std::string_view spec_json);
BindingResult<nlohmann::json> parity_session_start(data_parity::DataParitySession& session);
// InvalidInput "invalid responses: {}", leaving the session as it was.
BindingResult<nlohmann::json> parity_session_step(data_parity::DataParitySession& session,
                                                  std::string_view responses_json);

}  // namespace quorlane::bindings
