#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/forgetful_memory.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

namespace tessaryn::desktop::atspi {

/// Which names on the accessibility bus are an application's own. An application names its nodes
/// by its unique name, or by a well-known name that it owns; whether it owns a well-known name is
/// asked of the bus once for each application and name, and of at most `maximumNamesAsked` names
/// for each application, so that an application that names many costs no question for each: a name
/// beyond them is taken as another's.
///
/// A unique name is never given to another connection while the bus lasts, so an answer goes out
/// of date only as the application gives up a name, which leaves its nodes its own, or takes one
/// later, whose nodes it names by it are then taken as another's.
class ApplicationNames {
 public:
  static constexpr std::size_t maximumNamesAsked = 4;

  ApplicationNames();

  /// Whether `name` is a name of the application whose unique name is `application`; `deadline`
  /// bounds the question to the bus, when one is asked.
  bool isNameOf(bus::Connection& bus, const std::string& application, const std::string& name, Deadline deadline);
  /// Forgets every answer, as when the bus itself is made again and gives new names.
  void clear() { asked_.forgetAll(); }

 private:
  /// By the application's unique name: each well-known name asked about, with whether it owns it.
  ForgetfulMap<std::string, std::vector<std::pair<std::string, bool>>> asked_;
};

}  // namespace tessaryn::desktop::atspi
