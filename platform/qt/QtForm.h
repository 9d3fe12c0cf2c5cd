#pragma once
// A window: the peer is the top-level Qt widget, its client area as large as described.

#include <QWidget>
#include <functional>

#include "Toolkit.h"

namespace forms::qt {

class QtForm final : public QWidget, public FormPeer {
 public:
  explicit QtForm(const TFormDescription& description);

  std::unique_ptr<ControlPeer> CreateLabel(const TControlDescription& description) override;
  std::unique_ptr<ControlPeer> CreateButton(const TControlDescription& description,
                                            std::function<void()> onClick) override;
  void Show() override;

  std::function<void()> OnClosed;  // runs each time the user closes the window

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  const TPosition position_;
  bool shownBefore_ = false;
};

}  // namespace forms::qt
