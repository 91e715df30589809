// The real probes of discovery, apart from it: only the companion asks for
// them (the window hands its system seam), so the window does not carry them.
#include "IdeDiscovery.h"
#include "Probes.h"

namespace {

class RealProbes final : public IIdeProbes {
 public:
  String ReadIdeSetting(const String& key, const String& valueName) override { return ::ReadIdeSetting(key, valueName); }
  String ReadIdeRootDir() override { return ::ReadIdeRootDir(); }
  String GetFileVersionText(const String& fileName) override { return ::GetFileVersionText(fileName); }
};

}  // namespace

IIdeProbes& RealIdeProbes() {
  static RealProbes real;
  return real;
}
