#pragma once
// The recently-used files of the File menu, kept in mru.ini (section "files", keys F0, F1, ...
// most recent first). At most five entries; a file added again moves to the top; names are
// compared without regard to letter case. The entries stand in the menu just before the
// separator above Exit, behind a separator of their own, captioned "&1 " to "&5 " and the
// path shortened to fit 200 pixels.
#include <QObject>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QFont;
class QMenu;

class TMRUFileList : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxItems = 5;
    static constexpr int CaptionWidth = 200; // pixels for the path

    explicit TMRUFileList(QObject* parent = nullptr);
    ~TMRUFileList() override; // saves to FileName(); a failure is swallowed

    // Sets the INI file and loads it (a missing or unreadable file gives an empty list).
    void SetFileName(const std::filesystem::path& iniFile);
    const std::filesystem::path& FileName() const { return FFileName; }

    // Places the entries in menu before the separator that precedes exitAction.
    void AttachToMenu(QMenu* menu, QAction* exitAction);

    void AddItem(const std::filesystem::path& file);
    bool RemoveItem(const std::filesystem::path& file); // false when it is not listed
    const std::vector<std::filesystem::path>& Items() const { return FItems; }
    // The menu entries, in list order (for tests and for the window's enabling).
    const std::vector<QAction*>& Actions() const { return FActions; }

    void Load(); // Raises EFileError for an unreadable file.
    void Save(); // Raises EFileError.

    // A click on an entry: while ignoreClicks answers true (the program is busy) nothing
    // happens and the entry stays; otherwise the entry is removed and onClick runs with its
    // path (a successful import adds it back to the top).
    void SetIgnoreClicks(std::function<bool()> ignoreClicks) { FIgnoreClicks = std::move(ignoreClicks); }
    void SetOnClick(std::function<void(const std::filesystem::path&)> onClick) {
        FOnClick = std::move(onClick);
    }
    void Click(int index); // what a click on entry index does

    // "&1 " and the path shortened with an ellipsis to width pixels in font; "&" doubled.
    static QString Caption(int index, const std::filesystem::path& file, const QFont& font,
                           int width = CaptionWidth);
    // The path shortened as the menu shows it: "/home/.../name.txt", "/.../name.txt", "...".
    static QString ShortenPath(const QString& path, const QFont& font, int width);

private:
    int IndexOf(const std::filesystem::path& file) const;
    void RebuildMenu();

    std::filesystem::path FFileName;
    std::vector<std::filesystem::path> FItems;
    QMenu* FMenu = nullptr;
    QAction* FExitAction = nullptr;
    QAction* FSeparator = nullptr;
    std::vector<QAction*> FActions;
    std::function<bool()> FIgnoreClicks;
    std::function<void(const std::filesystem::path&)> FOnClick;
};
