#pragma once

#include <QString>

#include <vector>

// The pictures and the country list the social screens ship with.
class QVSocialResources {
 public:
  // Makes the pictures reachable through QVImages::named; safe to call often.
  static void load();

  struct Country {
    QString name;  // shown in the picker and on the country button
    QString code;  // the calling code, digits without "+"
  };
  // The country list made at build time, read once; index 40 is 中国 / 86.
  static const std::vector<Country>& countries();
};
