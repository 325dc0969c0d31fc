#include "components/kit/file/temp_names.h"

#include "components/base/crypto/random.h"

namespace vantorel::kit::file {

std::string random_temp_name(std::string_view prefix) {
  static constexpr std::string_view kChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name(prefix);
  for (int i = 0; i < 6; ++i) name += kChars[base::random_uniform(kChars.size())];
  return name;
}

}  // namespace vantorel::kit::file
