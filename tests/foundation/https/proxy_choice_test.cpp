#include "tessaryn/foundation/https/proxy_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tessaryn/foundation/os/environment.hpp"

namespace tessaryn {
namespace {

constexpr const char* kProxy = "http://proxy.example:3128";

std::optional<std::string> proxyWith(const Environment::Variables& variables, const char* host) {
  return proxyFor(host, Environment::fromVariables(variables));
}

// The variables are read as the transfer library reads them: the lower-case name first, and an
// empty value as if it were not set.
TEST(ProxyChoice, TheFirstVariableThatNamesAProxyIsTaken) {
  EXPECT_EQ(proxyWith({}, "example.com"), std::nullopt);
  EXPECT_EQ(proxyWith({{"http_proxy", kProxy}}, "example.com"), std::nullopt) << "plain HTTP's alone";
  EXPECT_EQ(proxyWith({{"https_proxy", kProxy}, {"all_proxy", "http://other:1"}}, "example.com"), kProxy);
  EXPECT_EQ(proxyWith({{"https_proxy", ""}, {"HTTPS_PROXY", kProxy}}, "example.com"), kProxy);
  EXPECT_EQ(proxyWith({{"ALL_PROXY", kProxy}}, "example.com"), kProxy);
  EXPECT_EQ(proxyWith({{"https_proxy", kProxy}, {"no_proxy", ""}, {"NO_PROXY", "example.com"}}, "example.com"),
            std::nullopt);
  EXPECT_EQ(proxyWith({{"https_proxy", kProxy}, {"no_proxy", "other.com"}, {"NO_PROXY", "example.com"}}, "example.com"),
            kProxy);
}

TEST(ProxyChoice, NoProxyNamesHostsAndTheHostsBelowThem) {
  struct Case {
    const char* noProxy;
    const char* host;
    bool excused;
  };
  const Case cases[] = {
      {"example.com", "example.com", true},
      {"example.com", "www.EXAMPLE.com", true},
      {".example.com", "example.com", true},
      {"example.com.", "www.example.com.", true},
      {"example.com", "notexample.com", false},
      {"www.example.com", "example.com", false},
      {"other.org, example.com", "example.com", true},
      {"other.org\texample.com", "example.com", true},
      {"*", "anything.example", true},
      {"*, other.org", "anything.example", false},
      {"10.0.0.0/8", "10.1.2.3", true},
      {"10.0.0.0/8", "11.1.2.3", false},
      {"192.168.1.7", "192.168.1.7", true},
      {"192.168.1.7", "192.168.1.8", false},
      {"[2001:db8::]/32", "[2001:db8::1]", true},
      {"2001:db8::/32", "[2001:db9::1]", false},
      {"10.0.0.0/8", "[::ffff:10.0.0.1]", false},
      {"10.0.0.0/8", "ten.example", false},
  };
  for (const Case& test : cases) {
    const auto proxy = proxyWith({{"https_proxy", kProxy}, {"no_proxy", test.noProxy}}, test.host);
    EXPECT_EQ(!proxy, test.excused) << test.noProxy << " for " << test.host;
  }
}

}  // namespace
}  // namespace tessaryn
