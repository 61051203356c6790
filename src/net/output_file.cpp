/*
 * Writes a download's bytes to one of two targets: a file the caller holds open, fed through a
 * vector buffer that is passed on with WriteAll, or a C stream opened by path that uses the same
 * vector as its stdio buffer. Open empties the target and tells the observer Started, and each
 * successful Write hands the same bytes to Written. Write fails until Open has succeeded. Close
 * flushes, Restart is Close followed by Open, and Discard closes and then empties the held file or
 * removes the path.
 */
#include "net/output_file.h"

namespace orvane {

namespace {
// Large writes keep the number of system calls low: one a received block.
constexpr size_t kWriteBufferBytes = 256 * 1024;
}  // namespace

bool OutputFile::Open() {
  if (held_) {
    buffer_.clear();
    buffer_.reserve(kWriteBufferBytes);
    if (!held_->Truncate()) return false;
    heldOpen_ = true;
  } else {
    file_.reset(std::fopen(path_.c_str(), "wb"));
    if (!file_) return false;
    // The library ignores the size when it allocates the buffer itself.
    buffer_.resize(kWriteBufferBytes);
    std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
  }
  if (observer_) observer_->Started();
  return true;
}

bool OutputFile::Write(std::string_view data) {
  if (!IsOpen()) return false;
  if (held_) {
    // Buffered bytes go out first, so bytes keep their order: with 200 KiB waiting and a 100 KiB
    // block, 300 KiB exceeds 256 KiB, so the 200 KiB are written and the 100 KiB are buffered.
    if (buffer_.size() + data.size() > kWriteBufferBytes && !FlushHeld()) return false;
    // A block at least as large as the buffer is written directly. Any earlier bytes are already
    // out: either the flush above ran, or the buffer was empty.
    if (data.size() >= kWriteBufferBytes) {
      if (!held_->WriteAll(data)) return false;
    } else {
      buffer_.insert(buffer_.end(), data.begin(), data.end());
    }
  } else if (std::fwrite(data.data(), 1, data.size(), file_.get()) != data.size()) {
    return false;
  }
  if (observer_) observer_->Written(data);
  return true;
}

bool OutputFile::FlushHeld() {
  // The buffer is dropped even when the write fails. Only the result reports the loss.
  const bool written = buffer_.empty() || held_->WriteAll({buffer_.data(), buffer_.size()});
  buffer_.clear();
  return written;
}

bool OutputFile::Restart() {
  if (!IsOpen()) return true;
  const bool flushed = Close();
  // Open runs even after a failed close, so the file is still emptied. A lost flush still makes
  // the result false.
  return Open() && flushed;
}

bool OutputFile::Close() {
  if (held_) {
    if (!heldOpen_) return true;
    heldOpen_ = false;
    return FlushHeld();
  }
  if (!file_) return true;
  // ferror catches fwrite failures that the stream recorded earlier. The pointer is released first
  // so that the file is closed only once.
  const bool flushed = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
  std::FILE* raw = file_.release();
  return std::fclose(raw) == 0 && flushed;
}

bool OutputFile::Discard() {
  // The result of Close is not used: Discard reports only whether the download's bytes are gone.
  Close();
  if (held_) return held_->Truncate();
  return RemoveFileIfPresent(path_);
}

bool FileExists(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> probe(std::fopen(path.c_str(), "rb"),
                                                        &std::fclose);
  return probe != nullptr;
}

bool RemoveFileIfPresent(const std::string& path) {
  if (!FileExists(path)) return true;
  // A failed remove still counts as success when the file is gone afterwards.
  return std::remove(path.c_str()) == 0 || !FileExists(path);
}

}  // namespace orvane
