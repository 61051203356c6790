/*
 * Drives the Win32 windows of another process from outside, for tests: starting and killing the
 * program under test, finding its wizard and message boxes, reading and setting control text,
 * clicking, sending keys and capturing screenshots. No window offers an event to wait on, so every
 * wait goes through PollUntil. It retries a check every 10 ms until the check succeeds or the
 * caller's time-out passes. Window searches use enumeration callbacks that write their results
 * through the LPARAM into a caller's struct, handle or vector. ChildProcess owns one process
 * handle, which moves transfer and the destructor closes.
 */
#include "win/driver/ui_driver.h"

#include <utility>

#include "base/win/gdiplus_flat.h"

namespace orvane::driver {

namespace {

constexpr DWORD kPollMs = 10;

// Waiting on a window of another process has no event to wait on; poll
// briefly, bounded by the caller's time-out.
template <typename Found>
bool PollUntil(DWORD timeoutMs, Found found) {
  // Subtracting unsigned tick counts stays correct when GetTickCount wraps. The check runs before
  // the time test, so a time-out of 0 still tries once.
  const DWORD start = GetTickCount();
  for (;;) {
    if (found()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(kPollMs);
  }
}

// Input and result of FindTopLevel: pid 0 accepts any process, and found stays null when no window
// matches.
struct WindowSearch {
  DWORD pid;
  const char* className;
  bool visibleOnly;
  HWND found;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  char name[128] = {};
  // Class names longer than 127 chars are truncated and then cannot match.
  GetClassNameA(window, name, sizeof name);
  if (lstrcmpA(name, search->className) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (search->pid && pid != search->pid) return TRUE;
  if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
  search->found = window;
  // Returning FALSE stops EnumWindows, so the first match in enumeration order wins.
  return FALSE;
}

HWND FindTopLevelWindow(DWORD pid, const char* className, bool visibleOnly) {
  WindowSearch search{pid, className, visibleOnly, nullptr};
  EnumWindows(&FindTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  // Collects every descendant, because EnumChildWindows recurses. Callers filter by parent or
  // class themselves.
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
  return TRUE;
}

std::string ClassOf(HWND window) {
  char name[128] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A named callback: a lambda has no stdcall conversion on 32-bit Windows.
BOOL CALLBACK TakeVisibleDialog(HWND window, LPARAM found) {
  // #32770 is the standard dialog class; dialogs that are not visible are skipped.
  if (ClassOf(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Passed to GdipSaveImageToFile as the encoder for the saved file.
const CLSID kPngEncoder = {
    0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

std::wstring Widen(const std::string& text) {
  // The first call returns the size from the system code page, terminator included. If it fails, n
  // is 0 and a one-char buffer keeps data() valid. The resize then drops the terminator.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  wide.resize(wcslen(wide.c_str()));
  return wide;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The self-check keeps a self-move from closing the handle it would then keep.
    if (process_) CloseHandle(process_);
    process_ = std::exchange(other.process_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (process_) CloseHandle(process_);
}

ChildProcess ChildProcess::Start(const std::string& exe, const std::string& arguments) {
  // Quoting the exe keeps a path with spaces as one first token. The line lives in a std::string
  // because CreateProcessA may write into its command-line buffer.
  std::string commandLine = "\"" + exe + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ChildProcess child;
  if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &info)) {
    // Only the process handle is kept; the main thread's handle is closed at once.
    CloseHandle(info.hThread);
    child.process_ = info.hProcess;
    child.id_ = info.dwProcessId;
  }
  // On failure the returned child holds no handle and id 0, so running() is false.
  return child;
}

bool ChildProcess::running() const {
  // A zero-length wait: WAIT_TIMEOUT means the process has not exited yet.
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode) const {
  // False for no handle, a time-out or a failed wait. The exit code is written only when a pointer
  // is given.
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(process_, exitCode);
  return true;
}

void ChildProcess::Kill() {
  if (running()) {
    // The process is ended with exit code 99. The wait of up to 5 s lets it finish before Kill
    // returns.
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
}

HWND WaitForWizard(DWORD pid, DWORD timeoutMs) {
  HWND found = nullptr;
  // Assigning inside the lambda keeps the last search result, which is null when the time-out
  // passes.
  PollUntil(timeoutMs, [&] { return (found = FindTopLevelWindow(pid, kWizardClass, true)); });
  return found;
}

HWND FindThreadDialog(DWORD threadId) {
  HWND found = nullptr;
  // The first visible dialog of that thread, or null.
  EnumThreadWindows(threadId, &TakeVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
  // Also true at once when the handle no longer names a window.
  return PollUntil(timeoutMs, [&] { return !IsWindow(window); });
}

std::vector<ControlInfo> ListControls(HWND wizard) {
  std::vector<HWND> children;
  EnumChildWindows(wizard, &CollectChild, reinterpret_cast<LPARAM>(&children));
  std::vector<ControlInfo> controls;
  for (HWND child : children) {
    // The enumeration also reaches controls nested inside child windows. Only the wizard's direct
    // children are kept.
    if (GetParent(child) != wizard) continue;
    ControlInfo info;
    info.id = GetDlgCtrlID(child);
    info.className = ClassOf(child);
    info.text = GetText(child);
    info.visible = IsWindowVisible(child) != FALSE;
    info.enabled = IsWindowEnabled(child) != FALSE;
    GetWindowRect(child, &info.rect);
    // The rect's two corners are mapped as two POINTs from screen coordinates to the wizard's
    // client coordinates.
    MapWindowPoints(nullptr, wizard, reinterpret_cast<POINT*>(&info.rect), 2);
    controls.push_back(info);
  }
  return controls;
}

HWND ControlById(HWND wizard, int id) {
  return GetDlgItem(wizard, id);
}

bool WaitForControlReady(HWND wizard, int id, DWORD timeoutMs) {
  return PollUntil(timeoutMs, [&] {
    HWND control = ControlById(wizard, id);
    return control && IsWindowVisible(control) && IsWindowEnabled(control);
  });
}

bool WaitForControlText(HWND wizard, int id, const std::string& text, DWORD timeoutMs) {
  return PollUntil(timeoutMs, [&] {
    // id 0 stands for the wizard itself, so its caption can be awaited.
    HWND control = id == 0 ? wizard : ControlById(wizard, id);
    return control && GetText(control) == text;
  });
}

bool ClickButton(HWND wizard, int id) {
  HWND button = ControlById(wizard, id);
  // PostMessage returns once the click is queued, before the button's handler runs. A modal box
  // that the click opens therefore does not hold the driver.
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}

bool SendKey(HWND wizard, UINT virtualKey) {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  const DWORD thread = GetWindowThreadProcessId(wizard, nullptr);
  // Keys go where the focus is, as a user's do: a window shown a moment
  // ago may not have it yet (under Wine the activation comes through the X
  // server), and a key sent before it is not the wizard's to act on.
  for (int i = 0; i < 100 && !(GetGUIThreadInfo(thread, &gui) && gui.hwndFocus); ++i) Sleep(20);
  HWND target = gui.hwndFocus ? gui.hwndFocus : wizard;
  const UINT scan = MapVirtualKeyA(virtualKey, 0);
  // In the key-message lParam, bit 0 carries a repeat count of 1 and bits 16-23 the scan code. The
  // key-up adds the previous-state bit 30 and the transition bit 31.
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
  const LPARAM up = down | (1 << 30) | (static_cast<LPARAM>(1) << 31);
  bool ok = PostMessageA(target, WM_KEYDOWN, virtualKey, down);
  // For Esc, Tab and Enter a WM_CHAR with the key's character is posted between down and up. The
  // result is true only if every post succeeded.
  if (virtualKey == VK_ESCAPE || virtualKey == VK_TAB || virtualKey == VK_RETURN) {
    const WPARAM ch = virtualKey == VK_ESCAPE ? 0x1B : virtualKey == VK_TAB ? '\t' : '\r';
    ok = PostMessageA(target, WM_CHAR, ch, down) && ok;
  }
  return PostMessageA(target, WM_KEYUP, virtualKey, up) && ok;
}

std::string GetText(HWND window) {
  char buffer[4096] = {};
  // The buffer starts zeroed, so a hung or failing window gives an empty string. Text is cut at
  // 4095 chars, and the wait is at most 5 s.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return buffer;
}

bool SetText(HWND window, const std::string& text) {
  DWORD_PTR result = 0;
  // Success means the message was delivered within 5 s.
  return SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             SMTO_ABORTIFHUNG, 5000, &result) != 0;
}

bool WaitForMessageBox(DWORD pid, DWORD timeoutMs, MessageBoxInfo* box) {
  HWND found = nullptr;
  // Any visible dialog-class top-level window of the process counts as the message box; with pid
  // 0, of any process.
  if (!PollUntil(timeoutMs, [&] { return (found = FindTopLevelWindow(pid, "#32770", true)); })) {
    return false;
  }
  box->window = found;
  box->caption = GetText(found);
  // The child with id 0xFFFF supplies the message text; when it is absent the text is empty.
  HWND text = GetDlgItem(found, 0xFFFF);
  box->text = text ? GetText(text) : "";
  box->buttonIds.clear();
  std::vector<HWND> children;
  EnumChildWindows(found, &CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    // Buttons are picked from all descendants by class, and their ids are listed in enumeration
    // order.
    if (ClassOf(child) == "Button") box->buttonIds.push_back(GetDlgCtrlID(child));
  }
  return true;
}

bool PressMessageBoxButton(const MessageBoxInfo& box, int buttonId) {
  HWND button = GetDlgItem(box.window, buttonId);
  if (!button) return false;
  // Sends the button's click notification straight to the box, with the button's handle, as a
  // click would produce it.
  return PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button)) != 0;
}

bool CaptureWindow(HWND window, Capture* capture, bool clientOnly) {
  if (!IsWindow(window)) return false;
  // A synchronous repaint of the window and its children puts its current state on screen before
  // the copy.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r;
  if (clientOnly) {
    GetClientRect(window, &r);
    // The client rect starts at 0,0. Mapping it to screen coordinates makes it a valid BitBlt
    // source on the screen DC.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    GetWindowRect(window, &r);
  }
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height gives a top-down DIB, so pixel row 0 is the window's top row.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The copy comes from the screen, so anything overlapping the window appears in the capture.
    ok = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != FALSE;
    SelectObject(memory, old);
    // GdiFlush makes sure the blit has written into the DIB before its bits are read.
    GdiFlush();
    capture->width = width;
    capture->height = height;
    const auto* p = static_cast<const uint32_t*>(bits);
    capture->pixels.assign(p, p + static_cast<size_t>(width) * height);
    // Clearing the top byte makes pixel comparisons depend on colour alone.
    for (uint32_t& px : capture->pixels) px &= 0x00FFFFFF;
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

bool SaveScreenshot(HWND window, const std::string& pngPath) {
  Capture capture;
  // Captures the whole window, frame included.
  if (!CaptureWindow(window, &capture, false)) return false;
  HDC screen = GetDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = capture.width;
  info.bmiHeader.biHeight = -capture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!bitmap || !bits) return false;
  // The capture has the same top-down 32-bit layout as this DIB, so one copy fills it.
  memcpy(bits, capture.pixels.data(), capture.pixels.size() * sizeof(uint32_t));

  // The driver links GDI+ itself: it stands outside the wizard's rules.
  bool ok = false;
  // GDI+ is started and shut down around each save, so no GDI+ state outlives the call.
  const GdiplusStartupInputFlat input{1, nullptr, FALSE, FALSE};
  ULONG_PTR token = 0;
  if (GdiplusStartup(&token, &input, nullptr) == kGdiplusOk) {
    void* image = nullptr;
    if (GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == kGdiplusOk) {
      ok = GdipSaveImageToFile(image, Widen(pngPath).c_str(), &kPngEncoder, nullptr) == kGdiplusOk;
      GdipDisposeImage(image);
    }
    GdiplusShutdown(token);
  }
  // The bitmap is deleted whether or not the save worked.
  DeleteObject(bitmap);
  return ok;
}

}  // namespace orvane::driver
