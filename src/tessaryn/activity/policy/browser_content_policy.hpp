#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/text/interface_role.hpp"

namespace tessaryn {

/// Keeps a web browser's own interface (tab strip, toolbar, address bar, menus, suggestion lists,
/// cookie banners) out of captured text. Pure rules over fixed tables.
namespace ActivityBrowserContentPolicy {

/// A known browser, or an identifier that extends one by a further dot-separated word. Letter case
/// does not matter; an empty identifier is no browser.
bool isBrowser(std::string_view bundleID);

/// A web area or a document.
bool isWebContentRole(ActivityRole role);

/// Whether a web area or document lies between a node and its window with no toolbar or menu in
/// between, given the roles of the node's ancestors, nearest first. Only the first 24 are looked
/// at; a window further up is not reached.
bool isInsideWebContent(const std::vector<ActivityRole>& ancestorRoles);

/// Whether a node of a browser is part of the browser's own interface rather than the page.
bool isBrowserChrome(std::string_view bundleID, ActivityRole role, bool insidePage);

/// Whether a line of captured text is browser interface: an address-bar placeholder, a history
/// suggestion that carries an address, or the cookie banner's sentence. Never in other apps.
bool isInterfaceLine(std::string_view line, std::string_view bundleID);

/// The text without its interface lines; lines are split at every line feed, and empty lines and
/// the order of the others are kept. Other apps' text comes back unchanged.
std::string removingInterfaceLines(std::string_view text, std::string_view bundleID);

}  // namespace ActivityBrowserContentPolicy
}  // namespace tessaryn
