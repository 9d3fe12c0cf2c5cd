#include "QtLook.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QSet>
#include <QWidget>

namespace forms::qt {

namespace {

// Wine's metric-compatible copies of the Windows fonts (Debian's fonts-wine): where the original
// is missing, they keep text as wide and lines as high as designed. The faces of a family are
// the files named for it in lower case, blanks as underscores, with a suffix for each face
// other than the regular one ("tahoma.ttf", "tahomabd.ttf"). The bold face must be there too,
// or Qt thickens the regular one, which comes out narrower than bold text on Windows.
constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";

void MakeFamilyAvailable(const QString& family) {
  static QSet<QString> checked;
  if (checked.contains(family)) return;
  checked.insert(family);
  if (QFontDatabase::hasFamily(family)) return;
  // No such files leave the family to the system's closest match.
  const QString fileStem = family.toLower().replace(' ', '_');
  const QDir folder(kWineFontFolder);
  for (const QString& file : folder.entryList({fileStem + "*.ttf"}, QDir::Files)) {
    QFontDatabase::addApplicationFont(folder.filePath(file));
  }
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
