// ScalableFont: font description files, glyph look-up, measuring and drawing of the game's bitmap fonts.
#include "guiengine/scalable_font.hpp"

#include "guiengine/redraw.hpp"

#include "io/file_manager.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <iostream>

namespace irr
{
namespace gui
{
namespace
{
/** Texture numbers a description may use. */
constexpr s32 MAX_TEXTURES = 64;
/** The largest glyph coordinate, bearing or trim: the largest texture an OpenGL driver makes. */
constexpr s32 MAX_COORDINATE = 16384;
/** The largest drawing scale of a texture. */
constexpr float MAX_TEXTURE_SCALE = 64.0f;
/** How deep includes may nest (a cycle is refused before that; this stops aliased paths). */
constexpr size_t MAX_INCLUDE_DEPTH = 16;

/** Each wide character keeps its low 8 bits, as the engine narrows file names. */
std::string narrow(const wchar_t* text)
{
    std::string out;
    if (text)
        for (; *text; ++text)
            out += (char)(unsigned char)(*text & 0xFF);
    return out;
}

/** An integer attribute as the engine reads it: an optional sign and digits up to the first other
 *  character; no digits (or no attribute) read 0. `*out_of_range` is set for values beyond `limit`. */
s32 readInt(const wchar_t* text, s32 limit, bool* out_of_range)
{
    // A missing attribute returns before the flag is touched. `*out_of_range` is set but not
    // cleared here, so one flag can gather several reads before the caller tests it once.
    if (!text)
        return 0;
    bool negative = false;
    // The pointer steps past either sign, but only a minus makes the result negative: "-12" reads
    // -12, "+12" reads 12, and a lone "-" reads 0.
    if (*text == L'-' || *text == L'+')
        negative = *text++ == L'-';
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text)
    {
        value = value * 10 + (*text - L'0');
        // The limit is tested after each digit, so `value` is at most `limit` before the next
        // multiplication and cannot overflow a long long, even with a limit of INT_MAX. The test
        // is on the number without its sign, so the range is -limit to limit.
        if (value > limit)
        {
            *out_of_range = true;
            return 0;
        }
    }
    return (s32)(negative ? -value : value);
}

/** A decimal number in the C locale (the user's locale may use a comma); 0 when it is none. */
float readFloat(const wchar_t* text)
{
    std::string s = narrow(text);
    // std::from_chars skips no leading blanks and takes no plus sign, so both are stepped over by
    // hand.
    const size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0.0f;
    const char* first = s.c_str() + start;
    if (*first == '+')
        ++first;
    float value = 0.0f;
    // Whatever follows the number is ignored, so "1.5x" reads 1.5. A number too large for a float
    // reports an error and reads 0, just like text without a number.
    const auto result = std::from_chars(first, s.c_str() + s.size(), value);
    return result.ec == std::errc() ? value : 0.0f;
}

std::string describeCharacter(wchar_t c)
{
    // Eight hex digits, the "U+" and the closing zero take 11 bytes, so a 32-bit character fits
    // too.
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "U+%04X", (unsigned)c);
    return buffer;
}

bool isLineBreak(wchar_t c)
{
    // Each of the two breaks a line by itself. The callers join the pair "\r\n" into one break,
    // since one character does not show what follows it.
    return c == L'\n' || c == L'\r';
}
} // namespace

// ----------------------------------------------------------------------------
ScalableFont::ScalableFont(IGUIEnvironment* env, const std::string& path) : m_environment(env), m_path(path)
{
    // The text direction is kept in a member, so a later change of language reaches this font only
    // through updateRTL.
    m_rtl = translations && translations->isRTLLanguage();
    if (env)
    {
        // The font holds its own reference to the driver, and below to the sprite bank; the
        // destructor of a font that is no hollow copy gives both back.
        m_video_driver = env->getVideoDriver();
        if (m_video_driver)
            m_video_driver->grab();
        // The environment refuses a second bank of the same name: a second font of the same file
        // gets none and stays empty (fonts that share a file are hollow copies).
        m_sprite_bank = env->addEmptySpriteBank(path.c_str());
        if (m_sprite_bank)
            m_sprite_bank->grab();
    }
    // A blank takes up its width but is not drawn: layoutText gives the characters listed here no
    // sprite.
    m_invisible = L" ";

    // When reading fails the object still exists, but without glyphs: measuring finds no width and
    // drawing skips every character.
    io::IXMLReader* xml = file_manager ? file_manager->createXMLReader(path) : nullptr;
    if (!xml)
    {
        std::cerr << "[ScalableFont] Cannot read the font file '" << path << "'\n";
        std::cerr << "[ScalableFont] Loading font failed\n";
        return;
    }
    // The reader was created here, so it is dropped below whether or not the description was
    // accepted.
    if (!load(xml))
        std::cerr << "[ScalableFont] Loading font failed\n";
    xml->drop();
}

