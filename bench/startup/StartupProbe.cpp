// statswitch_startup_probe: the program's own start-up, stopped once its window is on the
// screen. At that moment it writes one byte to descriptor 3, when a parent left one open to
// time it, and ends the way the program ends when its window is closed.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "Forms.h"
#include "Program.h"

namespace {

// The window is on the screen once its first paint is over: the paint of the frame is followed
// by those of all its controls before the loop takes the next event.
class FirstPaintWatcher : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && object->objectName() == "Form1") {
      seen_ = true;
      QMetaObject::invokeMethod(
          qApp,
          [] {
            [[maybe_unused]] const ssize_t written = write(3, "!", 1);
            QApplication::quit();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main() {
  Application->Initialize();
  FirstPaintWatcher watcher;
  qApp->installEventFilter(&watcher);
  RunProgram();
  return 0;
}
