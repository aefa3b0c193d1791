#pragma once
// SQLite keeps its locks on Data.db and its shared-memory file as POSIX record
// locks, and the kernel drops all of a process's POSIX locks on a file when the
// process closes any descriptor of that file. Code elsewhere in the process
// that merely reads the file (a file dialog sniffing its type, a thumbnailer,
// a backup) thus silently unlocks the database; another process then
// checkpoints and deletes the write-ahead log this one still writes into, and
// those writes are lost.
//
// guardSqliteLocks routes the engine's locks through open file description
// locks on one descriptor of each file that this module alone owns: they
// conflict with other processes' locks exactly as before (POSIX locks of
// other programs included), and only that descriptor's close releases them.
// Call it before the first connection opens; later calls do nothing.
namespace zq {

void guardSqliteLocks();

} // namespace zq
