#include "components/pasteboard/web_archive.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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


// A binary property list written object by object, so tests can make lists that no
// well-behaved writer makes.
class BinaryList {
 public:
  explicit BinaryList(std::size_t ref_width = 1) : ref_width_(ref_width) {}

  std::uint64_t add(base::Bytes object = {}) {
    objects_.push_back(std::move(object));
    return objects_.size() - 1;
  }
  void set(std::uint64_t index, base::Bytes object) { objects_[index] = std::move(object); }

  static base::Bytes marker(std::uint8_t kind, std::uint64_t count) {
    if (count < 15) return {static_cast<std::uint8_t>(kind << 4 | count)};
    base::Bytes out{static_cast<std::uint8_t>(kind << 4 | 0xF), 0x13};
    append_be(out, count, 8);
    return out;
  }
  static base::Bytes ascii(std::string_view text) {
    base::Bytes out = marker(0x5, text.size());
    out.insert(out.end(), text.begin(), text.end());
    return out;
  }
  static base::Bytes utf16(std::u16string_view text) {
    base::Bytes out = marker(0x6, text.size());
    for (char16_t unit : text) append_be(out, unit, 2);
    return out;
  }
  static base::Bytes data(std::string_view bytes) {
    base::Bytes out = marker(0x4, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  }
  base::Bytes array(const std::vector<std::uint64_t>& refs) const {
    base::Bytes out = marker(0xA, refs.size());
    for (std::uint64_t ref : refs) append_be(out, ref, ref_width_);
    return out;
  }
  base::Bytes dict(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries) const {
    base::Bytes out = marker(0xD, entries.size());
    for (const auto& entry : entries) append_be(out, entry.first, ref_width_);
    for (const auto& entry : entries) append_be(out, entry.second, ref_width_);
    return out;
  }

  base::Bytes finish(std::uint64_t top = 0) const {
    base::Bytes out = testing::bytes_of("bplist00");
    std::vector<std::uint64_t> offsets;
    for (const base::Bytes& object : objects_) {
      offsets.push_back(out.size());
      out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) append_be(out, offset, 4);
    out.insert(out.end(), 6, 0);
    out.push_back(4);
    out.push_back(static_cast<std::uint8_t>(ref_width_));
    append_be(out, objects_.size(), 8);
    append_be(out, top, 8);
    append_be(out, table, 8);
    return out;
  }

  // Overwrites a field of a finished list's trailer: 8 objects, 16 top object, 24 table offset.
  static void patch_trailer(base::Bytes& list, std::size_t field, std::uint64_t value) {
    base::Bytes encoded;
    append_be(encoded, value, 8);
    std::copy(encoded.begin(), encoded.end(), list.end() - 32 + field);
  }

 private:
  static void append_be(base::Bytes& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  std::size_t ref_width_;
  std::vector<base::Bytes> objects_;
};

// A binary web archive whose main resource holds `value` under `key` and the usual texts under
// the other keys; `extra` (an object index of `list`) goes beside the main resource.
base::Bytes binary_archive(BinaryList& list, std::string_view key, base::Bytes value,
                           std::optional<std::uint64_t> extra = std::nullopt) {
  const std::pair<std::string_view, base::Bytes> fields[] = {
      {"WebResourceData", BinaryList::data("<p>hi</p>")},
      {"WebResourceFrameName", BinaryList::ascii("")},
      {"WebResourceMIMEType", BinaryList::ascii("text/html")},
      {"WebResourceTextEncodingName", BinaryList::ascii("UTF-8")},
      {"WebResourceURL", BinaryList::ascii("https://example.com/page")}};
  const std::uint64_t root = list.add();
  const std::uint64_t main = list.add();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
  for (const auto& [name, usual] : fields) {
    const std::uint64_t k = list.add(BinaryList::ascii(name));
    entries.emplace_back(k, list.add(name == key ? value : usual));
  }
  list.set(main, list.dict(entries));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> top{
      {list.add(BinaryList::ascii("WebMainResource")), main}};
  if (extra) top.emplace_back(list.add(BinaryList::ascii("WebSubresources")), *extra);
  list.set(root, list.dict(top));
  return list.finish(root);
}

// Arrays nested `depth` deep, each holding the next; gives the outermost.
std::uint64_t nested_arrays(BinaryList& list, std::size_t depth) {
  const std::uint64_t first = list.add();
  std::uint64_t current = first;
  for (std::size_t level = 1; level < depth; ++level) {
    const std::uint64_t next = list.add();
    list.set(current, list.array({next}));
    current = next;
  }
  list.set(current, list.array({}));
  return first;
}

std::string xml_archive_with_url(std::string_view url_element) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>WebMainResource</key><dict>"
         "<key>WebResourceData</key><data>PHA+aGk8L3A+</data>"
         "<key>WebResourceFrameName</key><string></string>"
         "<key>WebResourceMIMEType</key><string>text/html</string>"
         "<key>WebResourceTextEncodingName</key><string>UTF-8</string>"
         "<key>WebResourceURL</key>" +
         std::string(url_element) + "</dict></dict></plist>";
}

base::Bytes bytes(const std::string& text) { return testing::bytes_of(text); }

TEST(WebArchiveTest, CraftedBinaryArchiveReadsLikeAWrittenOne) {
  BinaryList list;
  EXPECT_EQ(web_archive_source_url(
                binary_archive(list, "WebResourceURL", BinaryList::utf16(u"https://\u00e9.example/"))),
            "https://\xc3\xa9.example/");
  EXPECT_EQ(web_archive_source_url(bytes(xml_archive_with_url("<string>https://a.example/</string>"))),
            "https://a.example/");
}

TEST(WebArchiveTest, AStringHoldingNulRefusesTheArchive) {
  for (const char* key : {"WebResourceFrameName", "WebResourceMIMEType",
                          "WebResourceTextEncodingName", "WebResourceURL"}) {
    BinaryList wide;
    EXPECT_EQ(web_archive_source_url(
                  binary_archive(wide, key, BinaryList::utf16(std::u16string(u"https://a\0b", 11)))),
              std::nullopt)
        << key;
    BinaryList narrow;
    EXPECT_EQ(web_archive_source_url(binary_archive(
                  narrow, key, BinaryList::ascii(std::string_view("https://a\0b", 11)))),
              std::nullopt)
        << key;
  }
  EXPECT_EQ(web_archive_source_url(
                bytes(xml_archive_with_url(std::string("<string><![CDATA[a\0b]]></string>", 33)))),
            std::nullopt);
  // A key holding NUL would match the key before it in libplist's lookup.
  std::string key_with_nul = xml_archive_with_url("<string>https://a.example/</string>");
  key_with_nul.replace(key_with_nul.find("<key>WebResourceURL</key>"), 25,
                       std::string("<key><![CDATA[WebResourceURL\0x]]></key>", 39));
  EXPECT_EQ(web_archive_source_url(bytes(key_with_nul)), std::nullopt);
}

TEST(WebArchiveTest, WrongNodeTypesRefuseTheArchive) {
  const std::pair<const char*, base::Bytes> cases[] = {
      {"WebResourceURL", BinaryList::data("https://a.example/")},
      {"WebResourceURL", base::Bytes{0x10, 0x01}},        // integer
      {"WebResourceURL", base::Bytes{0x09}},              // true
      {"WebResourceURL", base::Bytes{0x80, 0x01}},        // UID
      {"WebResourceURL", base::Bytes{0xD0}},              // empty dictionary
      {"WebResourceData", BinaryList::ascii("<p>hi</p>")},
      {"WebResourceMIMEType", base::Bytes{0xA0}},         // empty array
  };
  for (const auto& [key, value] : cases) {
    BinaryList list;
    EXPECT_EQ(web_archive_source_url(binary_archive(list, key, value)), std::nullopt) << key;
  }
  BinaryList top_array;
  top_array.set(top_array.add(), top_array.array({top_array.add(BinaryList::ascii("x"))}));
  EXPECT_EQ(web_archive_source_url(top_array.finish()), std::nullopt);
  BinaryList key_not_string;
  const std::uint64_t root = key_not_string.add();
  key_not_string.set(root, key_not_string.dict({{key_not_string.add(base::Bytes{0x10, 0x01}),
                                                 key_not_string.add(BinaryList::ascii("x"))}}));
  EXPECT_EQ(web_archive_source_url(key_not_string.finish()), std::nullopt);
}

TEST(WebArchiveTest, OddXmlDictionariesGiveNothingWithoutFailing) {
  const char* const shapes[] = {
      "<dict><key>a</key><key>b</key><key>c</key><string>t</string></dict>",
      "<dict><key>a</key></dict>",
      "<dict><key>a</key><key>b</key></dict>",
      "<dict><string>k</string><string>v</string></dict>",
      "<dict><key>WebMainResource</key><dict><key>a</key><key>b</key></dict></dict>",
      "<array><key>a</key><string>x</string></array>",
  };
  for (const char* shape : shapes) {
    EXPECT_EQ(web_archive_source_url(bytes(std::string("<?xml version=\"1.0\"?><plist version=\"1.0\">") +
                                           shape + "</plist>")),
              std::nullopt)
        << shape;
  }
}

TEST(WebArchiveTest, NestingDeeperThanAnArchiveNeedsIsRefusedBeforeParsing) {
  // Deep enough to overflow the stack of libplist's recursive parse and free.
  constexpr std::size_t kDeep = 200000;
  BinaryList deep_binary(4);
  const std::uint64_t chain = nested_arrays(deep_binary, kDeep);
  base::Bytes deep = binary_archive(deep_binary, "", {}, chain);
  EXPECT_EQ(web_archive_source_url(deep), std::nullopt);

  std::string deep_xml = xml_archive_with_url("<string>https://a.example/</string>");
  const std::string arrays = "<key>WebSubresources</key>" + [] {
    std::string nest;
    for (std::size_t i = 0; i < kDeep; ++i) nest += "<array>";
    for (std::size_t i = 0; i < kDeep; ++i) nest += "</array>";
    return nest;
  }();
  deep_xml.insert(deep_xml.rfind("</dict>"), arrays);
  EXPECT_EQ(web_archive_source_url(bytes(deep_xml)), std::nullopt);

  // Closing tags hidden in a CDATA section or a comment do not make the nesting look shallow.
  std::string hidden = xml_archive_with_url("<string>https://a.example/</string>");
  std::string nest = "<key>WebSubresources</key>";
  for (std::size_t i = 0; i < 1000; ++i) nest += "<array><!-- </array></array> -->";
  for (std::size_t i = 0; i < 1000; ++i) nest += "</array>";
  hidden.insert(hidden.rfind("</dict>"), nest);
  EXPECT_EQ(web_archive_source_url(bytes(hidden)), std::nullopt);
}

TEST(WebArchiveTest, ModestNestingBesideTheMainResourceStillReads) {
  BinaryList list;
  const std::uint64_t chain = nested_arrays(list, 60);
  EXPECT_EQ(web_archive_source_url(binary_archive(list, "", {}, chain)),
            "https://example.com/page");
  std::string xml = xml_archive_with_url("<string>https://a.example/</string>");
  std::string nest = "<key>WebSubresources</key>";
  for (std::size_t i = 0; i < 60; ++i) nest += "<array>";
  for (std::size_t i = 0; i < 60; ++i) nest += "</array>";
  xml.insert(xml.rfind("</dict>"), nest);
  EXPECT_EQ(web_archive_source_url(bytes(xml)), "https://a.example/");
}

TEST(WebArchiveTest, SharedContainersThatWouldExpandExponentiallyAreRefused) {
  // Each array refers twice to the next: 2^40 nodes once every reference is copied.
  BinaryList list;
  const std::uint64_t first = list.add();
  std::uint64_t current = first;
  for (int level = 0; level < 40; ++level) {
    const std::uint64_t next = list.add();
    list.set(current, list.array({next, next}));
    current = next;
  }
  list.set(current, BinaryList::ascii("x"));
  EXPECT_EQ(web_archive_source_url(binary_archive(list, "", {}, first)), std::nullopt);
}

TEST(WebArchiveTest, CountsAndReferencesBeyondTheListAreRefused) {
  struct Case {
    const char* name;
    std::function<base::Bytes()> make;
  };
  const auto archive_with_extra = [](auto build) {
    BinaryList list;
    const std::uint64_t extra = build(list);
    return binary_archive(list, "", {}, extra);
  };
  const Case cases[] = {
      {"array counting 2^62 references",
       [&] { return archive_with_extra([](BinaryList& l) {
           return l.add(BinaryList::marker(0xA, std::uint64_t{1} << 62)); }); }},
      {"string counting 2^40 units",
       [&] { return archive_with_extra([](BinaryList& l) {
           return l.add(BinaryList::marker(0x6, std::uint64_t{1} << 40)); }); }},
      {"data counting past the end",
       [&] { return archive_with_extra([](BinaryList& l) {
           return l.add(BinaryList::marker(0x4, 1000)); }); }},
      {"reference to a missing object",
       [&] { return archive_with_extra([](BinaryList& l) { return l.add(l.array({250})); }); }},
      {"array holding itself",
       [&] { return archive_with_extra([](BinaryList& l) {
           const std::uint64_t self = l.add();
           l.set(self, l.array({self}));
           return self; }); }},
      {"trailer counting 2^61 objects",
       [] { BinaryList l; base::Bytes b = binary_archive(l, "", {});
            BinaryList::patch_trailer(b, 8, std::uint64_t{1} << 61); return b; }},
      {"top object past the last",
       [] { BinaryList l; base::Bytes b = binary_archive(l, "", {});
            BinaryList::patch_trailer(b, 16, 1000); return b; }},
      {"offset table past the end",
       [] { BinaryList l; base::Bytes b = binary_archive(l, "", {});
            BinaryList::patch_trailer(b, 24, b.size()); return b; }},
      {"only a header and a trailer",
       [] { base::Bytes b = testing::bytes_of("bplist00"); b.resize(40, 0);
            return b; }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web_archive_source_url(c.make()), std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard_sys
