// SettingsFile: what the loaders of the player's own files (settings, bindings) do with a file they
// cannot read whole: tell it apart from a whole one, and keep it before anything replaces it.
#pragma once

#include <string>

namespace SettingsFile
{
/** Whether the XML file at `path` holds a root element that ends: false for a missing or empty
 *  file, random bytes, and a file cut short anywhere before its root's end tag (what such a
 *  file holds before the cut may still be readable). */
bool readsWhole(const std::string& path);

/** Keeps a byte-for-byte copy of a file the game cannot read whole, with a warning naming both:
 *  "<file>.bak", or when that already holds another broken file, the first free "<file>.bak.1"
 *  to "<file>.bak.9". An existing backup is never replaced. `component` tags the log lines. */
void keepBackup(const std::string& path, const char* component);
} // namespace SettingsFile
