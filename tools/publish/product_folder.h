// The product's folder on the studio's side: what may be packed, packing it
// with 7-Zip (7zz), and checking a package against it with our own 7z
// reader, the one inside 7-zip32.dll, so that what the wizard unpacks is
// exactly what the studio meant to ship.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvane::tools {

// Why `folder` cannot be packed as a product whose main program is
// `mainProgram` (UTF-8, "\" or "/" between folders; empty: none, as for
// an unpack-only package); empty when it can. Only files and folders are
// packed: a link or a device is refused.
std::string ProductFolderProblem(const std::filesystem::path& folder,
                                 const std::string& mainProgram);

// Packs everything below `folder` into the new 7z archive `archive` with
// 7zz; false with the reason.
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                std::string& error);

// Unpacks `archive` with our reader into a scratch folder and compares it
// with `folder`, file by file and byte for byte; false with the first
// difference. `files` gets the number of files compared.
bool MatchesFolder(const std::filesystem::path& archive, const std::filesystem::path& folder,
                   size_t& files, std::string& error);

}  // namespace orvane::tools