// ----------------------------------------------------------------------------
ScalableFont::ScalableFont(const ScalableFont& source, HollowCopyTag)
    : IReferenceCounted(), IGUIFontBitmap(), m_scale(source.m_scale), m_shadow(source.m_shadow),
      m_mono_space_digits(source.m_mono_space_digits), m_shadow_color(source.m_shadow_color),
      m_texture_files(source.m_texture_files), m_is_hollow_copy(true), m_rtl(source.m_rtl),
      m_tab_stop(source.m_tab_stop), m_black_border(source.m_black_border),
      m_fallback_font(source.m_fallback_font), m_fallback_font_scale(source.m_fallback_font_scale),
      m_fallback_kerning_width(source.m_fallback_kerning_width), m_areas(source.m_areas),
      m_mono_space_area(source.m_mono_space_area), m_character_map(source.m_character_map),
      m_fast_character_map(source.m_fast_character_map),
      m_sprite_texture_scale(source.m_sprite_texture_scale), m_video_driver(source.m_video_driver),
      m_sprite_bank(source.m_sprite_bank), m_environment(source.m_environment),
      m_wrong_character(source.m_wrong_character), m_max_height(source.m_max_height),
      m_global_kerning_width(source.m_global_kerning_width),
      m_global_kerning_height(source.m_global_kerning_height), m_invisible(source.m_invisible),
      m_path(source.m_path), m_failed_textures(source.m_failed_textures)
{
}

// ----------------------------------------------------------------------------
ScalableFont::~ScalableFont()
{
    // A hollow copy borrows the driver and the bank of the font it was copied from.
    if (m_is_hollow_copy)
        return;
    if (m_video_driver)
        m_video_driver->drop();
    if (m_sprite_bank)
        m_sprite_bank->drop();
}

// ----------------------------------------------------------------------------
ScalableFont* ScalableFont::getHollowCopy() const
{
    // The copy has its own scale, shadow, border and glyph tables but uses the source's driver and
    // sprite bank without a reference of its own, so the source must outlive it. The new object
    // starts with one reference, which belongs to the caller.
    return new ScalableFont(*this, HollowCopyTag());
}

// ----------------------------------------------------------------------------
bool ScalableFont::load(io::IXMLReader* xml)
{
    // This must be tested before reading, because doReadXmlFile stores glyphs and texture slots in
    // the bank without testing it again.
    if (!m_sprite_bank)
    {
        std::cerr << "[ScalableFont::load] SpriteBank is NULL!!\n";
        return false;
    }
    // The list of open files starts with the font's own file, so that an include leading back to
    // it is recognised as a cycle.
    m_open_files.assign(1, std::filesystem::path(m_path).lexically_normal().string());
    doReadXmlFile(xml);
    m_open_files.clear();

    // A description the font cannot be drawn from is refused as a whole.
    if (m_load_error.empty() && m_areas.empty())
        fail("it names no glyph");
    // The blank's glyph becomes `m_wrong_character` below, the last resort of every look-up.
    if (m_load_error.empty() && m_character_map.find(L' ') == m_character_map.end())
        fail("it does not map the blank, which draws every character the font lacks");
    // Textures are compared with the glyphs only after all files are read, so a glyph may stand
    // before the "Texture" element it names, or in another file.
    if (m_load_error.empty())
    {
        const core::array<SGUISprite>& sprites = m_sprite_bank->getSprites();
        for (const auto& [c, index] : m_character_map)
        {
            const s32 texture = (s32)sprites[m_areas[index].spriteno].Frames[0].textureNumber;
            if (m_texture_files.find(texture) == m_texture_files.end())
            {
                fail("the glyph of " + describeCharacter(c) + " names texture " + std::to_string(texture) +
                     ", which no \"Texture\" element declares");
                break;
            }
        }
    }
    if (m_load_error.empty() && !m_texture_files.empty())
    {
        // The map is sorted, so its last key is the highest number. With textures 0, 1 and 3
        // declared, the loop runs to 3 and reports 2.
        const s32 last = m_texture_files.rbegin()->first;
        for (s32 i = 0; i <= last; i++)
            if (m_texture_files.find(i) == m_texture_files.end())
            {
                fail("texture numbers leave a gap: " + std::to_string(i) + " is not declared");
                break;
            }
    }
    // A refused description leaves nothing half loaded. With `m_areas` empty and
    // `m_wrong_character` 0, getAreaFromCharacter finds no area and answers with sprite -1, so the
    // font can still be called but shows nothing.
    if (!m_load_error.empty())
    {
        std::cerr << "[ScalableFont] " << m_path << ": " << m_load_error << "\n";
        m_areas.clear();
        m_character_map.clear();
        m_texture_files.clear();
        m_sprite_bank->clear();
        m_wrong_character = 0;
        m_max_height = 0;
        m_mono_space_area = SFontArea();
        return false;
    }

    // The blank's glyph stands in for characters that neither this font nor its fallback has.
    const auto blank = m_character_map.find(L' ');
    if (blank != m_character_map.end())
        m_wrong_character = blank->second;
    // The height comes from the sprites, their rectangles and the texture declarations, so all of
    // them must be complete by now.
    setMaxHeight();

    // For characters below FAST_MAP_SIZE, findCharacter answers from this table alone and does not
    // look in the map afterwards. Every such character must therefore be entered here, and -1
    // means the font lacks it.
    m_fast_character_map.assign(FAST_MAP_SIZE, -1);
    for (const auto& [c, index] : m_character_map)
        if (c >= 0 && c < FAST_MAP_SIZE)
            m_fast_character_map[c] = index;
    const core::array<SGUISprite>& sprites = m_sprite_bank->getSprites();
    // The scale of each sprite's texture is stored by sprite number, which spares measuring and
    // drawing a map look-up per glyph.
    m_sprite_texture_scale.assign(sprites.size(), 1.0f);
    for (u32 i = 0; i < sprites.size(); i++)
    {
        const auto info = m_texture_files.find((s32)sprites[i].Frames[0].textureNumber);
        if (info != m_texture_files.end())
            m_sprite_texture_scale[i] = info->second.m_scale;
    }

    // Digits (and the blank) can share the widest digit's width, so that numbers do not jitter.
    s32 widest = INT_MIN;
    // A digit the font lacks counts with the blank's width, as the look-up without a fallback flag
    // stays in this font. With digits 6 to 9 pixels wide, the shared width is 9.
    for (wchar_t c = L'0'; c <= L'9'; c++)
        widest = std::max(widest, m_areas[getAreaIDFromCharacter(c, nullptr)].width);
    m_mono_space_area = SFontArea();
    // The width is in unscaled texture pixels; getCharWidth applies the scales later, as for every
    // other glyph.
    m_mono_space_area.width = widest;
    return true;
}

