#pragma once
// Fault injection at SQLite's API, for tests: the test program defines the SQLite calls the
// system makes (open, prepare, step, exec and the binds) and forwards them to the real library,
// so every SQLite call of the data-access engine, the routine module (dlopened) and the
// plug-in passes through here without a line of theirs knowing it. Inert until armed; then
// the n-th call made from outside SQLite fails with SQLITE_IOERR (calls SQLite makes to its
// own API, as sqlite3_exec does, are passed through and not counted). The program must export
// these symbols (ENABLE_EXPORTS) so that libraries loaded later bind to them too.

namespace sqlitefaults {

// Starts counting calls; the n-th (1-based) fails. n == 0 counts without failing.
void arm(long n);
// Stops counting and failing.
void disarm();
// Calls counted since arm().
long calls();
// Whether the armed failure has been injected.
bool injected();

} // namespace sqlitefaults
