// grab-window: saves one X window, as the X server holds its pixels, to a PNG file.
// Usage: grab-window WINDOW-ID FILE.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: grab-window WINDOW-ID FILE.png\n");
    return 2;
  }
  const std::string window = argv[1];
  const QString file = QString::fromLocal8Bit(argv[2]);
  QGuiApplication app(argc, argv);
  const QPixmap picture =
      QGuiApplication::primaryScreen()->grabWindow(std::stoull(window, nullptr, 0));
  if (picture.isNull() || !picture.save(file, "PNG")) {
    std::fprintf(stderr, "grab-window: could not save window %s\n", window.c_str());
    return 1;
  }
  return 0;
}
