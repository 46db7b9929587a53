/*
 * Passes the three arguments to DialogService().BrowseForFolder and returns its path unchanged.
 */
#include "shell/BrowseForFolderDialog.h"

#include "shell/QtDialogService.h"

std::filesystem::path BrowseForFolder(QWidget* owner, const std::string& title,
                                      const std::filesystem::path& initialFolder) {
    return DialogService().BrowseForFolder(owner, title, initialFolder);
}
