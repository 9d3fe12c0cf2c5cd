#include "QtLook.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSet>
#include <QWidget>

namespace forms::qt {

namespace {

// Wine's metric-compatible copies of the Windows fonts (Debian's fonts-wine), each regular face
// in a file named for its family in lower case: where the original is missing, they keep text
// as wide as designed, so labels neither run into each other nor out of the window. Only the
// regular face is taken: Wine's bold copy is hardly heavier than it, so Qt's own emboldening
// of the regular face shows bold text more faithfully.
constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";

void MakeFamilyAvailable(const QString& family) {
  static QSet<QString> checked;
  if (checked.contains(family)) return;
  checked.insert(family);
  if (QFontDatabase::hasFamily(family)) return;
  // A missing file leaves the family to the system's closest match.
  QFontDatabase::addApplicationFont(QString(kWineFontFolder) + '/' +
                                    family.toLower().replace(' ', '_') + ".ttf");
}

}  // namespace

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ToLabelText(const std::string& text) {
  return ToQString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
}

QColor ToQColor(TColor color) {
  if (!IsSystemColor(color)) return QColor(RedOf(color), GreenOf(color), BlueOf(color));
  // The layer knows two system colours: the button face, and the window text.
  const QPalette palette = QApplication::palette();
  return color == clBtnFace ? palette.color(QPalette::Button) : palette.color(QPalette::WindowText);
}

QFont ToQFont(const TFont& font) {
  const QString family = ToQString(font.Name);
  MakeFamilyAvailable(family);
  QFont result(family);
  result.setPixelSize(font.Height);
  result.setBold(font.Bold);
  return result;
}

void ApplyFont(QWidget& widget, const TFont& font, QPalette::ColorRole textRole) {
  widget.setFont(ToQFont(font));
  QPalette palette = widget.palette();
  palette.setColor(textRole, ToQColor(font.Color));
  widget.setPalette(palette);
}

}  // namespace forms::qt