// ----------------------------------------------------------------------------
void ScalableFont::fail(const std::string& reason)
{
    // The first reason is kept, since later ones may only follow from it. A reason being set is
    // also what stops doReadXmlFile in every file still open.
    if (m_load_error.empty())
        m_load_error = reason;
}

// ----------------------------------------------------------------------------
void ScalableFont::doReadXmlFile(io::IXMLReader* xml)
{
    // Trims hold for the rest of the file they stand in; an included file starts without.
    s32 trim_top = 0;
    s32 trim_bottom = 0;
    // One flag serves all elements of this file. Each kind of element that may set it ends the
    // reading when it is set, so it cannot spoil a later element.
    bool out_of_range = false;
    // Testing the error here also ends the including files once an included one has failed, as the
    // nested call returns no result.
    while (m_load_error.empty() && xml->read())
    {
        if (xml->getNodeType() != io::EXN_ELEMENT)
            continue;
        const core::stringw name = xml->getNodeName();
        if (name == L"include")
        {
            if (!file_manager)
                continue;
            const std::string file = narrow(xml->getAttributeValueSafe(L"file"));
            // The path is normalised so that different spellings of one file compare equal:
            // "fonts/../a.xml" and "a.xml" are the same entry.
            const std::string path =
                std::filesystem::path(file_manager->getFontFile(file)).lexically_normal().string();
            // Only the files open at this moment are compared, not all that were read. Including
            // one file twice in a row is no cycle, though a glyph in it would then be refused as
            // defined twice.
            if (std::find(m_open_files.begin(), m_open_files.end(), path) != m_open_files.end())
            {
                fail("it includes itself through '" + file + "'");
                return;
            }
            // The list counts the font's own file too, so at most 16 files are open at once: the
            // font and 15 includes within each other.
            if (m_open_files.size() >= MAX_INCLUDE_DEPTH)
            {
                fail("its includes nest more than " + std::to_string(MAX_INCLUDE_DEPTH) + " files deep");
                return;
            }
            io::IXMLReader* included = file_manager->createXMLReader(path);
            if (!included)
                continue; // a missing include is skipped
            // The path is pushed only for the time of the nested call, so the list is always the
            // chain from the font's file to the one being read.
            m_open_files.push_back(path);
            doReadXmlFile(included);
            m_open_files.pop_back();
            included->drop();
        }
        else if (name == L"Texture")
        {
            // A missing index reads 0. The wide limit only guards the conversion; the real bound
            // is MAX_TEXTURES in the next test.
            const s32 index = readInt(xml->getAttributeValue(L"index"), INT_MAX, &out_of_range);
            if (out_of_range || index < 0 || index >= MAX_TEXTURES)
            {
                fail("a texture number is not between 0 and " + std::to_string(MAX_TEXTURES - 1));
                return;
            }
            TextureInfo info;
            const std::string file = narrow(xml->getAttributeValueSafe(L"filename"));
            info.m_file_name = (file_manager ? file_manager->getFontFile(file) : file).c_str();
            // A missing scale means 1, but one that is no number reads 0 and is refused below.
            const wchar_t* scale = xml->getAttributeValue(L"scale");
            info.m_scale = scale ? readFloat(scale) : 1.0f;
            // The test asks for the good range and negates it, so that "nan", which
            // std::from_chars accepts and which fails every comparison, is refused as well.
            if (!(info.m_scale > 0.0f && info.m_scale <= MAX_TEXTURE_SCALE))
            {
                fail("the scale of texture " + std::to_string(index) + " is not above 0 and at most 64");
                return;
            }
            info.m_exclude_from_max_height =
                std::wcscmp(xml->getAttributeValueSafe(L"excludeFromMaxHeightCalculation"), L"true") == 0;
            info.m_has_alpha = std::wcscmp(xml->getAttributeValueSafe(L"hasAlpha"), L"true") == 0;
            // The bank needs a slot for each number before lazyLoadTexture can put a picture in
            // it. Index 2 in an empty bank adds the empty slots 0, 1 and 2; the pictures
            // themselves are loaded when a glyph is first drawn.
            while (m_sprite_bank->getTextureCount() < (u32)index + 1)
                m_sprite_bank->addTexture(nullptr);
            // A second element with the same number replaces the first one.
            m_texture_files[index] = info;
        }
        else if (name == L"font")
        {
            // Each "font" element sets both trims anew for the glyphs after it, and a trim it does
            // not name goes back to 0.
            trim_top = readInt(xml->getAttributeValue(L"trim_top"), MAX_COORDINATE, &out_of_range);
            trim_bottom = readInt(xml->getAttributeValue(L"trim_bottom"), MAX_COORDINATE, &out_of_range);
            if (out_of_range)
            {
                fail("a trim is larger than " + std::to_string(MAX_COORDINATE));
                return;
            }
        }
        else if (name == L"c")
        {
            const wchar_t* c = xml->getAttributeValue(L"c");
            // This is the one mistake in a glyph that is skipped with a message; the others refuse
            // the whole font.
            if (!c || !*c)
            {
                std::cerr << "[ScalableFont] " << m_path << ": a glyph without its character is skipped\n";
                continue;
            }
            SFontArea area;
            area.underhang = readInt(xml->getAttributeValue(L"u"), MAX_COORDINATE, &out_of_range);
            area.overhang = readInt(xml->getAttributeValue(L"o"), MAX_COORDINATE, &out_of_range);
            // Only the range of the number is tested here; whether such a texture is declared is
            // known once load has read everything.
            const s32 texture = readInt(xml->getAttributeValue(L"i"), INT_MAX, &out_of_range);
            core::rect<s32> rectangle = parseRectangle(xml->getAttributeValue(L"r"), &out_of_range);
            if (out_of_range || texture < 0 || texture >= MAX_TEXTURES)
            {
                fail("the glyph of " + describeCharacter(c[0]) + " has a value out of range");
                return;
            }
            // The map is shared by all included files, so a character defined in two of them is
            // refused too. Only the first character of the attribute counts.
            if (m_character_map.find(c[0]) != m_character_map.end())
            {
                fail(describeCharacter(c[0]) + " is defined twice");
                return;
            }
            // The trims cut rows off the glyph's top and bottom and leave its width alone: rows 10
            // to 50 with trims 3 and 2 become 13 to 48, so the glyph is 35 high instead of 40.
            rectangle.UpperLeftCorner.Y += trim_top;
            rectangle.LowerRightCorner.Y -= trim_bottom;

            core::array<core::rect<s32>>& positions = m_sprite_bank->getPositions();
            core::array<SGUISprite>& sprites = m_sprite_bank->getSprites();
            area.width = rectangle.LowerRightCorner.X - rectangle.UpperLeftCorner.X;
            // The sprite and area numbers are the sizes before the entries are added, so both must
            // be taken ahead of the push_back calls below.
            area.spriteno = (s32)sprites.size();
            m_character_map[c[0]] = (s32)m_areas.size();
            positions.push_back(rectangle);
            SGUISpriteFrame frame;
            frame.textureNumber = (u32)texture;
            // The rectangle was already added above, so its number is the size less one.
            frame.rectNumber = positions.size() - 1;
            SGUISprite sprite;
            sprite.Frames.push_back(frame);
            sprite.frameTime = 0;
            sprites.push_back(sprite);
            m_areas.push_back(area);
        }
    }
}

