#include "support/desktop/browsers.hpp"

namespace tessaryn::testing {

namespace {

// A closed port on the loopback address, where the browsers' other traffic ends.
constexpr const char* deadProxy = "127.0.0.1:9";

}  // namespace

std::string pageTitledWhenReady(const std::string& title, const std::string& body, double scrollFraction) {
  return "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Loading</title>\n<script>\n"
         "addEventListener('load', () => {\n"
         "  scrollTo(0, (document.documentElement.scrollHeight - innerHeight) * " +
         std::to_string(scrollFraction) +
         ");\n"
         "  requestAnimationFrame(() => requestAnimationFrame(() => { document.title = '" +
         title +
         "'; }));\n"
         "});\n</script></head>\n<body>\n" +
         body + "\n</body></html>\n";
}

std::vector<std::string> chromiumCommand(const TemporaryFolder& folder, const std::string& url) {
  // Root may run Chromium only without its sandbox.
  return {"chromium",
          "--no-sandbox",
          "--no-first-run",
          "--no-default-browser-check",
          "--password-store=basic",
          "--user-data-dir=" + (folder / "profile").string(),
          "--window-size=1000,800",
          std::string("--proxy-server=") + deadProxy,
          "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          "--disable-domain-reliability",
          "--disable-client-side-phishing-detection",
          "--no-pings",
          url};
}

std::vector<std::string> firefoxCommand(const TemporaryFolder& folder, const std::string& url) {
  const auto profile = folder / "profile";
  writeFixtureFile(profile / "user.js", R"(user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.socks_remote_dns", true);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
user_pref("network.http.speculative-parallel-limit", 0);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.systemAddon.update.enabled", false);
user_pref("services.settings.server", "http://127.0.0.1:9");
)");
  return {"/usr/lib/firefox-esr/firefox-esr",
          "--no-remote",
          "--new-instance",
          "--profile",
          profile.string(),
          "--width",
          "1000",
          "--height",
          "800",
          url};
}

}  // namespace tessaryn::testing
