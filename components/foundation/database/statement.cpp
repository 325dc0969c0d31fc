#include "components/foundation/database/statement.h"

#include <fmt/format.h>

#include "components/foundation/database/connection.h"

namespace vantorel::foundation::database {

namespace {

std::string_view storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "null";
  }
}

}  // namespace

// ---- Row ----

bool Row::is_null(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

std::string_view Row::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? name : "";
}

void Row::fail(int index, std::string_view problem) const {
  if (error_->has_value()) return;
  *error_ = Error::query(fmt::format("column {} ({}): {}", index, column_name(index), problem));
}

bool Row::check_column(int index, bool nullable) const {
  if (index < 0 || index >= column_count()) {
    if (!error_->has_value()) {
      *error_ = Error::query(
          fmt::format("column {} does not exist (the row has {} columns)", index, column_count()));
    }
    return false;
  }
  if (!nullable && is_null(index)) {
    fail(index, "unexpected NULL");
    return false;
  }
  return true;
}

std::int64_t Row::read_int64(int index) const {
  const int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_INTEGER) {
    fail(index, fmt::format("expected an integer, found {}", storage_class_name(type)));
    return 0;
  }
  return sqlite3_column_int64(stmt_, index);
}

double Row::read_double(int index) const {
  const int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
    fail(index, fmt::format("expected a number, found {}", storage_class_name(type)));
    return 0;
  }
  return sqlite3_column_double(stmt_, index);
}

std::string Row::read_text(int index) const {
  const int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
    fail(index, fmt::format("expected text, found {}", storage_class_name(type)));
    return {};
  }
  // Asking for the bytes first keeps SQLite from converting the value between the two calls.
  const void* data = type == SQLITE_TEXT
                         ? static_cast<const void*>(sqlite3_column_text(stmt_, index))
                         : sqlite3_column_blob(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
              : std::string();
}

base::Bytes Row::read_blob(int index) const {
  const int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_BLOB && type != SQLITE_TEXT) {
    fail(index, fmt::format("expected a blob, found {}", storage_class_name(type)));
    return {};
  }
  const auto* data = static_cast<const std::uint8_t*>(
      type == SQLITE_BLOB ? sqlite3_column_blob(stmt_, index)
                          : static_cast<const void*>(sqlite3_column_text(stmt_, index)));
  const int size = sqlite3_column_bytes(stmt_, index);
  return data ? base::Bytes(data, data + size) : base::Bytes();
}

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      cached_(other.cached_),
      row_error_(std::move(other.row_error_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = std::exchange(other.owner_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    cached_ = other.cached_;
    row_error_ = std::move(other.row_error_);
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (!stmt_) return;
  if (cached_) {
    owner_->give_back(stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

Result<void> Statement::bind(int index, const Param& value) {
  sqlite3* db = sqlite3_db_handle(stmt_);
  if (index < 1 || index > parameter_count()) {
    return std::unexpected(Error::query(
        fmt::format("parameter {} does not exist (the statement has {})", index, parameter_count()),
        SQLITE_RANGE));
  }
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value.value_)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (auto* i = std::get_if<std::int64_t>(&value.value_)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else if (auto* d = std::get_if<double>(&value.value_)) {
    rc = sqlite3_bind_double(stmt_, index, *d);
  } else if (auto text = value.text()) {
    rc = sqlite3_bind_text64(stmt_, index, text->data(), text->size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
  } else if (auto blob = value.blob()) {
    // A null pointer would bind NULL; an empty blob must stay a blob.
    static const std::uint8_t kEmpty = 0;
    rc = sqlite3_bind_blob64(stmt_, index, blob->empty() ? &kEmpty : blob->data(), blob->size(),
                             SQLITE_TRANSIENT);
  } else {
    return std::unexpected(Error::query(
        fmt::format("parameter {}: integer too large for SQLite (above 2^63 - 1)", index),
        SQLITE_RANGE));
  }
  if (rc != SQLITE_OK) return std::unexpected(Error::from_sqlite(Error::Kind::Query, db));
  return {};
}

Result<void> Statement::bind(std::string_view name, const Param& value) {
  const int index = sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
  if (index == 0) {
    return std::unexpected(
        Error::query(fmt::format("parameter {} does not exist", name), SQLITE_RANGE));
  }
  return bind(index, value);
}

Result<void> Statement::bind_all(const Params& params) {
  if (static_cast<int>(params.size()) != parameter_count()) {
    return std::unexpected(
        Error::query(fmt::format("statement expects {} parameters, {} were given",
                                 parameter_count(), params.size()),
                     SQLITE_RANGE));
  }
  int index = 1;
  for (const Param& p : params) {
    if (auto r = bind(index++, p); !r) return r;
  }
  return {};
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  auto error = Error::from_sqlite(Error::Kind::Query, sqlite3_db_handle(stmt_));
  // Resetting releases the locks a failed statement may still hold.
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(error));
}

Result<std::int64_t> Statement::execute() {
  for (;;) {
    auto more = step();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
  }
  const std::int64_t changed = sqlite3_changes64(sqlite3_db_handle(stmt_));
  sqlite3_reset(stmt_);
  return changed;
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  row_error_.reset();
}

}  // namespace vantorel::foundation::database
