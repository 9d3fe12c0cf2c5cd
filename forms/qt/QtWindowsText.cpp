#include "QtWindowsText.h"

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>
#include <cmath>

namespace forms::qt {

namespace {

// Where the OS/2 table keeps usWinAscent and usWinDescent, each an unsigned 16-bit number in
// font units, big-endian; every version of the table has them.
constexpr qsizetype kWinAscentOffset = 74;
constexpr qsizetype kWinDescentOffset = 76;

int FontUnitsToPixels(const QRawFont& font, const QByteArray& table, qsizetype offset) {
  const auto units = qFromBigEndian<quint16>(table.constData() + offset);
  return qRound(units * font.pixelSize() / font.unitsPerEm());
}

// One line as Qt shapes it, with the fonts it falls back on for characters the font lacks;
// then each glyph moved to the whole pixel that the rounded widths of those before it give.
// Left-to-right text is all the window holds.
int LayOutLine(const QString& line, const QFont& font, int baseline, QList<QGlyphRun>& runs) {
  QTextLayout layout(line, font);
  QTextOption noWrap;
  noWrap.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(noWrap);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int x = 0;
  for (QGlyphRun run : layout.glyphRuns()) {
    const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
    QList<QPointF> positions;
    positions.reserve(advances.size());
    for (const QPointF& advance : advances) {
      positions.append(QPointF(x, baseline));
      x += qRound(advance.x());
    }
    run.setPositions(positions);
    runs.append(run);
  }
  return x;
}

}  // namespace

LineMetrics WindowsLineMetrics(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.fontTable("OS/2");
  if (os2.size() < kWinDescentOffset + 2 || raw.unitsPerEm() <= 0) {
    const QFontMetrics metrics(font);
    return {metrics.ascent(), metrics.descent()};
  }
  return {FontUnitsToPixels(raw, os2, kWinAscentOffset),
          FontUnitsToPixels(raw, os2, kWinDescentOffset)};
}

WindowsText::WindowsText(const QString& text, const QFont& font) {
  const LineMetrics metrics = WindowsLineMetrics(font);
  const QStringList lines = text.split('\n');
  int width = 0;
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const int top = static_cast<int>(n) * metrics.Height();
    width = std::max(width, LayOutLine(lines[n], font, top + metrics.Ascent, runs_));
  }
  size_ = QSize(width, static_cast<int>(lines.size()) * metrics.Height());
}

void WindowsText::Draw(QPainter& painter) const {
  for (const QGlyphRun& run : runs_) painter.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace forms::qt
