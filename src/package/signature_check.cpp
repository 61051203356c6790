#include "package/signature_check.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/text.h"
#include "base/win/handles.h"
#include "net/held_file.h"
#include "package/cng_functions.h"
#include "package/cng_sha256.h"
#include "package/download_digest.h"
#include "package/info_block.h"
#include "package/signature_format.h"
#include "wizard/wizard_window.h"

namespace orvane {

namespace {

constexpr DWORD kReadBlock = 1 << 20;
constexpr ULONG kP256CoordinateSize = 32;

struct AlgorithmCloser {
  void operator()(BCRYPT_ALG_HANDLE h) const { Cng()->closeAlgorithmProvider(h, 0); }
};
struct KeyCloser {
  void operator()(BCRYPT_KEY_HANDLE h) const { Cng()->destroyKey(h); }
};
using UniqueAlgorithm = std::unique_ptr<void, AlgorithmCloser>;
using UniqueKey = std::unique_ptr<void, KeyCloser>;

UniqueAlgorithm OpenAlgorithm(LPCWSTR name) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!Cng() || !BCRYPT_SUCCESS(Cng()->openAlgorithmProvider(&handle, name, nullptr, 0))) {
    return nullptr;
  }
  return UniqueAlgorithm(handle);
}

// SHA-256 of the file's first `size` bytes.
std::optional<Sha256Digest> HashFilePrefix(const HeldFile& file, uint64_t size) {
  CngSha256 hash;
  std::vector<UCHAR> buffer(kReadBlock);
  for (uint64_t done = 0; done < size;) {
    const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(kReadBlock, size - done));
    if (!file.ReadAt(done, buffer.data(), chunk) || !hash.Add(buffer.data(), chunk)) {
      return std::nullopt;
    }
    done += chunk;
  }
  return hash.Finish();
}

// The digest and signature are copies: the call takes non-const buffers.
bool SignedBy(const PublicKeyBytes& key, Sha256Digest digest, SignatureBytes signature) {
  const auto algorithm = OpenAlgorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!algorithm) return false;
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + key.size());
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kP256CoordinateSize};
  std::copy_n(reinterpret_cast<const UCHAR*>(&header), sizeof header, blob.begin());
  std::copy(key.begin(), key.end(), blob.begin() + sizeof header);
  BCRYPT_KEY_HANDLE rawKey = nullptr;
  if (!BCRYPT_SUCCESS(Cng()->importKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &rawKey,
                                           blob.data(), static_cast<ULONG>(blob.size()), 0))) {
    return false;
  }
  const UniqueKey publicKey(rawKey);
  return BCRYPT_SUCCESS(Cng()->verifySignature(publicKey.get(), nullptr, digest.data(),
                                               static_cast<ULONG>(digest.size()), signature.data(),
                                               static_cast<ULONG>(signature.size()), 0));
}

// The digest taken while the file arrived. It stands for the file only
// when the wizard has held the file since it made it, so that no other
// program can have written a byte of it, and the file is as long as what
// came; anything else sends the caller to the file itself.
std::optional<Sha256Digest> StreamedDigest(DownloadDigest* streamed, const HeldFile& file,
                                           uint64_t size, uint64_t signedSize) {
  if (!streamed || !file.heldSinceMade() || streamed->Total() != size) return std::nullopt;
  const std::string& held = streamed->HeldTail();
  std::string onDisk(held.size(), '\0');
  if (!file.ReadAt(size - held.size(), onDisk.data(), static_cast<uint32_t>(onDisk.size())) ||
      onDisk != held) {
    return std::nullopt;
  }
  return streamed->DigestOf(signedSize);
}

std::optional<SignedRange> FindSignature(const HeldFile& file, uint64_t size, SignatureForm form) {
  const uint64_t tailSize =
      std::min<uint64_t>(size, std::max<uint64_t>(kInfoBlockTailSize, kSignatureTrailerSize));
  std::string tail(static_cast<size_t>(tailSize), '\0');
  if (!file.ReadAt(size - tailSize, tail.data(), static_cast<uint32_t>(tailSize))) {
    return std::nullopt;
  }
  return form == SignatureForm::kPackageLine ? LocateSignatureLine(size, tail)
                                             : LocateSignatureTrailer(size, tail);
}

bool SignatureHolds(const HeldFile& file, SignatureForm form, DownloadDigest* streamed) {
  const auto keys = ParsePublicKeys(TrustedPackageKeys);
  if (!keys || keys->empty()) return false;
  const uint64_t size = file.Size();
  const auto range = FindSignature(file, size, form);
  if (!range) return false;
  auto digest = StreamedDigest(streamed, file, size, range->signedSize);
  if (!digest) digest = HashFilePrefix(file, range->signedSize);
  if (!digest) return false;
  return std::any_of(keys->begin(), keys->end(), [&](const PublicKeyBytes& key) {
    return SignedBy(key, *digest, range->signature);
  });
}

}  // namespace

bool SignedBuild() {
  return !TrimBlanks(TrustedPackageKeys).empty();
}

bool CheckFileSignature(const std::string& path, SignatureForm form, DownloadDigest* streamed) {
  if (!SignedBuild()) return true;
  // A download the wizard holds already is checked through that hold; any
  // other file is held from now on. No sharing for writing or deletion:
  // the bytes checked stay the bytes read until the hold ends.
  if (!FindHeld(path)) KeepHeld(HeldFile::Open(path));
  const HeldFile& file = *FindHeld(path);
  const bool valid = file && SignatureHolds(file, form, streamed);
  // A file that fails is not held: the caller deletes it.
  if (!valid) ReleaseHeld(path);
  return valid;
}

DownloadDigest* DigestIfSigned(std::optional<DownloadDigest>& slot) {
  if (!SignedBuild()) return nullptr;
  slot.emplace();
  return &*slot;
}

bool SignedFileHeld(const std::string& path) {
  return SignedBuild() && FindHeld(path);
}

void ReleaseSignedFile(const std::string& path) {
  ReleaseHeld(path);
}

void ShowSignatureFailureBox(const std::string& fileName) {
  const std::string text = fileName +
                           "\r\n\r\n文件校验失败！！！\r\n\r\n此文件可能已被改动，或在下载中损坏，"
                           "\r\n为了你的电脑安全，本软件不会使用它。\r\n\r\n   　－－－－感谢你使用"
                           "【Orvane软件】";
  MessageBoxA(WizardHandle, text.c_str(), "软件安装", MB_OK | MB_ICONERROR);
}

}  // namespace orvane
