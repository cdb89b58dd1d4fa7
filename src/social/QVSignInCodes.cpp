/*
 * Keeps one entry per number key, holding the time another code may be asked for and the last
 * answer. An entry whose time has passed counts as gone. wait is the only writer of those times
 * and of lastKey_, and it prunes expired entries on the way. running is the lookup that hides
 * expired entries. codeUsed drops the answer but keeps the countdown.
 */
#include "social/QVSignInCodes.h"

#include "social/QVCommonVcodeModel.h"

#include <algorithm>
#include <utility>

QVSignInCodes& QVSignInCodes::shared() {
  // A function-local static, made on first use and kept for the run.
  static QVSignInCodes codes;
  return codes;
}

void QVSignInCodes::codeSent(const Number& number, std::shared_ptr<QVCommonVcodeModel> answer,
                             qint64 secondsUntilNext) {
  wait(number, secondsUntilNext);
  // wait runs first, so the entry exists before the answer is attached to it.
  entries_[number.key()].answer = std::move(answer);
}

void QVSignInCodes::refused(const Number& number, qint64 seconds) { wait(number, seconds); }

void QVSignInCodes::codeUsed(const Number& number) {
  const auto found = entries_.find(number.key());
  if (found != entries_.end()) found->answer.reset();
  // Clearing lastKey_ makes waitingNumber return nothing, so the next screen starts without a
  // number.
  if (lastKey_ == number.key()) lastKey_.clear();
}

// Numbers whose time has run out are dropped on the way.
void QVSignInCodes::wait(const Number& number, qint64 seconds) {
  const auto now = clock_();
  // Removes every entry whose time has already passed.
  entries_.removeIf([now](const auto& entry) { return entry.value().askAgainAt <= now; });
  Entry& entry = entries_[number.key()];
  entry.number = number;
  // Negative seconds count as 0, which makes the entry expire at once: with -5, askAgainAt is now,
  // and running already treats it as ended.
  entry.askAgainAt = now + std::chrono::seconds(std::max<qint64>(seconds, 0));
  lastKey_ = number.key();
}

const QVSignInCodes::Entry* QVSignInCodes::running(const QString& key) const {
  const auto found = entries_.constFind(key);
  // A time equal to now already counts as over.
  if (found == entries_.constEnd() || found->askAgainAt <= clock_()) return nullptr;
  return &*found;
}

qint64 QVSignInCodes::secondsLeft(const Number& number) const {
  const Entry* entry = running(number.key());
  if (entry == nullptr) return 0;
  const auto left = entry->askAgainAt - clock_();
  // Rounds up, so 2.1 seconds left reports 3.
  return std::chrono::ceil<std::chrono::seconds>(left).count();
}

std::shared_ptr<QVCommonVcodeModel> QVSignInCodes::sentAnswer(const Number& number) const {
  const Entry* entry = running(number.key());
  return entry != nullptr ? entry->answer : nullptr;
}

std::optional<QVSignInCodes::Number> QVSignInCodes::waitingNumber() const {
  const Entry* entry = running(lastKey_);
  return entry != nullptr ? std::optional<Number>(entry->number) : std::nullopt;
}

void QVSignInCodes::setClock(Clock clock) {
  clock_ = std::move(clock);
  entries_.clear();
  lastKey_.clear();
}
