#pragma once
// Crossing between the core's text and file names and Qt's: texts are Windows-1252 bytes in
// the core and UTF-16 in Qt; file names stay in the native encoding.
#include <QPoint>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

class QRect;
class QSize;
class QWidget;

QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);
QString FromPath(const std::filesystem::path& path);
std::filesystem::path ToPath(const QString& path);

// The top-left corner that centres a window of size box over owner: left = owner left +
// round(owner width / 2) - round(box width / 2), top likewise.
QPoint CenteredOver(const QRect& owner, const QSize& box);
// Moves window so that it is centred over owner's window (no owner: left as it is).
void CenterOverOwner(QWidget& window, const QWidget* owner);
