// The worker's response handling over a played-back socket layer: the
// cases that need exact block boundaries or a controlled clock.
#include <gtest/gtest.h>

#include "loopback_servers.h"
#include "net/http_worker.h"
#include "net/network_state.h"
#include "scripted_socket_seam.h"

namespace orvane {
namespace {

using testing::ScriptedConnection;
using testing::ScriptedSocketSeam;

// Records one progress callback, with the position and announced length exactly as the worker
// passed them.
struct Progress {
  uint32_t position;
  int32_t announced;
};

class WorkerScriptedTest : public ::testing::Test {
 protected:
  // Each test starts with the network marked as started and checks that the worker sets it back to
  // idle.
  void SetUp() override { NetworkState = kNetworkStarted; }

  // Runs one download over the scripted seam and returns the request with its results filled in.
  // With no output path the body comes back as resultText; with a path it is written to the file
  // and resultText is "ok".
  DownloadRequest Run(const std::string& url, const std::string& outputPath = "",
                      HeldOutput* held = nullptr) {
    DownloadRequest request;
    request.url = url;
    request.outputPath = outputPath;
    request.heldOutput = held;
    DownloadHooks hooks;
    // The fake clock hands out times_ in order and keeps repeating the last value once only one is
    // left; with no times, every call reads 0.
    hooks.nowMs = [this] {
      const uint32_t now = times_.empty() ? 0 : times_.front();
      if (times_.size() > 1) times_.erase(times_.begin());
      return now;
    };
    // Each call is appended to progress_ for the test to inspect afterwards.
    hooks.progress = [this](uint32_t position, int32_t announced) {
      progress_.push_back({position, announced});
    };
    RunDownload(request, seam_, hooks);
    return request;
  }

