// The engine configuration template (declared in qd/config.h).
#include "qd/config.h"

namespace qd::config {

EngineTemplate engineTemplate() { return EngineTemplate{}; }

}  // namespace qd::config
