/*
 * Draws labels and buttons as Qt widgets. A label turns each new text or font into glyph runs,
 * takes its size from them and paints those runs itself; a button hands Qt's clicked signal on to
 * the handler it was given.
 */
#include "QtControls.h"

#include <QKeyEvent>
#include <QPainter>

#include "QtLook.h"

namespace forms::qt {

QtLabel::QtLabel(QWidget& parent, const TControlDescription& description) : QLabel(&parent) {
  setObjectName(ToQString(description.Name));
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setGeometry(description.Left, description.Top, description.Width, description.Height);
}

void QtLabel::SetText(const std::string& text) {
  setText(ToLabelText(text));
  LayOut();
}

void QtLabel::SetFont(const TFont& font) {
  ApplyFont(*this, font, QPalette::WindowText);
  LayOut();
}

// Reads text and font back from the widget, so both setters store theirs first. layout_ must be
// replaced before adjustSize, which asks sizeHint and so layout_ for the size.
void QtLabel::LayOut() {
  layout_ = WindowsText(text(), font());
  adjustSize();
  update();
}

void QtLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  layout_.Draw(painter);
}

QtButton::QtButton(QWidget& parent, const TControlDescription& description,
                   std::function<void()> onClick)
    : QPushButton(&parent) {
  setObjectName(ToQString(description.Name));
  setGeometry(description.Left, description.Top, description.Width, description.Height);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QPushButton::clicked, [onClick = std::move(onClick)] { onClick(); });
}

void QtButton::SetText(const std::string& text) {
  setText(ToQString(text));
}

void QtButton::SetFont(const TFont& font) {
  ApplyFont(*this, font, QPalette::ButtonText);
}

void QtButton::keyPressEvent(QKeyEvent* event) {
  // click() raises the same clicked signal as the mouse does.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
  } else {
    QPushButton::keyPressEvent(event);
  }
}

}  // namespace forms::qt
