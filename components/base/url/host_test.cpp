#include "components/base/url/host.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantorel::base {
namespace {

using Kind = UrlError::Kind;

TEST(Ipv4, ReadsEveryNumberForm) {
  struct Case {
    const char* input;
    const char* dotted;
  };
  const Case cases[] = {
      {"192.168.0.1", "192.168.0.1"},
      {"0x7f.1", "127.0.0.1"},
      {"0177.0.0.1", "127.0.0.1"},
      {"127.1", "127.0.0.1"},
      {"127.0.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"},
      {"0x7F000001", "127.0.0.1"},
      {"0", "0.0.0.0"},
      {"0x", "0.0.0.0"},
      {"4294967295", "255.255.255.255"},
      {"1.2.3.4.", "1.2.3.4"},
      {"1.65535", "1.0.255.255"},
      {"00", "0.0.0.0"},
      {"0x0.0X0.00.0", "0.0.0.0"},
  };
  for (const auto& c : cases) {
    auto address = parse_ipv4(c.input);
    ASSERT_TRUE(address) << c.input << ": " << address.error().to_string();
    EXPECT_EQ(serialize_ipv4(*address), c.dotted) << c.input;
  }
}

TEST(Ipv4, RefusesWhatNoAddressLooksLike) {
  struct Case {
    const char* input;
    Kind kind;
  };
  const Case cases[] = {
      {"1.2.3.4.5", Kind::Ipv4TooManyParts},   {"1.2.3.4..", Kind::Ipv4TooManyParts},
      {"1..2", Kind::Ipv4NonNumericPart},      {"09", Kind::Ipv4NonNumericPart},
      {"0xg", Kind::Ipv4NonNumericPart},       {"a.1", Kind::Ipv4NonNumericPart},
      {"", Kind::Ipv4NonNumericPart},          {"4294967296", Kind::Ipv4OutOfRangePart},
      {"256.1", Kind::Ipv4OutOfRangePart},     {"1.16777216", Kind::Ipv4OutOfRangePart},
      {"1.2.3.256", Kind::Ipv4OutOfRangePart}, {"99999999999999999999", Kind::Ipv4OutOfRangePart},
  };
  for (const auto& c : cases) {
    auto address = parse_ipv4(c.input);
    ASSERT_FALSE(address) << c.input << " read as " << serialize_ipv4(*address);
    EXPECT_EQ(address.error().kind, c.kind) << c.input;
  }
}

TEST(Ipv6, ReadsAndWritesTheCompressedForm) {
  struct Case {
    const char* input;
    const char* written;
  };
  const Case cases[] = {
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},       // the longest run of zeros wins
      {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},     // the first of equal runs wins
      {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},  // a single zero is not compressed
      {"ABCD:EF01:0000:0000:0000:0000:0000:0001", "abcd:ef01::1"},
      {"::ffff:1.2.3.4", "::ffff:102:304"},
      {"1:2:3:4:5:6:255.255.255.255", "1:2:3:4:5:6:ffff:ffff"},
      {"0001:02:003:4::", "1:2:3:4::"},
  };
  for (const auto& c : cases) {
    auto address = parse_ipv6(c.input);
    ASSERT_TRUE(address) << c.input << ": " << address.error().to_string();
    EXPECT_EQ(serialize_ipv6(*address), c.written) << c.input;
  }
  EXPECT_EQ(parse_ipv6("::1:2")->at(7), 2);
  EXPECT_EQ(parse_ipv6("::1:2")->at(6), 1);
}

TEST(Ipv6, RefusesWithTheKindThatNamesTheFault) {
  struct Case {
    const char* input;
    Kind kind;
  };
  const Case cases[] = {
      {":1", Kind::Ipv6InvalidCompression},
      {"1:2:3:4:5:6:7:8:9", Kind::Ipv6TooManyPieces},
      {"1::2::3", Kind::Ipv6MultipleCompression},
      {"1:2", Kind::Ipv6TooFewPieces},
      {"", Kind::Ipv6TooFewPieces},
      {"1:", Kind::Ipv6InvalidCodePoint},
      {"12345::", Kind::Ipv6InvalidCodePoint},
      {"::g", Kind::Ipv6InvalidCodePoint},
      {"1:2:3:4:5:6:7:1.2.3.4", Kind::Ipv4InIpv6TooManyPieces},
      {"::.1.2.3", Kind::Ipv4InIpv6InvalidCodePoint},
      {"::1.2.3.4.5", Kind::Ipv4InIpv6InvalidCodePoint},
      {"::01.2.3.4", Kind::Ipv4InIpv6InvalidCodePoint},
      {"::1.2.3.256", Kind::Ipv4InIpv6OutOfRangePart},
      {"::1.2.3", Kind::Ipv4InIpv6TooFewParts},
  };
  for (const auto& c : cases) {
    auto address = parse_ipv6(c.input);
    ASSERT_FALSE(address) << c.input << " read as " << serialize_ipv6(*address);
    EXPECT_EQ(address.error().kind, c.kind) << c.input;
  }
}

TEST(DomainToAscii, MapsUnicodeAndCaseLikeBrowsers) {
  struct Case {
    const char* input;
    const char* ascii;
  };
  const Case cases[] = {
      {"Example.COM", "example.com"},
      {"faß.de", "xn--fa-hia.de"},  // non-transitional: ß is kept, not mapped to "ss"
      {"ÄÖÜ.com", "xn--4ca0bs.com"},
      {"日本語.jp", "xn--wgv71a119e.jp"},
      {"ＥＸＡＭＰＬＥ。com", "example.com"},  // full-width letters and ideographic full stop
      {"XN--FA-HIA.de", "xn--fa-hia.de"},
      {"XN--A.com", "xn--a.com"},  // ASCII punycode labels are kept unchecked
      {"xn--", "xn--"},
      {"ab--cd.com", "ab--cd.com"},  // hyphen placement is a registry rule, not ours
      {"-x-.com", "-x-.com"},
      {"a..b.", "a..b."},  // empty labels are allowed
      {"a\xC2\xAD"
       "b.com",
       "ab.com"},  // soft hyphen maps to nothing
  };
  for (const auto& c : cases) {
    auto ascii = domain_to_ascii(c.input);
    ASSERT_TRUE(ascii) << c.input << ": " << ascii.error().to_string();
    EXPECT_EQ(*ascii, c.ascii) << c.input;
  }
}

