/*
 * Holds one batch's shared transaction together with its queued unit answers and window effects.
 * join opens the transaction once per batch, commit closes it and reports whether writes were
 * stored, and runQueued then sends the answers (only on success) and runs the effects in every
 * case. The calls must come in that order: join, commit, runQueued.
 */
#include "engine/frame_batch.h"

#include "store/transaction.h"

namespace rm {

FrameBatch::FrameBatch(Database &database) : m_database(database) {}

FrameBatch::~FrameBatch() = default;

void FrameBatch::join()
{
    // A kept begin error also makes every later join of the batch do nothing, so no second begin
    // is tried until commit clears it.
    if (m_transaction || m_beginError)
        return;
    auto transaction = std::make_unique<Transaction>(m_database);
    if (!transaction->isActive()) {
        m_beginError = transaction->beginError();
        return;
    }
    m_transaction = std::move(transaction);
}

void FrameBatch::addAnswer(std::function<void()> answer)
{
    m_answers.push_back(std::move(answer));
}

void FrameBatch::addEffect(std::function<void(bool committed)> effect)
{
    m_effects.push_back(std::move(effect));
}

FrameBatch::Outcome FrameBatch::commit()
{
    Outcome outcome;
    // If no frame joined, there is neither a transaction nor an error, so the outcome stays
    // committed with stored false.
    if (m_beginError) {
        outcome.committed = false;
        outcome.error = m_beginError;
    } else if (m_transaction) {
        if (auto error = m_transaction->commit()) {
            outcome.committed = false;
            outcome.error = std::move(error);
        } else {
            outcome.stored = true;
        }
    }
    // Clearing both lets the same object start the next batch.
    m_transaction.reset();
    m_beginError.reset();
    return outcome;
}

void FrameBatch::runQueued(bool committed)
{
    auto answers = std::exchange(m_answers, {});
    auto effects = std::exchange(m_effects, {});
    if (committed) {
        for (auto &answer : answers)
            answer();
    }
    for (auto &effect : effects)
        effect(committed);
}

} // namespace rm
