#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// The absolute path of a module installed with the program: `fromProgram`
// taken from the running program's own folder, never from the environment or
// the user; empty when the program's location cannot be read.
std::string modulePathBesideProgram(const std::string& fromProgram);

// A library of the program's own, loaded on first need by absolute path and
// kept for the rest of the process (the libraries it brings keep state of
// their own, and nothing gains from unloading them). It hands out one
// interface through a C entry `const Interface* entry(int version)`, which
// answers null when the module was built for another version of the
// interface. Use LoadableModule<Interface>.
class ModuleLoader {
 public:
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  const std::string& path() const { return path_; }

  // Starts the load on a worker thread, so that the first use need not wait for it.
  void loadInBackground();

 protected:
  // Calls the entry found in the library, typed by the caller.
  using CallEntry = const void* (*)(void* entry, int version);

  // `name` says what the module is for, as errors tell it: "the audio module".
  ModuleLoader(std::string name, std::string path, const char* entryName, int version, CallEntry callEntry);
  ~ModuleLoader() = default;

  // The entry's answer, loading the module on the first call (other callers
  // wait for that load), or an error that names the file and why it cannot be
  // used. The answer is kept either way.
  std::variant<const void*, std::string> loaded();

 private:
  std::variant<const void*, std::string> load() const;

  std::string name_;
  std::string path_;
  const char* entryName_;
  int version_;
  CallEntry callEntry_;
  std::once_flag loadOnce_;
  std::variant<const void*, std::string> loaded_;
};

template <class Interface>
class LoadableModule : public ModuleLoader {
 public:
  LoadableModule(std::string name, std::string path, const char* entryName, int version)
      : ModuleLoader(std::move(name), std::move(path), entryName, version, &callEntry) {}

  // The module's interface, which lives as long as the process, or why there is none.
  std::variant<const Interface*, std::string> interface() {
    auto result = loaded();
    if (auto* failure = std::get_if<std::string>(&result)) return std::move(*failure);
    return static_cast<const Interface*>(std::get<const void*>(result));
  }

 private:
  static const void* callEntry(void* entry, int version) {
    return reinterpret_cast<const Interface* (*)(int)>(entry)(version);
  }
};

}  // namespace platform
