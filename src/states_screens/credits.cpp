// CreditsScreen: reading the credits file, the translators' section and the fades and slides.
#include "states_screens/credits.hpp"

#include "audio/music_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/scalable_font.hpp"
#include "io/file_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace
{
/** Trims spaces, tabs, line feeds and carriage returns at both ends. */
irr::core::stringw trimLine(const irr::core::stringw& line)
{
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; };
    int begin = 0;
    int end = (int)line.size();
    // The bound comes first in the condition, so a line of nothing but blanks stops at its end and
    // gives an empty string.
    while (begin < end && blank(line[begin]))
        begin++;
    while (end > begin && blank(line[end - 1]))
        end--;
    return line.subString(begin, end - begin);
}

// The fades in getFrame deliberately run past both ends of 0 to 255 and rely on this to hold the
// colour at full or at zero.
int clampAlpha(int alpha)
{
    return std::max(0, std::min(255, alpha));
}

/** Draws with the font's own right-to-left reordering off when the font can. */
void drawText(irr::gui::IGUIFont* font, const irr::core::stringw& text, const irr::core::recti& rect,
              irr::video::SColor color, bool hcenter)
{
    if (auto* scalable = dynamic_cast<irr::gui::ScalableFont*>(font))
        scalable->draw(text, rect, color, hcenter, true, nullptr, true);
    else
        font->draw(text, rect, color, hcenter, true, nullptr);
}
} // namespace

CreditsScreen::CreditsScreen() : Screen("credits.qvrgui", true) {}

CreditsScreen::~CreditsScreen() = default;

bool CreditsScreen::getWideLine(std::istream& stream, irr::core::stringw* out)
{
    if (!stream.good())
    {
        std::fprintf(stderr, "getWideLine : File is not good!\n");
        return false;
    }
    irr::core::stringw line;
    while (true)
    {
        // One UTF-16 code unit is read at a time, which is why the stream must be opened in binary
        // mode and stand at an even offset.
        char bytes[2];
        stream.read(bytes, 2);
        if (stream.gcount() < 2)
        {
            // The end of the file: a last line without line feed still counts; a lone odd byte
            // at the end is dropped.
            if (line.size() == 0)
                return false;
            *out = line;
            return true;
        }
        // The low byte comes first. The casts to unsigned char matter where char is signed: bytes
        // E9 00 must give 0x00E9, and a sign-extended E9 would set all the higher bits.
        const wchar_t c = (wchar_t)((unsigned char)bytes[0] | ((unsigned char)bytes[1] << 8));
        line += c;
        if (c == L'\n')
        {
            *out = line;
            return true;
        }
    }
}

CreditsSection* CreditsScreen::getCurrentSection()
{
    return m_sections.empty() ? nullptr : m_sections.get(m_sections.size() - 1);
}

bool CreditsScreen::readCreditsFile(const std::string& path)
{
    // The old sections go before the file is opened, so a failed read leaves none. The reset
    // belongs with it, as the current indexes would otherwise point into deleted sections.
    m_sections.deleteAll();
    reset();

    // Binary mode keeps line-end translation from removing or adding single bytes, which would
    // shift the byte pairs.
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file.is_open())
    {
        std::fprintf(stderr, "\n/!\\ Failed to open file at '%s'\n\n", path.c_str());
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size > MAX_FILE_SIZE)
    {
        std::fprintf(stderr, "\n/!\\ The file at '%s' is too large for a credits file (%lld bytes)\n\n",
                     path.c_str(), (long long)size);
        return false;
    }
    // The byte-order mark is skipped without a look.
    char bom[2];
    file.read(bom, 2);
    // The peek catches a file that ends right after its first two bytes.
    if (!file.good() || file.peek() == std::char_traits<char>::eof())
    {
        std::fprintf(stderr, "\n/!\\ Failed to read file at '%s', unexpected EOF\n\n", path.c_str());
        return false;
    }

    // Counts non-blank lines, so the numbers in the warnings below can be lower than the line
    // numbers an editor shows.
    int lines = 0;
    irr::core::stringw raw;
    // After a last line without line feed the stream is no longer good; testing that here ends the
    // loop without the error message of getWideLine.
    while (file.good() && getWideLine(file, &raw))
    {
        const irr::core::stringw line = trimLine(raw);
        if (line.size() == 0)
            continue;
        lines++;
        // "=Code=" has 6 characters and yields the 4 from position 1, "Code". A lone "=" passes
        // this test too, since it is both first and last character, and like "==" starts a section
        // with an empty name.
        if (line[0] == L'=' && line[line.size() - 1] == L'=')
        {
            CreditsSection* section = new CreditsSection();
            section->m_name = line.size() > 2 ? line.subString(1, line.size() - 2) : irr::core::stringw();
            // The owning vector takes over the section, and from here on getCurrentSection returns
            // it for the lines that follow.
            m_sections.push_back(section);
            continue;
        }
        CreditsSection* section = getCurrentSection();
        if (section == nullptr)
        {
            std::fprintf(stderr, "[CreditsScreen] WARNING: line %d comes before any section, ignored\n", lines);
            continue;
        }
        if (line[0] == L'-')
        {
            if (section->m_entries.empty())
            {
                std::fprintf(stderr, "[CreditsScreen] WARNING: detail line %d comes before any entry, ignored\n",
                             lines);
                continue;
            }
            // Drops the dash but not a space after it, because the line was trimmed before the
            // dash was cut off.
            section->m_entries.back().m_subentries.push_back(line.subString(1, line.size() - 1));
            continue;
        }
        CreditsEntry entry;
        entry.m_name = line;
        section->m_entries.push_back(entry);
    }

    if (lines == 0)
    {
        std::fprintf(stderr, "\n/!\\ Could not read anything from CREDITS file!\n\n");
        return false;
    }
    addTranslators();
    return true;
}