TEST(DomainToAscii, RefusesWhatIdnaOrTheUrlRulesForbid) {
  struct Case {
    const char* input;
    Kind kind;
  };
  const Case cases[] = {
      {"\xC3\xA9.xn--a.com", Kind::DomainToAscii},    // not valid punycode, checked beside é
      {"\xC2\xAD", Kind::DomainToAscii},              // maps to nothing at all
      {"\xD9\xA1\xD9\xA2.com", Kind::DomainToAscii},  // a label starting with Arabic digits
      {"a\xE2\x80\x8D"
       "b.com",
       Kind::DomainToAscii},                      // zero-width joiner out of context
      {"\xEF\xBF\xBD.com", Kind::DomainToAscii},  // U+FFFD
      {"a b.com", Kind::DomainInvalidCodePoint},
      {"a%b.com", Kind::DomainInvalidCodePoint},
      {"a<b", Kind::DomainInvalidCodePoint},
      {"ä b.com", Kind::DomainInvalidCodePoint},  // the same check after IDNA mapping
      {"a\x7f"
       "b",
       Kind::DomainInvalidCodePoint},
  };
  for (const auto& c : cases) {
    auto ascii = domain_to_ascii(c.input);
    ASSERT_FALSE(ascii) << c.input << " gave " << *ascii;
    EXPECT_EQ(ascii.error().kind, c.kind) << c.input << ": " << ascii.error().to_string();
  }
}

TEST(DomainToAscii, RefusesANonAsciiDomainLongerThanTheIdnaLimit) {
  std::string at_limit;
  while (at_limit.size() + 3 <= kMaxIdnaInputBytes) at_limit += "\xC3\xA9.";  // "é."
  at_limit.resize(kMaxIdnaInputBytes, 'a');
  auto ascii = domain_to_ascii(at_limit);
  ASSERT_TRUE(ascii) << ascii.error().to_string();
  EXPECT_TRUE(ascii->starts_with("xn--9ca.xn--9ca.")) << ascii->substr(0, 40);

  auto refused = domain_to_ascii(at_limit + "a");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Kind::DomainToAscii);
  // The detail gives the size, never the (possibly huge) text itself.
  EXPECT_EQ(refused.error().detail, fmt::format("domain of {} bytes, more than the {} IDNA handles",
                                                kMaxIdnaInputBytes + 1, kMaxIdnaInputBytes));
}

TEST(DomainToAscii, LowerCasesALongAsciiDomainWithoutALimit) {
  std::string host;
  for (int i = 0; i < 100000; ++i) host += "Ab.";
  auto ascii = domain_to_ascii(host);
  ASSERT_TRUE(ascii) << ascii.error().to_string();
  EXPECT_EQ(ascii->size(), host.size());
  EXPECT_TRUE(ascii->starts_with("ab.ab."));
}

TEST(Host, ReadsSpecialHostsAsDomainsOrAddresses) {
  EXPECT_EQ(parse_host("%41.com", true), (Host{HostKind::Domain, "a.com"}));
  EXPECT_EQ(parse_host("0x7f.1", true), (Host{HostKind::Ipv4, "127.0.0.1"}));
  EXPECT_EQ(parse_host("%31%32%37.1", true), (Host{HostKind::Ipv4, "127.0.0.1"}));
  EXPECT_EQ(parse_host("[::1]", true), (Host{HostKind::Ipv6, "[::1]"}));
  EXPECT_EQ(parse_host("1.2.3.4.example", true), (Host{HostKind::Domain, "1.2.3.4.example"}));
  // A last label that is a number makes the whole host an IPv4 address, or a failure.
  EXPECT_EQ(parse_host("example.1", true).error().kind, Kind::Ipv4NonNumericPart);
  EXPECT_EQ(parse_host("example.0x", true).error().kind, Kind::Ipv4NonNumericPart);
  EXPECT_EQ(parse_host("[::1", true).error().kind, Kind::Ipv6Unclosed);
  EXPECT_EQ(parse_host("[", false).error().kind, Kind::Ipv6Unclosed);
}

TEST(Host, KeepsOpaqueHostsAsWrittenWithControlsEscaped) {
  EXPECT_EQ(parse_host("Ex%41mple.COM", false), (Host{HostKind::Opaque, "Ex%41mple.COM"}));
  EXPECT_EQ(parse_host("ü\x01", false), (Host{HostKind::Opaque, "%C3%BC%01"}));
  EXPECT_EQ(parse_host("0x7f.1", false), (Host{HostKind::Opaque, "0x7f.1"}));
  EXPECT_EQ(parse_host("", false), (Host{HostKind::Empty, ""}));
  EXPECT_EQ(parse_host("[::1]", false), (Host{HostKind::Ipv6, "[::1]"}));
  for (const char* bad : {"a b", "a<b", "a>b", "a^b", "a|b", "a@b", "a\\b"}) {
    auto host = parse_host(bad, false);
    ASSERT_FALSE(host) << bad;
    EXPECT_EQ(host.error().kind, Kind::HostInvalidCodePoint) << bad;
  }
}

}  // namespace
}  // namespace vantorel::base
