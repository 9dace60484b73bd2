// Tests of the catalog library's message sink.
#include "tinygettext/log.hpp"

#include "tinygettext/log_capture.hpp"

#include <gtest/gtest.h>

using tinygettext::Log;
using TinyGettextTest::LogCapture;

// The expected text shows that the callback puts "tinygettext: " in front and adds no line end:
// the message brings its own. Both streams are captured before the call, because gtest records
// just what is written between the start of a capture and its read-back.
TEST(CatalogLog, DefaultCallbackWritesPrefixAndTextOnlyToStandardError)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Log::default_log_callback("some.po:3: warning: text\n");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("tinygettext: some.po:3: warning: text\n", err);
    EXPECT_EQ("", out);
}

// No LogCapture here, since it would replace the three defaults under test. The pointer checks
// also rely on the destructor of any earlier LogCapture having put the defaults back.
TEST(CatalogLog, DefaultChannelsReachStandardError)
{
    EXPECT_EQ(&Log::default_log_callback, Log::log_info_callback);
    EXPECT_EQ(&Log::default_log_callback, Log::log_warning_callback);
    EXPECT_EQ(&Log::default_log_callback, Log::log_error_callback);

    testing::internal::CaptureStderr();
    // The temporary Log ends with this statement, so its message is out before the capture is
    // read.
    Log(Log::log_error_callback).get() << "error: failure opening: x/de.po"
                                       << "\n";
    EXPECT_EQ("tinygettext: error: failure opening: x/de.po\n", testing::internal::GetCapturedStderr());
}

TEST(CatalogLog, MessageInSeveralPiecesReachesCallbackInOneCall)
{
    LogCapture capture;
    {
        Log log(Log::log_warning_callback);
        log.get() << "a";
        log.get() << 42 << ": ";
        EXPECT_TRUE(LogCapture::warnings().empty()) << "handed over before the object ended";
        log.get() << "b\n";
    }
    ASSERT_EQ(1u, LogCapture::warnings().size());
    EXPECT_EQ("a42: b\n", LogCapture::warnings()[0]);
}

TEST(CatalogLog, NullCallbackSwitchesOnlyItsChannelOff)
{
    // Its destructor restores all three callbacks, so the null set below does not outlast this
    // test.
    LogCapture capture;
    Log::set_log_warning_callback(nullptr);
    EXPECT_EQ(nullptr, Log::log_warning_callback);
    EXPECT_NE(nullptr, Log::log_error_callback);

    // A writer that forgets the test still must not crash.
    Log(Log::log_warning_callback).get() << "dropped\n";
    Log(Log::log_error_callback).get() << "kept\n";
    EXPECT_TRUE(LogCapture::warnings().empty());
    ASSERT_EQ(1u, LogCapture::errors().size());
    EXPECT_EQ("kept\n", LogCapture::errors()[0]);
}
