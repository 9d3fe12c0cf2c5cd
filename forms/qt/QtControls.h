#pragma once
// Labels and buttons: each peer is the Qt widget that draws the control.

#include <QLabel>
#include <QPushButton>
#include <functional>

#include "QtWindowsText.h"
#include "forms/Toolkit.h"

namespace forms::qt {

// Sizes itself to its text from the top-left corner the description gives; no wrapping. The
// text is laid out and drawn as on Windows (see WindowsText), which is what gives the labels
// their designed sizes; QLabel keeps the text for whoever reads it.
class QtLabel final : public QLabel, public ControlPeer {
 public:
  QtLabel(QWidget& parent, const TControlDescription& description);
  void SetText(const std::string& text) override;
  void SetFont(const TFont& font) override;
  int Width() const override { return width(); }
  void Move(int left, int top) override { move(left, top); }

  QSize sizeHint() const override { return layout_.Size(); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void LayOut();

  WindowsText layout_;
};

// Clicked with the mouse, the space bar or, as on Windows, Enter while it has the focus.
class QtButton final : public QPushButton, public ControlPeer {
 public:
  QtButton(QWidget& parent, const TControlDescription& description, std::function<void()> onClick);
  void SetText(const std::string& text) override;
  void SetFont(const TFont& font) override;
  int Width() const override { return width(); }
  void Move(int left, int top) override { move(left, top); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace forms::qt
