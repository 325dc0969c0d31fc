#include "app/catalogue/error.h"

namespace vantorel::app::catalogue {

namespace {

std::string_view name_of(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::Clipboard:
      return "Clipboard";
    case Error::Kind::RwLock:
      return "RwLock";
    case Error::Kind::AppNotFound:
      return "AppNotFound";
    case Error::Kind::Io:
      return "Io";
    case Error::Kind::Json:
      return "Json";
    case Error::Kind::FileNotFound:
      return "FileNotFound";
    case Error::Kind::NotSupported:
      return "NotSupported";
  }
  return "NotSupported";
}

}  // namespace

std::string Error::to_string() const {
  switch (kind_) {
    case Kind::Clipboard:
      return "Clipboard: " + inner_->text;
    case Kind::RwLock:
      return "RwLock: " + text_;
    case Kind::AppNotFound:
      return "App not found: " + text_;
    case Kind::Io:
      return "Io: " + inner_->text;
    case Kind::Json:
      return "nlohmann::json: " + inner_->text;
    case Kind::FileNotFound:
      return "File not found";
    case Kind::NotSupported:
      return "Not supported";
  }
  return "Not supported";
}

std::string Error::debug_string() const {
  const std::string name(name_of(kind_));
  if (inner_) return name + "(" + inner_->debug + ")";
  if (kind_ == Kind::RwLock || kind_ == Kind::AppNotFound) {
    return name + "(" + base::text::debug_quote(text_) + ")";
  }
  return name;
}

}  // namespace vantorel::app::catalogue
