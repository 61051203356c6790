/*
 * Reads, checks and writes signatures at a file's end. ReadFileEnd supplies the size and last
 * bytes that each command starts from. FindSignature picks a package's signature line or a plain
 * file's trailer, and the signed range is hashed from the file itself. Appends go through
 * AppendChecked, which truncates back on failure.
 */
#include "signature_commands.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "base/text.h"
#include "package/info_block.h"
#include "tool_files.h"

namespace orvane::tools {

namespace {

// The signature a file carries, read the way the wizard reads it: a file
// with an information block is a package and is signed by its last line;
// any other file by its trailer.
struct FoundSignature {
  // kind names the signature that was looked for and is reused in messages; range is empty when
  // none well-formed was found.
  std::string_view kind;
  std::optional<SignedRange> range;
};

// Once LocateInfoBlock finds a block, only the signature line is sought, and any trailer is
// ignored.
FoundSignature FindSignature(const FileEnd& end) {
  if (LocateInfoBlock(end.size, end.bytes)) {
    return {"signature line", LocateSignatureLine(end.size, end.bytes)};
  }
  return {"signature trailer", LocateSignatureTrailer(end.size, end.bytes)};
}

// Hashes only the first size bytes, which is the signed range, not the whole file.
std::optional<Sha256Digest> DigestOfFile(const std::string& path, uint64_t size) {
  Sha256 hash;
  if (!hash.AddFile(path, size)) return std::nullopt;
  return hash.Finish();
}

std::string Unsigned(const std::string& path, std::string_view kind) {
  return kind == "signature line" ? path + " carries an information block without a valid " +
                                        "signature line as its last line"
                                  : path + " ends in no signature trailer";
}

}  // namespace

int Fail(const std::string& message, int code) {
  std::cerr << "orvane-stamp: " << message << "\n";
  return code;
}

// Opens at the end so tellg gives the size. A failed open, a failed tellg or a short read yields
// none.
std::optional<FileEnd> ReadFileEnd(const std::string& path, size_t maxBytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  const std::streamoff size = file.tellg();
  if (size < 0) return std::nullopt;
  FileEnd end;
  end.size = static_cast<uint64_t>(size);
  // Clamps the read to the file size, so a 100-byte file with maxBytes 4096 is read whole from
  // offset 0.
  end.bytes.resize(static_cast<size_t>(std::min<uint64_t>(end.size, maxBytes)));
  file.seekg(size - static_cast<std::streamoff>(end.bytes.size()));
  file.read(end.bytes.data(), static_cast<std::streamsize>(end.bytes.size()));
  if (static_cast<size_t>(file.gcount()) != end.bytes.size()) return std::nullopt;
  return end;
}

bool SignatureHolds(const std::string& path, EVP_PKEY& key, std::string& error) {
  const auto end = ReadFileEnd(path, kInfoBlockTailSize);
  if (!end) {
    error = "cannot read " + path;
    return false;
  }
  const FoundSignature found = FindSignature(*end);
  if (!found.range) {
    error = Unsigned(path, found.kind);
    return false;
  }
  const auto digest = DigestOfFile(path, found.range->signedSize);
  if (!digest || !VerifyDigest(key, *digest, found.range->signature)) {
    error = "the " + std::string(found.kind) + " of " + path + " does not hold for the key";
    return false;
  }
  return true;
}

// error must be empty on entry, because any text in it counts as failure and the file is cut back.
bool AppendChecked(const std::string& path, uint64_t oldSize, std::string_view bytes, EVP_PKEY* key,
                   std::string& error) {
  {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) error = "cannot append to " + path;
  }
  // SignatureHolds rereads the file's new end, so this checks the bytes actually written.
  if (error.empty() && key) SignatureHolds(path, *key, error);
  if (error.empty()) return true;
  // Half an append, or a signature that does not hold, must not be
  // published by mistake.
  std::error_code ignored;
  std::filesystem::resize_file(path, oldSize, ignored);
  return false;
}

// The public key is printed only after the private key file has been written.
int MakeKey(const std::string& privateKeyPath) {
  std::string error;
  const Pkey key = GenerateSigningKey(error);
  const auto publicKey = key ? PublicKeyOf(*key, error) : std::nullopt;
  if (!publicKey || !WritePrivateKeyFile(*key, privateKeyPath, error)) return Fail(error);
  std::cout << FormatPublicKey(*publicKey) << "\n";
  return kExitOk;
}

int ShowPublicKey(const std::string& privateKeyPath) {
  std::string error;
  const Pkey key = ReadPrivateKeyFile(privateKeyPath, error);
  const auto publicKey = key ? PublicKeyOf(*key, error) : std::nullopt;
  if (!publicKey) return Fail(error);
  std::cout << FormatPublicKey(*publicKey) << "\n";
  return kExitOk;
}

