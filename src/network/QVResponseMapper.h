#pragma once

#include "network/QVMappedClass.h"
#include "network/QVMappedResponse.h"

#include <nlohmann/json_fwd.hpp>

enum QVMappingType : int {
  QVMappingTypeObject = 20001,  // the result is one object
  QVMappingTypeArray = 20002,   // the result is an array of objects
};

// Turns an answer's "result" into what the callbacks receive:
// a text passes unchanged whatever the class; other non-containers map to
// nothing; with no class every object or array maps to nothing; an array
// result (QVMappingTypeArray) keeps, in order, the models its objects make
// and the texts when the class is the string class; an object result (any
// other type) makes one model.
class QVResponseMapper {
 public:
  static QVMappedResponse map(const nlohmann::json& result, const QVMappedClass& mappedClass,
                              QVMappingType mappingType);
};
