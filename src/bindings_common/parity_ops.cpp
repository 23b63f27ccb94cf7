/*
 * Builds data-parity sessions from JSON text and passes each start or step on to them, turning
 * text the engine refuses into invalid-input errors. None of it goes through run_entry, so these
 * calls send no usage event or failure report from here.
 */
#include "bindings_common/parity_ops.hpp"

#include "engine/data_parity/engine.hpp"

namespace quorlane::bindings {

namespace dp = quorlane::data_parity;

BindingResult<std::shared_ptr<dp::DataParitySession>> parity_session_new(std::string_view spec_json) {
  auto spec = dp::SessionSpec::from_json(spec_json);
  if (!spec) return base::unexpected(BindingError::invalid_input("invalid session spec: " + spec.error()));
  // Reached only with a readable spec, so the two messages separate bad text from a bad
  // configuration.
  auto session = dp::DataParitySession::create(std::move(*spec));
  if (!session) return base::unexpected(BindingError::invalid_input("invalid session config: " + session.error()));
  return std::shared_ptr<dp::DataParitySession>(std::move(*session));
}

dp::ParityAction parity_session_start(dp::DataParitySession& session) { return session.start(); }

BindingResult<dp::ParityAction> parity_session_step(dp::DataParitySession& session, std::string_view responses_json) {
  auto action = session.step(responses_json);
  if (!action) return base::unexpected(BindingError::invalid_input("invalid responses: " + action.error()));
  return std::move(*action);
}

}  // namespace quorlane::bindings
