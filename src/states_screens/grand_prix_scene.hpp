// Helpers shared by the menus' small 3-D scenes (the grand-prix win and lose scenes).
#pragma once

#include <irrlicht.h>

#include <memory>
#include <string>

class KartModel;
class MusicInformation;

namespace GrandPrixScene
{
/** The music of a scene; null (with a warning naming the screen) when it cannot be found. */
MusicInformation* loadMusic(const char* screen, const std::string& file);
/** The cloud sky dome both scenes turn; null when the texture is missing. */
irr::scene::ISceneNode* addCloudSky();
/** A static model of the model folders at a position; null when it cannot be loaded. */
irr::scene::ISceneNode* addModel(const std::string& file, const irr::core::vector3df& position);
/** A copy of a kart's model shown still (no wheel turn, no steering); null copy and node for
 *  an unknown kart. */
irr::scene::ISceneNode* addKart(const std::string& ident, std::unique_ptr<KartModel>* copy);
} // namespace GrandPrixScene
