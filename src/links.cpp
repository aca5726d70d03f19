#include "src/links.h"

#include "platform/DebugLog.h"

// Until the console, sound and inventory files are in, their calls land in the debug log.
namespace links {

void Say(const std::string& text) { platform::DebugLog(text); }
void RunCommandFile(const std::string& path) { platform::DebugLog("Command file: " + path); }
void PlaySound(int, int, float, float) {}
void AddIntensity(float) {}
bool InventoryOpen() { return false; }
void Voice(int, const std::shared_ptr<TEntity>&, float, float, float) {}
void StartLoadBeat() {}
void StopLoadBeat() {}

} // namespace links
