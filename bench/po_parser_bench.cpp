// Speed of reading a generated catalog of 5,000 entries, and of looking translations up.
#include "tinygettext/dictionary.hpp"
#include "tinygettext/po_parser.hpp"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace
{
/** A catalog with a header and 5,000 entries: plain, wrapped, with a context and plural. */
std::string generateCatalog(int entries)
{
    std::ostringstream po;
    // The entry with the empty msgid is the catalog's header. The doubled backslash puts the two
    // characters \n into the PO text, so unescaping them is part of the parser's work.
    po << "msgid \"\"\n"
          "msgstr \"\"\n"
          "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
          "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
    for (int i = 0; i < entries; ++i)
    {
        po << "#: src/generated.cpp:" << i << "\n";
        // Each shape gets a quarter of the entries: with 5,000 entries, 1,250 of each.
        // BM_TranslateFrom5000 depends on case 0 covering exactly the multiples of 4.
        switch (i % 4)
        {
        case 0:
            po << "msgid \"Message number " << i << "\"\nmsgstr \"Nachricht Nummer " << i << "\"\n\n";
            break;
        case 1:
            // An empty msgid followed by quoted lines is a wrapped string, not a second header.
            // The \xc3\xa4 bytes are UTF-8, matching the declared charset; the escape ends there
            // because the following n is no hex digit.
            po << "msgid \"\"\n\"A longer message " << i << " that was wrapped \"\n\"over two lines\\n\"\n"
               << "msgstr \"\"\n\"Eine l\xc3\xa4ngere Nachricht " << i
               << ", die umbrochen \"\n\"wurde\\n\"\n\n";
            break;
        case 2:
            po << "msgctxt \"menu\"\nmsgid \"Item " << i << "\"\nmsgstr \"Eintrag " << i << "\"\n\n";
            break;
        default:
            po << "msgid \"%d kart " << i << "\"\nmsgid_plural \"%d karts " << i << "\"\n"
               << "msgstr[0] \"%d Kart " << i << "\"\nmsgstr[1] \"%d Karts " << i << "\"\n\n";
            break;
        }
    }
    return po.str();
}

const std::string& catalog5000()
{
    // Built on the first call and then kept, so generating the text stays out of the timed loops.
    static const std::string text = generateCatalog(5000);
    return text;
}

void BM_ParseCatalog5000(benchmark::State& state)
{
    const std::string& text = catalog5000();
    for (auto _ : state)
    {
        // Parsing consumes the stream and fills the dictionary, so both are made anew for each
        // pass, and their set-up and destruction count in the measured time.
        std::istringstream in(text);
        tinygettext::Dictionary dict;
        tinygettext::POParser::parse("bench.po", in, dict);
        benchmark::DoNotOptimize(dict);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseCatalog5000)->Unit(benchmark::kMillisecond);

void BM_TranslateFrom5000(benchmark::State& state)
{
    std::istringstream in(catalog5000());
    tinygettext::Dictionary dict;
    tinygettext::POParser::parse("bench.po", in, dict);
    int i = 0;
    for (auto _ : state)
    {
        // Steps through the multiples of 4, which are the plain entries without context: i = 3
        // asks for number 12, and i = 1250 wraps to 0. Building the key string is part of the
        // measured time.
        benchmark::DoNotOptimize(dict.translate("Message number " + std::to_string(i * 4 % 5000)));
        ++i;
    }
}
BENCHMARK(BM_TranslateFrom5000);
} // namespace
