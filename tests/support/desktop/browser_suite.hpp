#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/desktop/browsers.hpp"

namespace tessaryn::testing {

/// One of the browsers as a type, for typed test suites.
template <const Browser& browser>
struct BrowserKind {
  static const Browser& get() { return browser; }
};

using BrowserKinds = ::testing::Types<BrowserKind<browsers[0]>, BrowserKind<browsers[1]>>;

/// Names each typed test after its browser.
struct BrowserName {
  template <typename Kind>
  static std::string GetName(int) {
    return Kind::get().label;
  }
};

/// A typed suite whose tests share one `Session` per browser: a browser starts once for all of them,
/// since a first start fills in its page slowly. `Session` is made from the `Browser` and says
/// whether the page showed with `ready()`.
template <class Session, typename Kind>
class SharedBrowserSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new Session(Kind::get()); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(session_->ready()) << Kind::get().label << " did not show the page"; }

  static inline Session* session_ = nullptr;
};

}  // namespace tessaryn::testing