// ----------------------------------------------------------------------------
core::rect<s32> ScalableFont::parseRectangle(const wchar_t* text, bool* too_large)
{
    // Numbers that are not given stay 0: "4,8 20,24" gives (4, 8, 20, 24), while "4,8" gives (4,
    // 8, 0, 0).
    s32 values[4] = {0, 0, 0, 0};
    if (text)
    {
        for (int i = 0; i < 4; i++)
        {
            if (i > 0)
            {
                // Any run of blanks and commas separates two numbers, but at least one is needed.
                // Anything else, a minus sign included, ends the reading and leaves the remaining
                // values 0.
                if (*text != L' ' && *text != L',')
                    break;
                while (*text == L' ' || *text == L',')
                    ++text;
            }
            if (*text < L'0' || *text > L'9')
                break;
            s32 value = 0;
            for (; *text >= L'0' && *text <= L'9'; ++text)
            {
                // The limit is tested after every digit, so the value never grows past 163849 and
                // cannot overflow.
                value = value * 10 + (s32)(*text - L'0');
                if (value > MAX_COORDINATE)
                {
                    // The rectangle is refused: reading stops here.
                    if (too_large)
                        *too_large = true;
                    return core::rect<s32>(values[0], values[1], values[2], values[3]);
                }
            }
            values[i] = value;
        }
    }
    return core::rect<s32>(values[0], values[1], values[2], values[3]);
}

