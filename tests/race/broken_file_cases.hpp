// Shared by the history and replay file tests: text files made in memory, one-line edits of a valid
// file, and the table runner that reads every broken variant and checks the reason given.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace BrokenFileCases
{
/** A file holding `text`, at its start (read from a real stream as the game reads it). */
inline FILE* textFile(const std::string& text)
{
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

/** `text` with the first `from` replaced by `to`; a `from` that is not there fails the test. */
inline std::string replaceText(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

/** One broken file: what is wrong with it, its text, and a part of the message refusing it. */
struct Case
{
    const char* what;
    std::string text;
    const char* reason;
};

/** Reads every case with `read` (text in, error out, true when accepted): each must be refused
 *  with its reason in the error. */
inline void expectAllRefused(const std::vector<Case>& cases,
                             const std::function<bool(const std::string& text, std::string* error)>& read)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(read(c.text, &error));
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    }
}
} // namespace BrokenFileCases
