// Tests of dictionary look-ups (plain, plural, by context, through fallbacks) and of entering entries.
#include "tinygettext/dictionary.hpp"

#include "tinygettext/log_capture.hpp"

#include <gtest/gtest.h>

using tinygettext::Dictionary;
using tinygettext::PluralForms;
using TinyGettextTest::LogCapture;
using Forms = std::vector<std::string>;

namespace
{
TEST(Dictionary, TranslatesOrPassesTheIdThrough)
{
    Dictionary dict;
    EXPECT_EQ("UTF-8", dict.get_charset());
    EXPECT_EQ("ISO-8859-1", Dictionary("ISO-8859-1").get_charset());
    dict.add_translation("Yes", "Ja");
    dict.add_translation("Empty", "");
    EXPECT_EQ("Ja", dict.translate("Yes"));
    EXPECT_EQ("No", dict.translate("No"));
    // An entry whose translation is empty answers with the empty text.
    EXPECT_EQ("", dict.translate("Empty"));
    // The empty id has no entry here and comes back like any other unknown id.
    EXPECT_EQ("", dict.translate(""));
    // Keys compare byte by byte.
    EXPECT_EQ("yes", dict.translate("yes"));
}

TEST(Dictionary, FallbackChainIsFollowedForPlainLookups)
{
    // Fallbacks are handed over by address, so they have to outlive the dictionaries that ask
    // them. Declared in this order, `top` is destroyed first and `base` last.
    Dictionary base, middle, top;
    base.add_translation("Yes", "Ja");
    base.add_translation("Back", "Zur\xc3\xbc"
                                 "ck");
    middle.add_fallback(&base);
    middle.add_translation("Back", "Retour");
    top.add_fallback(&middle);
    top.add_translation("Menu", "");

    // Takes two steps: neither `top` nor `middle` has "Yes", so `base` answers.
    EXPECT_EQ("Ja", top.translate("Yes"));
    // The nearest dictionary wins, so the entry in `base` stays hidden.
    EXPECT_EQ("Retour", top.translate("Back"));
    EXPECT_EQ("", top.translate("Menu")); // present, though empty: the fallback is not asked
    EXPECT_EQ("Quit", top.translate("Quit"));
}

TEST(Dictionary, ContextLookupsAskOnlyThePlainFallback)
{
    Dictionary fallback;
    fallback.add_translation("Yes", "Ja");
    // A bait: if a look-up with an unknown context went on to the fallback, this text would come
    // back below instead of the id.
    fallback.add_translation("menu", "Yes", "Ja (Men\xc3\xbc)");

    Dictionary dict;
    dict.add_fallback(&fallback);
    // With three strings the first one is the context, then come the id and its translation.
    dict.add_translation("addons", "%s by %s", "%s von %s");

    // A context the dictionary lacks: the message id, without asking the fallback.
    EXPECT_EQ("Yes", dict.translate_ctxt("menu", "Yes"));
    // A context the dictionary has, without this id: the fallback's plain translation.
    EXPECT_EQ("Ja", dict.translate_ctxt("addons", "Yes"));
    EXPECT_EQ("%s von %s", dict.translate_ctxt("addons", "%s by %s"));
    EXPECT_EQ("Nope", dict.translate_ctxt("addons", "Nope"));
    // Contexts are separate from plain entries.
    EXPECT_EQ("%s by %s", dict.translate("%s by %s"));
}

TEST(Dictionary, CopiesAskTheSameFallback)
{
    Dictionary fallback;
    fallback.add_translation("Yes", "Ja");
    Dictionary dict;
    dict.add_fallback(&fallback);
    dict.add_translation("No", "Nein");
    dict.set_plural_forms(PluralForms(2, tinygettext::plural2_1));

    Dictionary copy(dict);
    // Added after the copy was made, so the copy must not know it: entries are copied, while the
    // fallback is shared.
    dict.add_translation("Later", "Sp\xc3\xa4ter");
    EXPECT_EQ("Nein", copy.translate("No"));
    EXPECT_EQ("Ja", copy.translate("Yes"));
    EXPECT_EQ("Later", copy.translate("Later"));
    EXPECT_EQ(dict.get_plural_forms(), copy.get_plural_forms());
}

TEST(Dictionary, PluralLookupsChooseTheFormOrFallBackToTheIds)
{
    Dictionary dict;
    // The rule gives form 0 for 1, 101 and so on, form 1 for 2 and 102, form 2 for 3 and 4, and
    // form 3 for the rest. The entries below have forms 0 to 2 only, so a count such as 5 points
    // past their end.
    dict.set_plural_forms(PluralForms::from_string(
        "Plural-Forms: nplurals=3; plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);"));
    dict.add_translation("%d kart", "%d karts", Forms{"f0", "f1", "f2"});
    dict.add_translation("%d lap", "%d laps", Forms{"l0", "", "l2"});

    EXPECT_EQ("f0", dict.translate_plural("%d kart", "%d karts", 1));
    EXPECT_EQ("f1", dict.translate_plural("%d kart", "%d karts", 102));
    EXPECT_EQ("f2", dict.translate_plural("%d kart", "%d karts", 3));
    // The rule names form 3, which the entry lacks.
    EXPECT_EQ("%d karts", dict.translate_plural("%d kart", "%d karts", 5));
    // An empty form counts as missing.
    EXPECT_EQ("%d laps", dict.translate_plural("%d lap", "%d laps", 2));
    // The empty form affects only the counts that choose it; form 0 of the same entry still
    // answers.
    EXPECT_EQ("l0", dict.translate_plural("%d lap", "%d laps", 1));
    // msgid_plural plays no part in the look-up.
    EXPECT_EQ("f0", dict.translate_plural("%d kart", "whatever", 1));
}

TEST(Dictionary, MissingPluralGivesIdForOneAndPluralIdOtherwise)
{
    Dictionary fallback;
    // If this entry were asked, "ein Kart" would come back, as a dictionary without a plural rule
    // uses the first form for any count tested here.
    fallback.add_translation("%d kart", "%d karts", Forms{"ein Kart", "%d Karts"});
    Dictionary dict;
    dict.add_fallback(&fallback); // never asked for plurals
    EXPECT_EQ("%d kart", dict.translate_plural("%d kart", "%d karts", 1));
    // Only a count of exactly 1 takes the singular id; zero and negative counts take the plural
    // one.
    for (int n : {0, 2, -1})
        EXPECT_EQ("%d karts", dict.translate_plural("%d kart", "%d karts", n)) << n;
}

TEST(Dictionary, PluralWithoutRuleUsesTheFirstForm)
{
    Dictionary dict;
    // No plural rule is set, so the second form is out of reach even for a count of 7.
    dict.add_translation("%d kart", "%d karts", Forms{"one", "many"});
    for (int n : {0, 1, 2, 7})
        EXPECT_EQ("one", dict.translate_plural("%d kart", "%d karts", n)) << n;
}

TEST(Dictionary, ContextPluralLookups)
{
    Dictionary dict;
    dict.set_plural_forms(PluralForms(2, tinygettext::plural2_1));
    dict.add_translation("race", "%d lap", "%d laps", Forms{"%d Runde", "%d Runden"});
    EXPECT_EQ("%d Runde", dict.translate_ctxt_plural("race", "%d lap", "%d laps", 1));
    EXPECT_EQ("%d Runden", dict.translate_ctxt_plural("race", "%d lap", "%d laps", 4));
    EXPECT_EQ("%d lap", dict.translate_ctxt_plural("other", "%d lap", "%d laps", 1));
    // The context is unknown, so the ids decide, and 0 is not 1: the plural id comes back.
    EXPECT_EQ("%d laps", dict.translate_ctxt_plural("other", "%d lap", "%d laps", 0));
    // Here the context is known but the id is not, with the same outcome. The odd plural id shows
    // that the caller's own argument is returned.
    EXPECT_EQ("%d km", dict.translate_ctxt_plural("race", "%d mile", "%d km", 3));
    // Plain look-ups do not see context entries.
    EXPECT_EQ("%d laps", dict.translate_plural("%d lap", "%d laps", 4));
}

TEST(Dictionary, RepeatedSingularEntryWarnsAndTheLaterWins)
{
    LogCapture capture;
    Dictionary dict;
    dict.add_translation("A", "x");
    EXPECT_TRUE(LogCapture::warnings().empty());
    // The same text again still warns: what counts is that the entry already has a translation,
    // not that the new one differs.
    dict.add_translation("A", "x");
    ASSERT_EQ(1u, LogCapture::warnings().size());
    EXPECT_EQ("collision in add_translation: 'A' -> 'x' vs 'x'\n", LogCapture::warnings()[0]);
    dict.add_translation("A", "y");
    ASSERT_EQ(2u, LogCapture::warnings().size());
    // The new text stands before the old one in the message.
    EXPECT_EQ("collision in add_translation: 'A' -> 'y' vs 'x'\n", LogCapture::warnings()[1]);
    EXPECT_EQ("y", dict.translate("A"));
}

TEST(Dictionary, SingularAfterPluralReplacesOnlyTheFirstForm)
{
    LogCapture capture;
    Dictionary dict;
    dict.set_plural_forms(PluralForms(2, tinygettext::plural2_1));
    dict.add_translation("A", "As", Forms{"p0", "p1"});
    // Overwrites form 0 in place: {"p0", "p1"} becomes {"s", "p1"}. Plain look-ups read form 0, so
    // they change along with the singular count, while a count of 2 still gives "p1".
    dict.add_translation("A", "s");
    ASSERT_EQ(1u, LogCapture::warnings().size());
    EXPECT_EQ("collision in add_translation: 'A' -> 's' vs 'p0'\n", LogCapture::warnings()[0]);
    EXPECT_EQ("s", dict.translate("A"));
    EXPECT_EQ("s", dict.translate_plural("A", "As", 1));
    EXPECT_EQ("p1", dict.translate_plural("A", "As", 2));

    // A plural entry again replaces the list without a warning.
    dict.add_translation("A", "As", Forms{"q0", "q1"});
    // The count is still the 1 from the singular entry above.
    EXPECT_EQ(1u, LogCapture::warnings().size());
    EXPECT_EQ("q0", dict.translate("A"));
    EXPECT_EQ("q1", dict.translate_plural("A", "As", 2));
}

TEST(Dictionary, ContextCollisionsWarnWithQuotedArguments)
{
    LogCapture capture;
    Dictionary dict;
    dict.set_plural_forms(PluralForms(2, tinygettext::plural2_1));
    dict.add_translation("addons", "%s by %s", "%s von %s");
    dict.add_translation("addons", "%s by %s", "%s de %s");
    // Has one form only, so "Runden" for a count of 2 at the end can come only from the list
    // entered after it.
    dict.add_translation("race", "lap", "laps", Forms{"Runde"});
    dict.add_translation("race", "lap", "laps", Forms{"Runde", "Runden"});
    ASSERT_EQ(2u, LogCapture::warnings().size());
    // Collisions within a context name the quoted arguments, without the old and new translations
    // that the plain message shows.
    EXPECT_EQ("collision in add_translation(\"addons\", \"%s by %s\")\n", LogCapture::warnings()[0]);
    EXPECT_EQ("collision in add_translation(\"race\", \"lap\", \"laps\")\n", LogCapture::warnings()[1]);
    EXPECT_EQ("%s de %s", dict.translate_ctxt("addons", "%s by %s"));
    EXPECT_EQ("Runden", dict.translate_ctxt_plural("race", "lap", "laps", 2));
}

TEST(Dictionary, CollisionWithWarningsSwitchedOffStillReplaces)
{
    LogCapture capture;
    // Must come after `capture`, so that no callback is left in place. The collisions below then
    // have nobody to report to and must still replace the entry.
    tinygettext::Log::set_log_warning_callback(nullptr);
    Dictionary dict;
    dict.add_translation("A", "x");
    dict.add_translation("A", "y");
    // Repeats the collision within a context, which has a warning of its own and so must cope with
    // the null callback separately.
    dict.add_translation("c", "A", "x");
    dict.add_translation("c", "A", "y");
    EXPECT_EQ("y", dict.translate("A"));
    EXPECT_EQ("y", dict.translate_ctxt("c", "A"));
    EXPECT_TRUE(LogCapture::warnings().empty());
}
} // namespace
