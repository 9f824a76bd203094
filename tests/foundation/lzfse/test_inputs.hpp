#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/seeded_random.hpp"

// Inputs and stream views shared by the codec's tests.
namespace tessaryn::testing {

/// The bytes given as numbers and characters.
std::string bytes(std::initializer_list<int> values);

/// A little-endian field.
std::string u16(std::uint32_t value);
std::string u32(std::uint32_t value);

/// A stream of one LZVN block around `payload`, which declares `outputSize`.
std::string lzvnStream(const std::string& payload, std::uint32_t outputSize);

/// The end-of-payload operation of LZVN.
std::string lzvnEnd();

/// Bytes with no structure at all.
std::string randomBytes(std::size_t size, std::uint64_t seed);

/// Text in the manner of chat exports: JSON lines of words, numbers and ids, with some lines and
/// snippets repeated near and far.
std::string chatText(std::size_t size, std::uint64_t seed);

/// The four opening bytes of every block of a well-formed stream, in order.
std::vector<std::string> blockMagics(const std::string& stream);

/// A sample stream from tests/data/lzfse.
std::string sampleStream(const std::string& name);

/// Every sample stream's name.
std::vector<std::string> sampleNames();

}  // namespace tessaryn::testing
