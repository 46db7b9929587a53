/*
 * Converts text between the core's Windows-1252 bytes and Qt's UTF-16 and converts paths through
 * Qt's file-name encoding. It also places a window centred over its owner's window.
 */
#include "shell/QtRoutines.h"

#include "platform/CodePage.h"

#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cmath>

QString FromAnsi(std::string_view text) {
    return QString::fromStdU16String(Win1252ToUtf16(text));
}

std::string ToAnsi(const QString& text) {
    return Utf16ToWin1252(text.toStdU16String());
}

QString FromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

namespace {

int RoundHalf(int value) {
    // Example: 201 / 2.0 = 100.5 rounds to 100 and 203 / 2.0 = 101.5 rounds to 102 under the
    // default rounding mode; CenteredOver rounds each half before it subtracts.
    return static_cast<int>(std::nearbyint(value / 2.0)); // halves to even
}

} // namespace

QPoint CenteredOver(const QRect& owner, const QSize& box) {
    return QPoint(owner.left() + RoundHalf(owner.width()) - RoundHalf(box.width()),
                  owner.top() + RoundHalf(owner.height()) - RoundHalf(box.height()));
}

void CenterOverOwner(QWidget& window, const QWidget* owner) {
    if (!owner)
        return;
    const QWidget* ownerWindow = owner->window();
    window.move(CenteredOver(ownerWindow->frameGeometry(), window.frameGeometry().size()));
}
