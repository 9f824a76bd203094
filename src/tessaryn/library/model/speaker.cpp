#include "tessaryn/library/model/speaker.hpp"

namespace tessaryn {
namespace {

struct DisplayName {
  std::string operator()(const speaker::Me&) const { return "Me"; }
  std::string operator()(const speaker::Them&) const { return "Them"; }
  std::string operator()(const speaker::Anonymous& anonymous) const { return "Speaker " + anonymous._0; }
  std::string operator()(const speaker::Named& named) const { return named._0; }
};

}  // namespace

std::string displayName(const Speaker& speaker) { return std::visit(DisplayName{}, speaker); }

}  // namespace tessaryn
