// Checks the shipped sound list, music descriptions and their Ogg Vorbis files.
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
/** One XML element as read by the small scanner below: its name and attributes. */
struct Element
{
    std::string name;
    std::map<std::string, std::string> attributes;
    // Number of elements open around this one: 0 for the root, 1 for its direct children.
    int depth = 0;
};

/** Reads the elements of a simple data file (no text content, no CDATA) in document order.
 *  Fails the calling test with a message on anything it cannot read. */
std::vector<Element> scanElements(const std::string& text, const std::string& what)
{
    std::vector<Element> out;
    int depth = 0;
    size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string::npos)
    {
        // Comments are skipped before the search for '>', because a comment may itself contain
        // tags.
        if (text.compare(pos, 4, "<!--") == 0)
        {
            size_t end = text.find("-->", pos);
            if (end == std::string::npos)
            {
                ADD_FAILURE() << what << ": unterminated comment";
                return out;
            }
            pos = end + 3;
            continue;
        }
        // The tag ends at the first '>', even one inside quotes, so attribute values in these
        // files have to write it as an entity. Entities are not decoded here.
        size_t end = text.find('>', pos);
        if (end == std::string::npos)
        {
            ADD_FAILURE() << what << ": unterminated tag";
            return out;
        }
        std::string tag = text.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        // The XML declaration is neither an element nor part of the nesting.
        if (!tag.empty() && tag[0] == '?')
            continue;
        if (!tag.empty() && tag[0] == '/')
        {
            // End tags only lower the count; their names are not compared with the start tags.
            --depth;
            continue;
        }
        // The slash has to go before the attributes are read, or it would be taken for an
        // attribute without a value.
        bool self_closing = !tag.empty() && tag.back() == '/';
        if (self_closing)
            tag.pop_back();
        Element e;
        e.depth = depth;
        size_t i = 0;
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // can give for bytes above 127.
        while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])))
            e.name += tag[i++];
        while (true)
        {
            while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
                ++i;
            if (i >= tag.size())
                break;
            size_t eq = tag.find('=', i);
            // The quote must follow the equals sign directly. Space before the sign is allowed and
            // trimmed from the key below.
            if (eq == std::string::npos || eq + 1 >= tag.size() || (tag[eq + 1] != '"' && tag[eq + 1] != '\''))
            {
                ADD_FAILURE() << what << ": malformed attribute in <" << e.name << ">";
                return out;
            }
            std::string key = tag.substr(i, eq - i);
            key.erase(key.find_last_not_of(" \t\r\n") + 1);
            char quote = tag[eq + 1];
            // Only the same kind of quote closes the value, so a double-quoted value may contain
            // an apostrophe.
            size_t close = tag.find(quote, eq + 2);
            if (close == std::string::npos)
            {
                ADD_FAILURE() << what << ": unterminated attribute value in <" << e.name << ">";
                return out;
            }
            // A repeated attribute fails the test, but scanning goes on and the later value
            // replaces the earlier one.
            if (e.attributes.count(key))
                ADD_FAILURE() << what << ": attribute '" << key << "' given twice in <" << e.name << ">";
            // For the tag text sfx a="bc", eq is 5 and close is 9, so two characters are taken
            // from position 7: bc.
            e.attributes[key] = tag.substr(eq + 2, close - eq - 2);
            i = close + 1;
        }
        out.push_back(e);
        // The depth grows only after this element has been stored with its own, and only if an end
        // tag is to follow.
        if (!self_closing)
            ++depth;
    }
    if (depth != 0)
        ADD_FAILURE() << what << ": unbalanced elements";
    return out;
}

/** What the first page of an Ogg Vorbis file says about the stream. */
struct VorbisInfo
{
    // Stays false until every check has passed; until then problem gives the reason.
    bool ok = false;
    int channels = 0;
    uint32_t rate = 0;
    std::string problem;
};

/** Reads the Vorbis identification header from the first Ogg page of a file that must hold at
 *  least min_bytes (an encoder that failed half-way leaves a short file). */
