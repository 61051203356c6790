/*
 * Builds one shared table of the ten bcrypt.dll entries the package code calls, on first use, and
 * hands out either the complete table or null. Every later call gets the same answer.
 */
#include "package/cng_functions.h"

#include "base/win/system_library.h"

namespace orvane {

const CngFunctions* Cng() {
  // Digests are taken on a thread of their own too; the first call makes
  // the table once.
  static const CngFunctions* const found = []() -> const CngFunctions* {
    static CngFunctions f{};
    const auto find = [](const char* entry, auto* function) {
      return FindSystemEntry("bcrypt.dll", entry, function);
    };
    // The chain stops at the first entry not found. The partly filled table is then never handed
    // out, because null is returned instead.
    const bool complete =
        find("BCryptOpenAlgorithmProvider", &f.openAlgorithmProvider) &&
        find("BCryptCloseAlgorithmProvider", &f.closeAlgorithmProvider) &&
        find("BCryptGetProperty", &f.getProperty) && find("BCryptCreateHash", &f.createHash) &&
        find("BCryptHashData", &f.hashData) && find("BCryptFinishHash", &f.finishHash) &&
        find("BCryptDestroyHash", &f.destroyHash) &&
        find("BCryptImportKeyPair", &f.importKeyPair) &&
        find("BCryptVerifySignature", &f.verifySignature) &&
        find("BCryptDestroyKey", &f.destroyKey);
    return complete ? &f : nullptr;
  }();
  return found;
}

}  // namespace orvane
