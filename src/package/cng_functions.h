// Windows' cryptography (CNG) as the wizard uses it, found at run time in
// the system folder's bcrypt.dll.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

namespace orvane {

struct CngFunctions {
  decltype(&BCryptOpenAlgorithmProvider) openAlgorithmProvider;
  decltype(&BCryptCloseAlgorithmProvider) closeAlgorithmProvider;
  decltype(&BCryptGetProperty) getProperty;
  decltype(&BCryptCreateHash) createHash;
  decltype(&BCryptHashData) hashData;
  decltype(&BCryptFinishHash) finishHash;
  decltype(&BCryptDestroyHash) destroyHash;
  decltype(&BCryptImportKeyPair) importKeyPair;
  decltype(&BCryptVerifySignature) verifySignature;
  decltype(&BCryptDestroyKey) destroyKey;
};

// Null when bcrypt.dll or one of the entries is missing: then every digest
// fails, and with it every signature check.
const CngFunctions* Cng();

}  // namespace orvane
