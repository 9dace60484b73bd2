// RecordingVideoDriver: a video driver double that records 3-D lines, materials and transforms.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace QuavaroTest
{
using namespace irr;
using namespace irr::video;

/** Wraps a real video driver (the engine's null driver, for example): every call is passed on to
 *  it, and the 3-D lines, the materials and the transforms set on the way are recorded so that a
 *  test can check what was drawn. The wrapped driver must outlive the double. */
class RecordingVideoDriver : public IVideoDriver
{
public:
    // One record per 3-D line, holding the arguments of the call by value. The caller's vectors
    // may change or go away afterwards without touching the record, so a test can compare long
    // after the drawing is done.
    struct Line
    {
        // Both ends are kept exactly as passed in, with no world transform applied. A line from
        // (0,0,0) to (1,0,0) drawn under a world matrix that moves by 5 along X is still recorded
        // from (0,0,0) to (1,0,0); the matrix has to be looked up in m_transforms.
        core::vector3df m_start;
        core::vector3df m_end;
        SColor m_color;
    };

    // Stores the plain pointer and takes no reference on the driver, which is why the caller has
    // to keep it alive. The pointer must not be null: the forwarding methods dereference it
    // without a check, so a null would go unnoticed here and crash at the first call.
    explicit RecordingVideoDriver(IVideoDriver* inner) : m_inner(inner) {}

    // Lines in the order they were drawn. Nothing in the class empties the three lists, so a test
    // that looks at one step out of several clears them itself in between. Take a copy of an
    // entry, not a reference, if more drawing follows: a growing vector moves its elements.
    std::vector<Line> m_lines;
    // One full copy per setMaterial call, not per change: the same material set twice gives two
    // entries. The texture layers inside a copy are plain pointers and do not keep their textures
    // loaded, so compare them while the textures still exist.
    std::vector<SMaterial> m_materials;
    // State and matrix of each setTransform call, for every kind of state in one list, so a test
    // searches for the state it means. The three lists are independent: after world A, line, world
    // B, line there are two transforms and two lines, but nothing tells which line was drawn under
    // which matrix.
    std::vector<std::pair<E_TRANSFORMATION_STATE, core::matrix4>> m_transforms;

    // Every operation of the interface, passed on to the wrapped driver (deprecated ones too).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    bool beginScene(bool backBuffer, bool zBuffer, SColor color, const SExposedVideoData& videoData, core::rect<s32>* sourceRect) override { return m_inner->beginScene(backBuffer, zBuffer, color, videoData, sourceRect); }
    // The end of a scene does not clear the records. Two frames of three lines each leave six
    // entries in m_lines.
    bool endScene() override { return m_inner->endScene(); }
    // The answer comes from the wrapped driver, so code under test that chooses its path by
    // feature takes the same path as it would without the double.
    bool queryFeature(E_VIDEO_DRIVER_FEATURE feature) const override { return m_inner->queryFeature(feature); }
    void disableFeature(E_VIDEO_DRIVER_FEATURE feature, bool flag) override { m_inner->disableFeature(feature, flag); }
    const io::IAttributes& getDriverAttributes() const override { return m_inner->getDriverAttributes(); }
    bool checkDriverReset() override { return m_inner->checkDriverReset(); }
    // The record is made first, so it holds the matrix as the caller passed it, whatever the
    // wrapped driver then does with it. That order also matters when `mat` refers to a matrix
    // inside the wrapped driver, as getTransform returns: the copy is taken before the call can
    // change it.
    void setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& mat) override { on_setTransform(state, mat); m_inner->setTransform(state, mat); }
    // Reads from the wrapped driver and not from m_transforms. A driver that does not store
    // transforms will not give back what was set, so a test checks m_transforms instead.
    const core::matrix4& getTransform(E_TRANSFORMATION_STATE state) const override { return m_inner->getTransform(state); }
    u32 getImageLoaderCount() const override { return m_inner->getImageLoaderCount(); }
    IImageLoader* getImageLoader(u32 n) override { return m_inner->getImageLoader(n); }
    u32 getImageWriterCount() const override { return m_inner->getImageWriterCount(); }
    IImageWriter* getImageWriter(u32 n) override { return m_inner->getImageWriter(n); }
    void setMaterial(const SMaterial& material) override { on_setMaterial(material); m_inner->setMaterial(material); }
    // Textures live in the wrapped driver's cache. The same file asked for through the double or
    // directly from the wrapped driver is looked up in one place, and a texture loaded here stays
    // there when the double is gone.
    ITexture* getTexture(const io::path& filename) override { return m_inner->getTexture(filename); }
    ITexture* getTexture(io::IReadFile* file) override { return m_inner->getTexture(file); }
    ITexture* getTextureByIndex(u32 index) override { return m_inner->getTextureByIndex(index); }
    u32 getTextureCount() const override { return m_inner->getTextureCount(); }
    void renameTexture(ITexture* texture, const io::path& newName) override { m_inner->renameTexture(texture, newName); }
    ITexture* addTexture(const core::dimension2d<u32>& size, const io::path& name, ECOLOR_FORMAT format) override { return m_inner->addTexture(size, name, format); }
    ITexture* addTexture(const io::path& name, IImage* image, void* mipmapData) override { return m_inner->addTexture(name, image, mipmapData); }
    ITexture* addRenderTargetTexture(const core::dimension2d<u32>& size, const io::path& name, const ECOLOR_FORMAT format) override { return m_inner->addRenderTargetTexture(size, name, format); }
    void removeTexture(ITexture* texture) override { m_inner->removeTexture(texture); }
    void removeAllTextures() override { m_inner->removeAllTextures(); }
    void removeHardwareBuffer(const scene::IMeshBuffer* mb) override { m_inner->removeHardwareBuffer(mb); }
    void removeAllHardwareBuffers() override { m_inner->removeAllHardwareBuffers(); }
    void addOcclusionQuery(scene::ISceneNode* node, const scene::IMesh* mesh) override { m_inner->addOcclusionQuery(node, mesh); }
    void removeOcclusionQuery(scene::ISceneNode* node) override { m_inner->removeOcclusionQuery(node); }
    void removeAllOcclusionQueries() override { m_inner->removeAllOcclusionQueries(); }
    // A material or transform that the wrapped driver sets for itself while it runs the query is a
    // call on its own object. It does not come back through the double and so leaves no record.
    void runOcclusionQuery(scene::ISceneNode* node, bool visible) override { m_inner->runOcclusionQuery(node, visible); }
    void runAllOcclusionQueries(bool visible) override { m_inner->runAllOcclusionQueries(visible); }
    void updateOcclusionQuery(scene::ISceneNode* node, bool block) override { m_inner->updateOcclusionQuery(node, block); }
    void updateAllOcclusionQueries(bool block) override { m_inner->updateAllOcclusionQueries(block); }
    u32 getOcclusionQueryResult(scene::ISceneNode* node) const override { return m_inner->getOcclusionQueryResult(node); }
    void makeColorKeyTexture(video::ITexture* texture, video::SColor color, bool zeroTexels) const override { m_inner->makeColorKeyTexture(texture, color, zeroTexels); }
    void makeColorKeyTexture(video::ITexture* texture, core::position2d<s32> colorKeyPixelPos, bool zeroTexels) const override { m_inner->makeColorKeyTexture(texture, colorKeyPixelPos, zeroTexels); }
    void makeNormalMapTexture(video::ITexture* texture, f32 amplitude) const override { m_inner->makeNormalMapTexture(texture, amplitude); }
    // Switching the target leaves no mark in the records: lines drawn into a texture stand in
    // m_lines beside those drawn to the screen, in call order.
    bool setRenderTarget(video::ITexture* texture, bool clearBackBuffer, bool clearZBuffer, SColor color) override { return m_inner->setRenderTarget(texture, clearBackBuffer, clearZBuffer, color); }
    bool setRenderTarget(E_RENDER_TARGET target, bool clearTarget, bool clearZBuffer, SColor color) override { return m_inner->setRenderTarget(target, clearTarget, clearZBuffer, color); }
    bool setRenderTarget(const core::array<video::IRenderTarget>& texture, bool clearBackBuffer, bool clearZBuffer, SColor color) override { return m_inner->setRenderTarget(texture, clearBackBuffer, clearZBuffer, color); }
    void setViewPort(const core::rect<s32>& area) override { m_inner->setViewPort(area); }
    const core::rect<s32>& getViewPort() const override { return m_inner->getViewPort(); }
    // Not recorded, even when `pType` asks for a line list. Code that batches its lines into
    // vertices leaves m_lines empty.
    void drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indexList, u32 primCount, E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType, E_INDEX_TYPE iType) override { m_inner->drawVertexPrimitiveList(vertices, vertexCount, indexList, primCount, vType, pType, iType); }
    void draw2DVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indexList, u32 primCount, E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType, E_INDEX_TYPE iType) override { m_inner->draw2DVertexPrimitiveList(vertices, vertexCount, indexList, primCount, vType, pType, iType); }
    // The record does not depend on what the wrapped driver makes of the call, so lines can be
    // checked with a driver that shows nothing. Drawing from (0,0,0) to (0,2,0) in red adds
    // exactly one Line with those two ends and that colour.
    void draw3DLine(const core::vector3df& start, const core::vector3df& end, SColor color) override { on_draw3DLine(start, end, color); m_inner->draw3DLine(start, end, color); }
    void draw3DTriangle(const core::triangle3df& triangle, SColor color) override { m_inner->draw3DTriangle(triangle, color); }
    // The box is handed over whole. If the wrapped driver builds it from twelve edges, it calls
    // its own draw3DLine, not the override above, so m_lines does not grow. A test for a box
    // cannot count its edges here.
    void draw3DBox(const core::aabbox3d<f32>& box, SColor color) override { m_inner->draw3DBox(box, color); }
    void draw2DImage(const video::ITexture* texture, const core::position2d<s32>& destPos) override { m_inner->draw2DImage(texture, destPos); }
    void draw2DImage(const video::ITexture* texture, const core::position2d<s32>& destPos, const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect, SColor color, bool useAlphaChannelOfTexture) override { m_inner->draw2DImage(texture, destPos, sourceRect, clipRect, color, useAlphaChannelOfTexture); }
    void draw2DImageBatch(const video::ITexture* texture, const core::position2d<s32>& pos, const core::array<core::rect<s32> >& sourceRects, const core::array<s32>& indices, s32 kerningWidth, const core::rect<s32>* clipRect, SColor color, bool useAlphaChannelOfTexture) override { m_inner->draw2DImageBatch(texture, pos, sourceRects, indices, kerningWidth, clipRect, color, useAlphaChannelOfTexture); }
    void draw2DImageBatch(const video::ITexture* texture, const core::array<core::position2d<s32> >& positions, const core::array<core::rect<s32> >& sourceRects, const core::rect<s32>* clipRect, SColor color, bool useAlphaChannelOfTexture) override { m_inner->draw2DImageBatch(texture, positions, sourceRects, clipRect, color, useAlphaChannelOfTexture); }
    void draw2DImage(const video::ITexture* texture, const core::rect<s32>& destRect, const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect, const video::SColor * const colors, bool useAlphaChannelOfTexture) override { m_inner->draw2DImage(texture, destRect, sourceRect, clipRect, colors, useAlphaChannelOfTexture); }
    void draw2DRectangle(SColor color, const core::rect<s32>& pos, const core::rect<s32>* clip) override { m_inner->draw2DRectangle(color, pos, clip); }
    void draw2DRectangle(const core::rect<s32>& pos, SColor colorLeftUp, SColor colorRightUp, SColor colorLeftDown, SColor colorRightDown, const core::rect<s32>* clip) override { m_inner->draw2DRectangle(pos, colorLeftUp, colorRightUp, colorLeftDown, colorRightDown, clip); }
    void draw2DRectangleOutline(const core::recti& pos, SColor color) override { m_inner->draw2DRectangleOutline(pos, color); }
    // Screen lines do not go into m_lines, which holds 3-D lines alone.
    void draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end, SColor color) override { m_inner->draw2DLine(start, end, color); }
    void drawPixel(u32 x, u32 y, const SColor& color) override { m_inner->drawPixel(x, y, color); }
    void draw2DPolygon(core::position2d<s32> center, f32 radius, video::SColor color, s32 vertexCount) override { m_inner->draw2DPolygon(center, radius, color, vertexCount); }
    void drawStencilShadowVolume(const core::array<core::vector3df>& triangles, bool zfail, u32 debugDataVisible) override { m_inner->drawStencilShadowVolume(triangles, zfail, debugDataVisible); }
    void drawStencilShadow(bool clearStencilBuffer, video::SColor leftUpEdge, video::SColor rightUpEdge, video::SColor leftDownEdge, video::SColor rightDownEdge) override { m_inner->drawStencilShadow(clearStencilBuffer, leftUpEdge, rightUpEdge, leftDownEdge, rightDownEdge); }
    void drawMeshBuffer(const scene::IMeshBuffer* mb) override { m_inner->drawMeshBuffer(mb); }
    // As with draw3DBox, the lines drawn for the normals are made inside the wrapped driver and do
    // not reach m_lines.
    void drawMeshBufferNormals(const scene::IMeshBuffer* mb, f32 length, SColor color) override { m_inner->drawMeshBufferNormals(mb, length, color); }
    void setFog(SColor color, E_FOG_TYPE fogType, f32 start, f32 end, f32 density, bool pixelFog, bool rangeFog) override { m_inner->setFog(color, fogType, start, end, density, pixelFog, rangeFog); }
    void getFog(SColor& color, E_FOG_TYPE& fogType, f32& start, f32& end, f32& density, bool& pixelFog, bool& rangeFog) override { m_inner->getFog(color, fogType, start, end, density, pixelFog, rangeFog); }
    ECOLOR_FORMAT getColorFormat() const override { return m_inner->getColorFormat(); }
    const core::dimension2d<u32>& getScreenSize() const override { return m_inner->getScreenSize(); }
    const core::dimension2d<u32>& getCurrentRenderTargetSize() const override { return m_inner->getCurrentRenderTargetSize(); }
    s32 getFPS() const override { return m_inner->getFPS(); }
    // The wrapped driver's own count, which need not agree with the size of m_lines.
    u32 getPrimitiveCountDrawn(u32 mode) const override { return m_inner->getPrimitiveCountDrawn(mode); }
    void deleteAllDynamicLights() override { m_inner->deleteAllDynamicLights(); }
    s32 addDynamicLight(const SLight& light) override { return m_inner->addDynamicLight(light); }
    u32 getMaximalDynamicLightAmount() const override { return m_inner->getMaximalDynamicLightAmount(); }
    u32 getDynamicLightCount() const override { return m_inner->getDynamicLightCount(); }
    const SLight& getDynamicLight(u32 idx) const override { return m_inner->getDynamicLight(idx); }
    void turnLightOn(s32 lightIndex, bool turnOn) override { m_inner->turnLightOn(lightIndex, turnOn); }
    const wchar_t* getName() const override { return m_inner->getName(); }
    // Registered with the wrapped driver and still there after the double is destroyed. Tests that
    // share one wrapped driver share such changes too.
    void addExternalImageLoader(IImageLoader* loader) override { m_inner->addExternalImageLoader(loader); }
    void addExternalImageWriter(IImageWriter* writer) override { m_inner->addExternalImageWriter(writer); }
    u32 getMaximalPrimitiveCount() const override { return m_inner->getMaximalPrimitiveCount(); }
    void setTextureCreationFlag(E_TEXTURE_CREATION_FLAG flag, bool enabled) override { m_inner->setTextureCreationFlag(flag, enabled); }
    bool getTextureCreationFlag(E_TEXTURE_CREATION_FLAG flag) const override { return m_inner->getTextureCreationFlag(flag); }
    IImage* createImageFromFile(const io::path& filename) override { return m_inner->createImageFromFile(filename); }
    IImage* createImageFromFile(io::IReadFile* file) override { return m_inner->createImageFromFile(file); }
    bool writeImageToFile(IImage* image, const io::path& filename, u32 param) override { return m_inner->writeImageToFile(image, filename, param); }
    bool writeImageToFile(IImage* image, io::IWriteFile* file, u32 param) override { return m_inner->writeImageToFile(image, file, param); }
    // Both ownership flags are passed on unchanged, and the double neither copies nor frees
    // `data`: who deletes the memory is settled between the caller and the wrapped driver.
    IImage* createImageFromData(ECOLOR_FORMAT format, const core::dimension2d<u32>& size, void *data, bool ownForeignMemory, bool deleteMemory) override { return m_inner->createImageFromData(format, size, data, ownForeignMemory, deleteMemory); }
    IImage* createImage(ECOLOR_FORMAT format, const core::dimension2d<u32>& size) override { return m_inner->createImage(format, size); }
    IImage* createImage(ECOLOR_FORMAT format, IImage *imageToCopy) override { return m_inner->createImage(format, imageToCopy); }
    IImage* createImage(IImage* imageToCopy, const core::position2d<s32>& pos, const core::dimension2d<u32>& size) override { return m_inner->createImage(imageToCopy, pos, size); }
    IImage* createImage(ITexture* texture, const core::position2d<s32>& pos, const core::dimension2d<u32>& size) override { return m_inner->createImage(texture, pos, size); }
    void OnResize(const core::dimension2d<u32>& size) override { m_inner->OnResize(size); }
    // The index returned is the wrapped driver's. It is valid as a material type in materials set
    // through the double, since they end up in that same driver.
    s32 addMaterialRenderer(IMaterialRenderer* renderer, const c8* name) override { return m_inner->addMaterialRenderer(renderer, name); }
    IMaterialRenderer* getMaterialRenderer(u32 idx) override { return m_inner->getMaterialRenderer(idx); }
    u32 getMaterialRendererCount() const override { return m_inner->getMaterialRendererCount(); }
    const c8* getMaterialRendererName(u32 idx) const override { return m_inner->getMaterialRendererName(idx); }
    void setMaterialRendererName(s32 idx, const c8* name) override { m_inner->setMaterialRendererName(idx, name); }
    io::IAttributes* createAttributesFromMaterial(const video::SMaterial& material, io::SAttributeReadWriteOptions* options) override { return m_inner->createAttributesFromMaterial(material, options); }
    void fillMaterialStructureFromAttributes(video::SMaterial& outMaterial, io::IAttributes* attributes) override { m_inner->fillMaterialStructureFromAttributes(outMaterial, attributes); }
    const SExposedVideoData& getExposedVideoData() override { return m_inner->getExposedVideoData(); }
    // The double passes for the driver it wraps, here and in getName: code that switches on the
    // driver type cannot tell that its calls are being recorded.
    E_DRIVER_TYPE getDriverType() const override { return m_inner->getDriverType(); }
    // These services belong to the wrapped driver. A shader callback that asks its services for
    // the video driver gets that one, not the double, and what it sets there is not recorded.
    IGPUProgrammingServices* getGPUProgrammingServices() override { return m_inner->getGPUProgrammingServices(); }
    scene::IMeshManipulator* getMeshManipulator() override { return m_inner->getMeshManipulator(); }
    void clearZBuffer() override { m_inner->clearZBuffer(); }
    IImage* createScreenShot(video::ECOLOR_FORMAT format, video::E_RENDER_TARGET target) override { return m_inner->createScreenShot(format, target); }
    video::ITexture* findTexture(const io::path& filename) override { return m_inner->findTexture(filename); }
    bool setClipPlane(u32 index, const core::plane3df& plane, bool enable) override { return m_inner->setClipPlane(index, plane, enable); }
    void enableClipPlane(u32 index, bool enable) override { m_inner->enableClipPlane(index, enable); }
    void setMinHardwareBufferVertexCount(u32 count) override { m_inner->setMinHardwareBufferVertexCount(count); }
    // A writable reference into the wrapped driver: changes made through it bypass the records.
    // m_materials holds each material as it was passed to setMaterial, before any override is
    // applied.
    SOverrideMaterial& getOverrideMaterial() override { return m_inner->getOverrideMaterial(); }
    SMaterial& getMaterial2D() override { return m_inner->getMaterial2D(); }
    void enableMaterial2D(bool enable) override { m_inner->enableMaterial2D(enable); }
    core::stringc getVendorInfo() override { return m_inner->getVendorInfo(); }
    void setAmbientLight(const SColorf& color) override { m_inner->setAmbientLight(color); }
    void setAllowZWriteOnTransparent(bool flag) override { m_inner->setAllowZWriteOnTransparent(flag); }
    core::dimension2du getMaxTextureSize() const override { return m_inner->getMaxTextureSize(); }
    void convertColor(const void* sP, ECOLOR_FORMAT sF, s32 sN, void* dP, ECOLOR_FORMAT dF) const override { m_inner->convertColor(sP, sF, sN, dP, dF); }
#pragma GCC diagnostic pop

private:
    void on_draw3DLine(const core::vector3df& start, const core::vector3df& end, SColor color)
    {
        m_lines.push_back(Line{start, end, color});
    }
    // Stores a copy because callers commonly reuse one SMaterial. Setting it with Lighting on,
    // switching Lighting off and setting it again gives two entries, the first still with Lighting
    // on.
    void on_setMaterial(const SMaterial& material) { m_materials.push_back(material); }
    // Builds the pair in place with its own copy of the matrix. Setting an unchanged matrix again
    // adds another entry, so the size of the list counts calls, not changes.
    void on_setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& mat)
    {
        m_transforms.emplace_back(state, mat);
    }

    // Not owned: the double neither drops nor deletes it. It is set once in the constructor, and
    // references returned by methods such as getViewPort or getTransform point into this driver,
    // so they last no longer than it does.
    IVideoDriver* m_inner;
};
} // namespace QuavaroTest
