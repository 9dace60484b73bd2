// Highscores: the three best times of one kind of race.
#include "progression/highscores.hpp"

#include "io/xml_node.hpp"
#include "io/xml_writer.hpp"

#include <cstdio>
#include <stdexcept>

namespace
{
// Keeps one table of best times and turns it into XML text and back. Names, karts and times sit in
// parallel arrays: one index is one entry, and the time alone tells whether it is filled. Both
// constructors mark every entry free before readEntry() or addData() fills any. writeEntry() uses
// the attribute names that readEntry() looks for, and passes each value through quoted() for
// quotes and escaping.
irr::core::stringw quoted(const irr::core::stringw& text)
{
    return irr::core::stringw(L"\"") + XMLWriter::escape(text) + L"\"";
}
irr::core::stringw quoted(const std::string& text)
{
    // One wide character per byte, as the file keeps idents.
    irr::core::stringw wide;
    // The unsigned type matters: byte 0xC3 becomes character 195, where a signed char would turn
    // negative and widen to a wrong code.
    for (unsigned char c : text)
        wide.append((wchar_t)c);
    return quoted(wide);
}
irr::core::stringw quoted(int value)
{
    return quoted(std::to_string(value));
}
} // namespace

Highscores::Highscores(const std::string& highscore_type, int num_karts, int difficulty,
                       const std::string& track_name, int number_of_laps, bool reverse)
    : m_track(track_name), m_highscore_type(highscore_type), m_number_of_karts(num_karts),
      m_difficulty(difficulty), m_number_of_laps(number_of_laps), m_reverse(reverse)
{
    // A negative time marks a free entry, which is what addData() looks for.
    for (int i = 0; i < HIGHSCORE_LEN; i++)
        m_time[i] = -9.9f;
}

Highscores::Highscores(const XMLNode& node)
    : m_highscore_type("HST_UNDEFINED"), m_number_of_karts(-1), m_difficulty(-1), m_number_of_laps(-1),
      m_reverse(false)
{
    for (int i = 0; i < HIGHSCORE_LEN; i++)
        m_time[i] = -9.9f;
    readEntry(node);
}

void Highscores::readEntry(const XMLNode& node)
{
    node.get("track-name", &m_track);
    node.get("number-karts", &m_number_of_karts);
    node.get("hscore-type", &m_highscore_type);
    node.get("difficulty", &m_difficulty);
    node.get("number-of-laps", &m_number_of_laps);
    node.get("reverse", &m_reverse);
    // A table holds three entries; further elements are ignored.
    for (unsigned int i = 0; i < node.getNumNodes() && i < (unsigned int)HIGHSCORE_LEN; i++)
    {
        // Children are taken by position, whatever their element name. Nothing is sorted here, so
        // the file must already list the best time first.
        const XMLNode* entry = node.getNode(i);
        entry->get("time", &m_time[i]);
        entry->get("name", &m_name[i]);
        entry->get("kartname", &m_kart_name[i]);
        // Names are required only for a filled entry. The values are already stored when this
        // throws, so an existing table is left partly replaced.
        if (m_time[i] > 0.0f)
        {
            if (m_kart_name[i].empty())
                throw std::logic_error("Invalid highscore entry : empty kart name");
            if (m_name[i].empty())
                throw std::logic_error("Invalid highscore entry : empty player name");
        }
    }
}

void Highscores::writeEntry(XMLWriter& writer) const
{
    bool one_is_set = false;
    for (int i = 0; i < HIGHSCORE_LEN; i++)
        one_is_set |= m_time[i] >= 0.0f;
    if (!one_is_set)
        return;
    writer << L"  <highscore track-name    =" << quoted(m_track) << L"\n";
    writer << L"             number-karts  =" << quoted(m_number_of_karts) << L"\n";
    writer << L"             difficulty    =" << quoted(m_difficulty) << L"\n";
    writer << L"             hscore-type   =" << quoted(m_highscore_type) << L"\n";
    writer << L"             number-of-laps=" << quoted(m_number_of_laps) << L"\n";
    writer << L"             reverse       =" << quoted(m_reverse ? 1 : 0) << L">\n";
    for (int i = 0; i < HIGHSCORE_LEN; i++)
    {
        if (m_time[i] <= 0.0f)
            continue;
        char time[64];
        // Writes 83.25 as 83.250000. The largest float has 39 digits before the point, 46
        // characters in all, so the buffer is long enough.
        std::snprintf(time, sizeof(time), "%0.6f", (double)m_time[i]);
        writer << L"             <entry time    =" << quoted(std::string(time)) << L"\n";
        writer << L"                    name    =" << quoted(m_name[i]) << L"\n";
        writer << L"                    kartname=" << quoted(m_kart_name[i]) << L"/>\n";
    }
    writer << L"  </highscore>\n";
}

bool Highscores::matches(const std::string& highscore_type, int num_karts, int difficulty,
                         const std::string& track_name, int number_of_laps, bool reverse) const
{
    // All six parts must agree, so one track over 3 laps and over 4 laps has two tables.
    return m_highscore_type == highscore_type && m_track == track_name && m_difficulty == difficulty &&
           m_number_of_laps == number_of_laps && m_number_of_karts == num_karts && m_reverse == reverse;
}

// Walks down from the best place to the first free or slower entry. With 60, 70 and a free entry,
// a time of 65 stops at index 1, moves 70 to index 2 and returns 2.
int Highscores::addData(const std::string& kart_name, const irr::core::stringw& name, float time)
{
    int position = -1;
    for (int i = 0; i < HIGHSCORE_LEN; i++)
    {
        if (m_time[i] < 0.0f)
        {
            // A free entry is simply taken; the ones after it stay as they are.
            position = i;
            break;
        }
        if (time < m_time[i])
        {
            // Runs from the back so that each entry is copied before it is overwritten; the last
            // one drops out.
            for (int j = HIGHSCORE_LEN - 1; j > i; j--)
            {
                m_kart_name[j] = m_kart_name[j - 1];
                m_name[j] = m_name[j - 1];
                m_time[j] = m_time[j - 1];
            }
            position = i;
            break;
        }
    }
    // The table is full and no entry is slower, as with 80 against 60, 65 and 70.
    if (position < 0)
        return 0;
    m_kart_name[position] = kart_name;
    m_name[position] = name;
    m_time[position] = time;
    return position + 1;
}

int Highscores::getNumberEntries() const
{
    // The last filled index plus one is the count: 60, 70 and -9.9 give 2. This relies on the
    // filled entries standing together at the front.
    for (int i = HIGHSCORE_LEN - 1; i >= 0; i--)
        if (m_time[i] > 0.0f)
            return i + 1;
    return 0;
}

void Highscores::getEntry(int number, std::string& kart_name, irr::core::stringw& name, float* time) const
{
    // The outputs keep the caller's values on a bad number, so set them beforehand or check the
    // count.
    if (number < 0 || number >= getNumberEntries())
    {
        std::fprintf(stderr, "Error, accessing undefined highscore entry:\n");
        std::fprintf(stderr, "number %d, but %d entries are defined\n", number, getNumberEntries());
        std::fprintf(stderr, "This error can be ignored, but no highscores are available\n");
        return;
    }
    kart_name = m_kart_name[number];
    name = m_name[number];
    *time = m_time[number];
}
