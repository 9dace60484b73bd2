// The sanitizer build's leak check at exit, in a process whose threads hold thread-local blocks of
// a module opened at run time (as the GL driver's are in every window test): the process ends as
// it chose to, without the checker's own crash.
#include "support/sanitizer_build.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{
struct ProbeRun
{
    int status = -1;
    std::string output;
};

/** Runs the probe with the build's sanitizer defaults (no ASAN_OPTIONS of the caller's). */
ProbeRun runProbe()
{
    const char* caller_options = std::getenv("ASAN_OPTIONS");
    const std::string saved = caller_options ? caller_options : "";
    unsetenv("ASAN_OPTIONS");
    ProbeRun run;
    const std::string command = "'" + TestEnv::tlsExitProbe() + "' '" + TestEnv::tlsModule() + "' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            run.output.append(buffer, got);
        run.status = pclose(pipe);
    }
    if (caller_options)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    return run;
}
} // namespace

TEST(LeakCheckAtExit, ThreadsHoldingBlocksOfAModuleOpenedAtRunTimeEndWithTheProcesssOwnStatus)
{
#if !QUAVARO_ADDRESS_SANITIZER
    GTEST_SKIP() << "only the sanitizer build checks for leaks at exit";
#else
    const ProbeRun run = runProbe();
    int misplaced = -1;
    const size_t line = run.output.find("threads ");
    ASSERT_NE(line, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + line, "threads %*d blocks at page offset 16: %d", &misplaced), 1)
        << run.output;
    // The probe exited with 0 after its report; the leak check found nothing and did not fail.
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n"
                                                                         << run.output;
    EXPECT_EQ(run.output.find("Tracer caught signal"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
    // The blocks that the sanitizer misread stood where it would: otherwise this run showed nothing.
    if (misplaced == 0)
        GTEST_SKIP() << "no thread-local block started 16 bytes into a page in this run";
#endif
}
