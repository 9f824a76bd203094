#pragma once

#include <optional>

#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/role.hpp"

namespace tessaryn::desktop {

/// What one look at an element tells: its role, its states and where it is. An element whose states
/// cannot be read has the role `none`, so that every rule that excludes unknown nodes excludes it.
struct ElementInfo {
  Role role = Role::none;
  Subrole subrole = Subrole::none;
  bool hidden = false;            ///< The element is not on screen (it lacks the SHOWING state).
  bool editable = false;          ///< The user can change its content.
  bool focused = false;           ///< It has the keyboard focus.
  bool protectedContent = false;  ///< It holds a secret, such as a password.
  /// Whether its value can be set: known for text areas and fields, unknown for terminals (which
  /// always take input) and for elements whose answer could not be read.
  std::optional<bool> valueSettable;
  /// Its rectangle in screen points, present only with a width and a height above 0.
  std::optional<Rect> frame;
  /// It is shown by what the desktop was told, but another element's box lies over it and the
  /// application could not be asked which of them it draws on top.
  bool visibilityUnverified = false;
  /// It is a document that its application is still loading: what it shows is not all there yet.
  bool loading = false;
  /// It is a check box or radio button whose label is drawn beside it while the application gives
  /// that label only as the control's name: no node of the label's own to read, and nothing that
  /// tells where the label shows.
  bool labelUnread = false;

  bool operator==(const ElementInfo&) const = default;
};

}  // namespace tessaryn::desktop
