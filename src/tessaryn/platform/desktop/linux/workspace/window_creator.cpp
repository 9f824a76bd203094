#include "tessaryn/platform/desktop/linux/workspace/window_creator.hpp"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "tessaryn/platform/desktop/linux/workspace/xcb_reply.hpp"

namespace tessaryn::desktop::workspace::WindowCreator {

namespace {

// Client IDs by process came with version 1.2 of the extension.
constexpr std::uint32_t majorVersion = 1;
constexpr std::uint32_t minorVersion = 2;

}  // namespace

bool isKnowable(xcb_connection_t* connection) {
  const auto* extension = xcb_get_extension_data(connection, &xcb_res_id);
  if (extension == nullptr || extension->present == 0) return false;
  const auto cookie = xcb_res_query_version(connection, majorVersion, minorVersion);
  XcbReply<xcb_res_query_version_reply_t> reply(xcb_res_query_version_reply(connection, cookie, nullptr));
  if (!reply) return false;
  return reply->server_major > majorVersion ||
         (reply->server_major == majorVersion && reply->server_minor >= minorVersion);
}

std::optional<int> processOf(xcb_connection_t* connection, std::uint32_t window) {
  // The server finds the client that owns any resource it is given, here the window.
  const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  const auto cookie = xcb_res_query_client_ids(connection, 1, &spec);
  XcbReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(connection, cookie, nullptr));
  if (!reply) return std::nullopt;
  for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
    const auto* id = ids.data;
    if ((id->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0) continue;
    if (xcb_res_client_id_value_value_length(id) != 1) continue;
    const std::uint32_t pid = *xcb_res_client_id_value_value(id);
    if (pid > 0 && pid <= static_cast<std::uint32_t>(INT_MAX)) return static_cast<int>(pid);
  }
  return std::nullopt;
}

}  // namespace tessaryn::desktop::workspace::WindowCreator
