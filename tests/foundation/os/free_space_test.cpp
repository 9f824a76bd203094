#include "tessaryn/foundation/os/free_space.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

TEST(SystemVolumeSpace, AgreesWithTheFileSystem) {
  const testing::TemporaryFolder temporary;
  const auto expected = std::filesystem::space(temporary.path()).available;
  const auto measured = systemVolumeSpace().availableBytes(temporary.path());
  // Other writers on the volume may move it a little between the two questions.
  EXPECT_NEAR(static_cast<double>(measured), static_cast<double>(expected), 64.0 * 1024 * 1024);
  EXPECT_THROW(systemVolumeSpace().availableBytes(temporary / "missing"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace tessaryn
