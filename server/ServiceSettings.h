#pragma once

#include <functional>
#include <string>

namespace server {

// How often one client may do what costs others or skews what others see.
// Each is counted on something a client cannot change at will (the signed-in
// user, the source address) besides what it can (a device key, a number).
// Sign-ins from one address (journeys, screenshots on loopback) stay well
// within them.
struct AbuseLimits {
  // Sign-in codes. One number gets a code every vcodeResendSeconds and at
  // most codesPerNumberPerHour an hour. A device asks for codes for at most
  // numbersPerDevicePerHour different numbers an hour: a household signing in
  // with its few numbers, each as often as the number's own limit allows, but
  // not a sweep sending texts to many numbers. The address bounds what new
  // device keys could add.
  int codesPerNumberPerHour = 10;
  int numbersPerDevicePerHour = 5;
  int codesPerAddressPerHour = 60;
  int bulletsPerUserPerMinute = 10;
  double playWindow = 3600;             // a device counts one play of a song in this time
  int playsPerAddressPerWindow = 20;    // per song, whatever the device keys
  int reportsPerRequesterPerHour = 30;  // per user, or per device when signed out
  int reportsPerAddressPerHour = 60;
  int tuneRequestsPerRequesterPerHour = 10;
  int tuneRequestsPerAddressPerHour = 30;
};

// What the service is configured with. Lifetimes are in seconds.
struct ServiceSettings {
  std::string apiKey;
  std::string apiSecret;    // only hashed, never logged
  std::string fileBaseUrl;  // "http://127.0.0.1:N/files/"; a key is appended
  std::string webBaseUrl;   // "http://127.0.0.1:N"
  std::string pictureBucket = "qelvo-picture";
  std::string mediaBucket = "qelvo-media";
  double sessionLifetime = 30.0 * 24 * 3600;  // well beyond the client's 8-hour margin
  double timestampWindow = 600;               // allowed clock difference of a signature
  double vcodeLifetime = 60;                  // a code lives as long as the resend countdown
  double vcodeResendSeconds = 60;
  int vcodeMaxAttempts = 5;
  double verifyTokenLifetime = 600;
  double uploadTokenLifetime = 3600;
  size_t maxUploadBytes = 32 * 1024 * 1024;
  AbuseLimits limits;
  // Where sign-in codes go: "+<country> <mobile>" and the code. There is no
  // SMS gateway; by default the code is printed on standard error.
  std::function<void(const std::string& number, const std::string& code)> deliverCode;
};

// The service's time in seconds since the epoch: the system clock, moved
// ahead by the offset last set. Tests move it to let lifetimes run out
// without waiting for them; safe from any thread.
double nowSeconds();
void setClockOffset(double seconds);

}  // namespace server
