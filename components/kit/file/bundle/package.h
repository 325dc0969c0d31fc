#pragma once

// The package layer's per-item secret.

#include <string>

namespace vantorel::kit::file::bundle {

// Derived per item from the user's cloud encryption password and held only in memory for one
// operation: the password of an encrypted 7z pack, the key material of an encrypted stream pack,
// and the id it was derived for (the stream pack's selector).
struct PackSecret {
  std::string archive_password;
  std::string key_material;
  std::string selector;
};

}  // namespace vantorel::kit::file::bundle
