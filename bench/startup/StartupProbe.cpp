// statswitch_startup_probe [FD]: the program's own start-up, stopped once its window is on the
// screen. At that moment it writes one byte to descriptor FD, when given, for a parent that
// times it, and ends the way the program ends when its window is closed.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/Program.h"
#include "forms/Forms.h"

namespace {

// The window is on the screen once its first paint is over: the paint of the frame is followed
// by those of all its controls before the loop takes the next event.
class FirstPaintWatcher : public QObject {
 public:
  explicit FirstPaintWatcher(int reportFd) : reportFd_(reportFd) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && object->objectName() == "Form1") {
      seen_ = true;
      QMetaObject::invokeMethod(
          qApp,
          [fd = reportFd_] {
            if (fd >= 0 && write(fd, "!", 1) != 1) std::perror("statswitch_startup_probe");
            QApplication::quit();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  const int reportFd_;
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  FirstPaintWatcher watcher(argc > 1 ? std::atoi(argv[1]) : -1);
  qApp->installEventFilter(&watcher);
  RunProgram();
  return 0;
}
