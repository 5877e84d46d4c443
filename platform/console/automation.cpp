/*
 * Thin forwarders into the console runtime that keep no state themselves.
 */
#include "platform/automation.h"

#include "platform/console/console_runtime.h"

namespace kx::automation {

bool pressKey(std::string_view key, bool repeat) { return rt::pushKey(key, repeat); }
void setShiftState(int byte) { rt::setShift(byte); }
// Same opener consoleStart() uses for KX_SOUNDLOG.
void logSoundTo(const std::string& path) { rt::soundLogOpen(path.c_str()); }

}  // namespace kx::automation
