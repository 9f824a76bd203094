#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tessaryn/activity/sources/source_reference.hpp"

namespace tessaryn {
namespace {

using Role = ActivitySourceReference::LocationRole;

struct Normalization {
  std::string locator;
  std::optional<std::string> expected;  ///< Absent: refused.
};

const std::string artifact = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const std::string artifactLocator = "claude-artifact:e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
const std::string artifactPage = "https://claude.ai/code/artifact/" + artifact;
const std::string artifactFrame = "https://e621e1f8-c36c-495a-93fc-0c247a3e6e5f.artifacts.claudeusercontent.com/";

TEST(ActivityLocator, NormalizesWebAndFileAddresses) {
  const std::string prefix = "https://example.com/a?utm=";
  const std::string longest = prefix + std::string(4096 - prefix.size(), 'x');
  const std::string path768 = "https://example.com/" + std::string(768 - 20, 'p');
  const Normalization cases[] = {
      {"HTTPS://Example.COM/Docs/Plan#section", "https://example.com/Docs/Plan"},
      {"https://Example.com/A%20B", "https://example.com/A%20B"},
      // Only identifying items with plain values survive, sorted in plain string order.
      {"https://example.com/a?utm_source=mail&v=2&ID=7", "https://example.com/a?ID=7&v=2"},
      {"https://example.com/a?v=1&pageID=9&documentID=3", "https://example.com/a?documentID=3&pageID=9&v=1"},
      {"https://example.com/a?id=&v=2", "https://example.com/a?v=2"},
      {"https://example.com/a?id", "https://example.com/a"},
      {"https://example.com/a?p=" + std::string(129, 'x'), "https://example.com/a"},
      {"https://example.com/a?p=" + std::string(128, 'x'), "https://example.com/a?p=" + std::string(128, 'x')},
      {"https://example.com/a?id=a%20b&v=1", "https://example.com/a?v=1"},
      {"https://example.com/a?id=a/b", "https://example.com/a"},
      {"https://example.com/a?id=caf%C3%A9_2.x-y", "https://example.com/a?id=caf%C3%A9_2.x-y"},
      {"https://example.com/a?", "https://example.com/a"},
      {"https://example.com/a?id=1&id=2", std::nullopt},
      {"https://example.com/a?id=1&ID=2", std::nullopt},
      // One-time and account pages.
      {"https://example.com/Reset-password", std::nullopt},
      {"https://example.com/account/verify", std::nullopt},
      {"https://example.com/account/verifying", std::nullopt},
      {"https://example.com/%72eset", std::nullopt},
      {"https://example.com/oauth/callback", std::nullopt},
      {"https://example.com/oauth", "https://example.com/oauth"},
      {"https://example.com/invite/abc", std::nullopt},
      {"https://example.com/magic-link?token=1", std::nullopt},
      {"https://example.com/unsubscribe", std::nullopt},
      // Files on this machine only, without a query.
      {"file://localhost/tmp/a.txt", "file:///tmp/a.txt"},
      {"file:/tmp/a.txt", "file:///tmp/a.txt"},
      {"FILE:///tmp/a.txt?x=1#top", "file:///tmp/a.txt"},
      {"file://server/tmp/a.txt", std::nullopt},
      {"file://LOCALHOST/tmp/a.txt", std::nullopt},
      {"file://localhost:8080/tmp/a.txt", std::nullopt},
      {"file:///", std::nullopt},
      // Other schemes, credentials, missing hosts.
      {"mailto:someone@example.com", std::nullopt},
      {"ftp://example.com/a", std::nullopt},
      {"about:blank", std::nullopt},
      {"example.com/a", std::nullopt},
      {"https://user@example.com/a", std::nullopt},
      {"https://@example.com/a", std::nullopt},
      {"https://user:secret@example.com/a", std::nullopt},
      {"https:///a", std::nullopt},
      {"https:/a", std::nullopt},
      // Line breaks, NUL and hidden characters.
      {"https://example.com/a\nb", std::nullopt},
      {"https://example.com/a\r\n", std::nullopt},
      {"https://example.com/a\u2028", std::nullopt},
      {std::string("https://example.com/a\0b", 23), std::nullopt},
      {"https://example.com/a%07b", std::nullopt},
      {"https://example.com/a%E2%80%8Bb", std::nullopt},
      {"https://example.com/a%0Ab", std::nullopt},
      // Sizes: 4096 bytes are read, 4097 are not; at most 768 come out.
      {longest, "https://example.com/a"},
      {longest + "x", std::nullopt},
      {path768, path768},
      {path768 + "p", std::nullopt},
  };
  for (const Normalization& normalization : cases) {
    EXPECT_EQ(ActivitySourceReference::normalizedLocator(normalization.locator), normalization.expected)
        << normalization.locator;
  }
}

TEST(ActivityLocator, NormalizedLocatorsStayAsTheyAre) {
  for (const char* locator : {"https://example.com/Docs/Plan", "https://example.com/a?ID=7&v=2",
                              "file:///tmp/a%20b.txt", "http://[::1]:8080/x"}) {
    EXPECT_EQ(ActivitySourceReference::normalizedLocator(locator), locator);
  }
}

TEST(ActivityLocator, DerivesTheLocationRole) {
  const struct {
    std::optional<std::string> locator;
    Role role;
  } cases[] = {
      {std::nullopt, Role::titleSearchHint},
      {"http://a/<b>", Role::titleSearchHint},  // Not a URL.
      {"file:///Applications/Mail.app/Contents/Resources/index.html", Role::applicationContext},
      {"file:///opt/Editor/resources/app.asar/index.html", Role::applicationContext},
      {artifactFrame + "index.html", Role::embeddedContext},
      {"https://claude.ai/epitaxy/local_42", Role::applicationContext},
      {"https://claude.ai/chat/42", Role::observedDocument},
      {artifactPage, Role::observedDocument},
      {"file:///tmp/a.txt", Role::observedDocument},
      {"urn:isbn:0451450523", Role::observedDocument},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(ActivitySourceReference::locationRoleForLocator(item.locator), item.role) << item.locator.value_or("");
  }
}

TEST(ActivityLocator, GivesAnArtifactOneIdentityInItsPageAndItsFrame) {
  EXPECT_EQ(ActivitySourceReference::documentLocator(artifactPage), artifactLocator);
  EXPECT_EQ(ActivitySourceReference::documentLocator(artifactFrame), artifactLocator);
  EXPECT_TRUE(ActivitySourceReference::sameDocument(artifactPage, artifactFrame));
  for (const std::string& other : {
           artifactPage + "/more",  // A fourth piece.
           std::string(
               "https://e621e1f8-c36c-495a-93fc-0c247a3e6e5f.x.artifacts.claudeusercontent.com/"),  // Five labels.
           std::string("https://claude.ai/code/artifact/not-a-uuid"),
           "http://claude.ai/code/artifact/" + artifact,
           std::string("https://example.com/a"),
           std::string("no url <at all>"),
       }) {
    EXPECT_EQ(ActivitySourceReference::documentLocator(other), other);
  }
  EXPECT_FALSE(ActivitySourceReference::sameDocument("HTTPS://claude.ai/code/artifact/" + artifact, artifactFrame));
  EXPECT_FALSE(ActivitySourceReference::sameDocument("https://example.com/a", "https://example.com/b"));
  EXPECT_TRUE(ActivitySourceReference::sameDocument("https://example.com/a", "https://example.com/a"));
}

}  // namespace
}  // namespace tessaryn
