#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QVCommonVcodeModel;

// The sign-in codes asked for in this run of the program: for each phone
// number, when it may ask for another code and the answer naming its last
// code. The sign-in screen is made anew on each presentation; this lets the
// next one show the countdown that the last one left, and check the code that
// was sent. Main thread only.
class QVSignInCodes {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A number as the screen has it: the country's place in the country list,
  // its calling code, and the national number.
  struct Number {
    int countryIndex = 0;
    QString callingCode;
    QString mobile;

    // Numbers of different countries are counted apart.
    QString key() const { return QStringLiteral("+%1 %2").arg(callingCode, mobile); }
  };

  static QVSignInCodes& shared();

  // A code went to `number`, named by `answer`; another may be asked for in
  // `secondsUntilNext`.
  void codeSent(const Number& number, std::shared_ptr<QVCommonVcodeModel> answer, qint64 secondsUntilNext);
  // The service refused a code for `number` for `seconds`.
  void refused(const Number& number, qint64 seconds);
  // `number` signed in with its code: the code is not offered again and the
  // next screen starts empty; the countdown runs on.
  void codeUsed(const Number& number);

  // Whole seconds, rounded up, until `number` may ask again; 0 when it may.
  qint64 secondsLeft(const Number& number) const;
  // The answer naming the last code sent to `number`, while its countdown runs.
  std::shared_ptr<QVCommonVcodeModel> sentAnswer(const Number& number) const;
  // The number last asked for, while its countdown runs.
  std::optional<Number> waitingNumber() const;

  // Times taken on another clock mean nothing on the new one, so what is kept
  // is forgotten.
  void setClock(Clock clock);

 private:
  struct Entry {
    Number number;
    std::chrono::steady_clock::time_point askAgainAt;
    std::shared_ptr<QVCommonVcodeModel> answer;
  };

  void wait(const Number& number, qint64 seconds);
  const Entry* running(const QString& key) const;

  Clock clock_ = std::chrono::steady_clock::now;
  QHash<QString, Entry> entries_;
  QString lastKey_;
};
