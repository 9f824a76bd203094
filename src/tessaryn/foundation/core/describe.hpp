#pragma once

#include <exception>
#include <string>

namespace tessaryn {

/// The text that people read for an error: the sentence of a `TessarynError`, a fixed sentence for
/// `Cancelled`, and the message of any other exception.
std::string describe(const std::exception& error);

/// The same for an error in flight; an exception of no standard type gets a general sentence.
std::string describe(const std::exception_ptr& error);

}  // namespace tessaryn
