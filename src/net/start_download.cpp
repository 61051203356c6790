/*
 * Runs one fetch on a worker thread while the caller's thread shows the wait panel. StartDownload
 * builds a DownloadRequest on its own stack and asks the replaceable NetworkConnected whether the
 * machine is online. It then gives the request's address to DownloadWorker, which connects the
 * millisecond clock and posted progress messages to RunDownload. The request stays valid because
 * StartDownload waits on the thread handle before it reads errorText or resultText.
 */
#include "net/start_download.h"

#include <wininet.h>

#include "base/win/handles.h"
#include "base/win/millisecond_clock.h"
#include "base/win/system_library.h"
#include "net/http_worker.h"
#include "net/network_state.h"
#include "net/socket_seam.h"
#include "net/wait_overlay.h"
#include "wizard/wizard_window.h"

namespace orvane {

namespace {

constexpr const char* kNoNetworkText = "无法连接到网络！！！\r\n可能你的电脑没上网";
constexpr const char* kErrorCaption = "出错";

// Without WinINet the question has no answer: the machine counts as
// offline, as when the call fails.
bool SystemSaysConnected() {
  // The lookup runs once, on the first call, and its result is reused by later calls.
  static const auto connected = SystemEntry<decltype(&::InternetGetConnectedState)>(
      "wininet.dll", "InternetGetConnectedState");
  DWORD flags = 0;
  // A missing entry short-circuits, so the call is never made.
  return connected && connected(&flags, 0) != FALSE;
}

uint32_t TimerMs() {
  return MillisecondClock();
}

// The message is posted, not sent, so the worker never waits on the window's thread, which is
// inside WaitOverlay meanwhile.
void PostProgress(uint32_t position, int32_t announcedLength) {
  ::PostMessageA(WizardHandle, WM_DOWNLOAD_PROGRESS, static_cast<WPARAM>(position),
                 static_cast<LPARAM>(announcedLength));
}

}  // namespace

bool (*NetworkConnected)() = &SystemSaysConnected;

DWORD WINAPI DownloadWorker(LPVOID parameter) {
  // The parameter must point to a DownloadRequest that outlives the thread.
  DownloadRequest& request = *static_cast<DownloadRequest*>(parameter);
  try {
    DownloadHooks hooks;
    hooks.nowMs = &TimerMs;
    hooks.progress = &PostProgress;
    RunDownload(request, PlatformSockets(), hooks);
  } catch (...) {
    // An exception leaving a thread ends the process: a failed transfer
    // instead.
    request.resultText.clear();
    // The state goes back to idle even though RunDownload did not get there.
    NetworkState = kNetworkIdle;
  }
  return 0;
}

std::string StartDownload(HWND window, const std::string& url, const std::string& outputPath,
                          DownloadObserver* observer, HeldOutput* held) {
  // An empty URL returns at once: no message box, and NetworkState is left untouched.
  if (url.empty()) return std::string();
  NetworkState = kNetworkStarted;
  DownloadRequest request;
  request.url = url;
  request.outputPath = outputPath;
  request.window = window;
  request.observer = observer;
  request.heldOutput = held;

  // Offline, no thread is started; the text is shown in the box below.
  if (!NetworkConnected()) {
    request.errorText = kNoNetworkText;
  } else {
    DWORD threadId = 0;
    // If the thread cannot be made, both texts stay empty and the call returns an empty string
    // without a box.
    UniqueHandle thread(::CreateThread(nullptr, 0, &DownloadWorker, &request, 0, &threadId));
    if (thread) {
      // WaitOverlay returns once the thread's exit code is no longer STILL_ACTIVE. The wait that
      // follows makes sure the thread has fully ended before the request is read.
      WaitOverlay(window, thread.get());
      NetworkState = kNetworkIdle;
      ::WaitForSingleObject(thread.get(), INFINITE);
    }
  }

  NetworkState = kNetworkIdle;
  // An error text wins over any result text.
  if (!request.errorText.empty()) {
    ::MessageBoxA(window, request.errorText.c_str(), kErrorCaption, MB_ICONERROR);
    return std::string();
  }
  return request.resultText;
}

}  // namespace orvane
