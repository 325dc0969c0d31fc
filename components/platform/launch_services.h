#pragma once

// Launch services: which installed applications can open a URL, a content type (a type
// identifier such as "public.png") or a URL scheme, which one is the default, whether an
// application accepts an item, and opening items with a chosen application. URLs are texts;
// file items are "file://" URLs.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::platform {

// How an open-with request ended, as the system reports it: a running application, an error
// description, both or neither.
struct OpenWithResult {
  std::optional<std::int32_t> running_pid;
  std::optional<std::string> error_description;
};

// Thread-safe; every call asks the system afresh. A nullopt list means the system answered with
// no list at all (callers treat it like an empty one).
class LaunchServices {
 public:
  virtual ~LaunchServices() = default;

  // Bundle paths of every application that can open `url`, in the system's order.
  virtual std::optional<std::vector<std::filesystem::path>> application_urls_for_url(
      std::string_view url) = 0;
  virtual std::optional<std::filesystem::path> default_application_for_url(
      std::string_view url) = 0;
  // Bundle identifiers of every application that handles the content type in any role.
  virtual std::optional<std::vector<std::string>> role_handlers_for_content_type(
      std::string_view content_type) = 0;
  virtual std::optional<std::filesystem::path> default_application_for_content_type(
      std::string_view content_type) = 0;
  // Bundle identifiers of every application that handles the URL scheme.
  virtual std::optional<std::vector<std::string>> handlers_for_url_scheme(
      std::string_view scheme) = 0;
  virtual std::optional<std::string> default_handler_for_url_scheme(std::string_view scheme) = 0;
  // Whether the application at `application` accepts `item_url` in any role. The error is the
  // system's status code when the question itself failed.
  [[nodiscard]] virtual std::expected<bool, std::int32_t> can_url_accept_url(
      std::string_view item_url, const std::filesystem::path& application) = 0;
  // Opens the URLs with the application. `completion` is called at most once, from any thread;
  // when the system drops the request it is never called (and is destroyed).
  virtual void open_urls_with_application(std::vector<std::string> urls,
                                          const std::filesystem::path& application,
                                          std::function<void(OpenWithResult)> completion) = 0;
};

}  // namespace vantorel::platform
