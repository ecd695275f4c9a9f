#pragma once
// What the frames of one batch leave to do once their writes are committed.
//
// The frames a link delivers together (the datagrams waiting in the socket) share one database
// transaction and one durable commit. Each frame's own writes stay in a savepoint of it, so a
// frame whose writes fail undoes only its own. Nothing a frame causes may reach a unit or the
// window before the commit: the answers wait in the batch and go out after it, then the window
// effects run, in the order the frames asked for them. A frame received outside any batch is a
// batch of one, so every frame takes the same path.
//
// When the commit fails nothing was stored: no answer leaves (the unit repeats its report after
// its own time-out) and each window effect learns that the writes were lost.

#include "store/db_result.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rm {

class Database;
class Transaction;

class FrameBatch
{
public:
    explicit FrameBatch(Database &database);
    ~FrameBatch();
    FrameBatch(const FrameBatch &) = delete;
    FrameBatch &operator=(const FrameBatch &) = delete;

    // Opens the shared transaction if it is not open yet. Writes made after this belong to the
    // batch until finish(). A begin error is kept and reported by finish().
    void join();

    // An answer to a unit, sent after the commit only if it succeeded.
    void addAnswer(std::function<void()> answer);
    // A window effect, run after the answers; `committed` tells whether the writes are stored.
    void addEffect(std::function<void(bool committed)> effect);

    struct Outcome {
        bool committed = true;
        bool stored = false;          // a transaction of the batch was committed
        std::optional<DbError> error; // why the batch's writes were lost
    };
    // Commits the shared transaction (if one was opened). Ends the batch; the queued work is
    // then run by runQueued().
    Outcome commit();
    // Sends the answers (when committed) and runs the effects, each once. The queues are taken
    // out first: an effect may run an event loop in which other frames are handled.
    void runQueued(bool committed);

private:
    Database &m_database;
    std::unique_ptr<Transaction> m_transaction;
    std::optional<DbError> m_beginError;
    std::vector<std::function<void()>> m_answers;
    std::vector<std::function<void(bool)>> m_effects;
};

} // namespace rm
