#pragma once
// A window: the peer is the top-level Qt widget, its client area as large as described.

#include <QWidget>
#include <functional>
#include <optional>

#include "forms/Toolkit.h"

namespace forms::qt {

class QtForm final : public QWidget, public FormPeer {
 public:
  explicit QtForm(const TFormDescription& description);

  std::unique_ptr<ControlPeer> CreateLabel(const TControlDescription& description) override;
  std::unique_ptr<ControlPeer> CreateButton(const TControlDescription& description,
                                            std::function<void()> onClick) override;
  void Show() override;
  void Update() override { repaint(); }

  std::function<void()> OnClosed;  // runs each time the user closes the window

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CentreOnScreen();

  const TPosition position_;
  bool shownBefore_ = false;
  // Centred with these frame margins, and the window manager may not have told them yet.
  std::optional<QMargins> centredWithFrame_;
};

}  // namespace forms::qt
