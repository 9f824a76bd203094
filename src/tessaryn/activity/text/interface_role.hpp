#pragma once

#include <string_view>

namespace tessaryn {

/// What an element of a window's interface is, as the desktop layer reports it and as every capture
/// rule compares it. Each role has one name ("AXStaticText"), the form that a window context keeps;
/// `none` names the empty role of an element that could not be read, which every rule excludes
/// together with its subtree.
enum class ActivityRole {
  none,
  application,
  window,
  webArea,
  document,
  staticText,
  textArea,
  textField,
  searchField,
  comboBox,
  secureTextField,
  scrollArea,
  toolbar,
  menuBar,
  menu,
  menuItem,
  list,
  outline,
  splitGroup,
  tabGroup,
  tab,
  button,
  checkBox,
  radioButton,
  popUpButton,
  group,
};

/// What an element stands for beyond its role: a landmark of the page's own markup, or a secure
/// text field presented under another role.
enum class ActivitySubrole {
  none,
  landmarkMain,
  landmarkNavigation,
  landmarkComplementary,
  landmarkBanner,
  landmarkContentInfo,
  secureTextField,
};

/// "AXStaticText" for `ActivityRole::staticText`; the empty string for `ActivityRole::none`.
std::string_view roleName(ActivityRole role);
/// "AXLandmarkMain" for `ActivitySubrole::landmarkMain`; the empty string for `ActivitySubrole::none`.
std::string_view subroleName(ActivitySubrole subrole);

}  // namespace tessaryn
