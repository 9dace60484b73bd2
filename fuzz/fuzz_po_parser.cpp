// Fuzz entry point: arbitrary bytes as a .po catalog, then look-ups in the dictionary it filled.
#include "fuzz/fuzz_target.hpp"

#include "tinygettext/dictionary.hpp"
#include "tinygettext/log.hpp"
#include "tinygettext/po_parser.hpp"

#include <sstream>
#include <string>

QUAVARO_FUZZ_TARGET(po_parser)
{
    // Messages are composed but not printed, so the formatting paths run without flooding the output.
    static const bool quiet = []
    {
        const auto drop = [](const std::string&) {};
        tinygettext::Log::set_log_warning_callback(drop);
        tinygettext::Log::set_log_error_callback(drop);
        return true;
    }();
    (void)quiet;

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    tinygettext::Dictionary dict;
    tinygettext::POParser::parse("fuzz.po", in, dict);

    // Plural look-ups run the rule chosen by whatever header the input had.
    for (int n : {-1, 0, 1, 2, 5, 11, 101})
        dict.translate_plural("a", "as", n);
    dict.translate("a");
    dict.translate_ctxt("c", "a");
    return 0;
}
