#include "package/cng_functions.h"

#include "base/win/system_library.h"

namespace orvane {

namespace {

template <typename Function>
bool Find(const char* entry, Function* function) {
  *function = SystemEntry<Function>("bcrypt.dll", entry);
  return *function != nullptr;
}

}  // namespace

const CngFunctions* Cng() {
  // Digests are taken on a thread of their own too; the first call makes
  // the table once.
  static const CngFunctions* const found = []() -> const CngFunctions* {
    static CngFunctions f{};
    const bool complete =
        Find("BCryptOpenAlgorithmProvider", &f.openAlgorithmProvider) &&
        Find("BCryptCloseAlgorithmProvider", &f.closeAlgorithmProvider) &&
        Find("BCryptGetProperty", &f.getProperty) && Find("BCryptCreateHash", &f.createHash) &&
        Find("BCryptHashData", &f.hashData) && Find("BCryptFinishHash", &f.finishHash) &&
        Find("BCryptDestroyHash", &f.destroyHash) &&
        Find("BCryptImportKeyPair", &f.importKeyPair) &&
        Find("BCryptVerifySignature", &f.verifySignature) &&
        Find("BCryptDestroyKey", &f.destroyKey);
    return complete ? &f : nullptr;
  }();
  return found;
}

}  // namespace orvane