  ScriptedSocketSeam seam_;
  std::vector<uint32_t> times_;
  std::vector<Progress> progress_;
};

// The status line, the length header and the closing CRLF CRLF are all cut mid-token. The worker
// must gather blocks up to the blank line before it reads the length, and the body bytes that
// share a block with the header still count toward the 10.
TEST_F(WorkerScriptedTest, HeaderSplitOverBlocksIsGatheredFirst) {
  seam_.connections.push_back(ScriptedConnection{
      {"HTTP/1.", "1 200 OK\r\nContent-Le", "ngth: 10\r\n", "\r", "\n0123", "456789"}});
  const DownloadRequest r = Run("http://h/x");
  EXPECT_EQ(r.resultText, "0123456789");
  EXPECT_EQ(r.announcedLength, 10);
  EXPECT_EQ(r.errorText, "");
  EXPECT_EQ(NetworkState.load(), kNetworkIdle);
  // Exactly one seam clean-up per run.
  EXPECT_EQ(seam_.cleanUps, 1);
}

// A header line of over 20000 bytes is given up before its end arrives, leaving no announced
// length and no text.
TEST_F(WorkerScriptedTest, OversizedHeaderIsRefused) {
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a'), "\r\n\r\nbody"}});
  const DownloadRequest r = Run("http://h/x");
  EXPECT_EQ(r.announcedLength, 0);
  EXPECT_EQ(r.resultText, "");
}

TEST_F(WorkerScriptedTest, HeaderEndedByCloseIsJudgedAsItIs) {
  // A 200 whose header never ends: a body of nothing, length unknown.
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.0 200 OK\r\n"}});
  const DownloadRequest r = Run("http://h/x");
  // An unknown length is reported as 1; the tests below use 0 for a failed transfer.
  EXPECT_EQ(r.announcedLength, 1);
  EXPECT_EQ(r.resultText, "");
  // One that declares a length still owes its body: asked for again.
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n"}});
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.0 206 P\r\n\r\nabcd"}});
  // The cut-off header announced 4 bytes and none arrived, so a second request asks for the range
  // from byte 0, and the 206 body is kept.
  EXPECT_EQ(Run("http://h/x").resultText, "abcd");
  EXPECT_NE(seam_.requests.back().find("Range: bytes=0-"), std::string::npos);
}

TEST_F(WorkerScriptedTest, ResumeInTextModeAppendsTheBodyOnce) {
  // The first connection delivers 3 of the 8 bytes and then fails. The resume asks for byte 3
  // onward, and the 206 range 3-7 is appended, giving all 8.
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nabc"}, IoStatus::kFailed});
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 206 Partial\r\nContent-Range: bytes 3-7/8\r\n\r\ndefgh"}});
  const DownloadRequest r = Run("http://h/feed");
  EXPECT_EQ(r.resultText, "abcdefgh");
  ASSERT_EQ(seam_.requests.size(), 2u);
  EXPECT_NE(seam_.requests[1].find("\r\nRange: bytes=3-\r\n"), std::string::npos);
}

TEST_F(WorkerScriptedTest, RangeIgnoredByTheServerStartsTheTextAgain) {
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabc"}, IoStatus::kTimedOut});
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n", "abcdef"}});
  // A 200 in answer to the resume means the whole body is coming again. The text restarts rather
  // than being appended, so the result is not abcabcdef.
  EXPECT_EQ(Run("http://h/feed").resultText, "abcdef");
}

TEST_F(WorkerScriptedTest, BodyThatLooksLikeAStatusLineIsData) {
  const std::string lookalike = "HTTP/1.1 200 OK\r\n\r\n";
  seam_.connections.push_back(ScriptedConnection{
      {"HTTP/1.1 200 OK\r\nContent-Length: 57\r\n\r\n", lookalike, lookalike}, IoStatus::kFailed});
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.1 206 P\r\n\r\n", lookalike}});
  EXPECT_EQ(Run("http://h/x").resultText, lookalike + lookalike + lookalike);
}

TEST_F(WorkerScriptedTest, ResetOneByteBeforeTheEndIsResumed) {
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabc"}, IoStatus::kFailed});
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.1 206 P\r\n\r\nd"}});
  // Even a single missing byte is fetched with a second request.
  EXPECT_EQ(Run("http://h/x").resultText, "abcd");
  EXPECT_EQ(seam_.requests.size(), 2u);
}

TEST_F(WorkerScriptedTest, ResumeAtTheWrongOffsetIsNotWritten) {
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"}, IoStatus::kFailed});
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 206 P\r\nContent-Range: bytes 0-3/4\r\n\r\nabcd"}});
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 206 P\r\nContent-Range: bytes 2-3/4\r\n\r\ncd"}});
  EXPECT_EQ(Run("http://h/x").resultText, "abcd");
  EXPECT_EQ(seam_.requests.size(), 3u);
}

TEST_F(WorkerScriptedTest, ReconnectsAreBounded) {
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab"}, IoStatus::kFailed});
  // After the first failure every reconnect gets a 503.
  for (int i = 0; i < 30; ++i) {
    seam_.connections.push_back(ScriptedConnection{{"HTTP/1.1 503 Busy\r\n\r\n"}});
  }
  const DownloadRequest r = Run("http://h/x");
  EXPECT_EQ(r.announcedLength, 0);
  // Requests stop at one plus maxReconnects, and the transfer ends as a failure with no announced
  // length.
  EXPECT_EQ(seam_.requests.size(), 1u + DownloadLimits{}.maxReconnects);
}

TEST_F(WorkerScriptedTest, TextBodyOverItsCapIsAPlainFailure) {
  // One byte over maxTextBytes, sent without a length.
  const std::string body(DownloadLimits{}.maxTextBytes + 1, 'x');
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.0 200 OK\r\n\r\n", body}});
  const DownloadRequest r = Run("http://h/feed");
  EXPECT_EQ(r.resultText, "");
  // The oversized text fails without an error text, so it shows only through the announced length
  // of 0.
  EXPECT_EQ(r.errorText, "");
  EXPECT_EQ(r.announcedLength, 0);
}

TEST_F(WorkerScriptedTest, FailedTextTransferHandsBackNothing) {
  // Without a length a reset cuts the body short: no half feed.
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.0 200 OK\r\n\r\n$Orvane$12"}, IoStatus::kFailed});
  EXPECT_EQ(Run("http://h/feed").resultText, "");
  // With no announced length, nothing is resumed: a single request.
  EXPECT_EQ(seam_.requests.size(), 1u);
}

TEST_F(WorkerScriptedTest, ExceptionInsideTheWorkerIsAFailedTransfer) {
  testing::TempFolder folder;
  const std::string path = folder.File("thrown.bin");
  // The seam throws while the body is being received.
  seam_.throwAtReceive = 2;
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", "def"}});
  const DownloadRequest r = Run("http://h/x", path);
  EXPECT_EQ(r.resultText, "");
  EXPECT_EQ(r.announcedLength, 0);
  // The worker catches the exception, removes the partial file, cleans up the seam once and
  // returns to idle.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(seam_.cleanUps, 1);
  EXPECT_EQ(NetworkState.load(), kNetworkIdle);
}

TEST_F(WorkerScriptedTest, ProgressIsPostedAtOnceThenAfterMoreThan300Ms) {
  testing::TempFolder folder;
  const std::string path = folder.File("out.bin");
  // The first write is posted at once. After that, a post needs more than 300 ms since the last
  // one, so these times allow only one middle post, after the fourth byte, and a final post at the
  // end.
  times_ = {5, 100, 305, 306, 700};
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\na", "b", "c", "d", "e"}});
  const DownloadRequest r = Run("http://h/x", path);
  EXPECT_EQ(r.resultText, "ok");
  EXPECT_EQ(testing::ReadFile(path), "abcde");
  ASSERT_EQ(progress_.size(), 3u);
  // Positions are the bytes written plus one, so the final post reads 6 for a 5-byte body.
  EXPECT_EQ(progress_[0].position, 2u);  // bytes written + 1
  EXPECT_EQ(progress_[1].position, 5u);
  EXPECT_EQ(progress_[2].position, 6u);
  EXPECT_EQ(progress_[2].announced, 5);
}

TEST_F(WorkerScriptedTest, EmptyBodyStillLeavesTheFile) {
  testing::TempFolder folder;
  const std::string path = folder.File("empty.bin");
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.1 200 OK\r\n\r\n"}});
  // A 200 with neither length nor body still creates the output file.
  EXPECT_EQ(Run("http://h/x", path).resultText, "ok");
  EXPECT_TRUE(std::filesystem::exists(path));
  // No bytes were written, so nothing is posted as progress.
  EXPECT_TRUE(progress_.empty());
}

// A file the caller holds: the worker writes through it, empties it to
// start again or to leave nothing of a failure, and never opens, makes or
// removes anything by the path.
struct HeldBytes : HeldOutput {
  // Empties the bytes and counts the call, so a test can see when the worker restarted or
  // discarded the body.
  bool Truncate() override {
    bytes.clear();
    ++truncations;
    return true;
  }
  // Appends, like a file written at its end, and never fails.
  bool WriteAll(std::string_view data) override {
    bytes += data;
    return true;
  }
  std::string bytes;
  int truncations = 0;
};

TEST_F(WorkerScriptedTest, HeldFileTakesTheBodyAndIsEmptiedNotRemoved) {
  testing::TempFolder folder;
  const std::string path = folder.File("held.bin");
  {  // a server that ignores the resume: the body starts again
    seam_.connections.push_back(
        ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"}, IoStatus::kFailed});
    seam_.connections.push_back(
        ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd"}});
    HeldBytes held;
    EXPECT_EQ(Run("http://h/x", path, &held).resultText, "ok");
    EXPECT_EQ(held.bytes, "abcd");
    // At least two truncations, one of them for the restart after the ignored resume.
    EXPECT_GE(held.truncations, 2);
  }
  {  // cut short for good: nothing of it stays
    // Eleven failing connections use up the reconnects. The held bytes are emptied, and nothing is
    // removed by path.
    seam_.connections.assign(
        11,
        ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"}, IoStatus::kFailed});
    HeldBytes held;
    EXPECT_EQ(Run("http://h/x", path, &held).resultText, "");
    EXPECT_EQ(held.bytes, "");
  }
  // Neither block ever created the path itself.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(WorkerScriptedTest, StopRequestSurvivesTheWorkerStages) {
  NetworkState = kNetworkStopRequested;
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.1 200 OK\r\n\r\nabc"}});
  const DownloadRequest r = Run("http://h/x");
  // A stop that is already requested is seen before any request is sent, yet the worker still sets
  // the state back to idle with no error text.
  EXPECT_TRUE(seam_.requests.empty());
  EXPECT_EQ(r.announcedLength, 0);
  EXPECT_EQ(r.errorText, "");
  EXPECT_EQ(NetworkState.load(), kNetworkIdle);
}

TEST_F(WorkerScriptedTest, FailuresBeforeTheRequestCarryTheirTexts) {
  seam_.startFails = true;
  EXPECT_EQ(Run("http://h/x").errorText, "初始化 WinSock 失败！！");
  // The seam never started, so there is nothing to clean up.
  EXPECT_EQ(seam_.cleanUps, 0);
  seam_.startFails = false;
  // A blank host is refused as an invalid address before any connect.
  EXPECT_EQ(Run("http:// /x").errorText, "网址无效!!");
  // No scripted connection: the connect fails with the platform's code.
  EXPECT_EQ(Run("http://h/x").errorText, " 连接到主机出错:10061\r\n可能被杀毒软件拦截了");
  // The lookup failure has no text.
  const DownloadRequest unknown = Run("http://unknown.invalid/x");
  EXPECT_EQ(unknown.errorText, "");
  // None of these four runs got as far as sending a request.
  EXPECT_TRUE(seam_.requests.empty());
}

TEST_F(WorkerScriptedTest, FailedResumeConnectNamesTheResume) {
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nab"}, IoStatus::kFailed});
  // Only the reconnect fails to connect, and the message gains a prefix naming it as the resume.
  EXPECT_EQ(Run("http://h/x").errorText, "续传 连接到主机出错:10061\r\n可能被杀毒软件拦截了");
}

TEST_F(WorkerScriptedTest, RedirectionsFollowTheLocation) {
  seam_.connections.push_back(
      ScriptedConnection{{"HTTP/1.1 301 Moved\r\nLocation: http://other/y\r\n\r\n"}});
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.1 302 Found\r\nLocation: z/w\r\n\r\n"}});
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.0 302 Found\r\n\r\n"}});
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.0 200 OK\r\n\r\nroot"}});
  // A full Location switches host and path. A relative one is placed under the root of the current
  // host, so z/w becomes /z/w. A 302 without a Location goes to / on that same host.
  EXPECT_EQ(Run("http://h/x").resultText, "root");
  ASSERT_EQ(seam_.requests.size(), 4u);
  EXPECT_EQ(seam_.requests[1].substr(0, 30), "GET /y HTTP/1.0\r\nHost: other\r\n");
  EXPECT_EQ(seam_.requests[2].substr(0, 32), "GET /z/w HTTP/1.0\r\nHost: other\r\n");
  EXPECT_EQ(seam_.requests[3].substr(0, 29), "GET / HTTP/1.0\r\nHost: other\r\n");
}

TEST_F(WorkerScriptedTest, LocationInTheBodyIsNotARedirection) {
  seam_.connections.push_back(ScriptedConnection{
      {"HTTP/1.1 302 Found\r\nContent-Length: 30\r\n\r\nLocation: /elsewhere\r\n"}});
  seam_.connections.push_back(ScriptedConnection{{"HTTP/1.0 200 OK\r\n\r\nroot"}});
  Run("http://h/x");
  ASSERT_EQ(seam_.requests.size(), 2u);
  // The Location line sits in the body after the blank line, so it is ignored and the 302 falls
  // back to the root path.
  EXPECT_EQ(seam_.requests[1].substr(0, 16), "GET / HTTP/1.0\r\n");
}

}  // namespace
}  // namespace orvane
