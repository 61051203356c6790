/*
 * Finds the full path of the program file a process was started from, given its id, as text in the
 * system's ANSI code page, or empty text on any failure. ProcessImagePath opens the process and,
 * in a 64-bit build or for a 32-bit target, asks the module-file-name call about the main module,
 * growing the buffer until the path fits. A 32-bit build looking at a 64-bit process instead reads
 * the path from that process's memory through ntdll's WOW64 entries and converts it from UTF-16.
 * The module-file-name call is looked up once and kept for later calls.
 */
#include "qqgame/process_image_path.h"

#include <windows.h>

#include <vector>

#include "base/win/handles.h"
#include "base/win/system_library.h"
#include "qqgame/image_path_records.h"

namespace orvane {
namespace {

// Long enough for any path the system can name (32767 characters, each up
// to two bytes in a multi-byte code page).
constexpr DWORD kLongestPathBytes = 65536;

using ModuleFileNameCall = DWORD(WINAPI*)(HANDLE process, HMODULE module, LPSTR name, DWORD size);

// Kernel32 has the call since Windows 7; before, only psapi.dll, which is
// then taken from the system folder.
ModuleFileNameCall ModuleFileNameEx() {
  // A function-local static, so the lookup runs once and its result, null included, serves every
  // later call.
  static const ModuleFileNameCall call = [] {
    const auto own = reinterpret_cast<ModuleFileNameCall>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetModuleFileNameExA")));
    // Null when neither library has the entry, which MainModulePath turns into empty text.
    return own ? own : SystemEntry<ModuleFileNameCall>("psapi.dll", "GetModuleFileNameExA");
  }();
  return call;
}

std::string MainModulePath(HANDLE process) {
  const ModuleFileNameCall moduleFileName = ModuleFileNameEx();
  if (!moduleFileName) return {};
  // Sizes double from MAX_PATH: a 300-character path fills the 260-byte buffer, is taken as cut,
  // and fits on the 520-byte try.
  for (DWORD size = MAX_PATH; size <= kLongestPathBytes; size *= 2) {
    std::vector<char> buffer(size, '\0');
    // A null module names the process's main program file.
    const DWORD written = moduleFileName(process, nullptr, buffer.data(), size);
    if (written == 0) return {};
    // A full buffer may hold a cut path: try again with a larger one.
    if (written < size - 1) return std::string(buffer.data(), written);
  }
  return {};
}

#if !defined(_WIN64)
using QueryInformation64 = LONG(NTAPI*)(HANDLE process, ULONG infoClass, PVOID buffer, ULONG size,
                                        PULONG returned);
using ReadVirtualMemory64 = LONG(NTAPI*)(HANDLE process, ULONGLONG address, PVOID buffer,
                                         ULONGLONG size, PULONGLONG read);

template <typename Function>
Function NtdllFunction(const char* name) {
  HMODULE ntdll = GetModuleHandleA("ntdll");
  if (!ntdll) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, name)));
}

// On a 32-bit system every process is 32-bit; on a 64-bit one, a process outside WOW64 is 64-bit.
// A failing IsWow64Process also gives false.
bool IsSixtyFourBitProcess(HANDLE process) {
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  const WORD architecture = system.wProcessorArchitecture;
  if (architecture != PROCESSOR_ARCHITECTURE_AMD64 && architecture != PROCESSOR_ARCHITECTURE_IA64 &&
      architecture != PROCESSOR_ARCHITECTURE_ARM64) {
    return false;
  }
  BOOL wow64 = FALSE;
  return IsWow64Process(process, &wow64) && !wow64;
}

std::string ToCodePage(const std::u16string& text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int units = static_cast<int>(text.size());
  // The first call only measures; the second converts into a buffer of that length.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string result(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, units, result.data(), bytes, nullptr, nullptr);
  return result;
}

// A 32-bit process cannot read a 64-bit one's modules through the module call, so the two WOW64
// entries query its basic information and read its 64-bit addresses for ReadImagePathRecords.
std::string ImagePathThroughWow64(HANDLE process) {
  const auto query = NtdllFunction<QueryInformation64>("NtWow64QueryInformationProcess64");
  const auto read = NtdllFunction<ReadVirtualMemory64>("NtWow64ReadVirtualMemory64");
  if (!query || !read) return {};
  const auto path = ReadImagePathRecords(
      [&](void* buffer, uint32_t size) -> int32_t {
        return query(process, 0 /* ProcessBasicInformation */, buffer, size, nullptr);
      },
      [&](uint64_t address, void* buffer, uint64_t size) -> int32_t {
        return read(process, address, buffer, size, nullptr);
      });
  return path ? ToCodePage(*path) : std::string();
}
#endif

}  // namespace

std::string ProcessImagePath(uint32_t processId) {
  // Both rights are needed: querying for the module call, reading memory for the WOW64 path. The
  // handle is closed when it goes out of scope.
  UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
  if (!process) return {};
#if defined(_WIN64)
  return MainModulePath(process.get());
#else
  if (!IsSixtyFourBitProcess(process.get())) return MainModulePath(process.get());
  return ImagePathThroughWow64(process.get());
#endif
}

}  // namespace orvane
