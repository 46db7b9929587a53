#include "shell/QtMRUFileList.h"

#include "platform/IniFile.h"
#include "platform/Lines.h"
#include "shell/QtRoutines.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

namespace {

const char* const Section = "files";

// The accelerator characters of the entries, in order.
const char* const AcceleratorChars = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Names are compared as they are spelled: on these file systems /x/A.txt and /x/a.txt are two
// files.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a == b;
}

} // namespace

TMRUFileList::TMRUFileList(QObject* parent) : QObject(parent) {}

TMRUFileList::~TMRUFileList() {
    if (FFileName.empty())
        return;
    try {
        Save();
    } catch (const std::exception&) {
        // The list is a convenience; a full disk at exit must not take the program down.
    }
}

void TMRUFileList::SetFileName(const std::filesystem::path& iniFile) {
    FFileName = iniFile;
    try {
        Load();
    } catch (const std::exception&) {
        FItems.clear();
    }
    RebuildMenu();
}

void TMRUFileList::Load() {
    FItems.clear();
    if (FFileName.empty())
        return;
    const TIniFile ini(FFileName);
    // In the order the lines stand, whatever their key numbers.
    for (const std::string& key : ini.ReadSection(Section)) {
        const std::string value = ini.ReadString(Section, key, std::string());
        if (!value.empty())
            FItems.emplace_back(value);
    }
    RebuildMenu();
}

void TMRUFileList::Save() {
    if (FFileName.empty())
        return;
    TIniFile ini(FFileName);
    ini.EraseSection(Section);
    for (std::size_t i = 0; i < FItems.size(); ++i)
        ini.WriteString(Section, "F" + std::to_string(i), FItems[i].string());
    ini.UpdateFile();
}

int TMRUFileList::IndexOf(const std::filesystem::path& file) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (SameFile(FItems[i], file))
            return static_cast<int>(i);
    return -1;
}

void TMRUFileList::AddItem(const std::filesystem::path& file) {
    if (file.empty())
        return;
    const int index = IndexOf(file);
    if (index >= 0)
        FItems.erase(FItems.begin() + index);
    FItems.insert(FItems.begin(), file);
    if (FItems.size() > static_cast<std::size_t>(MaxItems))
        FItems.resize(MaxItems);
    RebuildMenu();
}

bool TMRUFileList::RemoveItem(const std::filesystem::path& file) {
    const int index = IndexOf(file);
    if (index < 0)
        return false;
    FItems.erase(FItems.begin() + index);
    RebuildMenu();
    return true;
}

void TMRUFileList::AttachToMenu(QMenu* menu, QAction* exitAction) {
    FMenu = menu;
    FExitAction = exitAction;
    RebuildMenu();
}

void TMRUFileList::Click(int index) {
    if (index < 0 || index >= static_cast<int>(FItems.size()))
        return;
    // While busy the click is ignored and the entry stays: removing it would lose it, since
    // no import runs that could add it back.
    if (FIgnoreClicks && FIgnoreClicks())
        return;
    const std::filesystem::path file = FItems[static_cast<std::size_t>(index)];
    FItems.erase(FItems.begin() + index);
    RebuildMenu();
    if (FOnClick)
        FOnClick(file);
}

void TMRUFileList::RebuildMenu() {
    if (!FMenu)
        return;
    // The entry that was clicked may be the one whose signal is running: let it go later.
    for (QAction* action : FActions) {
        FMenu->removeAction(action);
        action->deleteLater();
    }
    FActions.clear();
    if (FSeparator) {
        FMenu->removeAction(FSeparator);
        FSeparator->deleteLater();
        FSeparator = nullptr;
    }
    if (FItems.empty())
        return;
    QAction* before = nullptr;
    const QList<QAction*> actions = FMenu->actions();
    const int exitIndex = FExitAction ? static_cast<int>(actions.indexOf(FExitAction)) : -1;
    if (exitIndex > 0 && actions[exitIndex - 1]->isSeparator())
        before = actions[exitIndex - 1];
    else if (exitIndex >= 0)
        before = FExitAction;
    FSeparator = new QAction(FMenu);
    FSeparator->setSeparator(true);
    FMenu->insertAction(before, FSeparator);
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        auto* action = new QAction(Caption(static_cast<int>(i), FItems[i], FMenu->font()), FMenu);
        action->setToolTip(FromPath(FItems[i]));
        const int index = static_cast<int>(i);
        connect(action, &QAction::triggered, this, [this, index] { Click(index); });
        FMenu->insertAction(before, action);
        FActions.push_back(action);
    }
}

QString TMRUFileList::Caption(int index, const std::filesystem::path& file, const QFont& font, int width) {
    QString shown = ShortenPath(FromPath(file), font, width);
    shown.replace('&', QStringLiteral("&&"));
    if (index < 0 || index >= 36)
        return shown;
    return QStringLiteral("&") + QChar(AcceleratorChars[index]) + ' ' + shown;
}

QString TMRUFileList::ShortenPath(const QString& path, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
    if (fits(path))
        return path;
    const QChar separator = path.contains('/') ? QChar('/') : QChar('\\');
    QStringList parts = path.split(separator);
    const QString name = parts.takeLast();
    // The root stays: "" for "/home/...", "C:" for "C:\...".
    const QString root = parts.isEmpty() ? QString() : parts.takeFirst();
    const QString ellipsis = QStringLiteral("...");
    // Folders go from the left, one by one, behind the root and an ellipsis.
    for (int drop = 1; drop <= parts.size(); ++drop) {
        QStringList kept = parts.mid(drop);
        kept.prepend(ellipsis);
        kept.prepend(root);
        kept.append(name);
        const QString candidate = kept.join(separator);
        if (fits(candidate))
            return candidate;
    }
    const QString bare = ellipsis + separator + name;
    if (fits(bare))
        return bare;
    return metrics.elidedText(name, Qt::ElideRight, width);
}