void CreditsScreen::addTranslators()
{
    // A catalog without this entry hands back the key itself, which the next line takes to mean
    // that there are no translators to show.
    const irr::core::stringw translators = _("translator-credits");
    if (translators == L"translator-credits" || m_sections.empty())
        return;
    const std::vector<irr::core::stringw> lines = StringUtils::split(translators, '\n');
    const irr::core::stringw language =
        translations ? irr::core::stringw(translations->getCurrentLanguageName().c_str()) : irr::core::stringw();

    CreditsSection* section = new CreditsSection();
    // The section's title is the same in every language.
    section->m_name = L"Translations";
    // Groups start every 4 lines and hold up to 6, so each repeats the last two of the one
    // before; line 0 (the catalog's header line) is not shown.
    const int n = (int)lines.size();
    for (int i = 1; i < n; i += 4)
    {
        CreditsEntry entry;
        entry.m_name = language;
        for (int k = i; k <= std::min(i + 5, n - 1); k++)
            entry.m_subentries.push_back(lines[k]);
        section->m_entries.push_back(entry);
    }
    // The translators come before the file's last section.
    CreditsSection* last = m_sections.remove((int)m_sections.size() - 1);
    // The test at the top guarantees that there was a last section to take out. With a single
    // section in the file, the translators come first.
    m_sections.push_back(section);
    m_sections.push_back(last);
}

void CreditsScreen::loadedFromFile()
{
    reset();
    // The slides and fades run at the full frame rate.
    m_throttle_FPS = false;
    const std::string dir = file_manager ? file_manager->getDataDir() : std::string();
    // The result can be ignored: after a failed read there are no sections, and onUpdate then
    // draws nothing.
    readCreditsFile(dir + "/CREDITS");
}

void CreditsScreen::setArea(int x, int y, int w, int h)
{
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    // The title gets the top sixth of the area. draw puts the entry's name in the second sixth and
    // the details below: for h = 600 they start at 0, 100 and 200 from the top.
    m_section_rect = irr::core::recti(x, y, x + w, y + h / 6);
}

void CreditsScreen::reset()
{
    m_curr_section = 0;
    // Element -1 stands for the title fading in, and its 0.8 units last one second. The element
    // time below is a mere start value, replaced when nextStep enters an entry.
    m_curr_element = -1;
    m_time = 0.8f;
    m_time_element = 2.5f;
}

void CreditsScreen::init()
{
    Screen::init();
    reset();
    // Insets the area by 15 pixels left and right and 8 above and below, hence the doubled amounts
    // taken off its size. Without the widget the previous area stays.
    if (GUIEngine::Widget* area = getWidget("animated_area"))
        setArea(area->m_x + 15, area->m_y + 8, area->m_w - 30, area->m_h - 16);
}

void CreditsScreen::tearDown()
{
    Screen::tearDown();
    m_is_victory_music = false;
}

void CreditsScreen::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    if (name == "back")
        StateManager::get()->escapePressed();
}

MusicInformation* CreditsScreen::getMusic()
{
    if (m_is_victory_music && music_manager != nullptr)
        return music_manager->getMusicInformation("win_theme.music");
    return Screen::getMusic();
}

