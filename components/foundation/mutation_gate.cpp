#include "components/foundation/mutation_gate.h"

namespace vantorel::foundation {

base::AsyncMutex& retention_protection_gate() {
  // Deliberately never destroyed: holders may still be running while the process exits.
  static auto* gate = new base::AsyncMutex();
  return *gate;
}

}  // namespace vantorel::foundation
