#pragma once

#include <QString>

namespace platform {

// How long ago `secondsSince1970` was, seen from `nowSecondsSince1970`, in
// Chinese: "刚刚", "5分钟前", "3小时前", "2天前", "4个月前", "1年前". A time
// in the future reads as "刚刚".
QString relativeTimeText(double secondsSince1970, double nowSecondsSince1970);
// The same from the current time.
QString relativeTimeText(double secondsSince1970);

}  // namespace platform
