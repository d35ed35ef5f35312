// Highway's run-time library, opened when a kernel is first dispatched rather than when the program
// starts. libhwy.so measures its timer's resolution in a static initialiser (≈ 5 ms of CPU), which
// every process paid at start-up, `virmeya-cli --help` included. The kernels need only the target
// choice of the library, so these few entry points stand in for it and forward to the real ones;
// the library is not linked. Without it the processor counts as having no vector target and the
// portable loops run.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <hwy/base.h>
#include <hwy/targets.h>

namespace {

struct Library {
  std::int64_t (*supportedTargets)() = nullptr;
  void (*disableTargets)(std::int64_t) = nullptr;
  void (*setSupportedTargetsForTest)(std::int64_t) = nullptr;
  hwy::ChosenTarget& (*chosenTarget)() = nullptr;
  bool loaded = false;
};

template <typename F>
void resolve(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(handle, name));
}

const Library& library() {
  static const Library lib = [] {
    Library l;
    void* handle = dlopen("libhwy.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    resolve(handle, "_ZN3hwy16SupportedTargetsEv", l.supportedTargets);
    resolve(handle, "_ZN3hwy14DisableTargetsEl", l.disableTargets);
    resolve(handle, "_ZN3hwy26SetSupportedTargetsForTestEl", l.setSupportedTargetsForTest);
    resolve(handle, "_ZN3hwy15GetChosenTargetEv", l.chosenTarget);
    l.loaded = l.supportedTargets && l.disableTargets && l.setSupportedTargetsForTest && l.chosenTarget;
    return l;
  }();
  return lib;
}

// Stands in for the library's choice when it cannot be opened: nothing but the emulated targets,
// which the callers never dispatch to.
hwy::ChosenTarget& fallbackChoice() {
  static hwy::ChosenTarget choice;
  static std::once_flag once;
  std::call_once(once, [] { choice.Update(HWY_SCALAR); });
  return choice;
}

}  // namespace

namespace hwy {

std::int64_t SupportedTargets() {
  const Library& l = library();
  return l.loaded ? l.supportedTargets() : HWY_SCALAR;
}

void DisableTargets(std::int64_t disabled) {
  if (library().loaded) library().disableTargets(disabled);
}

void SetSupportedTargetsForTest(std::int64_t targets) {
  if (library().loaded) library().setSupportedTargetsForTest(targets);
}

ChosenTarget& GetChosenTarget() {
  const Library& l = library();
  return l.loaded ? l.chosenTarget() : fallbackChoice();
}

void Abort(const char* file, int line, const char* format, ...) {
  std::fprintf(stderr, "Abort at %s:%d: ", file, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace hwy