VorbisInfo readVorbisInfo(const std::string& path, size_t min_bytes)
{
    VorbisInfo info;
    const std::string bytes = TestEnv::readFile(path);
    if (bytes.empty())
    {
        info.problem = "missing or empty";
        return info;
    }
    if (bytes.compare(0, 4, "OggS") != 0)
    {
        info.problem = "does not begin with an Ogg page";
        return info;
    }
    // This also keeps the read of byte 26 below in range, as the callers ask for at least 2000
    // bytes.
    if (bytes.size() < min_bytes)
    {
        info.problem = "only " + std::to_string(bytes.size()) + " bytes";
        return info;
    }
    // An Ogg page header has 27 bytes, the last of which counts the entries of the segment table
    // that follows. The first packet starts after that table, so with one segment it starts at
    // byte 28.
    const size_t segments = static_cast<unsigned char>(bytes[26]);
    const size_t packet = 27 + segments;
    // The 16 bytes cover everything read below: the packet type 1, the word "vorbis", a four-byte
    // version, the channel count at 11 and the rate at 12 to 15.
    if (bytes.size() < packet + 16 || bytes[packet] != 1 || bytes.compare(packet + 1, 6, "vorbis") != 0)
    {
        info.problem = "first packet is not a Vorbis identification header";
        return info;
    }
    info.channels = static_cast<unsigned char>(bytes[packet + 11]);
    // The rate is stored with its lowest byte first: 44 AC 00 00 in hex gives 0xAC44, which is
    // 44100. The inner cast stops a byte such as AC from being extended as a negative number.
    for (int b = 0; b < 4; ++b)
        info.rate |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[packet + 12 + b])) << (8 * b);
    info.ok = info.channels >= 1 && info.channels <= 2 && info.rate >= 8000 && info.rate <= 48000;
    if (!info.ok)
        info.problem = "unusable stream: " + std::to_string(info.channels) + " channels at " +
                       std::to_string(info.rate) + " Hz";
    return info;
}

bool parseFloat(const std::string& text, float* value)
{
    // strtof would consume nothing of an empty text and leave end at the terminator, which the
    // check below would accept as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    *value = std::strtof(text.c_str(), &end);
    // The whole text must have been used, so "1.5x" is refused because end stops at the x.
    return end && *end == '\0';
}

std::vector<Element> readElements(const std::string& path)
{
    const std::string text = TestEnv::readFile(path);
    // This check does not stop the test and an empty list is returned, so callers must check the
    // list before they index it.
    EXPECT_FALSE(text.empty()) << path << " is missing or empty";
    return scanElements(text, path);
}

std::string sfxDir()
{
    return TestEnv::repositoryDataDir() + "/sfx/";
}

std::string musicDir()
{
    return TestEnv::repositoryDataDir() + "/music/";
}
} // namespace

TEST(AudioData, SoundListNamesEverySoundTheGameAsksFor)
{
    const std::vector<Element> elements = readElements(sfxDir() + "sfx.xml");
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].name, "sfx-config");
    EXPECT_EQ(elements[0].depth, 0);

    std::set<std::string> names;
    // Element 0 is the root, checked above.
    for (size_t i = 1; i < elements.size(); ++i)
    {
        const Element& e = elements[i];
        EXPECT_EQ(e.name, "sfx") << "every child of the sound list must be an sfx element";
        EXPECT_EQ(e.depth, 1) << "<" << e.name << "> nested too deep";
        auto file = e.attributes.find("filename");
        if (file == e.attributes.end())
        {
            ADD_FAILURE() << "sfx element " << i << " has no filename";
            continue;
        }
        // Sounds are known by file name without extension, so horn.ogg is "horn", and two files
        // that differ only in extension would count as the same sound.
        const std::string name = fs::path(file->second).stem().string();
        EXPECT_TRUE(names.insert(name).second) << "sound '" << name << "' listed twice";
    }

    // The names the karts, items, race flow and menus play.
    const char* const wanted[] = {
        "engine_small", "engine_large", "horn", "crash", "boing", "goo", "skid", "forcefield", "jump",
        "bzzt", "wee", "ugh", "grab_collectable", "energy_bar_full", "clock", "explosion",
        "bubblegum_explode", "bowling_roll", "strike", "parachute", "bowling_shoot", "anvil", "swap",
        "shoot", "inflate", "ball_bounce", "swatter", "hammer", "plunger", "pre_start_race", "start_race",
        "track_intro", "last_lap_fanfare", "goal_scored", "thunder", "locked", "race_finish", "gp_end",
    };
    for (const char* name : wanted)
        EXPECT_TRUE(names.count(name)) << "the sound list lacks '" << name << "'";
}

