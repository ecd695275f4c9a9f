#pragma once
// The engine's file layer for the station's connection: the writes of a commit to the
// write-ahead log leave in one system call.
//
// The engine writes each page of a commit to the log as two writes (the frame's 24-byte header,
// then the page), so a commit of a flood's batch is some 400 system calls, and the kernel handles
// every page of its cache twice. This layer wraps the process's default one (looked up at each
// open, so a wrapper registered as the default after it is wrapped too) and, for log files only,
// gathers writes that follow one another in the file into one buffer. The buffer is written out
// before anything else is done to the file (a sync, a read, its size, a truncation, closing), and
// before the connection publishes new frames to other connections (the shared-memory barrier of
// its database file): no other connection, and no sync, ever misses a frame. A write error then
// surfaces from that operation, with the code the write gave (the commit fails as it would have).
// Every other file, and everything else, goes straight to the wrapped layer.
//
// Thread: a file is used by its connection's thread only, as the engine's files are.

namespace rm {

// The name to open a connection with (the URI's vfs=...). Registers the layer on first use, not
// as the default. Null when the engine has no default layer to wrap.
const char *gatheredLogVfsName();

} // namespace rm
