// Named places in every file change where a test may stop the process dead, or hold it,
// to prove that a kill at any instant or a second process at any instant loses and
// doubles nothing. Inert unless one of the variables below is set.
#pragma once

namespace sk {

// With SKIRMORA_CRASH_AT=N the N-th crash point this process passes ends it at once
// (_exit, no clean-up). With SKIRMORA_CRASH_TRACE=1 each point passed is named on stderr.
// With SKIRMORA_HOLD_AT=NAME and SKIRMORA_HOLD_FILE=PATH the process creates PATH on
// reaching the point called NAME (the first time) and waits there until PATH is removed,
// so a test can run a second process exactly inside that step.
void CrashPoint(const char* name);

} // namespace sk
