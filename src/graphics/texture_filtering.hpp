// TextureFiltering: the texture filtering the materials get on the current video driver.
#pragma once

#include <irrlicht.h>

#include <string>

/**
 * Applies the player's texture filtering setting to engine materials. Anisotropic filtering is
 * nearly free on graphics hardware but costs a software rasterizer several times the whole frame
 * (it samples the texture along the footprint of every pixel on the CPU): on such a driver the
 * materials get trilinear filtering instead, and the player's saved setting stays as it is, so
 * that the same settings file keeps anisotropic filtering on a graphics card.
 */
class TextureFiltering
{
public:
    /** Whether an OpenGL renderer string (GL_RENDERER) names a rasterizer that runs on the CPU. */
    static bool isSoftwareRenderer(const std::string& gl_renderer);

    /** The anisotropy level materials use for a wanted level: 0 on a software rasterizer. */
    static int anisotropy(int wanted);

    /** The player's filtering on every texture layer of `m`: the anisotropy level of the setting
     *  when it is used on this driver, else trilinear filtering when that setting is on (else the
     *  material's filtering is left as it is). */
    static void applyPlayerFiltering(irr::video::SMaterial* m);
};
