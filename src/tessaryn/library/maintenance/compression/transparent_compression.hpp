#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>

namespace tessaryn {

/// The file system's transparent compression, the one seam of canonical compression. On Linux only
/// btrfs compresses what it is asked to: the copy is created empty, marked for compression while it
/// is still empty, and then written; whether it was compressed shows in its extents, since the
/// compression flag alone proves nothing (ext4 accepts it and compresses nothing).
class TransparentCompression {
 public:
  virtual ~TransparentCompression() = default;

  /// Writes `source`'s bytes to the new file `copy`, asking the file system to store them
  /// compressed, with the source's permissions, owner and modification time. Where the file system
  /// cannot compress, `copy` may be left empty: it will show no compressed extent.
  virtual void writeCompressedCopy(const std::filesystem::path& source, const std::filesystem::path& copy,
                                   const std::stop_token& stop) const = 0;

  /// How many of the file's extents are stored compressed (0 where none is, or the file system
  /// cannot tell).
  virtual std::int64_t compressedExtents(const std::filesystem::path& file) const = 0;
};

/// The real one, through FS_IOC_SETFLAGS and FIEMAP.
const TransparentCompression& systemTransparentCompression();

}  // namespace tessaryn
