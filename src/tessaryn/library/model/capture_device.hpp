#pragma once

#include <boost/describe.hpp>

namespace tessaryn {

/// Where a transcript was made; imported chats and subtitles are `imported`.
enum class CaptureDevice { mac, ios, imported };
BOOST_DESCRIBE_ENUM(CaptureDevice, mac, ios, imported)

}  // namespace tessaryn
