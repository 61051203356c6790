// DownloadFile under Wine against nginx on the three stand-in studio hosts
// 127.0.1.11-13: the attempts in order, the "URL=" indirection and its
// size limits, the final name, and the progress line.
#include "net/download_file.h"

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>

#include "build_constants.h"
#include "net/download_rules.h"
#include "net/held_file.h"
#include "net_win_fixture.h"
#include "wizard/controls.h"
#include "wizard/page_state.h"
#include "wizard/wizard_window.h"

namespace orvane::net_test {
namespace {

// Deterministic bytes: byte i is seed + 13*i + i/97, wrapped to a char. For i = 97 that is seed +
// 1261 + 1 = seed + 1262, which is seed + 238 after wrapping. Different seeds give packages that
// cannot pass for one another.
std::string Package(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 13 + i / 97);
  return bytes;
}

// The check value of an address: some r in 1..900 must explain it.
bool CheckValueFits(const std::string& fileName, int32_t value) {
  // The key is the build constant read as a decimal number. The test cannot know which r produced
  // the logged value, so it accepts any r from 1 to 900 that reproduces it, and it returns false
  // only when none does.
  const int32_t key = static_cast<int32_t>(std::atol(build::kCheckKey));
  for (int32_t r = 1; r <= 900; ++r) {
    if (RequestCheckValue(fileName, r, key) == value) return true;
  }
  return false;
}

// Before each test, each of the three host folders loses its port-answer.txt and gets a fresh,
// empty dowfile\pipei tree, so no answer or file from an earlier test is served again.
class DownloadFileTest : public NetWinTest {
 protected:
  void SetUp() override {
    NetWinTest::SetUp();
    for (const char* host : {"www11", "www12", "www13"}) {
      DeleteFileA((ServerFolder() + host + "\\port-answer.txt").c_str());
      std::filesystem::remove_all(ServerFolder() + host + "\\dowfile");
      std::filesystem::create_directories(ServerFolder() + host + "\\dowfile\\pipei");
    }
  }
  // Sets what the first host returns to the port.php request; the tests below use it to serve an
  // indirection or a plain body.
  void Answer(const std::string& text) {
    WriteBytes(ServerFolder() + "www11\\port-answer.txt", text);
  }
  std::string Saved(const std::string& name) { return ReadBytes(programFolder_ + name); }
  // After a held download: the file is held under its final name, refused
  // to any other writer, and let go of (so the test can read it).
  bool LetGoOfHeld(const std::string& name) {
    // True only if the path is registered as held and a writer that shares everything is still
    // refused. The probe handle is closed if it opened anyway, and the hold is let go whatever the
    // result, so Saved can read the file afterwards.
    const std::string path = programFolder_ + name;
    const bool held = FindHeld(path) != nullptr;
    const HANDLE other = CreateFileA(path.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    ReleaseHeld(path);
    return held && other == INVALID_HANDLE_VALUE;
  }
};

// The package exists only on the third host, so all three attempts appear in the log. The file is
// asked for in lower case, with .7z turned into .rar, and no .tmp file is left behind.
TEST_F(DownloadFileTest, AttemptsGoToTheThreeHostsInOrder) {
  const std::string package = Package(5000, 'g');
  WriteBytes(ServerFolder() + "www13\\dowfile\\game.rar", package);
  EXPECT_TRUE(DownloadFile("Game.7z", "游戏包"));
  EXPECT_TRUE(Saved("Game.7z") == package);
  EXPECT_EQ(GetFileAttributesA((programFolder_ + "Game.7z.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(InstallPage, WizardPage::Downloading);
  EXPECT_EQ(PageHeading, "游戏包");
  EXPECT_EQ(DownloadName, "Game.7z");

  const std::vector<std::string> log = AccessLog();
  ASSERT_EQ(log.size(), 3u);
  const std::string first = "127.0.1.11 GET /port.php?c=do&a=Game.7z&b=";
  ASSERT_EQ(log[0].rfind(first, 0), 0u) << log[0];
  // The check value runs from just after "b=" up to the next space in the log line.
  const std::string value =
      log[0].substr(first.size(), log[0].find(' ', first.size()) - first.size());
  EXPECT_TRUE(CheckValueFits("Game.7z", static_cast<int32_t>(std::atol(value.c_str())))) << value;
  EXPECT_EQ(log[1], "127.0.1.12 GET /dowfile/game.rar HTTP/1.0");
  EXPECT_EQ(log[2], "127.0.1.13 GET /dowfile/game.rar HTTP/1.0");
}

// An .EXE name is looked up in lower case as a .jpg below pipei. The second host has it, so the
// third host is never asked and the log has two lines.
TEST_F(DownloadFileTest, ProgramFilesGoBelowPipeiAsPictures) {
  const std::string program = Package(3000, 'e');
  WriteBytes(ServerFolder() + "www12\\dowfile\\pipei\\tool.jpg", program);
  EXPECT_TRUE(DownloadFile("TOOL.EXE", "工具"));
  EXPECT_TRUE(Saved("TOOL.EXE") == program);
  const std::vector<std::string> log = AccessLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "127.0.1.12 GET /dowfile/pipei/tool.jpg HTTP/1.0");
}

TEST_F(DownloadFileTest, IndirectionReplacesTheAnswer) {
  const std::string package = Package(4000, 'i');
  WriteBytes(ServerFolder() + "www12\\real.bin", package);
  std::string answer =
      "<html><meta http-equiv=\"refresh\" content=\"0;URL=http://127.0.1.12/real.bin\">";
  // Padding the answer to 120 bytes with spaces keeps it above the smallest size that is searched
  // for "URL=".
  answer.resize(120, ' ');
  Answer(answer);
  // The same answer works both with and without holding, and each run asks the port page and then
  // the indirected address, nothing else.
  for (const bool held : {false, true}) {
    ClearAccessLog();
    EXPECT_TRUE(DownloadFile("Game.7z", "游戏包", nullptr, held)) << held;
    if (held) {
      EXPECT_TRUE(LetGoOfHeld("Game.7z"));
    }
    EXPECT_TRUE(Saved("Game.7z") == package) << held;
    const std::vector<std::string> log = AccessLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "127.0.1.12 GET /real.bin HTTP/1.0");
  }
}

// The 30-byte answer is followed, giving two requests. Cut to 29 bytes, it still holds "URL=" and
// a quote, but it is not followed, so the second request goes to the second host's dowfile\b.rar.
TEST_F(DownloadFileTest, AnswerOf30BytesIsExaminedAnd29BytesFail) {
  const std::string package = Package(2000, 'r');
  WriteBytes(ServerFolder() + "www12\\r.bin", package);
  const std::string thirty = "URL=http://127.0.1.12/r.bin\"..";
  ASSERT_EQ(thirty.size(), 30u);
  Answer(thirty);
  EXPECT_TRUE(DownloadFile("a.7z", "a"));
  EXPECT_TRUE(Saved("a.7z") == package);
  EXPECT_EQ(AccessLog().size(), 2u);

  ClearAccessLog();
  Answer(thirty.substr(0, 29));
  WriteBytes(ServerFolder() + "www12\\dowfile\\b.rar", package);
  EXPECT_TRUE(DownloadFile("b.7z", "b"));
  const std::vector<std::string> log = AccessLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "127.0.1.12 GET /dowfile/b.rar HTTP/1.0");
}

// With "URL=" but no closing quote, the answer's bytes are saved as the file itself and only one
// request is made.
TEST_F(DownloadFileTest, AnswerWithoutQuoteIsTheFileItself) {
  const std::string answer = "this answer says URL=somewhere but has no quote at all";
  Answer(answer);
  EXPECT_TRUE(DownloadFile("c.7z", "c"));
  EXPECT_EQ(Saved("c.7z"), answer);
  EXPECT_EQ(AccessLog().size(), 1u);
}

TEST_F(DownloadFileTest, ExistingFileOfTheFinalNameIsReplaced) {
  const std::string package = Package(1500, 'd');
  WriteBytes(ServerFolder() + "www12\\dowfile\\d.rar", package);
  for (const bool held : {false, true}) {
    WriteBytes(programFolder_ + "d.7z", "an older package");
    EXPECT_TRUE(DownloadFile("d.7z", "d", nullptr, held)) << held;
    if (held) {
      EXPECT_TRUE(LetGoOfHeld("d.7z"));
    }
    EXPECT_TRUE(Saved("d.7z") == package) << held;
  }
}

// With no host holding the file, neither the final nor the .tmp name exists, no hold is kept on
// the .tmp, all three hosts are asked and the abort flag stays 0.
TEST_F(DownloadFileTest, NoHostHasTheFile) {
  for (const bool held : {false, true}) {
    ClearAccessLog();
    EXPECT_FALSE(DownloadFile("none.7z", "none", nullptr, held)) << held;
    for (const char* name : {"none.7z", "none.7z.tmp"}) {
      EXPECT_EQ(GetFileAttributesA((programFolder_ + name).c_str()), INVALID_FILE_ATTRIBUTES)
          << name << " " << held;
    }
    EXPECT_FALSE(FindHeld(programFolder_ + "none.7z.tmp"));
    EXPECT_EQ(AccessLog().size(), 3u);
    EXPECT_EQ(AbortFlag, 0);
  }
}

TEST_F(DownloadFileTest, ProgressMessageWritesTheStatusLineAndBar) {
  DownloadName = "name";
  // The message carries 1048577 bytes done of 2097152. Divided by 1024 these show as 1024KB and
  // 2048KB, and 1048577/2097152 is 0.5000005, shown as 50.00% with the bar at 50.
  SendMessageA(window_, WM_DOWNLOAD_PROGRESS, 1048577, 2097152);
  char label[256] = {};
  GetWindowTextA(ProgressLabel, label, sizeof label);
  EXPECT_STREQ(label, "下载【name】中..完成:1024KB(50.00%)/共:2048KB");
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETPOS, 0, 0), 50);
  // The handler returns 0 for its own message and for any other message.
  EXPECT_EQ(OnDownloadProgress(window_, WM_DOWNLOAD_PROGRESS, 1, 1), 0);
  EXPECT_EQ(OnDownloadProgress(window_, WM_USER + 1, 1, 1), 0);
}

}  // namespace
}  // namespace orvane::net_test
