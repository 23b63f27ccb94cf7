#include "bindings_common/parity_ops.hpp"

#include "engine/data_parity/engine.hpp"

namespace quorlane::bindings {

namespace dp = quorlane::data_parity;

BindingResult<std::shared_ptr<dp::DataParitySession>> parity_session_new(std::string_view spec_json) {
  auto spec = dp::SessionSpec::from_json(spec_json);
  if (!spec) return vernatic::unexpected(BindingError::invalid_input("invalid session spec: " + spec.error()));
  auto session = dp::DataParitySession::create(std::move(*spec));
  if (!session) return vernatic::unexpected(BindingError::invalid_input("invalid session config: " + session.error()));
  return std::shared_ptr<dp::DataParitySession>(std::move(*session));
}

BindingResult<nlohmann::json> parity_session_start(dp::DataParitySession& session) {
  return dp::serialize_parity_action(session.start());
}

BindingResult<nlohmann::json> parity_session_step(dp::DataParitySession& session, std::string_view responses_json) {
  auto action = session.step(responses_json);
  if (!action) return vernatic::unexpected(BindingError::invalid_input("invalid responses: " + action.error()));
  return dp::serialize_parity_action(*action);
}

}  // namespace quorlane::bindings
