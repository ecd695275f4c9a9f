#pragma once
// One pass of the checkpointer (wal_checkpointer.h): when it ran, how long the write-ahead log was
// and how much of it was copied into the database file. What a benchmark lays beside the answer
// times of the same moments.

#include <chrono>

namespace rm {

struct CheckpointPass
{
    std::chrono::steady_clock::time_point start, end;
    int logFrames = -1;    // pages in the log; -1 when the checkpoint failed
    int copiedFrames = -1; // pages of it copied into the database file so far (this pass and earlier
                           // ones since the log last started again)
    bool restartTried = false; // the log was long: a checkpoint that lets it start again was tried
    bool restarted = false;    // and it copied all of it (the next commit starts the log again)
};

} // namespace rm
