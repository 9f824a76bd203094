#include "tessaryn/activity/text/interface_role.hpp"

namespace tessaryn {

std::string_view roleName(ActivityRole role) {
  switch (role) {
    case ActivityRole::none:
      return "";
    case ActivityRole::application:
      return "AXApplication";
    case ActivityRole::window:
      return "AXWindow";
    case ActivityRole::webArea:
      return "AXWebArea";
    case ActivityRole::document:
      return "AXDocument";
    case ActivityRole::staticText:
      return "AXStaticText";
    case ActivityRole::textArea:
      return "AXTextArea";
    case ActivityRole::textField:
      return "AXTextField";
    case ActivityRole::searchField:
      return "AXSearchField";
    case ActivityRole::comboBox:
      return "AXComboBox";
    case ActivityRole::secureTextField:
      return "AXSecureTextField";
    case ActivityRole::scrollArea:
      return "AXScrollArea";
    case ActivityRole::toolbar:
      return "AXToolbar";
    case ActivityRole::menuBar:
      return "AXMenuBar";
    case ActivityRole::menu:
      return "AXMenu";
    case ActivityRole::menuItem:
      return "AXMenuItem";
    case ActivityRole::list:
      return "AXList";
    case ActivityRole::outline:
      return "AXOutline";
    case ActivityRole::splitGroup:
      return "AXSplitGroup";
    case ActivityRole::tabGroup:
      return "AXTabGroup";
    case ActivityRole::tab:
      return "AXTab";
    case ActivityRole::button:
      return "AXButton";
    case ActivityRole::checkBox:
      return "AXCheckBox";
    case ActivityRole::radioButton:
      return "AXRadioButton";
    case ActivityRole::popUpButton:
      return "AXPopUpButton";
    case ActivityRole::group:
      return "AXGroup";
  }
  return "";
}

std::string_view subroleName(ActivitySubrole subrole) {
  switch (subrole) {
    case ActivitySubrole::none:
      return "";
    case ActivitySubrole::landmarkMain:
      return "AXLandmarkMain";
    case ActivitySubrole::landmarkNavigation:
      return "AXLandmarkNavigation";
    case ActivitySubrole::landmarkComplementary:
      return "AXLandmarkComplementary";
    case ActivitySubrole::landmarkBanner:
      return "AXLandmarkBanner";
    case ActivitySubrole::landmarkContentInfo:
      return "AXLandmarkContentInfo";
    case ActivitySubrole::secureTextField:
      return "AXSecureTextField";
  }
  return "";
}

}  // namespace tessaryn
