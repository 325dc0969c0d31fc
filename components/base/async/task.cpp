#include "components/base/async/task.h"

#include <boost/asio/error.hpp>

#include "components/base/error/error_text.h"

namespace vantorel::base::detail {

TaskError error_from_exception(std::exception_ptr e, bool abort_requested) {
  try {
    std::rethrow_exception(e);
  } catch (const boost::system::system_error& err) {
    if (abort_requested && err.code() == asio::error::operation_aborted) {
      return {TaskError::Kind::Aborted, {}};
    }
    return {TaskError::Kind::Panicked, err.what()};
  } catch (const std::exception& err) {
    return {TaskError::Kind::Panicked, err.what()};
  } catch (...) {
    return {TaskError::Kind::Panicked, "unknown exception"};
  }
}

}  // namespace vantorel::base::detail

namespace vantorel::base {

std::string TaskError::debug_string() const {
  return kind == Kind::Aborted ? std::string("Aborted") : error::quoted_debug("Panicked", detail);
}

}  // namespace vantorel::base
