#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>

namespace tessaryn {

/// One Markdown export folder of the settings ("destinations").
struct FolderDestinationConfig {
  std::string id;    ///< The setup plan's own destination is "notes".
  std::string path;  ///< A leading "~" stands for the home folder; the settings load expands it.
  std::string filenameTemplate;
  std::optional<std::string> bodyTemplate;  ///< Absent: the default meeting-note template.

  bool operator==(const FolderDestinationConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(FolderDestinationConfig, (), (id, path, filenameTemplate, bodyTemplate))

}  // namespace tessaryn
