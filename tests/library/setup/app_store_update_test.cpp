#include "tessaryn/library/setup/app_store_update.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/loopback_http_server.hpp"
#include "support/present.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"

namespace tessaryn {
namespace {

using testing::LoopbackHttpServer;
using testing::present;
using testing::ScriptedResponse;

AppStoreUpdateConfiguration configuration() {
  return present(AppStoreUpdateConfiguration::make("1234567890", "app.tessaryn.desktop", "0.13.1", "14.5"));
}

StoreLookupError::Kind kindOfFailure(const std::function<void()>& action) {
  try {
    action();
  } catch (const StoreLookupError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the lookup did not fail";
  return StoreLookupError::Kind::badURL;
}

std::string resultText(const std::string& trackId, const std::string& bundleId, const std::string& version) {
  return R"({"trackId":)" + trackId + R"(,"bundleId":")" + bundleId + R"(","version":")" + version +
         R"(","minimumOsVersion":"14.0","trackName":"Tessaryn"})";
}

std::string replyOf(const std::string& results) { return R"({"resultCount":1,"results":[)" + results + "]}"; }

TEST(AppStoreUpdate, TheInstalledApplicationMustBeDescribedInItsForms) {
  EXPECT_TRUE(AppStoreUpdateConfiguration::make("1234567890", "b", "1", "26"));
  const struct {
    const char* appID;
    const char* bundleID;
    const char* installed;
  } broken[] = {
      {"0123", "b", "1.0"}, {"12a4", "b", "1.0"}, {"", "b", "1.0"}, {"12", "", "1.0"}, {"12", "b", "1.2.3.4"},
  };
  for (const auto& test : broken) {
    EXPECT_FALSE(AppStoreUpdateConfiguration::make(test.appID, test.bundleID, test.installed, "14")) << test.appID;
  }
}

TEST(AppStoreUpdate, TheQueryNamesTheApplicationAndOneCountry) {
  EXPECT_EQ(configuration().lookupURL("US"),
            "https://itunes.apple.com/lookup?id=1234567890&country=us&entity=software");
  EXPECT_EQ(configuration().lookupURL("de", "http://127.0.0.1:9/lookup"),
            "http://127.0.0.1:9/lookup?id=1234567890&country=de&entity=software");
  for (const char* region : {"", "419", "USA", "u1"}) {
    EXPECT_EQ(kindOfFailure([&] { configuration().lookupURL(region); }), StoreLookupError::Kind::badURL) << region;
  }
  EXPECT_EQ(kindOfFailure([&] { configuration().lookupURL("US", "no address"); }), StoreLookupError::Kind::badURL);
}

TEST(AppStoreUpdate, TheDownloadTakesOnlyAWholeReplyWithinItsLimit) {
  const std::string largest(AppStoreReleaseLookup::maximumReplyBytes, ' ');
  LoopbackHttpServer server({ScriptedResponse::json(largest), ScriptedResponse::json(largest + " "),
                             ScriptedResponse::json("", 304), ScriptedResponse::json("", 204),
                             ScriptedResponse::redirect("/elsewhere")});
  const auto url = configuration().lookupURL("us", server.url("/lookup"));
  auto download = [&] { return AppStoreReleaseLookup::download(url, HttpRoute::loopback); };
  EXPECT_EQ(download().size(), largest.size());
  EXPECT_EQ(kindOfFailure(download), StoreLookupError::Kind::dataLengthExceedsMaximum);
  EXPECT_EQ(kindOfFailure(download), StoreLookupError::Kind::badServerResponse);
  EXPECT_EQ(kindOfFailure(download), StoreLookupError::Kind::badServerResponse);
  EXPECT_EQ(kindOfFailure(download), StoreLookupError::Kind::badServerResponse);
  EXPECT_EQ(server.requests().front().target, "/lookup?id=1234567890&country=us&entity=software");
}

TEST(AppStoreUpdate, TheFirstResultOfThisApplicationIsItsRelease) {
  const auto other = resultText("999", "app.tessaryn.desktop", "9.0");
  const auto ours = resultText("1234567890", "app.tessaryn.desktop", "0.14.0");
  const auto release = configuration().release(replyOf(other + "," + ours));
  ASSERT_TRUE(release);
  EXPECT_EQ(present(release), (AppStoreRelease{"0.14.0", "14.0", "https://apps.apple.com/app/id1234567890"}));

  EXPECT_EQ(configuration().release(R"({"results":[]})"), std::nullopt);
  const auto wrongCase = resultText("1234567890", "app.Tessaryn.desktop", "0.14.0");
  EXPECT_EQ(kindOfFailure([&] { configuration().release(replyOf(wrongCase)); }),
            StoreLookupError::Kind::cannotParseResponse);
  const auto wordy = resultText("1234567890", "app.tessaryn.desktop", "0.14.0 beta");
  EXPECT_EQ(kindOfFailure([&] { configuration().release(replyOf(wordy + "," + ours)); }),
            StoreLookupError::Kind::cannotParseResponse);
  EXPECT_THROW(configuration().release(R"({"results":[{"trackId":"1234567890"}]})"), json::DecodingError);
}

TEST(AppStoreUpdate, VersionsCompareByTheirNumbers) {
  using AppStoreReleaseLookup::isVersion;
  using AppStoreReleaseLookup::versionParts;
  EXPECT_EQ(versionParts("26"), (std::array<std::int64_t, 3>{26, 0, 0}));
  EXPECT_EQ(versionParts("01.2"), (std::array<std::int64_t, 3>{1, 2, 0}));
  for (const char* text : {"", "1.", ".1", "1..2", "1.2.3.4", "1.x", "99999999999999999999", "１.2"}) {
    EXPECT_EQ(versionParts(text), std::nullopt) << text;
  }
  EXPECT_TRUE(isVersion("1.10", "1.9"));
  EXPECT_FALSE(isVersion("1.0", "1"));
  EXPECT_FALSE(isVersion("2", "2.0.0"));
  EXPECT_FALSE(isVersion("1.9", "1.10"));
  EXPECT_FALSE(isVersion("beta", "1.0"));
  EXPECT_FALSE(isVersion("9.0", "beta"));
}

}  // namespace
}  // namespace tessaryn
