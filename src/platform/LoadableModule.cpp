#include "platform/LoadableModule.h"

#include "platform/Dispatch.h"

#include <dlfcn.h>

#include <filesystem>

namespace platform {
namespace {

std::string loaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

std::string modulePathBesideProgram(const std::string& fromProgram) {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return {};
  return (program.parent_path() / fromProgram).lexically_normal().string();
}

ModuleLoader::ModuleLoader(std::string name, std::string path, const char* entryName, int version,
                           CallEntry callEntry)
    : name_(std::move(name)),
      path_(std::move(path)),
      entryName_(entryName),
      version_(version),
      callEntry_(callEntry) {}

void ModuleLoader::loadInBackground() {
  dispatchGlobal([this] { loaded(); });
}

std::variant<const void*, std::string> ModuleLoader::loaded() {
  std::call_once(loadOnce_, [this] { loaded_ = load(); });
  return loaded_;
}

std::variant<const void*, std::string> ModuleLoader::load() const {
  // Only an absolute path says which file gets loaded; a bare name would be
  // searched for along the library path.
  if (!std::filesystem::path(path_).is_absolute()) return name_ + " has no absolute path: \"" + path_ + "\"";
  const std::string module = name_ + " " + path_;
  void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return "cannot load " + module + ": " + loaderError();
  void* entry = dlsym(handle, entryName_);
  const void* answer = entry != nullptr ? callEntry_(entry, version_) : nullptr;
  // A refused module stays mapped, as an accepted one does: unloading it could
  // unload libraries it brought in (Qt's among them) whose exit handlers and
  // registrations still point into them.
  if (answer == nullptr) {
    return entry == nullptr ? module + " lacks " + entryName_
                            : module + " belongs to another build of the program";
  }
  return answer;
}

}  // namespace platform
