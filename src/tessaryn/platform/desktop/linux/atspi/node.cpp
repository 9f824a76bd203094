#include "tessaryn/platform/desktop/linux/atspi/node.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace tessaryn::desktop::atspi {

namespace {

// Roles that map one to one; every role not listed here and not decided by the rules below is a group.
constexpr std::pair<AtspiRole, Role> plainRoles[] = {
    {ATSPI_ROLE_APPLICATION, Role::application},
    {ATSPI_ROLE_FRAME, Role::window},
    {ATSPI_ROLE_WINDOW, Role::window},
    {ATSPI_ROLE_DIALOG, Role::window},
    {ATSPI_ROLE_DOCUMENT_WEB, Role::webArea},
    {ATSPI_ROLE_DOCUMENT_FRAME, Role::document},
    {ATSPI_ROLE_DOCUMENT_TEXT, Role::document},
    {ATSPI_ROLE_DOCUMENT_SPREADSHEET, Role::document},
    {ATSPI_ROLE_DOCUMENT_PRESENTATION, Role::document},
    {ATSPI_ROLE_DOCUMENT_EMAIL, Role::document},
    {ATSPI_ROLE_LABEL, Role::staticText},
    {ATSPI_ROLE_STATIC, Role::staticText},
    {ATSPI_ROLE_ACCELERATOR_LABEL, Role::staticText},
    {ATSPI_ROLE_TERMINAL, Role::textArea},
    {ATSPI_ROLE_SPIN_BUTTON, Role::textField},
    {ATSPI_ROLE_EDITBAR, Role::textField},
    {ATSPI_ROLE_COMBO_BOX, Role::comboBox},
    {ATSPI_ROLE_PASSWORD_TEXT, Role::secureTextField},
    {ATSPI_ROLE_SCROLL_PANE, Role::scrollArea},
    {ATSPI_ROLE_VIEWPORT, Role::scrollArea},
    {ATSPI_ROLE_TOOL_BAR, Role::toolbar},
    {ATSPI_ROLE_MENU_BAR, Role::menuBar},
    {ATSPI_ROLE_MENU, Role::menu},
    {ATSPI_ROLE_POPUP_MENU, Role::menu},
    {ATSPI_ROLE_MENU_ITEM, Role::menuItem},
    {ATSPI_ROLE_CHECK_MENU_ITEM, Role::menuItem},
    {ATSPI_ROLE_RADIO_MENU_ITEM, Role::menuItem},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, Role::menuItem},
    {ATSPI_ROLE_LIST, Role::list},
    {ATSPI_ROLE_LIST_BOX, Role::list},
    {ATSPI_ROLE_TREE, Role::outline},
    {ATSPI_ROLE_TREE_TABLE, Role::outline},
    {ATSPI_ROLE_SPLIT_PANE, Role::splitGroup},
    {ATSPI_ROLE_PAGE_TAB_LIST, Role::tabGroup},
    {ATSPI_ROLE_PUSH_BUTTON, Role::button},
    {ATSPI_ROLE_TOGGLE_BUTTON, Role::button},
    {ATSPI_ROLE_PUSH_BUTTON_MENU, Role::popUpButton},
    {ATSPI_ROLE_CHECK_BOX, Role::checkBox},
    {ATSPI_ROLE_RADIO_BUTTON, Role::radioButton},
};

constexpr std::pair<std::string_view, Subrole> landmarks[] = {
    {"main", Subrole::landmarkMain},
    {"navigation", Subrole::landmarkNavigation},
    {"complementary", Subrole::landmarkComplementary},
    {"banner", Subrole::landmarkBanner},
    {"contentinfo", Subrole::landmarkContentInfo},
};

constexpr AtspiRole textRunRoles[] = {
    ATSPI_ROLE_PARAGRAPH,
    ATSPI_ROLE_HEADING,
    ATSPI_ROLE_LINK,
    ATSPI_ROLE_TABLE_CELL,
    ATSPI_ROLE_COLUMN_HEADER,
    ATSPI_ROLE_ROW_HEADER,
    ATSPI_ROLE_TABLE_ROW_HEADER,
    ATSPI_ROLE_TABLE_COLUMN_HEADER,
    ATSPI_ROLE_LIST_ITEM,
    ATSPI_ROLE_SECTION,
    ATSPI_ROLE_BLOCK_QUOTE,
    ATSPI_ROLE_CAPTION,
    ATSPI_ROLE_LANDMARK,
    ATSPI_ROLE_ARTICLE,
    ATSPI_ROLE_FORM,
    ATSPI_ROLE_DOCUMENT_WEB,
    ATSPI_ROLE_DESCRIPTION_TERM,
    ATSPI_ROLE_DESCRIPTION_VALUE,
    ATSPI_ROLE_FOOTNOTE,
    ATSPI_ROLE_COMMENT,
    ATSPI_ROLE_MARK,
    ATSPI_ROLE_SUPERSCRIPT,
    ATSPI_ROLE_SUBSCRIPT,
    ATSPI_ROLE_CONTENT_DELETION,
    ATSPI_ROLE_CONTENT_INSERTION,
    ATSPI_ROLE_DEFINITION,
    ATSPI_ROLE_HEADER,
    ATSPI_ROLE_FOOTER,
};