// ----------------------------------------------------------------------------
void ScalableFont::setMaxHeight()
{
    m_max_height = 0;
    const core::array<SGUISprite>& sprites = m_sprite_bank->getSprites();
    const core::array<core::rect<s32>>& positions = m_sprite_bank->getPositions();
    // doReadXmlFile adds one rectangle and one sprite for each glyph, so the same index fits both
    // arrays.
    for (u32 i = 0; i < sprites.size() && i < positions.size(); i++)
    {
        if (sprites[i].Frames.empty())
            continue;
        const auto info = m_texture_files.find((s32)sprites[i].Frames[0].textureNumber);
        const float scale = info != m_texture_files.end() ? info->second.m_scale : 1.0f;
        // Textures marked this way do not raise the line height, however tall their glyphs are.
        if (info != m_texture_files.end() && info->second.m_exclude_from_max_height)
            continue;
        // Heights are compared as they look after the texture's scale: a rectangle 20 high on a
        // texture of scale 1.5 counts as 30.
        const s32 height = (s32)((positions[i].LowerRightCorner.Y - positions[i].UpperLeftCorner.Y) * scale);
        m_max_height = std::max(m_max_height, height);
    }
    m_max_height = (s32)(m_max_height * m_scale);
}

// ----------------------------------------------------------------------------
void ScalableFont::lazyLoadTexture(s32 texture)
{
    if (!m_video_driver || !m_sprite_bank || texture < 0 || texture >= MAX_TEXTURES)
        return;
    // A texture that failed once is not looked for again on every frame.
    if (std::find(m_failed_textures.begin(), m_failed_textures.end(), texture) != m_failed_textures.end())
        return;
    // The driver applies the flag when it creates a texture, so it has to be set before
    // getTexture.
    m_video_driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, true);
    const auto info = m_texture_files.find(texture);
    video::ITexture* image = nullptr;
    if (info != m_texture_files.end() && !info->second.m_file_name.empty())
        image = m_video_driver->getTexture(info->second.m_file_name);
    // The result is handed over through the bank's slot, which is why draw looks there again after
    // this call.
    if (image)
        m_sprite_bank->setTexture((u32)texture, image);
    if (!image)
    {
        std::cerr << "!!!!! Unable to load all textures in the font\n";
        // The list belongs to this object. A hollow copy made earlier does not see the entry and
        // tries once itself, whereas a loaded picture reaches all copies through the shared bank.
        m_failed_textures.push_back(texture);
        return;
    }
    // `info` is valid here, as an image was only asked for when the texture is declared. A texture
    // without an alpha channel gets transparency by colour: the colour of its upper left pixel
    // becomes see-through.
    if (!info->second.m_has_alpha)
        m_video_driver->makeColorKeyTexture(image, core::position2d<s32>(0, 0));
}

// ----------------------------------------------------------------------------
s32 ScalableFont::findCharacter(wchar_t c) const
{
    // The lower bound is needed because wchar_t is signed on some platforms. The table is empty
    // while the font has not loaded, and then the map, empty or not, gives the answer.
    if (c >= 0 && c < FAST_MAP_SIZE && !m_fast_character_map.empty())
        return m_fast_character_map[c];
    const auto found = m_character_map.find(c);
    return found != m_character_map.end() ? found->second : -1;
}

// ----------------------------------------------------------------------------
s32 ScalableFont::getAreaIDFromCharacter(wchar_t c, bool* fallback) const
{
    // The character is looked for in this font, then in the fallback font, and last the blank's
    // glyph stands in. When `*fallback` comes back true, the number belongs to the fallback font's
    // areas and must not be used with this font's.
    const s32 found = findCharacter(c);
    if (found >= 0)
    {
        if (fallback)
            *fallback = false;
        return found;
    }
    // Without a flag the caller could not tell whose number it got, so a null `fallback` keeps the
    // search in this font.
    if (m_fallback_font && fallback)
    {
        *fallback = true;
        // Only the fallback font's own glyphs are searched, not its fallback in turn, so two fonts
        // that name each other cause no endless search. If it lacks the character too, its blank
        // is used and the flag stays true.
        const s32 other = m_fallback_font->findCharacter(c);
        return other >= 0 ? other : m_fallback_font->m_wrong_character;
    }
    if (fallback)
        *fallback = false;
    return m_wrong_character;
}

// ----------------------------------------------------------------------------
ScalableFont::SFontArea ScalableFont::getAreaFromCharacter(wchar_t c, bool* fallback) const
{
    bool from_fallback = false;
    const s32 id = getAreaIDFromCharacter(c, fallback ? &from_fallback : nullptr);
    if (fallback)
        *fallback = from_fallback;
    const std::vector<SFontArea>& areas = from_fallback ? m_fallback_font->m_areas : m_areas;
    SFontArea area;
    // The number can lie outside the areas: a font that failed to load answers 0 with no area at
    // all.
    if (id >= 0 && (size_t)id < areas.size())
        area = areas[id];
    else
        area.spriteno = -1; // a font without glyphs: nothing to draw, no width
    // Only the sprite stays the glyph's own; the measures come from the shared area. With a widest
    // digit of 9, a "1" that is 5 wide takes 9 as well, and digits borrowed from the fallback font
    // follow the same rule.
    if (m_mono_space_digits && ((c >= L'0' && c <= L'9') || c == L' '))
    {
        SFontArea mono = m_mono_space_area;
        mono.spriteno = area.spriteno;
        return mono;
    }
    return area;
}

