// Cutting a TCP stream into frames: a frame split anywhere is joined, several frames in one read
// are each handed on, bytes outside frames are dropped, and an overlong run is dropped up to the
// next flag without being held.

#include "links/frame_stream_cutter.h"
#include "protocol/frame.h"

#include <gtest/gtest.h>

namespace rm {
namespace {

// A real escaped frame; `contentByte` lands inside it, so 0x7E and 0x5E are escaped.
QByteArray wireFrame(char contentByte = 0x00, int objects = 1)
{
    QByteArray list;
    for (int i = 0; i < objects; ++i)
        AppendObject(list, 0x0A02, QByteArray(1, contentByte));
    const QByteArray raw = BuildRawFrame(CmdQuery, CommNetwork, 0x12345678, 0x7E, 0, list);
    return EscapeFrame(raw, raw.size() - 1);
}

TEST(FrameStreamCutter, aFrameSplitAtEveryOffsetIsJoined)
{
    const QByteArray frame = wireFrame(0x5E);
    ASSERT_GE(frame.size(), FrameStreamCutter::MinRunBytes);
    for (qsizetype cut = 0; cut <= frame.size(); ++cut) {
        SCOPED_TRACE(cut);
        FrameStreamCutter cutter;
        QList<QByteArray> runs = cutter.feed(QByteArrayView(frame).first(cut));
        runs += cutter.feed(QByteArrayView(frame).sliced(cut));
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs.front(), frame);
        EXPECT_EQ(cutter.heldBytes(), 0);
    }
}

TEST(FrameStreamCutter, aFrameFedByteByByteIsOneRun)
{
    const QByteArray frame = wireFrame(0x7E);
    FrameStreamCutter cutter;
    QList<QByteArray> runs;
    for (const char byte : frame)
        runs += cutter.feed(QByteArrayView(&byte, 1));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.front(), frame);
}

TEST(FrameStreamCutter, severalFramesInOneReadAreEachHandedOn)
{
    const QByteArray a = wireFrame(0x01);
    const QByteArray b = wireFrame(0x7E, 3);
    const QByteArray c = wireFrame(0x5E);
    FrameStreamCutter cutter;
    // Idle bytes before and between frames are not frames.
    const QList<QByteArray> runs = cutter.feed("\r\nhello" + a + b + "AT\r\n" + c + QByteArray(1, 0x7E));
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs.at(0), a);
    EXPECT_EQ(runs.at(1), b);
    EXPECT_EQ(runs.at(2), c);
    // The trailing flag waits as the opening flag of the next frame.
    EXPECT_EQ(cutter.heldBytes(), 1);
}

TEST(FrameStreamCutter, aStreamJoinedInTheMiddleOfAFrameFindsTheNextFrame)
{
    const QByteArray frame = wireFrame(0x22);
    FrameStreamCutter cutter;
    const QByteArray tail = frame.sliced(frame.size() - 6);   // ends with the flag
    const QList<QByteArray> runs = cutter.feed(tail + frame);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.front(), frame);
}

TEST(FrameStreamCutter, aRunShorterThanAFrameIsNotHandedOn)
{
    FrameStreamCutter cutter;
    EXPECT_TRUE(cutter.feed("\x7E\x61\x62\x63\x7E").isEmpty());
    // Its closing flag opens the next run.
    const QByteArray frame = wireFrame();
    const QList<QByteArray> runs = cutter.feed(frame.sliced(1));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.front(), frame);
}

TEST(FrameStreamCutter, anOverlongRunIsDroppedUpToTheNextFlag)
{
    const QByteArray frame = wireFrame(0x33);
    FrameStreamCutter cutter;
    QList<QByteArray> runs = cutter.feed(QByteArray(1, 0x7E));
    // Garbage without a flag, read after read: never held beyond the limit.
    for (int i = 0; i < 10; ++i) {
        runs += cutter.feed(QByteArray(700, 0x41));
        EXPECT_LT(cutter.heldBytes(), FrameStreamCutter::MaxRunBytes);
    }
    EXPECT_TRUE(runs.isEmpty());
    // The overlong run's closing flag, then a good frame.
    runs += cutter.feed(QByteArray(1, 0x7E) + frame);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.front(), frame);
}

TEST(FrameStreamCutter, theLongestRunFitsAndOneByteMoreIsDropped)
{
    const qsizetype max = FrameStreamCutter::MaxRunBytes;
    const QByteArray fits = QByteArray(1, 0x7E) + QByteArray(max - 2, 0x11) + QByteArray(1, 0x7E);
    const QByteArray tooLong = QByteArray(1, 0x7E) + QByteArray(max - 1, 0x11) + QByteArray(1, 0x7E);

    FrameStreamCutter cutter;
    QList<QByteArray> runs = cutter.feed(fits);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.front().size(), max);

    FrameStreamCutter other;
    EXPECT_TRUE(other.feed(tooLong).isEmpty());
    // Even when the overlong run ends inside the same read, the next frame is found.
    const QByteArray frame = wireFrame();
    runs = other.feed(frame);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.front(), frame);
}

} // namespace
} // namespace rm
