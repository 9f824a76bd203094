#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaryn/foundation/text/percent_encoding.hpp"
#include "tessaryn/foundation/text/query_items.hpp"
#include "tessaryn/foundation/text/url.hpp"

namespace tessaryn {
namespace {

/// The URL of a text that must parse.
Url parsed(std::string_view text) {
  auto url = Url::parse(text);
  if (!url) {
    ADD_FAILURE() << text << " does not parse";
    return {};
  }
  return *url;
}

TEST(Url, ReadsEveryComponentKeepingCase) {
  const Url url = parsed("HTTPS://Bob:s%3Acret@Example.COM:8443/Docs/a%20b/?ID=7&v=x#Part");
  EXPECT_EQ(url.scheme(), "HTTPS");
  EXPECT_EQ(url.user(), "Bob");
  EXPECT_EQ(url.password(), "s:cret");
  EXPECT_EQ(url.host(), "Example.COM");
  EXPECT_EQ(url.port(), 8443);
  EXPECT_EQ(url.path(), "/Docs/a b/");
  EXPECT_EQ(url.pathComponents(), (std::vector<std::string>{"/", "Docs", "a b"}));
  EXPECT_EQ(url.queryItems(), (std::vector<QueryItem>{{"ID", "7"}, {"v", "x"}}));
  EXPECT_EQ(url.fragment(), "Part");
}

TEST(Url, RoundTripsTextUnchanged) {
  for (const char* text : {
           "https://example.com",
           "https://example.com/",
           "http://a/?",
           "http://a/?#",
           "http://@a/",
           "http://a:/x",
           "file:///Users/me/My%20File.txt",
           "file:/x",
           "file://localhost/etc/hosts",
           "tessaryn://transcript/E621E1F8-C36C-495A-93FC-0C247A3E6E5F?revision=0123456789abcdef&message=12",
           "http://[::1]:11434/api",
           "http://127.0.0.1:8080/v1?q=a+b&r=%2B#f",
           "mailto:someone@example.com",
           "/relative/path?x",
           "a%2Fb/c",
       }) {
    EXPECT_EQ(parsed(text).text(), text);
  }
}

TEST(Url, TellsEmptyFromAbsent) {
  EXPECT_EQ(parsed("http://a/?").queryItems(), std::vector<QueryItem>{});
  EXPECT_EQ(parsed("http://a/").queryItems(), std::nullopt);
  EXPECT_EQ(parsed("http://a/#").fragment(), "");
  EXPECT_EQ(parsed("http://a/").fragment(), std::nullopt);
  EXPECT_EQ(parsed("file:///x").host(), "");
  EXPECT_EQ(parsed("file:/x").host(), std::nullopt);
  EXPECT_EQ(parsed("http://@a").user(), "");
  EXPECT_EQ(parsed("http://a").user(), std::nullopt);
  EXPECT_EQ(parsed("http://u@a").password(), std::nullopt);
  EXPECT_EQ(parsed("http://u:@a").password(), "");
  EXPECT_EQ(parsed("http://a:/").port(), std::nullopt);
  EXPECT_EQ(parsed("relative").scheme(), std::nullopt);
}

TEST(Url, DecodesQueryItemsWithPlusAsPlus) {
  EXPECT_EQ(decodeQueryItems("q=a+b&r=%2B&s=%20"), (std::vector<QueryItem>{{"q", "a+b"}, {"r", "+"}, {"s", " "}}));
  EXPECT_EQ(
      decodeQueryItems("flag&empty=&=v&&x=1=2"),
      (std::vector<QueryItem>{{"flag", std::nullopt}, {"empty", ""}, {"", "v"}, {"", std::nullopt}, {"x", "1=2"}}));
  EXPECT_EQ(decodeQueryItems(""), std::vector<QueryItem>{});
  const std::vector<QueryItem> items = {{"a&b", "c=d"}, {"plus", "1+1"}, {"t\xC3\xA9", "#"}, {"bare", std::nullopt}};
  EXPECT_EQ(encodeQueryItems(items), "a%26b=c%3Dd&plus=1+1&t%C3%A9=%23&bare");
  EXPECT_EQ(decodeQueryItems(encodeQueryItems(items)), items);
}

TEST(Url, EncodesSpacesBarsAndNonAsciiBeforeReading) {
  const Url url = parsed("https://example.com/a b|c/\xC3\xA9t\xC3\xA9?q=\xC3\xBC");
  EXPECT_EQ(url.encodedPath(), "/a%20b%7Cc/%C3%A9t%C3%A9");
  EXPECT_EQ(url.path(), "/a b|c/\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(url.queryItems(), (std::vector<QueryItem>{{"q", "\xC3\xBC"}}));
  EXPECT_EQ(url.text(), "https://example.com/a%20b%7Cc/%C3%A9t%C3%A9?q=%C3%BC");
}

TEST(Url, RefusesWhatIsNoUrl) {
  for (const char* text :
       {"http://a:65536/", "http://a:8x/", "http://a/%zz", "http://a/<b>", "http://[::1/", "1http://a"}) {
    EXPECT_FALSE(Url::parse(text)) << text;
  }
}

TEST(Url, BuildsFromComponents) {
  auto url = parsed("HTTPS://Example.COM/Reset?utm=1&id=7#top");
  url.setScheme("https");
  url.setHost("example.com");
  url.setFragment(std::nullopt);
  url.setQueryItems(std::vector<QueryItem>{{"id", "7"}});
  EXPECT_EQ(url.text(), "https://example.com/Reset?id=7");
  url.setQueryItems(std::nullopt);
  EXPECT_EQ(url.text(), "https://example.com/Reset");

  auto file = parsed("file://localhost/tmp/a%20b?x=1");
  file.setHost("");
  file.setQueryItems(std::nullopt);
  EXPECT_EQ(file.text(), "file:///tmp/a%20b");

  Url built;
  built.setScheme("http");
  built.setHost("127.0.0.1");
  built.setPort(11434);
  built.setPath("/api/a b%");
  built.setFragment("x y");
  EXPECT_EQ(built.text(), "http://127.0.0.1:11434/api/a%20b%25#x%20y");
  EXPECT_EQ(parsed(built.text().value_or("")).path(), "/api/a b%");
}

TEST(Url, GivesNoTextForComponentsThatMakeNoUrl) {
  Url noHost;
  noHost.setPort(80);
  EXPECT_EQ(noHost.text(), std::nullopt);

  auto relativePath = parsed("http://a/b");
  relativePath.setPath("b");  // Would read as the host "ab".
  EXPECT_EQ(relativePath.text(), std::nullopt);

  Url slashes;
  slashes.setPath("//b");  // Would read as a host.
  EXPECT_EQ(slashes.text(), std::nullopt);

  Url badScheme;
  badScheme.setScheme("1x");
  badScheme.setPath("/a");
  EXPECT_EQ(badScheme.text(), std::nullopt);
}

TEST(PercentEncoding, EncodesPerPartAndDecodesLeniently) {
  EXPECT_EQ(percentEncoded("a b/c?d", UrlPart::path), "a%20b/c%3Fd");
  EXPECT_EQ(percentEncoded("u:s@r", UrlPart::user), "u%3As%40r");
  EXPECT_EQ(percentEncoded("p:w", UrlPart::password), "p:w");
  EXPECT_EQ(percentDecoded("100%25 %zz %4"), "100% %zz %4");
  EXPECT_EQ(percentDecoded("%FF"), "\xEF\xBF\xBD");
  EXPECT_EQ(percentDecoded("a+b"), "a+b");
}

}  // namespace
}  // namespace tessaryn
