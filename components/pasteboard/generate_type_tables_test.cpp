// Runs the build-time table generator on small inputs: how it derives fields from a MIME
// database, and that inconsistent inputs stop the build with a clear message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "components/base/crypto/random.h"
#include "tests/support/subprocess.h"

namespace vantorel::pasteboard {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMimeDatabase = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/plain">
    <comment>plain text document</comment>
    <comment xml:lang="de">Einfaches Textdokument</comment>
    <glob pattern="*.txt"/>
  </mime-type>
  <mime-type type="text/x-middle">
    <comment>middle</comment>
    <sub-class-of type="text/plain"/>
  </mime-type>
  <mime-type type="text/x-leaf">
    <comment>leaf source</comment>
    <alias type="text/x-leaf-old"/>
    <alias type="text/x-leaf-older"/>
    <alias type="zz-application/zz-winassoc-leaf"/>
    <sub-class-of type="text/x-middle"/>
    <glob pattern="*.leaf"/>
    <glob pattern="*.LEAF"/>
    <glob pattern="*.L" case-sensitive="true"/>
    <glob pattern="*.leaf.gz"/>
    <glob pattern="Leaffile"/>
    <glob pattern="*.lf"/>
    <glob pattern="*.leafy"/>
  </mime-type>
  <mime-type type="image/x-lonely">
    <comment>lonely image</comment>
    <glob pattern="*.lonely"/>
  </mime-type>
</mime-info>
)";

constexpr const char* kBaseRows = R"([exported]
public.item conforms=-
public.data conforms=public.item
public.plain-text from=text/plain conforms=public.data
public.image conforms=public.data
org.example.leaf from=text/x-leaf
org.example.lonely from=image/x-lonely
)";

class GeneratorTest : public ::testing::Test {
 protected:
  GeneratorTest()
      : dir_(fs::temp_directory_path() / ("vantorel-gen-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(base::random_u64()))) {
    fs::create_directories(dir_);
    write("mime.xml", kMimeDatabase);
    write("records.txt", "plain from=text/plain uti=public.plain-text\n");
    write("direct.txt", "txt\nlf\n");
  }
  ~GeneratorTest() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }

  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs the generator on rows.txt; returns its exit code and fills `output_` with its
  // standard output and error.
  int run(const std::string& rows) {
    write("rows.txt", rows);
    const std::string command = "python3 '" VANTOREL_TYPE_TABLE_GENERATOR "' --mime-database '" +
                                (dir_ / "mime.xml").string() + "' --rows '" +
                                (dir_ / "rows.txt").string() + "' --records '" +
                                (dir_ / "records.txt").string() + "' --direct-extensions '" +
                                (dir_ / "direct.txt").string() + "' --output '" +
                                (dir_ / "out.cpp").string() + "' --summary 2>&1";
    auto result = testing::run_process({"/bin/sh", "-c", command});
    EXPECT_TRUE(result.has_value());
    output_ = result ? result->out : "";
    return result ? result->exit_code : -1;
  }

  fs::path dir_;
  std::string output_;
};

