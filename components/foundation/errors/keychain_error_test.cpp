#include "components/foundation/errors/keychain_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/foundation/errors/spack_error.h"

namespace vantorel::foundation::errors {
namespace {

TEST(KeychainError, DisplayAndDebugTexts) {
  struct Row {
    KeychainError error;
    std::string display;
    std::string debug;
  };
  const std::vector<Row> rows = {
      {KeychainError::instance("no keychain"), "Instance: no keychain",
       R"(Instance("no keychain"))"},
      {KeychainError::create("a", "b"), "Create: a, b", R"(Create("a", "b"))"},
      {KeychainError::remove("a", "b"), "Delete: a, b", R"(Delete("a", "b"))"},
      {KeychainError::query("a", "b"), "Query: a, b", R"(Query("a", "b"))"},
      {KeychainError::update("a", "b"), "Update: a, b", R"(Update("a", "b"))"},
      {KeychainError::parse("a", "b"), "Parse: a, b", R"(Parse("a", "b"))"},
      {KeychainError::not_found("device_id"), "NotFound: device_id", R"(NotFound("device_id"))"},
      {KeychainError::no_private_key(), "NoPrivateKey", "NoPrivateKey"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.error.to_string(), row.display);
    EXPECT_EQ(row.error.debug_string(), row.debug);
  }
  EXPECT_EQ(KeychainError::remove("a", "b").kind, KeychainError::Kind::Delete);
}

struct StageError {
  std::string to_string() const { return "bad module size"; }
  std::string debug_string() const { return "ModuleSize(31)"; }
};

TEST(SpackError, PrefixesTheStagesError) {
  struct Row {
    SpackError::Kind kind;
    std::string display;
    std::string debug;
  };
  const Row rows[] = {
      {SpackError::Kind::Core, "Core: bad module size", "Core(ModuleSize(31))"},
      {SpackError::Kind::QrSvg, "QrSvg: bad module size", "QrSvg(ModuleSize(31))"},
      {SpackError::Kind::QrPng, "QrPng: bad module size", "QrPng(ModuleSize(31))"},
  };
  for (const auto& row : rows) {
    const auto error = SpackError::wrap(row.kind, StageError{});
    EXPECT_EQ(error.to_string(), row.display);
    EXPECT_EQ(error.debug_string(), row.debug);
    EXPECT_EQ(error.inner, "bad module size");
  }
}

}  // namespace
}  // namespace vantorel::foundation::errors
