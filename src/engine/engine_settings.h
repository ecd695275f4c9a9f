#pragma once
// Timings and formats of the engine. The defaults are the station's; tests shorten the timers
// and fix the clock and the date and time formats.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

namespace rm {

struct EngineSettings {
    // Timer1: one tick of the answer wait on the serial and network links.
    int answerTickMs = 1000;
    // Ticks after which the answer wait ends without an answer: the time-out falls on the
    // (limit + 1)-th tick after the send.
    int serialAnswerLimit = 6;
    int networkAnswerLimit = 8;

    // PumpWait after the delete-read-messages command of a handled short message.
    int deleteReadWaitMs = 1000;
    // Between the parts of a split short message: up to `smsPartWaitTries` waits of
    // `smsPartWaitMs` each while the modem has not confirmed the previous part.
    int smsPartWaitMs = 1000;
    int smsPartWaitTries = 8;

    // Log stamp: the date and the time of a log line. Empty formats use the locale's short date
    // and long time formats.
    QLocale locale = QLocale::system();
    QString dateFormat;
    QString timeFormat;

    // Local clock (log stamps and report times); the default reads the system clock.
    std::function<QDateTime()> clock;
};

} // namespace rm