TEST_F(GeneratorTest, DerivesOpenFieldsFromTheMimeDatabase) {
  if (!testing::have_program("python3")) GTEST_SKIP() << "python3 not installed";
  ASSERT_EQ(run(kBaseRows), 0) << output_;
  const std::string out = read("out.cpp");
  // Parents come through the unbound text/x-middle up to the row bound to text/plain; the
  // first plain "*.ext" glob becomes an extension, further ones only when the direct extension
  // map lists them (case-sensitive and compound globs are skipped); placeholder aliases are
  // dropped; the description is the untranslated comment.
  EXPECT_NE(out.find(R"("org.example.leaf")"), std::string::npos);
  EXPECT_NE(out.find(R"("leaf",)"
                     "\n"
                     R"(    "lf",)"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(R"("LEAF")"), std::string::npos);
  EXPECT_EQ(out.find(R"("L")"), std::string::npos);
  EXPECT_EQ(out.find("leaf.gz"), std::string::npos);
  EXPECT_EQ(out.find(R"("leafy")"), std::string::npos);
  EXPECT_NE(out.find(R"("text/x-leaf",)"
                     "\n"
                     R"(    "text/x-leaf-old",)"),
            std::string::npos);
  EXPECT_EQ(out.find("zz-application"), std::string::npos);
  EXPECT_NE(out.find(R"("leaf source")"), std::string::npos);
  EXPECT_EQ(out.find("Einfaches"), std::string::npos);
  EXPECT_NE(output_.find("rows without parents 1"), std::string::npos) << output_;
  EXPECT_NE(output_.find("rows with ancestors 5"), std::string::npos) << output_;
}

// The generated row of `identifier`, one line of the output.
std::string row_line(const std::string& out, const std::string& identifier) {
  const auto at = out.find("    {\"" + identifier + "\", ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

TEST_F(GeneratorTest, DirectivesDescribeAndTagTheRowsThatFollow) {
  if (!testing::have_program("python3")) GTEST_SKIP() << "python3 not installed";
  const std::string rows = std::string(kBaseRows) +
                           "@describe\n@tagged\n"
                           "org.example.model-x.mini conforms=public.item\n"
                           "org.example.named conforms=public.item desc=Named\n"
                           "@describe -\n@tagged -\n"
                           "org.example.plain conforms=public.item\n";
  ASSERT_EQ(run(rows), 0) << output_;
  const std::string out = read("out.cpp");
  EXPECT_NE(row_line(out, "org.example.model-x.mini")
                .find("UTTagSpecification{std::nullopt, std::nullopt}, \"model x mini\"}"),
            std::string::npos)
      << out;
  EXPECT_NE(row_line(out, "org.example.named").find(", \"Named\"}"), std::string::npos) << out;
  EXPECT_NE(row_line(out, "org.example.plain").find(", std::nullopt, std::nullopt}"),
            std::string::npos)
      << out;
  // public.item and public.data have neither tags nor a description, besides org.example.plain.
  EXPECT_NE(output_.find("rows without tags 4"), std::string::npos) << output_;
  EXPECT_NE(output_.find("rows without description 4"), std::string::npos) << output_;
}

TEST_F(GeneratorTest, RecordsTakeOneAlternateMimeTypeUnlessGiven) {
  if (!testing::have_program("python3")) GTEST_SKIP() << "python3 not installed";
  write("records.txt",
        "plain from=text/plain uti=public.plain-text\n"
        "leaf from=text/x-leaf uti=org.example.leaf\n");
  ASSERT_EQ(run(kBaseRows), 0) << output_;
  EXPECT_NE(output_.find("MIME keys 3"), std::string::npos) << output_;
  write("records.txt",
        "plain from=text/plain uti=public.plain-text\n"
        "leaf from=text/x-leaf uti=org.example.leaf alt=text/x-leaf-old,text/x-leaf-older\n");
  ASSERT_EQ(run(kBaseRows), 0) << output_;
  EXPECT_NE(output_.find("MIME keys 4"), std::string::npos) << output_;
}

struct BadInput {
  const char* name;
  const char* rows;
  const char* records;
  const char* direct;
  const char* message;
};

void PrintTo(const BadInput& bad, std::ostream* out) { *out << bad.name; }

class GeneratorRefusesTest : public GeneratorTest,
                             public ::testing::WithParamInterface<BadInput> {};

TEST_P(GeneratorRefusesTest, StopsWithAMessage) {
  if (!testing::have_program("python3")) GTEST_SKIP() << "python3 not installed";
  const BadInput& bad = GetParam();
  if (bad.records) write("records.txt", bad.records);
  if (bad.direct) write("direct.txt", bad.direct);
  EXPECT_EQ(run(bad.rows), 1) << output_;
  EXPECT_NE(output_.find(bad.message), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorRefusesTest,
    ::testing::Values(
        BadInput{"UnknownParent", "[exported]\npublic.item conforms=public.nothing\n", nullptr, "",
                 "conforms to unknown 'public.nothing'"},
        BadInput{"DuplicateIdentifier",
                 "[exported]\npublic.item conforms=-\n[imported]\npublic.item conforms=-\n",
                 nullptr, "", "type identifier 'public.item' appears twice"},
        BadInput{"Cycle", "[exported]\na.x conforms=b.y\nb.y conforms=a.x\n", nullptr, "",
                 "conformance cycle"},
        BadInput{"UnknownMimeType", "[exported]\npublic.item from=text/x-nothing\n", nullptr, "",
                 "no MIME type 'text/x-nothing'"},
        BadInput{"NoParentRule", "[exported]\npublic.item conforms=-\norg.example.x ext=x\n",
                 nullptr, "", "org.example.x needs conforms="},
        BadInput{"UncoveredDirectExtension", kBaseRows, nullptr, "txt\nnothing\n",
                 "no type row declares these extensions: nothing"},
        BadInput{"MimeTypeOfTwoRecords", kBaseRows,
                 "a from=text/plain uti=-\nb mime=TEXT/PLAIN uti=-\n", "txt\n",
                 "MIME type 'TEXT/PLAIN' is already another record's"},
        BadInput{"RecordOfUnknownType", kBaseRows, "a from=text/plain uti=public.nothing\n",
                 "txt\n", "names unknown type 'public.nothing'"},
        BadInput{"UnknownField", "[exported]\npublic.item conforms=- colour=red\n", nullptr, "",
                 "unknown field 'colour=red'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorel::pasteboard
