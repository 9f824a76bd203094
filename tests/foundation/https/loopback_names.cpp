#include "loopback_names.hpp"

#include <dlfcn.h>
#include <netdb.h>

#include <string_view>

namespace {

using GetAddressInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

GetAddressInfo libraryGetAddressInfo() {
  static const auto library = reinterpret_cast<GetAddressInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  return library;
}

bool isBelowLoopbackDomain(const char* node) {
  if (node == nullptr) return false;
  std::string_view name(node);
  if (name.ends_with('.')) name.remove_suffix(1);
  const std::string_view domain = tessaryn::testing::loopbackDomain;
  return name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.';
}

}  // namespace

// The C library's own answer for 127.0.0.1, so that its freeaddrinfo frees it as usual.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
  if (!isBelowLoopbackDomain(node)) return libraryGetAddressInfo()(node, service, hints, result);
  addrinfo numeric = hints != nullptr ? *hints : addrinfo{};
  numeric.ai_flags |= AI_NUMERICHOST;
  numeric.ai_family = AF_INET;
  return libraryGetAddressInfo()("127.0.0.1", service, &numeric, result);
}