// ----------------------------------------------------------------------------
float ScalableFont::textureScaleOfSprite(s32 spriteno) const
{
    // The stored scales are used when there are any; otherwise the texture's declaration is looked
    // up. A sprite number of -1, or one out of range, gives 1.
    if (spriteno >= 0 && (size_t)spriteno < m_sprite_texture_scale.size())
        return m_sprite_texture_scale[spriteno];
    if (!m_sprite_bank || spriteno < 0)
        return 1.0f;
    const core::array<SGUISprite>& sprites = m_sprite_bank->getSprites();
    if ((u32)spriteno >= sprites.size() || sprites[spriteno].Frames.empty())
        return 1.0f;
    const auto info = m_texture_files.find((s32)sprites[spriteno].Frames[0].textureNumber);
    return info != m_texture_files.end() ? info->second.m_scale : 1.0f;
}

// ----------------------------------------------------------------------------
s32 ScalableFont::getCharWidth(const SFontArea& area, bool fallback) const
{
    // This is the advance without the underhang, which getDimension and layoutText add themselves.
    // For width 10, overhang 2, fallback scale 1.5, fallback kerning 1, font scale 2 and texture
    // scale 1, it is (12 * 1.5 + 1) * 2 = 38.
    if (fallback && m_fallback_font)
    {
        // The fallback font's own scale and kerning play no part.
        const float texture_scale = m_fallback_font->textureScaleOfSprite(area.spriteno);
        return (s32)(((area.width + area.overhang) * m_fallback_font_scale + m_fallback_kerning_width) *
                     m_scale * texture_scale);
    }
    // Kerning is added before scaling, so it grows with the font. The result is cut to whole
    // pixels per glyph; measuring and layout both add up these cut values and so agree on where a
    // line ends.
    return (s32)((area.width + area.overhang + m_global_kerning_width) * m_scale *
                 textureScaleOfSprite(area.spriteno));
}

// ----------------------------------------------------------------------------
core::dimension2d<u32> ScalableFont::getDimension(const wchar_t* text) const
{
    // The sums are kept in long long, so that a very long text cannot overflow them before they
    // are clamped to INT_MAX at the end.
    long long line = 0;
    long long widest = 0;
    long long lines = 1;
    for (const wchar_t* p = text; p && *p; ++p)
    {
        if (isLineBreak(*p))
        {
            if (*p == L'\r' && p[1] == L'\n')
                ++p;
            widest = std::max(widest, line);
            line = 0;
            // A text always has one line more than it has breaks: an empty or null text is one
            // line high, and a break at the end adds an empty line.
            lines++;
            continue;
        }
        bool fallback = false;
        const SFontArea area = getAreaFromCharacter(*p, &fallback);
        // layoutText moves on by the same sum. The two must stay alike, or centred and
        // right-aligned text would no longer fit its measured width.
        line += area.underhang + getCharWidth(area, fallback);
    }
    // The last line ends without a break, so it is compared here.
    widest = std::max(widest, line);
    // Glyphs with negative advances could make a line narrower than nothing.
    const long long height = lines * lineHeight();
    return core::dimension2d<u32>((u32)std::clamp<long long>(widest, 0, INT_MAX),
                                  (u32)std::clamp<long long>(height, 0, INT_MAX));
}

// ----------------------------------------------------------------------------
s32 ScalableFont::getCharacterFromPos(const wchar_t* text, s32 pixel_x) const
{
    long long x = 0;
    for (s32 index = 0; text && text[index]; index++)
    {
        bool fallback = false;
        const SFontArea area = getAreaFromCharacter(text[index], &fallback);
        x += getCharWidth(area, fallback) + area.overhang + area.underhang + m_global_kerning_width;
        // The answer is the first character whose end reaches the position, and -1 when the text
        // ends before it or is null.
        if (x >= pixel_x)
            return index;
    }
    return -1;
}

// ----------------------------------------------------------------------------
s32 ScalableFont::getKerningWidth(const wchar_t* this_letter, const wchar_t* previous_letter) const
{
    if (!this_letter)
        return m_global_kerning_width;
    // The null flag keeps the look-up in this font, so a character it lacks counts with the
    // bearings of the blank.
    auto own_area = [this](wchar_t c)
    {
        const s32 id = getAreaIDFromCharacter(c, nullptr);
        return id >= 0 && (size_t)id < m_areas.size() ? m_areas[id] : SFontArea();
    };
    s32 kerning = m_global_kerning_width + own_area(*this_letter).overhang;
    if (previous_letter)
        kerning += own_area(*previous_letter).underhang;
    return kerning;
}

// ----------------------------------------------------------------------------
void ScalableFont::setInvisibleCharacters(const wchar_t* s)
{
    // The new list replaces the old one, so the blank must be in it to stay undrawn. Null empties
    // the list. Listed characters still take up their width.
    m_invisible = s ? s : L"";
}

// ----------------------------------------------------------------------------
u32 ScalableFont::getSpriteNoFromChar(const wchar_t* c) const
{
    // The number is one of this font's own bank; the fallback font is not asked. Null gives the
    // blank's sprite, and a font without glyphs gives 0.
    const s32 id = c ? getAreaIDFromCharacter(*c, nullptr) : m_wrong_character;
    return id >= 0 && (size_t)id < m_areas.size() ? (u32)m_areas[id].spriteno : 0;
}

