// Which kernels run: Highway's own target choice, narrowed by VIRMEYA_SIMD and by the tests.
#include <hwy/highway.h>
#include <hwy/targets.h>

#include <atomic>
#include <cstdlib>
#include <strings.h>

#include "imaging/simd/kernels.h"

namespace virmeya::simd {
namespace {

// Highway's fallbacks emulate vectors lane by lane; the portable loops are faster there.
constexpr std::int64_t kEmulated = HWY_EMU128 | HWY_SCALAR;

std::vector<std::int64_t> compiledAndSupported() {
  std::vector<std::int64_t> targets;
  for (std::int64_t t : hwy::SupportedAndGeneratedTargets()) {
    if ((t & kEmulated) == 0) targets.push_back(t);
  }
  return targets;  // Highway lists the best target first
}

// VIRMEYA_SIMD, read once: "0" keeps the portable loops; a target's name disables every better one.
bool portableByEnvironment() {
  static const bool portable = [] {
    const char* setting = std::getenv("VIRMEYA_SIMD");
    if (setting == nullptr || *setting == '\0') return false;
    if (std::string(setting) == "0") return true;
    for (std::int64_t t : compiledAndSupported()) {
      // Better targets have the lower bits.
      if (strcasecmp(setting, hwy::TargetName(t)) == 0) hwy::DisableTargets(t - 1);
    }
    return false;
  }();
  return portable;
}

std::atomic<bool> portableForced{false};

}  // namespace

bool vectorKernels() noexcept {
  // Asked once: the processor's features cost a trap to the hypervisor on a virtual machine, and
  // tests only ever narrow the choice to another vector target.
  static const bool available = !portableByEnvironment() && !compiledAndSupported().empty();
  return available && !portableForced.load(std::memory_order_relaxed);
}

void forcePortableKernels(bool portable) noexcept { portableForced.store(portable, std::memory_order_relaxed); }

std::vector<std::int64_t> vectorTargets() {
  portableByEnvironment();
  hwy::SetSupportedTargetsForTest(0);
  return compiledAndSupported();
}

void restrictToTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

std::string targetName(std::int64_t target) { return hwy::TargetName(target); }

}  // namespace virmeya::simd
