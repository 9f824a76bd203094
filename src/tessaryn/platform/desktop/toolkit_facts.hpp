#pragma once

namespace tessaryn::desktop {

/// What a reader must know of the toolkit an application is built on to take its answers at their
/// right worth. The desktop tells toolkits apart; a reader only asks what these facts say.
struct ToolkitFacts {
  /// The toolkit may mark nothing below a window as showing while the window shows its content, as
  /// GTK 4 does: a window whose top-level children are all hidden has then not told what shows,
  /// rather than shown nothing.
  bool mayMarkNothingShowing = false;
  /// The toolkit may list a container's children last one first, as GTK's grid lists the labels
  /// and fields of a form: such a list is read in the order it stands on screen
  /// (`ListedOrder`). The children of a web page keep the page's order whatever this says.
  bool mayListChildrenBackward = false;

  bool operator==(const ToolkitFacts&) const = default;
};

}  // namespace tessaryn::desktop