// ----------------------------------------------------------------------------
void ScalableFont::setShadow(const video::SColor& color)
{
    // The shadow stays on for every later draw of this object; hollow copies made earlier keep
    // their own setting.
    m_shadow = true;
    m_shadow_color = color;
}

// ----------------------------------------------------------------------------
void ScalableFont::updateRTL()
{
    // To be called after the language changed, on each hollow copy too, as each holds its own
    // flag.
    m_rtl = translations && translations->isRTLLanguage();
}

// ----------------------------------------------------------------------------
void ScalableFont::setFallbackFont(ScalableFont* font, float scale, s32 kerning_width)
{
    // The pointer is kept without taking a reference, so the fallback font must outlive this one
    // and its copies. Null turns the fallback off.
    m_fallback_font = font;
    m_fallback_font_scale = scale;
    m_fallback_kerning_width = kerning_width;
}

// ----------------------------------------------------------------------------
std::vector<ScalableFont::GlyphPlacement> ScalableFont::layoutText(const core::stringw& text,
                                                                   const core::rect<s32>& position,
                                                                   bool hcenter, bool vcenter) const
{
    core::position2di offset = position.UpperLeftCorner;
    const s32 tab = text.findFirst(L'\t');
    const bool has_tab = tab >= 0;
    core::dimension2d<s32> text_dimension;
    // Measuring walks the whole text, so it is done only when the alignment needs it; otherwise
    // the dimension stays 0 and is not used.
    if (hcenter || vcenter || (m_rtl && !has_tab))
    {
        const core::dimension2d<u32> d = getDimension(text.c_str());
        text_dimension = core::dimension2d<s32>((s32)d.Width, (s32)d.Height);
    }
    // In a box from X 100 to 300, a text 60 wide starts at 170 when centred, and at 240 when a
    // right-to-left language aligns it to the right.
    if (hcenter)
        offset.X += (position.getWidth() - text_dimension.Width) / 2;
    else if (m_rtl && !has_tab)
        offset.X += position.getWidth() - text_dimension.Width; // right-aligned
    if (vcenter)
        offset.Y += (position.getHeight() - text_dimension.Height) / 2;
    if (m_rtl && has_tab)
    {
        // The part before the tab ends at the tab stop.
        const core::stringw before = tab >= 2 ? text.subString(0, tab - 1) : core::stringw();
        const float used = (float)(getDimension(L"XX").Width + getDimension(before.c_str()).Width);
        offset.X += (s32)(position.getWidth() * m_tab_stop - used);
    }

    std::vector<GlyphPlacement> glyphs;
    glyphs.reserve(text.size());
    // getDimension counts with the same line height, which the vertical centring above relies on.
    const s32 line_height = lineHeight();
    for (u32 i = 0; i < text.size(); i++)
    {
        const wchar_t c = text[i];
        if (c == L'\t')
        {
            // The tab stop is a share of the box's width, counted from its left edge and not from
            // the text before it: with a box at X 100, 200 wide, and a stop of 0.5, the next glyph
            // starts at 200. Every tab leads to this same place.
            offset.X = position.UpperLeftCorner.X + (s32)(position.getWidth() * m_tab_stop);
            continue;
        }
        if (isLineBreak(c))
        {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                i++;
            // Later lines start at the box's left edge or, when centred, where the widest line
            // would start. The text is thus centred as a block, not line by line.
            offset.Y += line_height;
            offset.X = position.UpperLeftCorner.X;
            // Right-to-left alignment holds for the first line only.
            if (hcenter)
                offset.X += (s32)std::floor((position.getWidth() - text_dimension.Width) / 2.0);
            continue;
        }
        bool fallback = false;
        const SFontArea area = getAreaFromCharacter(c, &fallback);
        GlyphPlacement glyph;
        glyph.m_position = core::position2di(offset.X + area.underhang, offset.Y);
        // An invisible character gets sprite -1, which draw skips, but it still moves the
        // following glyphs on. Tabs and line breaks add no entry at all, so positions in `glyphs`
        // do not match those in the text.
        glyph.m_spriteno = m_invisible.findFirst(c) >= 0 ? -1 : area.spriteno;
        glyph.m_fallback = fallback;
        glyphs.push_back(glyph);
        offset.X += area.underhang + getCharWidth(area, fallback);
    }
    return glyphs;
}

// ----------------------------------------------------------------------------
void ScalableFont::draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color,
                        bool hcenter, bool vcenter, const core::rect<s32>* clip, bool ignore_rtl)
{
    // layoutText reads the member and takes no parameter for the direction, so the flag is changed
    // for this one call and then put back.
    const bool rtl = m_rtl;
    if (ignore_rtl)
        m_rtl = false;
    draw(text, position, color, hcenter, vcenter, clip);
    m_rtl = rtl;
}

