// A fixture for tests that run fuzz targets in the test process: the managers the targets make
// for themselves are kept apart from those of the other tests.
#pragma once

#include "addons/addons_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_properties_manager.hpp"
#include "progression/grand_prix_manager.hpp"
#include "progression/unlock_manager.hpp"
#include "tracks/track_manager.hpp"

#include <gtest/gtest.h>

namespace FuzzTargetManagers
{
/** The global managers a fuzz target makes when the process has none. */
struct Globals
{
    IrrDriver* driver;
    FileManager* files;
    UserConfig* settings;
    QVRConfig* config;
    MaterialManager* materials;
    TrackManager* tracks;
    KartPropertiesManager* karts;
    GrandPrixManager* grand_prix;
    UnlockManager* unlocks;
    AddonsManager* addons;

    static Globals current()
    {
        return {irr_driver,    file_manager,            user_config,        qvr_config,     material_manager,
                track_manager, kart_properties_manager, grand_prix_manager, unlock_manager, addons_manager};
    }
    void install() const
    {
        irr_driver = driver;
        file_manager = files;
        user_config = settings;
        qvr_config = config;
        material_manager = materials;
        track_manager = tracks;
        kart_properties_manager = karts;
        grand_prix_manager = grand_prix;
        unlock_manager = unlocks;
        addons_manager = addons;
    }
};

/** What the targets made for themselves, kept from one test to the next, one record for every
 *  test file of the binary. The targets' own statics keep pointing into these (a settings path,
 *  an add-ons list on the file manager), so they are never deleted; they stay here, reachable,
 *  until the process ends. */
inline Globals& madeByTheTargets()
{
    static Globals made{};
    return made;
}

/** The targets do their set-up once per process and leave the managers they made in the
 *  globals for their next input. The other tests of the process start and end with their own
 *  managers: one that finds a target's manager in a global replaces it without deleting it
 *  (which leaves it unreachable) or deletes it under the target. So the targets' managers are
 *  put in for the test and taken out again after it, and the globals go back to what the
 *  process had before. */
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_outside = Globals::current();
        const Globals& made = madeByTheTargets();
        Globals inside = m_outside;
        takeOver(&inside.driver, made.driver);
        takeOver(&inside.files, made.files);
        takeOver(&inside.settings, made.settings);
        takeOver(&inside.config, made.config);
        takeOver(&inside.materials, made.materials);
        takeOver(&inside.tracks, made.tracks);
        takeOver(&inside.karts, made.karts);
        takeOver(&inside.grand_prix, made.grand_prix);
        takeOver(&inside.unlocks, made.unlocks);
        takeOver(&inside.addons, made.addons);
        inside.install();
    }
    void TearDown() override
    {
        const Globals after = Globals::current();
        Globals& made = madeByTheTargets();
        keepNew(&made.driver, after.driver, m_outside.driver);
        keepNew(&made.files, after.files, m_outside.files);
        keepNew(&made.settings, after.settings, m_outside.settings);
        keepNew(&made.config, after.config, m_outside.config);
        keepNew(&made.materials, after.materials, m_outside.materials);
        keepNew(&made.tracks, after.tracks, m_outside.tracks);
        keepNew(&made.karts, after.karts, m_outside.karts);
        keepNew(&made.grand_prix, after.grand_prix, m_outside.grand_prix);
        keepNew(&made.unlocks, after.unlocks, m_outside.unlocks);
        keepNew(&made.addons, after.addons, m_outside.addons);
        m_outside.install();
    }

private:
    template <typename T>
    static void takeOver(T** global, T* made)
    {
        if (made)
            *global = made;
    }
    /** A manager in a global after the test that was not there before it is the targets'. */
    template <typename T>
    static void keepNew(T** kept, T* after, T* before)
    {
        if (after && after != before)
            *kept = after;
    }

    Globals m_outside{};
};
} // namespace FuzzTargetManagers
