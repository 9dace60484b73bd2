// CreditsScreen: the credits read from the "CREDITS" file, shown as an endless animated sequence.
#pragma once

#include "guiengine/screen.hpp"
#include "utils/ptr_vector.hpp"

#include <irrlicht.h>

#include <istream>
#include <string>
#include <vector>

/** One credited item: its main line and the detail lines under it. */
struct CreditsEntry
{
    irr::core::stringw m_name;
    std::vector<irr::core::stringw> m_subentries;
};

/** A titled group of entries. */
struct CreditsSection
{
    std::vector<CreditsEntry> m_entries;
    irr::core::stringw m_name;
};

/**
 * The credits: each section's title fades in, its entries slide and fade in and out one after the
 * other below it, the title fades out and the next section follows; after the last one the
 * sequence starts again. One timeline unit lasts 1.25 s. The file is UTF-16 little-endian text
 * with a byte-order mark: "=Title=" lines start a section, other lines add an entry, "-" lines add
 * a detail line to the last entry. The translators of the current language get a section of
 * their own before the file's last one.
 */
class CreditsScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<CreditsScreen>
{
public:
    /** What one frame shows: the title's alpha, and the entry's alpha and horizontal slide in
     *  pixels while an entry is shown. */
    struct Frame
    {
        int m_title_alpha = 0;
        bool m_entry_shown = false;
        int m_entry_alpha = 0;
        int m_slide = 0;
    };

    /** Files above this size are refused: credits are a few kilobytes. */
    static const std::streamoff MAX_FILE_SIZE = 4 * 1024 * 1024;

    CreditsScreen();
    ~CreditsScreen() override;

    void loadedFromFile() override;
    void init() override;
    /** Leaving the credits ends the victory music's turn: shown again from the main menu, they
     *  play the title music. */
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    /** Advances the timeline by dt seconds and draws the frame. */
    void onUpdate(float dt) override;
    /** The victory music after the story's end, else the title music. */
    MusicInformation* getMusic() override;

    /** Reads the credits from a file (replacing what was read before); false with a message on
     *  the error stream when nothing could be read. The translators' section is added after a
     *  successful read. */
    bool readCreditsFile(const std::string& path);
    /** Reads one line of UTF-16 little-endian text, including its line feed. A last line
     *  without line feed is returned without it; false at the end of the stream. */
    static bool getWideLine(std::istream& stream, irr::core::stringw* out);

    void setArea(int x, int y, int w, int h);
    /** Back to the first section's title. */
    void reset();
    /** The timeline without drawing: time passes, then the step ends when its time is up. */
    void advance(float dt);
    /** What the current moment of the timeline shows. */
    Frame getFrame() const;

    const PtrVector<CreditsSection, OWNING>& getSections() const { return m_sections; }
    int getCurrentSectionIndex() const { return m_curr_section; }
    /** -1 while the title comes, the number of entries while it leaves. */
    int getCurrentElementIndex() const { return m_curr_element; }
    float getTimeLeft() const { return m_time; }
    float getElementTime() const { return m_time_element; }

    /** Set by the race flow before it shows the credits after the story's end. */
    bool m_is_victory_music = false;

private:
    /** The last section (the one the file reader fills), or null. */
    CreditsSection* getCurrentSection();
    /** Adds the translators of the current language, when the language has them. */
    void addTranslators();
    void draw(const Frame& frame);
    /** After drawing: the next step when the current one is over. */
    void nextStep();

    float m_time_element = 2.5f;
    PtrVector<CreditsSection, OWNING> m_sections;
    int m_x = 0, m_y = 0, m_w = 0, m_h = 0;
    irr::core::recti m_section_rect;
    int m_curr_section = 0;
    int m_curr_element = -1;
    float m_time = 0.8f;
};