// ----------------------------------------------------------------------------
void ScalableFont::draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color,
                        bool hcenter, bool vcenter, const core::rect<s32>* clip)
{
    if (!m_video_driver)
        return;
    if (m_shadow)
    {
        // The shadow is drawn by this same method, so the flag must be off meanwhile, or the call
        // would repeat itself without end. It comes before the text, which then lies on top.
        m_shadow = false;
        const core::rect<s32> shadow(position.UpperLeftCorner,
                                     position.LowerRightCorner + core::position2di(2, 2));
        draw(text, shadow, m_shadow_color, hcenter, vcenter, clip);
        m_shadow = true;
    }

    const std::vector<GlyphPlacement> glyphs = layoutText(text, position, hcenter, vcenter);
    const float line_height = m_max_height * m_scale;
    const video::SColor own_colors[4] = {color, color, color, color};
    // The border takes the text's alpha, so both fade together.
    const video::SColor black(color.getAlpha(), 0, 0, 0);
    const video::SColor black_colors[4] = {black, black, black, black};

    for (const GlyphPlacement& glyph : glyphs)
    {
        if (glyph.m_spriteno < 0)
            continue;
        // A borrowed glyph's sprite number counts in the fallback font's bank, so sprites,
        // rectangles and textures must all come from that font.
        ScalableFont* owner = glyph.m_fallback ? m_fallback_font : this;
        if (!owner || !owner->m_sprite_bank)
            continue;
        IGUISpriteBank* bank = owner->m_sprite_bank;
        const core::array<SGUISprite>& sprites = bank->getSprites();
        if ((u32)glyph.m_spriteno >= sprites.size() || sprites[glyph.m_spriteno].Frames.empty())
            continue;
        const SGUISpriteFrame& frame = sprites[glyph.m_spriteno].Frames[0];
        const core::array<core::rect<s32>>& positions = bank->getPositions();
        if (frame.rectNumber >= positions.size())
            continue;
        const core::rect<s32> source = positions[frame.rectNumber];
        // The fallback font's own scale is left out, as in getCharWidth; otherwise borrowed glyphs
        // would not fit the room the layout left for them.
        const float scale = glyph.m_fallback ? m_fallback_font_scale * m_scale : m_scale;
        const float texture_scale = owner->textureScaleOfSprite(glyph.m_spriteno);
        // A source of 20 by 30 pixels with font scale 0.5 and texture scale 2 is drawn 20 by 30.
        const s32 width = (s32)(source.getWidth() * scale * texture_scale);
        const s32 height = (s32)(source.getHeight() * scale * texture_scale);
        // A glyph lower than the line is centred in it; a taller one sits on the line's top.
        const s32 y_offset = line_height > height ? (s32)((line_height - height) * 0.5f) : 0;
        // With a line height of 30, a glyph 20 high is moved down by 5.
        const core::rect<s32> dest(glyph.m_position.X, glyph.m_position.Y + y_offset,
                                   glyph.m_position.X + width, glyph.m_position.Y + y_offset + height);
        // A frame drawn in parts skips the glyphs outside them: each is a draw call of its own
        // (with its border, 17), and their calls, not their pixels, cost most.
        if (GUIEngine::outsideFrameParts(m_black_border ? core::rect<s32>(dest.UpperLeftCorner - core::position2di(2, 2),
                                                                           dest.LowerRightCorner + core::position2di(2, 2))
                                                        : dest))
            continue;

        // The slot stays empty until a glyph of this texture is first drawn, which is when it is
        // loaded below.
        const u32 texture_number = frame.textureNumber;
        video::ITexture* texture =
            texture_number < bank->getTextureCount() ? bank->getTexture(texture_number) : nullptr;
        if (!texture)
        {
            // This must be read before lazyLoadTexture, which adds a texture that fails to the
            // same list; read afterwards, the warning would never appear.
            const std::vector<s32>& failed = owner->m_failed_textures;
            const bool failed_before =
                std::find(failed.begin(), failed.end(), (s32)texture_number) != failed.end();
            owner->lazyLoadTexture((s32)texture_number);
            texture = texture_number < bank->getTextureCount() ? bank->getTexture(texture_number) : nullptr;
            if (!texture)
            {
                // Said once per texture, not for every glyph of every frame.
                if (!failed_before)
                    std::cerr << "WARNING: character not found in current font\n";
                continue;
            }
        }
        if (m_black_border)
        {
            // The offsets leave out 0, which makes 4 * 4 = 16 black copies up to two pixels away.
            // They are drawn first, so the coloured glyph covers their middle.
            for (s32 dx : {-2, -1, 1, 2})
                for (s32 dy : {-2, -1, 1, 2})
                    m_video_driver->draw2DImage(texture, dest + core::position2di(dx, dy), source, clip,
                                                black_colors, true);
        }
        if (glyph.m_fallback)
        {
            // The gradient of borrowed glyphs is made once and keeps the alpha of the first such text.
            static const video::SColor yellow(color.getAlpha(), 255, 220, 15);
            static const video::SColor orange(color.getAlpha(), 255, 100, 0);
            // Upper left, lower left, lower right, upper right: yellow on top, orange below.
            const video::SColor fallback_colors[4] = {yellow, orange, orange, yellow};
            m_video_driver->draw2DImage(texture, dest, source, clip, fallback_colors, true);
        }
        else
            m_video_driver->draw2DImage(texture, dest, source, clip, own_colors, true);
    }
}
} // namespace gui
} // namespace irr
