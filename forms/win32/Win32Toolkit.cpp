// The form layer's toolkit on Windows: the system's own windows and controls.
#include "Win32Api.h"
#include "Win32Form.h"
#include "Win32Look.h"
#include "forms/Toolkit.h"

namespace forms {

namespace {

constexpr const wchar_t* kWindowClassName = L"TFormsLayerWindow";

class Win32Toolkit final : public ToolkitBackend {
 public:
  void Initialize(const std::string& iconResource) override {
    if (registered_) return;
    // The layer scales the windows to the screen itself; the system must not stretch them
    // once more.
    SetProcessDPIAware();
    // Version 6 of the common controls (which the program's manifest asks for) draws the
    // controls in the user's visual style.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring icon = win32::ToWide(iconResource);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = win32::Win32Form::WindowProc;
    windowClass.hInstance = instance;
    // A program without the icon among its resources gets the system's.
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, icon.c_str(), IMAGE_ICON, 0, 0,
                                                      LR_DEFAULTSIZE | LR_SHARED));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, icon.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    registered_ = RegisterClassExW(&windowClass) != 0;
  }

  int ScreenDpi() override {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
  }

  std::unique_ptr<FormPeer> CreateForm(const TFormDescription& description) override {
    return std::make_unique<win32::Win32Form>(description, kWindowClassName);
  }

  void RunLoop(FormPeer& mainForm) override {
    auto& form = static_cast<win32::Win32Form&>(mainForm);
    form.OnClosed = [] { PostQuitMessage(0); };
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      // The dialog keys: Tab between the controls, the space bar and Enter for the button.
      if (IsDialogMessageW(form.Handle(), &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    form.OnClosed = nullptr;
  }

  void ShowErrorBox(const std::string& text, const std::string& caption) override {
    // Owned by the active window; while none is, by none, like a box of the system's own. The
    // message is what failed: the system's error texts and file paths, in its ANSI code page
    // (the settings file's own Russian texts match it on the Russian Windows they were written
    // for); the caption is the program's.
    MessageBoxW(GetActiveWindow(), win32::SystemTextToWide(text).c_str(),
                win32::ToWide(caption).c_str(), MB_OK | MB_ICONSTOP);
  }

  void Shutdown() override {
    if (registered_) UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
    registered_ = false;
  }

 private:
  bool registered_ = false;
};

}  // namespace

ToolkitBackend& Toolkit() {
  // Never destroyed: the application object shuts the toolkit down at the program's end,
  // after any object of this file might have been.
  static auto* toolkit = new Win32Toolkit;
  return *toolkit;
}

}  // namespace forms
