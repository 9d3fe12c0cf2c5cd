#include "QtForm.h"

#include <QCloseEvent>
#include <QScreen>
#include <QWindow>

#include "QtControls.h"
#include "QtLook.h"

namespace forms::qt {

namespace {

// A dialog frame: caption bar and close box, no minimise or maximise box.
constexpr Qt::WindowFlags kDialogFrame = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

}  // namespace

QtForm::QtForm(const TFormDescription& description) : position_(description.Position) {
  setObjectName(ToQString(description.Name));
  setWindowTitle(ToQString(description.Caption));
  if (description.BorderStyle == TFormBorderStyle::Dialog) {
    setWindowFlags(kDialogFrame);
    setFixedSize(description.ClientWidth, description.ClientHeight);
  } else {
    resize(description.ClientWidth, description.ClientHeight);
  }
  if (position_ == TPosition::Designed) move(description.Left, description.Top);
  QPalette background = palette();
  background.setColor(QPalette::Window, ToQColor(description.Color));
  setPalette(background);
  setAutoFillBackground(true);
  setFont(ToQFont(description.Font));
}

std::unique_ptr<ControlPeer> QtForm::CreateLabel(const TControlDescription& description) {
  return std::make_unique<QtLabel>(*this, description);
}

std::unique_ptr<ControlPeer> QtForm::CreateButton(const TControlDescription& description,
                                                  std::function<void()> onClick) {
  auto button = std::make_unique<QtButton>(*this, description, std::move(onClick));
  // The first control that takes the focus has it when the window opens.
  if (!focusWidget()) button->setFocus();
  return button;
}

void QtForm::Show() {
  if (position_ == TPosition::ScreenCenter && !shownBefore_) {
    create();
    windowHandle()->installEventFilter(this);
    CentreOnScreen();
  }
  shownBefore_ = true;
  show();
}

// The whole window, frame included, goes to the middle of the screen, as Windows centres it,
// rounded towards the top-left. The client area is placed, not the frame: Qt places a frame
// by the frame it knew last, which may not be the one just reported.
void QtForm::CentreOnScreen() {
  const QMargins frame = windowHandle()->frameMargins();
  const QSize whole = size().grownBy(frame);
  const QRect screen = this->screen()->geometry();
  const QPoint client(screen.left() + (screen.width() - whole.width()) / 2 + frame.left(),
                      screen.top() + (screen.height() - whole.height()) / 2 + frame.top());
  setGeometry(QRect(client, size()));
  centredWithFrame_ = frame;
}

// An X window manager puts its frame round a window only as it first shows it: once the window
// is on the screen, a frame other than the one it was centred with has it centred again.
bool QtForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && centredWithFrame_ && windowHandle()->isExposed()) {
    if (windowHandle()->frameMargins() != *centredWithFrame_) CentreOnScreen();
    centredWithFrame_.reset();
  }
  return QWidget::eventFilter(watched, event);
}

void QtForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (OnClosed) OnClosed();
}

}  // namespace forms::qt
