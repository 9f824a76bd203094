#pragma once

namespace tessaryn::desktop {

/// The text attributes of an element.
enum class StringAttribute {
  title,        ///< Its name: a window's or a page's title, a button's label ("AXTitle").
  value,        ///< Its text: a label's words, a text area's content ("AXValue").
  description,  ///< Its longer description ("AXDescription").
  url,          ///< The address of the document a web area or document shows ("AXURL").
};

}  // namespace tessaryn::desktop