CreditsScreen::Frame CreditsScreen::getFrame() const
{
    Frame frame;
    if (m_sections.empty())
        return frame;
    const int entries = (int)m_sections.get(m_curr_section)->m_entries.size();
    // m_time counts down from 0.8. Fading in, the value climbs from 0 and passes 255 at m_time =
    // 0.32, so the title stays at full strength for the rest. Fading out, it falls from 255 to 0
    // at the same 0.32 and the title then stays invisible.
    if (m_curr_element == -1)
        frame.m_title_alpha = 425 - (int)(m_time / 0.8f * 425);
    else if (m_curr_element < entries)
        frame.m_title_alpha = 255;
    else
        frame.m_title_alpha = (int)(m_time / 0.8f * 425) - 170;
    frame.m_title_alpha = clampAlpha(frame.m_title_alpha);

    if (m_curr_element >= 0 && m_curr_element < entries)
    {
        frame.m_entry_shown = true;
        const float t = m_time_element;
        // Time runs down, so this first branch is the end of the entry: it fades out while sliding
        // up to 100 pixels to the right. The next branch is its beginning, coming in from 100
        // pixels on the left. An entry lasts at least 2 units, so the two phases of 0.3 cannot
        // overlap.
        if (m_time < 0.3f)
        {
            const float r = m_time / 0.3f;
            frame.m_entry_alpha = (int)(255 * r);
            frame.m_slide = (int)((1.0f - r) * 100);
        }
        else if (m_time >= t - 0.3f)
        {
            const float r = (m_time - (t - 0.3f)) / 0.3f;
            frame.m_entry_alpha = 255 - (int)(255 * r);
            frame.m_slide = -(int)(r * 100);
        }
        else
        {
            frame.m_entry_alpha = 255;
        }
        frame.m_entry_alpha = clampAlpha(frame.m_entry_alpha);
    }
    return frame;
}

void CreditsScreen::nextStep()
{
    // A step ends once its time has dropped below zero. One call moves on by a single step, and
    // the time overrun is not carried into the next.
    if (m_time >= 0 || m_sections.empty())
        return;
    const int entries = (int)m_sections.get(m_curr_section)->m_entries.size();
    // The title has finished fading out, so the next section begins with its own title, or the
    // first section again after the last.
    if (m_curr_element >= entries)
    {
        m_curr_element = -1;
        m_time = 0.8f;
        m_curr_section++;
        if (m_curr_section >= (int)m_sections.size())
        {
            m_curr_section = 0;
            m_time_element = 2.5f;
        }
        return;
    }
    // Goes from the title to entry 0, or on to the next entry. In a section without entries this
    // reaches 0 == entries at once, and the title fades straight out again.
    m_curr_element++;
    if (m_curr_element < entries)
    {
        const CreditsEntry& entry = m_sections.get(m_curr_section)->m_entries[m_curr_element];
        // More details give more reading time: an entry with 5 of them stays for 2.0 + 0.6 * 5 = 5
        // units, or 6.25 seconds.
        m_time_element = 2.0f + 0.6f * (float)entry.m_subentries.size();
        m_time = m_time_element;
    }
    else
    {
        m_time = 0.8f;
    }
}

void CreditsScreen::advance(float dt)
{
    m_time -= dt * 0.8f;
    nextStep();
}

void CreditsScreen::onUpdate(float dt)
{
    // The factor 0.8 converts seconds to timeline units. m_time may now be slightly negative, and
    // that frame still shows the faded end of the old step, because nextStep runs after the
    // drawing.
    m_time -= dt * 0.8f;
    // Without sections (a missing or empty file) there is nothing to show.
    if (!m_sections.empty())
        draw(getFrame());
    nextStep();
}

void CreditsScreen::draw(const Frame& frame)
{
    irr::gui::IGUIFont* title_font = GUIEngine::getTitleFont();
    irr::gui::IGUIFont* font = GUIEngine::getFont();
    if (title_font == nullptr || font == nullptr)
        return;
    // Relies on onUpdate having checked that there are sections.
    const CreditsSection* section = m_sections.get(m_curr_section);
    title_font->draw(section->m_name, m_section_rect, irr::video::SColor(frame.m_title_alpha, 255, 255, 255),
                     true, true, nullptr);
    if (!frame.m_entry_shown)
        return;

    // m_entry_shown is set just when m_curr_element is a valid entry index, so the test above also
    // guards this access.
    const CreditsEntry& entry = section->m_entries[m_curr_element];
    // White like the section titles: the skin's panels are dark blue, on which dark text
    // cannot be read.
    const irr::video::SColor color(frame.m_entry_alpha, 255, 255, 255);
    const int s = frame.m_slide;
    drawText(font, entry.m_name, irr::core::recti(m_x + s, m_y + m_h / 6, m_x + m_w + s, m_y + m_h / 3), color,
             false);
    const int n = (int)entry.m_subentries.size();
    if (n == 0)
        return;
    // Spreads the details over the lower two thirds with one line to spare, but no wider than an
    // eighth of the height. For m_h = 600, 4 details get min(80, 75) = 75 pixels each, and 9 get
    // min(40, 75) = 40.
    const int line_height = std::min((m_h - m_h / 3) / (n + 1), m_h / 8);
    const int y0 = m_y + m_h / 3;
    for (int k = 0; k < n; k++)
    {
        // The name slides sideways, but the details use half the slide vertically: they drop in
        // from 50 pixels above and leave downwards, indented by a fixed 32 pixels.
        const int top = y0 + k * line_height + s / 2;
        drawText(font, entry.m_subentries[k], irr::core::recti(m_x + 32, top, m_x + m_w + 32, top + m_h / 8),
                 color, false);
    }
}
