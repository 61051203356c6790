// The folder beside the program that a package is unpacked into before
// its files move to the target. The wizard empties and deletes only a
// folder it made itself (one holding its marker file): a folder of that
// name kept by the user is left alone and another name is used.
#pragma once

#include <string>

#include "install/file_system_object.h"

namespace orvane {

// Chooses the work folder of the next install among the names beside
// `ProgramFolder`: the first one that is free or the wizard's own. Empty
// when every name is taken by someone else's file or folder. The choice
// is kept for WorkFolder().
std::string ChooseWorkFolder();

// The folder of the last choice (no trailing "\"); before any choice,
// the first name.
std::string WorkFolder();

// Makes a clean work folder with its marker, beginning at the name
// ChooseWorkFolder() chose: what an earlier run left there is cleared. The
// marker is looked at again right before a folder is emptied, and a name
// that has become someone else's since the choice, one that cannot be
// emptied (a file in it held open) or made, and one that would hold
// `target` (empty: none) are passed over for the next name. The folder
// (no trailing "\"), kept for WorkFolder(); empty when no name is left.
std::string PrepareWorkFolder(FileSystemObject& fso, const std::string& target);

// Deletes the work folder. When something in it cannot be deleted, the
// marker is written back so that the next run still knows the folder.
void RemoveWorkFolder(FileSystemObject& fso, const std::string& folder);

// True for a real folder (not a link) holding the wizard's marker file.
bool IsOwnWorkFolder(const std::string& folder);

// Writes the marker file into `folder`; false when it cannot be written.
bool MarkWorkFolder(const std::string& folder);

// Deletes `folder` and everything below it, clearing attributes that would
// refuse it and removing links without entering them.
void RemoveFolderTree(const std::string& folder);

// True when the target folder is the work folder or lies inside it, after
// both are made full paths (".", "..", "/" and short names resolved).
bool TargetInsideWorkFolder(const std::string& target, const std::string& workFolder);

}  // namespace orvane
