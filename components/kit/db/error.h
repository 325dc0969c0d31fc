#pragma once

// The error of the clip database: every ClipDatabase operation and every statement helper of
// this directory fails with it. It is the error every store on the database handle shares
// (`foundation::database::StoreError`): "Database: Query: database is locked",
// "InvalidClipSenderType: 7", with the debug text "Database(Query(\"database is locked\"))".
// Beside it, the code the user interface sees for it and its place in the core library's error.

#include <expected>

#include "components/foundation/database/store_error.h"
#include "components/foundation/errors/error.h"

namespace vantorel::kit::db {

using Error = foundation::database::StoreError;
using foundation::database::kind_name;

template <class T>
using Result = std::expected<T, Error>;

// The code the user interface sees for a clip database failure: the database, the statement
// layer and Count give internal; the invalid-record variants corrupt_data; Json
// serialization_error.
foundation::errors::ClipErrorCode clip_error_code(const Error& error);

// The core library's error for a clip database failure: its Database variant
// ("Database: <this error's text>").
foundation::errors::Error to_kit_error(const Error& error);

}  // namespace vantorel::kit::db
