#pragma once
// Text laid out as Windows lays it out, so that labels come out at the sizes they were
// designed at: a line is as high as the font's Windows ascent plus descent (OS/2 usWinAscent +
// usWinDescent, each rounded to whole pixels), and each character advances by its width
// rounded to whole pixels, without kerning. Qt on its own takes the typographic line height
// for fonts that ask for it (Tahoma's is 3 pixels less at 13 pixels) and sums unrounded widths.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QSize>
#include <QString>

class QPainter;

namespace forms::qt {

struct LineMetrics {
  int Ascent = 0;   // from the top of a line to its baseline
  int Descent = 0;  // from the baseline to the top of the next line
  int Height() const { return Ascent + Descent; }
};

// The font's Windows line metrics; a font without them (no OS/2 table) keeps Qt's own.
LineMetrics WindowsLineMetrics(const QFont& font);

// Lines of text, one per "\n", laid out from the top-left corner.
class WindowsText {
 public:
  WindowsText() = default;
  WindowsText(const QString& text, const QFont& font);

  // The widest line by the number of lines.
  QSize Size() const { return size_; }
  // Draws in the painter's pen.
  void Draw(QPainter& painter) const;

 private:
  QList<QGlyphRun> runs_;
  QSize size_;
};

}  // namespace forms::qt
