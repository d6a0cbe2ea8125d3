#pragma once
// The Windows side of one phone per session, kept free of Qt so that it
// builds with the system's headers alone.

#if defined(_WIN32)

namespace instance_mutex {

// Takes the session-wide mutex named after the program. True when this
// process is the first to hold it; false when another process of the
// session holds it already (or it cannot be made). The mutex is held until
// the process ends.
bool claim();

} // namespace instance_mutex

#endif
