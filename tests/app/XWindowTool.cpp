// xwindow: does to one X window what the scripts need and xdotool cannot do.
//   xwindow grab WINDOW-ID FILE.png  saves the window's pixels, as the X server holds them
//   xwindow close WINDOW-ID          asks the window to close, as a window manager does when
//                                    the user clicks its close box
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <string>

// Xlib's macros (Bool, Status, None) would break Qt's headers: it comes after them.
#include <X11/Xlib.h>

namespace {

int Grab(int argc, char** argv, Window window, const char* file) {
  QGuiApplication app(argc, argv);
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(file), "PNG")) {
    std::fprintf(stderr, "xwindow: could not save window %lu to %s\n", window, file);
    return 1;
  }
  return 0;
}

int Close(Window window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xwindow: no display\n");
    return 1;
  }
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  request.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &request);
  XSync(display, False);
  XCloseDisplay(display);
  return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[1] : "";
  if ((command == "grab" && argc == 4) || (command == "close" && argc == 3)) {
    const Window window = std::stoul(argv[2], nullptr, 0);
    return command == "grab" ? Grab(argc, argv, window, argv[3]) : Close(window);
  }
  std::fprintf(stderr, "usage: xwindow grab WINDOW-ID FILE.png | xwindow close WINDOW-ID\n");
  return 2;
}
