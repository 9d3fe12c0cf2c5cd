// The form layer's toolkit on Linux: Qt 6 Widgets.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <memory>

#include "QtForm.h"
#include "QtLook.h"
#include "forms/Toolkit.h"
#include "os/ProgramFile.h"

namespace forms {

namespace {

class QtToolkit final : public ToolkitBackend {
 public:
  void Initialize(const std::string& iconResource) override {
    if (app_) return;
    // Qt sees the program's name only: the program reads no command line, so Qt must not
    // take options from it either.
    programName_ = os::ProgramFileName();
    arguments_[0] = programName_.data();
    app_ = std::make_unique<QApplication>(argumentCount_, arguments_);
    // Closing the main window ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(":/icons/" + qt::ToQString(iconResource)));
  }

  int ScreenDpi() override {
    // Qt already scales by the screen's density; this is what it leaves to the program (96
    // unless its own scaling is turned off).
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
  }

  std::unique_ptr<FormPeer> CreateForm(const TFormDescription& description) override {
    return std::make_unique<qt::QtForm>(description);
  }

  void RunLoop(FormPeer& mainForm) override {
    auto& form = static_cast<qt::QtForm&>(mainForm);
    form.OnClosed = [] { QApplication::quit(); };
    QApplication::exec();
    form.OnClosed = nullptr;
  }

  void ShowErrorBox(const std::string& text, const std::string& caption) override {
    // Owned by the active window, or by none (the application) while no window is active.
    QMessageBox box(QMessageBox::Critical, qt::ToQString(caption), qt::ToQString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  void Shutdown() override { app_.reset(); }

 private:
  std::string programName_;
  int argumentCount_ = 1;
  char* arguments_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace

ToolkitBackend& Toolkit() {
  // Never destroyed: the application object shuts the toolkit down at the program's end,
  // after any object of this file might have been.
  static auto* toolkit = new QtToolkit;
  return *toolkit;
}

}  // namespace forms
