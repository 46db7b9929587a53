#pragma once
// The folder picker: opens at initialFolder, over owner's window.
#include <filesystem>
#include <string>

class QWidget;

// The chosen folder's full path, or an empty path when the user cancels or picks something
// that is not a folder of the file system. title is Windows-1252. Through DialogService().
std::filesystem::path BrowseForFolder(QWidget* owner, const std::string& title,
                                      const std::filesystem::path& initialFolder);