TEST(AudioData, EverySoundIsAPlayableOggWithSaneSettings)
{
    const std::vector<Element> elements = readElements(sfxDir() + "sfx.xml");
    for (const Element& e : elements)
    {
        // Entries without a filename are passed over here because the test of the sound list
        // already reports them.
        if (e.name != "sfx" || !e.attributes.count("filename"))
            continue;
        const std::string& file = e.attributes.at("filename");
        SCOPED_TRACE(file);
        EXPECT_EQ(fs::path(file).extension(), ".ogg");
        EXPECT_EQ(file.find('/'), std::string::npos) << "sounds live directly in the sound folder";

        const VorbisInfo info = readVorbisInfo(sfxDir() + file, 2000);
        EXPECT_TRUE(info.ok) << info.problem;

        // A sound that does not say otherwise counts as not positional and may be stereo.
        std::string positional = "false";
        if (e.attributes.count("positional"))
            positional = e.attributes.at("positional");
        EXPECT_TRUE(positional == "true" || positional == "false") << "positional=\"" << positional << "\"";
        // OpenAL only places mono buffers in space; a stereo positional sound would be heard everywhere.
        if (positional == "true")
        {
            EXPECT_EQ(info.channels, 1) << "positional sounds must be mono";
        }

        const std::pair<const char*, std::pair<float, float>> ranges[] = {
            {"rolloff", {0.0f, 10.0f}}, {"volume", {0.01f, 1.0f}}, {"max_dist", {1.0f, 10000.0f}}};
        // All three settings are optional, and both ends of each range are allowed.
        for (const auto& [key, range] : ranges)
        {
            auto it = e.attributes.find(key);
            if (it == e.attributes.end())
                continue;
            float v = 0;
            // Being fatal, this ends the whole test, so the sounds after a malformed number are
            // not checked in that run.
            ASSERT_TRUE(parseFloat(it->second, &v)) << key << "=\"" << it->second << "\" is not a number";
            EXPECT_GE(v, range.first) << key;
            EXPECT_LE(v, range.second) << key;
        }
    }
}

TEST(AudioData, EveryMusicDescriptionIsCompleteAndItsFilesPlay)
{
    std::vector<std::string> descriptions;
    for (const auto& entry : fs::directory_iterator(musicDir()))
        if (entry.path().extension() == ".music")
            descriptions.push_back(entry.path().string());
    // The order of a directory listing is unspecified; sorting makes the failures appear in the
    // same order on every run.
    std::sort(descriptions.begin(), descriptions.end());
    // Without this check an empty folder would pass, since the loop below would have nothing to
    // do.
    ASSERT_FALSE(descriptions.empty()) << "no music descriptions in " << musicDir();

    for (const std::string& path : descriptions)
    {
        SCOPED_TRACE(path);
        const std::vector<Element> elements = readElements(path);
        ASSERT_EQ(elements.size(), 1u) << "a music description is one music element";
        const Element& music = elements[0];
        EXPECT_EQ(music.name, "music");
        // The count is tested first because at() throws when the attribute is missing.
        for (const char* key : {"title", "composer", "file"})
            EXPECT_FALSE(music.attributes.count(key) == 0 || music.attributes.at(key).empty())
                << "mandatory attribute '" << key << "' missing or empty";

        if (music.attributes.count("gain"))
        {
            float gain = 0;
            EXPECT_TRUE(parseFloat(music.attributes.at("gain"), &gain));
            EXPECT_GT(gain, 0.0f);
            EXPECT_LE(gain, 1.0f);
        }
        const std::string fast = music.attributes.count("fast") ? music.attributes.at("fast") : "false";
        EXPECT_TRUE(fast == "true" || fast == "false") << "fast=\"" << fast << "\"";

        for (const char* key : {"file", "fast-filename"})
        {
            // A missing "file" has already been reported above, and "fast-filename" is optional.
            if (!music.attributes.count(key))
                continue;
            // The names are relative to the folder of the description itself.
            const std::string ogg = fs::path(path).parent_path().string() + "/" + music.attributes.at(key);
            EXPECT_EQ(fs::path(ogg).extension(), ".ogg") << key;
            const VorbisInfo info = readVorbisInfo(ogg, 50000); // seconds of music, not a stub
            EXPECT_TRUE(info.ok) << key << " " << ogg << ": " << info.problem;
        }
        // The rule runs one way: a description may set fast to true without naming a separate
        // file.
        if (music.attributes.count("fast-filename"))
        {
            EXPECT_EQ(fast, "true") << "a fast variant is only played when fast is true";
        }
    }
}

TEST(AudioData, TheMusicTheScreensAskForIsShipped)
{
    for (const char* name : {"main_theme.music", "win_theme.music", "lose_theme.music", "race_summary.music"})
        EXPECT_TRUE(fs::is_regular_file(musicDir() + name)) << name << " is missing";
}

TEST(AudioData, TheTitleMusicOfTheGameConstantsExists)
{
    const std::string constants = TestEnv::repositoryDataDir() + "/qvr_config.xml";
    ASSERT_TRUE(fs::is_regular_file(constants)) << constants;
    const std::vector<Element> elements = readElements(constants);
    const Element* music = nullptr;
    // Only direct children of the root count, and if there were several the last would be used.
    // The pointer stays valid because the list is not changed afterwards.
    for (const Element& e : elements)
        if (e.name == "music" && e.depth == 1)
            music = &e;
    ASSERT_NE(music, nullptr) << "the game constants have no music element";
    // This and the check above are fatal because the next lines dereference the pointer and call
    // at(), which throws without a title.
    ASSERT_TRUE(music->attributes.count("title")) << "the music element names no title music";
    EXPECT_TRUE(fs::is_regular_file(musicDir() + music->attributes.at("title")))
        << "title music '" << music->attributes.at("title") << "' is not in " << musicDir();
}
