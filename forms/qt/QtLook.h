#pragma once
// The form layer's texts, colours and fonts in Qt's terms.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string>

#include "forms/Graphics.h"

class QWidget;

namespace forms::qt {

// Texts are UTF-8, the system's code page on Linux.
QString ToQString(const std::string& text);
// A label's text: CR LF, like a lone LF or CR, starts a new line.
QString ToLabelText(const std::string& text);

// System colours come from the palette of the user's theme.
QColor ToQColor(TColor color);

QFont ToQFont(const TFont& font);

// Gives the widget the font, and its colour in `textRole` of its palette: a style sheet
// would take the boldness away.
void ApplyFont(QWidget& widget, const TFont& font, QPalette::ColorRole textRole);

}  // namespace forms::qt
