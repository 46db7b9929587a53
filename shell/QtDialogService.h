#pragma once
// The one road by which the desktop program asks the user something in a system dialog: the
// message boxes, the Open and Save As dialogs and the folder picker. The program uses the Qt
// dialogs; tests install a double that records each request and answers from a script, so a
// whole window can be driven without anyone clicking.
#include <QStringList>

#include <filesystem>
#include <string>

class QWidget;

// Button identifiers a message box returns.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Style values of the message boxes: buttons in the low nibble, icon in the next.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

// What an Open or Save As dialog is asked for. Texts are Windows-1252.
struct TFileDialogRequest {
    std::string Title;
    // "Description|pattern;pattern|Description|pattern..." as the localization builds it.
    std::string Filter;
    int FilterIndex = 1; // 1 is the first filter
    std::filesystem::path InitialFolder;
    std::filesystem::path InitialFileName; // name only
    // Save As: added when the typed name has none; the chosen filter's own extension wins.
    std::string DefaultExt;
    // Open: only folders and files the user may run are listed, whatever their name.
    bool ExecutablesOnly = false;
};

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Shows a box and returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                            unsigned style) = 0;
    // The chosen file, or an empty path when the user cancels.
    virtual std::filesystem::path GetOpenFileName(QWidget* owner, const TFileDialogRequest& request) = 0;
    // Save: the name with the extension it will be written under; whether to replace an
    // existing file is the caller's question.
    virtual std::filesystem::path GetSaveFileName(QWidget* owner, const TFileDialogRequest& request) = 0;
    // The chosen folder's full path, or an empty path when the user cancels.
    virtual std::filesystem::path BrowseForFolder(QWidget* owner, const std::string& title,
                                                  const std::filesystem::path& initialFolder) = 0;
};

// The service in use: the Qt dialogs unless a test has installed its own.
IDialogService& DialogService();
// service stays owned by the caller; nullptr goes back to the Qt dialogs.
void SetDialogService(IDialogService* service);

// The Qt dialogs themselves.
class TQtDialogService : public IDialogService {
public:
    int ShowMessage(QWidget* owner, const std::string& text, const std::string& caption,
                    unsigned style) override;
    std::filesystem::path GetOpenFileName(QWidget* owner, const TFileDialogRequest& request) override;
    std::filesystem::path GetSaveFileName(QWidget* owner, const TFileDialogRequest& request) override;
    std::filesystem::path BrowseForFolder(QWidget* owner, const std::string& title,
                                          const std::filesystem::path& initialFolder) override;
};

// A Save As name whose extension none of the filters offers gets extension added. Qt adds its
// default suffix only to names without any dot, so the proposed "exam.v2_formatted" would come
// back as it is, and a name of no type we write would save nothing at all.
std::filesystem::path WithFilterExtension(const std::filesystem::path& file, const QStringList& nameFilters,
                                          const QString& extension);

// "Text Files (*.txt)|*.txt|..." as Qt name filters ("Text Files (*.txt)"), one per pair.
QStringList QtNameFilters(const std::string& filter);

// Lets ShellOpen (shell/Routines.h) open files and addresses through QDesktopServices.
void InstallQtShellOpenHandler();