std::string_view attribute(const NodeFacts& node, const std::string& name) {
  const auto found = node.attributes.find(name);
  return found == node.attributes.end() ? std::string_view() : std::string_view(found->second);
}

/// Whether a space-separated list of words holds `word`.
bool listsWord(std::string_view words, std::string_view word) {
  while (!words.empty()) {
    const auto space = words.find(' ');
    if (words.substr(0, space) == word) return true;
    if (space == std::string_view::npos) break;
    words.remove_prefix(space + 1);
  }
  return false;
}

bool isSearchBox(const NodeFacts& node) {
  return listsWord(attribute(node, "xml-roles"), "searchbox") || attribute(node, "text-input-type") == "search";
}

// A text widget is a text area when it holds several lines, else a field.
Role textWidgetRole(const NodeFacts& node) {
  const bool multiLine = node.role == ATSPI_ROLE_TEXT ? !has(node.states, ATSPI_STATE_SINGLE_LINE)
                                                      : has(node.states, ATSPI_STATE_MULTI_LINE);
  if (multiLine) return Role::textArea;
  return isSearchBox(node) ? Role::searchField : Role::textField;
}

}  // namespace

StateSet stateSetOf(std::span<const std::uint32_t> words) {
  StateSet states;
  for (std::size_t word = 0; word < std::min<std::size_t>(words.size(), 2); ++word) {
    for (std::size_t bit = 0; bit < 32; ++bit) {
      if ((words[word] >> bit) & 1U) states.set(word * 32 + bit);
    }
  }
  return states;
}

Role roleOf(const NodeFacts& node) {
  // A node that is gone, or says nothing of what it is, is read as nothing.
  if (node.role == ATSPI_ROLE_INVALID || node.role >= ATSPI_ROLE_LAST_DEFINED) return Role::none;
  if (has(node.states, ATSPI_STATE_DEFUNCT)) return Role::none;
  if (node.role == ATSPI_ROLE_TEXT || node.role == ATSPI_ROLE_ENTRY) return textWidgetRole(node);
  // Its text is carried by its children and the runs between them.
  if (holdsOwnText(node.role) && node.holdsChildren) return Role::group;
  if (isPlacedByItsParents(node.role) && node.liesInPage) return Role::group;
  // A GTK notebook tab holds its whole page below it: a tab role there would hide the page.
  if (node.role == ATSPI_ROLE_PAGE_TAB) return attribute(node, "toolkit") == "gtk" ? Role::group : Role::tab;
  for (const auto& [atspiRole, role] : plainRoles) {
    if (node.role == static_cast<std::uint32_t>(atspiRole)) return role;
  }
  return Role::group;
}

bool isPlacedByItsParents(std::uint32_t atspiRole) { return atspiRole == ATSPI_ROLE_DIALOG; }

Subrole subroleOf(const NodeFacts& node) {
  const auto roles = attribute(node, "xml-roles");
  for (const auto& [word, subrole] : landmarks) {
    if (listsWord(roles, word)) return subrole;
  }
  return Subrole::none;
}

std::optional<bool> valueSettableOf(const NodeFacts& node, Role role) {
  if (node.role == ATSPI_ROLE_TERMINAL) return std::nullopt;
  switch (role) {
    case Role::textArea:
    case Role::textField:
    case Role::searchField:
    case Role::comboBox:
    case Role::secureTextField:
      return has(node.states, ATSPI_STATE_EDITABLE);
    default:
      return std::nullopt;
  }
}

bool isDrawing(const NodeFacts& node) { return attribute(node, "tag") == "svg"; }

bool decidedByAttributes(std::uint32_t atspiRole) {
  switch (atspiRole) {
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_LANDMARK:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_PAGE_TAB:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_HEADER:
    case ATSPI_ROLE_FOOTER:
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_RADIO_BUTTON:
      return true;
    default:
      return false;
  }
}

bool isRoleAmong(std::optional<std::uint32_t> role, std::span<const AtspiRole> roles) {
  return role && std::ranges::any_of(roles, [&](AtspiRole each) { return *role == static_cast<std::uint32_t>(each); });
}

bool holdsTextRuns(std::uint32_t atspiRole) { return isRoleAmong(atspiRole, textRunRoles); }

bool holdsTextBesideChildren(std::uint32_t atspiRole) { return atspiRole == ATSPI_ROLE_PAGE; }

bool isTextRole(std::uint32_t atspiRole) {
  switch (atspiRole) {
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_ACCELERATOR_LABEL:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_COMBO_BOX:
      return true;
    default:
      return false;
  }
}

bool holdsOwnText(std::uint32_t atspiRole) { return atspiRole == ATSPI_ROLE_STATIC || atspiRole == ATSPI_ROLE_LABEL; }

bool isTextLeaf(std::uint32_t atspiRole) { return atspiRole == ATSPI_ROLE_STATIC; }

bool isDocumentRole(std::uint32_t atspiRole) {
  switch (atspiRole) {
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
    case ATSPI_ROLE_DOCUMENT_PRESENTATION:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
      return true;
    default:
      return false;
  }
}

}  // namespace tessaryn::desktop::atspi
