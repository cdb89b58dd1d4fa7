/*
 * Derives a draft's identity from its tune and singer ids, and bases both equality and hashing on
 * it.
 */
#include "making/QVDraftModel.h"

#include "network/QVAPIHelper.h"

#include <typeinfo>

std::optional<QString> QVDraftModel::_id() const {
  if (!tune || !singer || !tune->_id || !singer->_id) {
    storedId_.reset();
  } else {
    // Recomputed on every call, so a changed tune or singer shows at once.
    storedId_ = QVAPIHelper::md5(*tune->_id + *singer->_id);
  }
  return storedId_;
}

bool QVDraftModel::isEqual(const QVBaseModel& other) const {
  if (this == &other) return true;
  if (typeid(*this) != typeid(other)) return false;
  return _id() == static_cast<const QVDraftModel&>(other)._id();
}

std::size_t QVDraftModel::hash() const { return QVFieldValue::hash(_id()); }
