// A program that loads the system libraries the wizard uses up to its
// welcome page, the way Windows documents as safe: the search for
// libraries kept to the system folder first, then each library loaded by
// its full path in the system folder, and its calls made. Planted copies
// that still leave their marks under it are loaded by Wine's own
// libraries, whatever a program does. Prints "done" when it got through.
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <commctrl.h>
#include <objidl.h>
#include <wininet.h>
#include <winsock2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring SystemPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

HMODULE Load(const wchar_t* name) {
  return LoadLibraryExW(SystemPath(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

template <typename Function>
Function Entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function>(
                      reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                : nullptr;
}

// GDI+ started, and a picture of the kind the wizard's banners are decoded.
void DecodePicture(const char* resourceName) {
  struct StartupInput {
    UINT32 version;
    void* callback;
    BOOL suppressThread;
    BOOL suppressCodecs;
  };
  const HMODULE gdiplus = Load(L"gdiplus.dll");
  const auto startup =
      Entry<int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*)>(gdiplus, "GdiplusStartup");
  const auto fromStream =
      Entry<int(WINAPI*)(IStream*, void**)>(gdiplus, "GdipCreateBitmapFromStream");
  if (!startup || !fromStream) return;
  ULONG_PTR token = 0;
  const StartupInput input{1, nullptr, FALSE, FALSE};
  startup(&token, &input, nullptr);
  const HRSRC resource = FindResourceA(nullptr, resourceName, MAKEINTRESOURCEA(10));
  if (!resource) return;
  const DWORD size = SizeofResource(nullptr, resource);
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), LockResource(LoadResource(nullptr, resource)), size);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  if (SUCCEEDED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    void* bitmap = nullptr;
    fromStream(stream, &bitmap);
    stream->Release();
  }
}

void Hash() {
  const HMODULE bcrypt = Load(L"bcrypt.dll");
  const auto open =
      Entry<decltype(&BCryptOpenAlgorithmProvider)>(bcrypt, "BCryptOpenAlgorithmProvider");
  if (!open) return;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  open(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
}

void Connect() {
  const auto connected = Entry<decltype(&InternetGetConnectedState)>(Load(L"wininet.dll"),
                                                                     "InternetGetConnectedState");
  DWORD flags = 0;
  if (connected) connected(&flags, 0);
  WSADATA data;
  WSAStartup(MAKEWORD(1, 1), &data);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(80);
  to.sin_addr.s_addr = htonl(0x7F00000B);  // 127.0.0.11
  connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
  closesocket(s);
}

}  // namespace

int main() {
  const auto restrict =
      Entry<BOOL(WINAPI*)(DWORD)>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (restrict) restrict(LOAD_LIBRARY_SEARCH_SYSTEM32);
  INITCOMMONCONTROLSEX controls{sizeof controls, 0x7FFF};
  InitCommonControlsEx(&controls);
  Load(L"msftedit.dll");
  const HWND window = CreateWindowExA(0, "BUTTON", "stand-in", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                      0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  DecodePicture("IMAGE_2");
  DecodePicture("IMAGE_DING");
  const auto clock = Entry<DWORD(WINAPI*)()>(Load(L"winmm.dll"), "timeGetTime");
  if (clock) clock();
  Hash();
  Connect();
  MSG message;
  for (int i = 0; i < 20 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    DispatchMessageA(&message);
  }
  DestroyWindow(window);
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}
