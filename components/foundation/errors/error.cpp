#include "components/foundation/errors/error.h"

#include <fmt/format.h>

#include "components/base/async/task.h"
#include "components/base/fs/atomic_file.h"

namespace vantorel::foundation::errors {

Error Error::make_wrapped(Kind kind, Inner inner) {
  const auto& info = kind_info(kind);
  // A ruled variant takes the code its module computed; the others have one code whatever they
  // wrap.
  Error error(kind, info.shape == ErrorShape::WrapsRuled ? inner.code : info.code);
  inner.code = error.code_;
  error.inner_ = std::move(inner);
  return error;
}

Error Error::make_text(Kind kind, std::string text) {
  Error error(kind, kind_info(kind).code);
  error.text_ = std::move(text);
  return error;
}

Error Error::make_fixed(Kind kind) { return Error(kind, kind_info(kind).code); }

Error Error::tombstoned_resurrection(std::string clip_id) {
  return make_text(Kind::TombstonedResurrection, std::move(clip_id));
}
Error Error::vacuum_busy() { return make_fixed(Kind::VacuumBusy); }
Error Error::backup_version_too_new() { return make_fixed(Kind::BackupVersionTooNew); }
Error Error::backup_password_required() { return make_fixed(Kind::BackupPasswordRequired); }
Error Error::wrong_backup_password() { return make_fixed(Kind::WrongBackupPassword); }
Error Error::restart_required() { return make_fixed(Kind::RestartRequired); }
Error Error::index_unavailable() { return make_fixed(Kind::IndexUnavailable); }

Error Error::restore_rollback_incomplete(std::string original, std::string rollback_failures) {
  Error error = make_text(Kind::RestoreRollbackIncomplete, std::move(original));
  error.rollback_failures_ = std::move(rollback_failures);
  return error;
}

Error::Error(const base::FileError& error) : Error(wrap<Kind::Io>(error)) {}
Error::Error(const base::TaskError& error) : Error(with_text<Kind::Join>(error.to_string())) {}
Error::Error(const KeychainError& error) : Error(wrap<Kind::Keychain>(error)) {}
Error::Error(const SpackError& error) : Error(wrap<Kind::Spack>(error)) {}

std::string Error::to_string() const {
  const auto& info = kind_info(kind_);
  if (info.shape == ErrorShape::Fixed) {
    return fmt::format(fmt::runtime(info.fixed_text), fmt::arg("text", text_),
                       fmt::arg("rollback_failures", rollback_failures_));
  }
  return base::error::wrapped_text(info.name, inner_ ? inner_->text : text_);
}

std::string Error::debug_string() const {
  const std::string_view name = kind_name(kind_);
  if (inner_) return base::error::wrapped_debug(name, inner_->debug);
  if (kind_info(kind_).shape == ErrorShape::Text || kind_ == Kind::TombstonedResurrection) {
    return base::error::quoted_debug(name, text_);
  }
  if (kind_ == Kind::RestoreRollbackIncomplete) {
    return fmt::format("{} {{ original: {}, rollback_failures: {} }}", name,
                       base::text::debug_quote(text_), base::text::debug_quote(rollback_failures_));
  }
  return std::string(name);
}

}  // namespace vantorel::foundation::errors
