#include "components/foundation/utils/crypto.h"

#include "components/base/uuid.h"

namespace vantorel::foundation::utils {

std::string generate_uuid_v4() { return base::Uuid::v4().to_string(); }

}  // namespace vantorel::foundation::utils
