// Numbered places where a crash test may stop the process dead, to prove that every
// file change survives a kill at any instant. Inert unless SKIRMORA_CRASH_AT is set.
#pragma once

namespace sk {

// With SKIRMORA_CRASH_AT=N the N-th crash point this process passes ends it at once
// (_exit, no clean-up). With SKIRMORA_CRASH_TRACE=1 each point passed is named on stderr.
void CrashPoint(const char* name);

} // namespace sk
