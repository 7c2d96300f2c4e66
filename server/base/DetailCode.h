#pragma once
// The detail codes a signed reply carries in "errorstatusSub" (and a refused registration in
// "errorstatus"). The app only tells zero from non-zero; operators and tests tell them apart.
enum class DetailCode : int {
  kSuccess = 0,
  kDataError = 20000,      // the server could not do it (storage failure); nothing changed
  kBadCheckKey = 20010,    // "chkKey" missing or not md5(sendtime + uuid + checkKey)
  kUnknownDevice = 20011,  // "uuid" malformed or never registered
  kStaleTime = 20012,      // "sendtime" outside every real time zone of the server's clock
  kBadField = 20020,       // a field missing, repeated, not an integer, or out of its range
  kUnknownPart = 20021,    // a base or jewel id that the parts catalogue does not hold
  kUnknownDesign = 20022,  // "infoNo" names no listed design
  kUploadTooSoon = 20030,  // a second upload from this device within the upload interval
  kBodyTooLarge = 20040,   // the request body exceeds the size limit; it was not read
  kRateLimited = 20050,    // too many requests from this address or device; retry after a while
};

inline int code(DetailCode c) { return static_cast<int>(c); }
