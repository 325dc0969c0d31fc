#include "components/pasteboard/web_archive.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>

#include "components/pasteboard/test_support.h"

namespace vantorel::pasteboard::clipboard_sys {
namespace {

// A web archive as a browser writes it, without `omit` among the main resource's keys.
plist_t archive(const char* omit = nullptr) {
  plist_t main = plist_new_dict();
  if (std::string_view("WebResourceData") != (omit ? omit : "")) {
    plist_dict_set_item(main, "WebResourceData", plist_new_data("<p>hi</p>", 9));
  }
  const std::pair<const char*, const char*> texts[] = {
      {"WebResourceFrameName", ""},
      {"WebResourceMIMEType", "text/html"},
      {"WebResourceTextEncodingName", "UTF-8"},
      {"WebResourceURL", "https://example.com/page"}};
  for (const auto& [key, value] : texts) {
    if (omit == nullptr || std::string_view(key) != omit) {
      plist_dict_set_item(main, key, plist_new_string(value));
    }
  }
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "WebMainResource", main);
  plist_dict_set_item(root, "WebSubresources", plist_new_array());
  return root;
}

base::Bytes binary(plist_t root) {
  char* out = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &out, &length);
  base::Bytes bytes(out, out + length);
  plist_to_bin_free(out);
  plist_free(root);
  return bytes;
}

base::Bytes xml(plist_t root) {
  char* out = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root, &out, &length);
  base::Bytes bytes(out, out + length);
  plist_to_xml_free(out);
  plist_free(root);
  return bytes;
}

TEST(WebArchiveTest, ReadsTheMainResourceUrlFromBinaryAndXml) {
  EXPECT_EQ(web_archive_source_url(binary(archive())), "https://example.com/page");
  EXPECT_EQ(web_archive_source_url(xml(archive())), "https://example.com/page");
}

TEST(WebArchiveTest, AnyMissingKeyMakesTheArchiveUnusable) {
  for (const char* key : {"WebResourceData", "WebResourceFrameName", "WebResourceMIMEType",
                          "WebResourceTextEncodingName", "WebResourceURL"}) {
    EXPECT_EQ(web_archive_source_url(binary(archive(key))), std::nullopt) << key;
  }
}

TEST(WebArchiveTest, OtherShapesGiveNothing) {
  plist_t no_main = plist_new_dict();
  plist_dict_set_item(no_main, "Other", plist_new_string("x"));
  EXPECT_EQ(web_archive_source_url(binary(no_main)), std::nullopt);
  plist_t wrong_type = plist_new_dict();
  plist_dict_set_item(wrong_type, "WebMainResource", plist_new_string("x"));
  EXPECT_EQ(web_archive_source_url(xml(wrong_type)), std::nullopt);
  EXPECT_EQ(web_archive_source_url(testing::bytes_of("bplist00garbage")), std::nullopt);
  EXPECT_EQ(web_archive_source_url(base::Bytes{}), std::nullopt);
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard_sys
