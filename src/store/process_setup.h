// Process-wide settings both front ends make once at start.
#pragma once

namespace sk {

// A write past a file size limit must come back as an error ("Disk full"), not kill the
// process; a broken read lease on a results log must not either.
void SetUpProcess();

} // namespace sk
