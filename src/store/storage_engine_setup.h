#pragma once
// Process-wide settings of the database engine, made once before it is first used.
//
// - Savepoints: the engine keeps a copy of every page a savepoint changes, so that it can be
//   rolled back. Beyond 64 KiB by default these copies go to a temporary file, and a received
//   report (a savepoint for its frame and one for its rows, in the batch's transaction) needs
//   about that much: every batch then created a file and wrote a few pages per report to it.
//   Up to 1 MiB they stay in memory now; only a frame of hundreds of alarm objects goes beyond.
// - Memory statistics are not kept: keeping them takes a lock on every allocation of the engine,
//   and the station never reads them.
// - The engine's small blocks are kept for reuse (engine_memory.h).
//
// The engine accepts these only before it starts, so call this at the start of main(), before
// any thread runs and before any database is opened; later calls (and calls in a process whose
// engine has started) change nothing. Gives whether the settings were taken.

namespace rm {

bool setUpStorageEngine();

} // namespace rm
