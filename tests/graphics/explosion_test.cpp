// Tests of the hit effects over OpenAL's null device: a hit sound that finishes and removes itself,
// and the explosion's burst, fade and end.
#include "graphics/explosion.hpp"

#include "audio/audio_test_env.hpp"
#include "audio/sfx_base.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
class HitEffectTest : public AudioTest::Env
{
protected:
    void SetUp() override
    {
        writeSoundList(AudioTest::twoBeeps());
        writeData("data/gfx/boom.xml", "<particles emitter=\"sphere\" radius=\"1\"><spreading angle=\"180\"/>"
                                       "<velocity y=\"0.003\"/><rate min=\"300\" max=\"400\"/></particles>");
        startManagers();
        material_manager = new MaterialManager();
    }
    void TearDown() override
    {
        ParticleKindManager::destroy();
        delete material_manager;
        material_manager = nullptr;
    }

    static bool managed(SFXBase* sfx)
    {
        const auto& all = sfx_manager->getManagedSources();
        return std::find(all.begin(), all.end(), sfx) != all.end();
    }
};
} // namespace

TEST_F(HitEffectTest, HitSoundFinishesAndRemovesItself)
{
    auto hit = std::make_unique<HitSFX>(Vec3(1, 2, 3), "beep_mono");
    SFXBase* sound = hit->getSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(managed(sound));
    EXPECT_FALSE(hit->updateAndDelete(0.01f)); // the beep plays for a moment
    EXPECT_TRUE(AudioTest::waitFor([&] { return hit->updateAndDelete(0.01f); }));
    hit.reset();
    EXPECT_FALSE(managed(sound));
}

TEST_F(HitEffectTest, UnknownSoundGivesASilentEffectThatEndsAtOnce)
{
    std::unique_ptr<HitSFX> hit;
    hit = std::make_unique<HitSFX>(Vec3(), "no_such_sound");
    EXPECT_EQ(nullptr, hit->getSound());
    hit->setPlayerKartHit();
    EXPECT_TRUE(hit->updateAndDelete(0.01f));
}

TEST_F(HitEffectTest, ExplosionBurstsFadesAndEnds)
{
    Explosion explosion(Vec3(0, 1, 0), "beep_mono", "boom.xml");
    ASSERT_NE(explosion.getEmitter(), nullptr);
    irr::scene::IParticleSystemSceneNode* node = explosion.getEmitter()->getNode();
    irr::scene::IParticleEmitter* engine_emitter = node->getEmitter();
    ASSERT_NE(engine_emitter, nullptr);
    const irr::video::SMaterial before = node->getMaterial(0);

    // At exactly 0 the burst stops but nothing fades yet.
    EXPECT_FALSE(explosion.updateAndDelete(0.1f));
    EXPECT_EQ(0u, engine_emitter->getMinParticlesPerSecond());
    EXPECT_EQ(0u, engine_emitter->getMaxParticlesPerSecond());
    EXPECT_EQ(before.DiffuseColor, node->getMaterial(0).DiffuseColor);

    EXPECT_FALSE(explosion.updateAndDelete(0.75f));
    const irr::video::SMaterial& half = node->getMaterial(0);
    for (const irr::video::SColor& c : {half.AmbientColor, half.DiffuseColor, half.EmissiveColor})
    {
        EXPECT_EQ(127u, c.getRed());
        EXPECT_EQ(127u, c.getGreen());
        EXPECT_EQ(127u, c.getBlue());
    }
    EXPECT_EQ(before.EmissiveColor.getAlpha(), half.EmissiveColor.getAlpha());

    // Finished 1.6 s after creation, while the sound may still play.
    EXPECT_TRUE(explosion.updateAndDelete(0.75f));
    EXPECT_EQ(0u, node->getMaterial(0).DiffuseColor.getRed());
}

TEST_F(HitEffectTest, ExplosionWithoutParticleFileOnlySounds)
{
    Explosion explosion(Vec3(), "beep_mono", "missing.xml");
    EXPECT_EQ(nullptr, explosion.getEmitter());
    EXPECT_FALSE(explosion.updateAndDelete(0.05f));
    EXPECT_TRUE(explosion.updateAndDelete(1.6f));
}
