#pragma once

#include <string_view>

namespace tessaryn::desktop {

/// What an element is, in the vocabulary that the text reader compares against its tables. Each role
/// has one name ("AXStaticText"); `none` names the empty role of an element that could not be read,
/// which every reader rule excludes together with its subtree.
enum class Role {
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

/// The landmark an element stands for, from the page's own markup.
enum class Subrole {
  none,
  landmarkMain,
  landmarkNavigation,
  landmarkComplementary,
  landmarkBanner,
  landmarkContentInfo,
};

/// "AXStaticText" for `Role::staticText`; the empty string for `Role::none`.
std::string_view roleName(Role role);
/// "AXLandmarkMain" for `Subrole::landmarkMain`; the empty string for `Subrole::none`.
std::string_view subroleName(Subrole subrole);

}  // namespace tessaryn::desktop
