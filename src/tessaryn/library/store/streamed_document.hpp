#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "tessaryn/foundation/json/document_reader.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// Hands every block of the file open at `document` to `take`, in order, from where it is read to
/// its end. Throws the file system's error when a read fails; `path` names the file in it.
void forEachDocumentBlock(const FileDescriptor& document, const std::filesystem::path& path,
                          const std::function<void(std::string_view block)>& take);

/// The JSON document open at `document`, decoded as it is read: its text is never held whole
/// beside the value, which for a transcript of many megabytes would hold its text twice. Throws
/// `json::DecodingError`, and the file system's error when a read fails.
template <class T>
T decodeStreamedDocument(const FileDescriptor& document, const std::filesystem::path& path) {
  json::DocumentReader<T> reader(TessarynJSON::decodingOptions());
  forEachDocumentBlock(document, path, [&reader](std::string_view block) { reader.write(block); });
  return reader.finish();
}

}  // namespace tessaryn
