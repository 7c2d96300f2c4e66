// The app's check of a signed reply on arbitrary reply bodies: it must never crash or throw,
// and it may call a reply good only when the reply carries an integer "errorstatus", the
// server's time and the key that signs that time.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSettings.h"
#include "gallery/util_Net.h"
#include "platform/HttpClient.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::useFixedSettings();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HttpRequest req;
  req.done = true;
  req.status = 200;
  req.body.assign(reinterpret_cast<const char*>(data), size);
  for (bool mustSucceed : {false, true}) {
    const util_Net::SignedResult r = util_Net::validateSigned(req, mustSucceed);
    if (r.code != util_Net::DATA_ERROR_SUCCESS) continue;
    if (!r.body.is_object() || !r.body.contains("errorstatus")) std::abort();
    if (r.serverKey != util_Net::getNetChkKey(std::to_string(r.serverTime))) std::abort();
    if (mustSucceed && r.status != util_Net::DATA_SVSTATUS_SUCCESS) std::abort();
  }
  return 0;
}
