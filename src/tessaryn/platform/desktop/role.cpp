#include "tessaryn/platform/desktop/role.hpp"

namespace tessaryn::desktop {

std::string_view roleName(Role role) {
  switch (role) {
    case Role::none:
      return "";
    case Role::application:
      return "AXApplication";
    case Role::window:
      return "AXWindow";
    case Role::webArea:
      return "AXWebArea";
    case Role::document:
      return "AXDocument";
    case Role::staticText:
      return "AXStaticText";
    case Role::textArea:
      return "AXTextArea";
    case Role::textField:
      return "AXTextField";
    case Role::searchField:
      return "AXSearchField";
    case Role::comboBox:
      return "AXComboBox";
    case Role::secureTextField:
      return "AXSecureTextField";
    case Role::scrollArea:
      return "AXScrollArea";
    case Role::toolbar:
      return "AXToolbar";
    case Role::menuBar:
      return "AXMenuBar";
    case Role::menu:
      return "AXMenu";
    case Role::menuItem:
      return "AXMenuItem";
    case Role::list:
      return "AXList";
    case Role::outline:
      return "AXOutline";
    case Role::splitGroup:
      return "AXSplitGroup";
    case Role::tabGroup:
      return "AXTabGroup";
    case Role::tab:
      return "AXTab";
    case Role::button:
      return "AXButton";
    case Role::checkBox:
      return "AXCheckBox";
    case Role::radioButton:
      return "AXRadioButton";
    case Role::popUpButton:
      return "AXPopUpButton";
    case Role::group:
      return "AXGroup";
  }
  return "";
}

std::string_view subroleName(Subrole subrole) {
  switch (subrole) {
    case Subrole::none:
      return "";
    case Subrole::landmarkMain:
      return "AXLandmarkMain";
    case Subrole::landmarkNavigation:
      return "AXLandmarkNavigation";
    case Subrole::landmarkComplementary:
      return "AXLandmarkComplementary";
    case Subrole::landmarkBanner:
      return "AXLandmarkBanner";
    case Subrole::landmarkContentInfo:
      return "AXLandmarkContentInfo";
  }
  return "";
}

}  // namespace tessaryn::desktop
