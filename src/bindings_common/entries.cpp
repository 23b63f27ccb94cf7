// Entries whose engines are not built yet: they run their name checks, then say so.
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"

namespace quorlane::bindings {

}

}  // namespace quorlane::bindings
