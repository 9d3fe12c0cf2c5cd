// The helper of bigfile-bench.py that does the benchmark's reads and writes through QSettings
// (IniFormat), as a program that keeps its settings in an INI file with Qt would.
//
//   bigfile_qsettings get FILE SECTION KEY
//   bigfile_qsettings sections FILE
//   bigfile_qsettings set FILE SECTION KEY VALUE

#include <QSettings>
#include <QString>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[1] : "";
  if (command.empty()) {
    std::fprintf(stderr, "usage: bigfile_qsettings get|sections|set FILE [SECTION KEY [VALUE]]\n");
    return 2;
  }
  QSettings settings(QString::fromLocal8Bit(argv[2]), QSettings::IniFormat);
  if (command == "get" && argc == 5) {
    const QString key = QString::fromLocal8Bit(argv[3]) + "/" + argv[4];
    std::printf("%s\n", settings.value(key).toString().toLocal8Bit().constData());
  } else if (command == "sections" && argc == 3) {
    for (const QString& group : settings.childGroups()) {
      std::printf("%s\n", group.toLocal8Bit().constData());
    }
  } else if (command == "set" && argc == 6) {
    settings.setValue(QString::fromLocal8Bit(argv[3]) + "/" + argv[4],
                      QString::fromLocal8Bit(argv[5]));
    settings.sync();
    if (settings.status() != QSettings::NoError) return 1;
  } else {
    std::fprintf(stderr, "bigfile_qsettings: wrong arguments\n");
    return 2;
  }
  return 0;
}