// Refuses packages and files that already end in a trailer. It then signs the whole current file
// and appends with the key, so the new trailer is either verified or removed.
bool AppendSignatureTrailer(const std::string& path, EVP_PKEY& key, std::string& error) {
  const auto end = ReadFileEnd(path, kInfoBlockTailSize);
  if (!end) {
    error = "cannot read " + path;
    return false;
  }
  // The wizard would look for a package's signature in its block, never
  // in a trailer after it.
  if (LocateInfoBlock(end->size, end->bytes)) {
    error = path + " carries an information block; sign a package with write --sign-key";
    return false;
  }
  if (LocateSignatureTrailer(end->size, end->bytes)) {
    error = path + " already ends in a signature trailer";
    return false;
  }
  const auto digest = DigestOfFile(path, end->size);
  if (!digest) {
    error = "cannot read " + path;
    return false;
  }
  const auto signature = SignDigest(key, *digest, error);
  return signature &&
         AppendChecked(path, end->size, FormatSignatureTrailer(*signature), &key, error);
}

int SignWithTrailer(const std::string& path, const std::string& privateKeyPath) {
  std::string error;
  const Pkey key = ReadPrivateKeyFile(privateKeyPath, error);
  if (!key) return Fail(error);
  if (!AppendSignatureTrailer(path, *key, error)) return Fail(error);
  // The signed byte count is the new size minus the fixed trailer size.
  const uint64_t size = std::filesystem::file_size(path);
  std::cout << "signed " << path << ": " << size - kSignatureTrailerSize << " bytes signed, "
            << size << " bytes in all\n";
  return kExitOk;
}

// Converts every key up front, keeping their order so Verify's key numbers match the input. The
// first key that does not convert fails the whole list.
std::optional<std::vector<TrustedKey>> ParseTrustedKeys(std::string_view keysText,
                                                        std::string& error) {
  const auto keys = ParsePublicKeys(keysText);
  if (!keys) {
    error = "public keys are 128 hex digits each, separated by commas";
    return std::nullopt;
  }
  if (keys->empty()) {
    error = "give at least one public key";
    return std::nullopt;
  }
  std::vector<TrustedKey> trusted;
  for (const PublicKeyBytes& bytes : *keys) {
    trusted.push_back({bytes, PublicKeyFromBytes(bytes)});
    if (!trusted.back().key) {
      error = FormatPublicKey(bytes) + " is not a P-256 public key";
      return std::nullopt;
    }
  }
  return trusted;
}

// Drops blank lines and joins the rest as they stand, so a file already in comma form passes
// through unchanged.
std::optional<std::string> ReadPublicKeyFile(const std::string& path) {
  const auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  // One key a line reads as the comma-separated list.
  std::string keys;
  for (std::string line : SplitAt(*text, '\n')) {
    if (line.ends_with('\r')) line.pop_back();
    if (TrimBlanks(line).empty()) continue;
    keys += (keys.empty() ? "" : ",") + line;
  }
  return keys;
}

// Fills the check step by step, so the flags show how far it got. heldBy is set only when a key
// verified.
SignatureCheck CheckSignature(const std::string& path, const std::vector<TrustedKey>& keys) {
  SignatureCheck check;
  const auto end = ReadFileEnd(path, kInfoBlockTailSize);
  if (!end) return check;
  const FoundSignature found = FindSignature(*end);
  check.kind = found.kind;
  check.readable = true;
  if (!found.range) return check;
  check.present = true;
  check.signedSize = found.range->signedSize;
  const auto digest = DigestOfFile(path, found.range->signedSize);
  if (!digest) {
    check.readable = false;
    return check;
  }
  // Keys are tried in order and the first that verifies wins, so a key listed twice is reported at
  // its first place.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (VerifyDigest(*keys[i].key, *digest, found.range->signature)) {
      check.heldBy = i;
      break;
    }
  }
  return check;
}

// Exits with 1 for bad keys or an unreadable file, kExitNotValid for a missing signature or one no
// key holds, and 0 otherwise.
int Verify(const std::string& path, std::string_view keysText) {
  std::string error;
  const auto trusted = ParseTrustedKeys(keysText, error);
  if (!trusted) return Fail(error);
  const SignatureCheck check = CheckSignature(path, *trusted);
  if (!check.readable) return Fail("cannot read " + path);
  if (!check.present) {
    std::cout << "not valid: " << Unsigned(path, check.kind) << "\n";
    return kExitNotValid;
  }
  const std::string what = std::string(check.kind) + " of " + path + " over its first " +
                           std::to_string(check.signedSize) + " bytes";
  // Key numbers are shown counting from 1; for example, heldBy 0 with three keys prints "key 1 of
  // 3".
  if (check.heldBy) {
    std::cout << "valid: the " << what << ", key " << *check.heldBy + 1 << " of " << trusted->size()
              << " (" << FormatPublicKey((*trusted)[*check.heldBy].bytes) << ")\n";
    return kExitOk;
  }
  std::cout << "not valid: the " << what << " holds for no key given (" << trusted->size() << ")\n";
  return kExitNotValid;
}

}  // namespace orvane::tools
