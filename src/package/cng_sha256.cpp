/*
 * Wraps one SHA-256 hash taken through the Cng() table. The constructor opens the provider and
 * creates the hash inside a buffer it sizes itself, Add feeds bytes in, and Finish yields the
 * digest once. Any failed step sets failed_, and after that Add and Finish do nothing and report
 * failure.
 */
#include "package/cng_sha256.h"

#include <algorithm>

#include "package/cng_functions.h"

namespace orvane {

CngSha256::CngSha256() {
  cng_ = Cng();
  if (!cng_) {
    failed_ = true;
    return;
  }
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  DWORD objectSize = 0;
  ULONG got = 0;
  if (!BCRYPT_SUCCESS(
          cng_->openAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    failed_ = true;
    return;
  }
  algorithm_ = algorithm;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(cng_->getProperty(algorithm, BCRYPT_OBJECT_LENGTH,
                                        reinterpret_cast<PUCHAR>(&objectSize), sizeof objectSize,
                                        &got, 0))) {
    failed_ = true;
    return;
  }
  // Sized to the object length the provider reports, because createHash builds the hash inside
  // this buffer rather than allocating its own.
  object_.resize(objectSize);
  if (!BCRYPT_SUCCESS(cng_->createHash(algorithm, &hash, object_.data(),
                                       static_cast<ULONG>(object_.size()), nullptr, 0, 0))) {
    failed_ = true;
    return;
  }
  hash_ = hash;
}

CngSha256::~CngSha256() {
  // The object's memory goes only after its handle.
  if (hash_) cng_->destroyHash(hash_);
  if (algorithm_) cng_->closeAlgorithmProvider(algorithm_, 0);
}

bool CngSha256::Add(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (!failed_ && size > 0) {
    // hashData takes a ULONG length, so large inputs go in pieces of at most 1 GiB: 3 GiB is
    // hashed as three 1 GiB calls.
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
    failed_ = !BCRYPT_SUCCESS(cng_->hashData(hash_, const_cast<PUCHAR>(bytes), chunk, 0));
    bytes += chunk;
    size -= chunk;
  }
  return !failed_;
}

std::optional<Sha256Digest> CngSha256::Finish() {
  if (failed_) return std::nullopt;
  failed_ = true;  // a finished hash takes nothing more
  Sha256Digest digest{};
  if (!BCRYPT_SUCCESS(
          cng_->finishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace orvane
