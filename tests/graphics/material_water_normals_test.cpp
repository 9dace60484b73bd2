// Tests of the water effect's normal maps: the generator rebuilds the shipped files, and the engine
// reads them as seamless normal maps.
#include "graphics/irr_driver.hpp"

#include "graphics/graphics_test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace irr;

namespace
{
const char* const kMaps[] = {"waternormals.jpg", "waternormals2.jpg"};
} // namespace

TEST(MaterialWaterNormalsTest, GeneratorRebuildsTheShippedMaps)
{
    TestEnv::TempDir out;
    const std::string data = TestEnv::repositoryDataDir();
    const std::string command = "python3 '" + data + "/../tools/make-water-normals.py' '" + out.str() + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    for (const char* name : kMaps)
    {
        const std::string shipped = TestEnv::readFile(data + "/textures/" + name);
        EXPECT_FALSE(shipped.empty()) << name << " is not shipped";
        EXPECT_TRUE(shipped == TestEnv::readFile(out.path() / name))
            << name << " differs from the generator's output";
    }
}

class MaterialWaterNormalsImageTest : public GraphicsTest::NullDeviceTest
{
};

TEST_F(MaterialWaterNormalsImageTest, ShippedMapsAreSeamlessNormalMaps)
{
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    for (const char* name : kMaps)
    {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        video::IImage* image =
            driver->createImageFromFile((TestEnv::repositoryDataDir() + "/textures/" + name).c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(image, nullptr);
        // The JPEG reader reports damaged data through the engine's log.
        EXPECT_EQ(std::string::npos, log.find("JPEG")) << log;
        const core::dimension2du size = image->getDimension();
        EXPECT_EQ(size.Width, size.Height);
        EXPECT_GE(size.Width, 64u);

        // Normals point out of the surface (blue above half everywhere) and tilt both ways in x
        // and y (red and green on both sides of the middle).
        int min_r = 255, max_r = 0, min_g = 255, max_g = 0, min_b = 255;
        double sum_r = 0, sum_g = 0;
        for (u32 y = 0; y < size.Height; y++)
        {
            for (u32 x = 0; x < size.Width; x++)
            {
                const video::SColor c = image->getPixel(x, y);
                min_r = std::min<int>(min_r, c.getRed());
                max_r = std::max<int>(max_r, c.getRed());
                min_g = std::min<int>(min_g, c.getGreen());
                max_g = std::max<int>(max_g, c.getGreen());
                min_b = std::min<int>(min_b, c.getBlue());
                sum_r += c.getRed();
                sum_g += c.getGreen();
            }
        }
        const double n = double(size.Width) * size.Height;
        EXPECT_GT(min_b, 140);
        EXPECT_LT(min_r, 100);
        EXPECT_GT(max_r, 156);
        EXPECT_LT(min_g, 100);
        EXPECT_GT(max_g, 156);
        EXPECT_NEAR(sum_r / n, 127.5, 8.0);
        EXPECT_NEAR(sum_g / n, 127.5, 8.0);

        // The water repeats the maps: across the wrap the colours change no more than between
        // neighbouring pixels inside.
        auto step = [&](u32 x0, u32 y0, u32 x1, u32 y1)
        {
            const video::SColor a = image->getPixel(x0, y0), b = image->getPixel(x1, y1);
            return std::abs(int(a.getRed()) - int(b.getRed())) +
                   std::abs(int(a.getGreen()) - int(b.getGreen())) +
                   std::abs(int(a.getBlue()) - int(b.getBlue()));
        };
        double inside = 0, across = 0;
        const u32 last = size.Width - 1;
        for (u32 i = 0; i < size.Width; i++)
        {
            inside += step(last / 2, i, last / 2 + 1, i) + step(i, last / 2, i, last / 2 + 1);
            across += step(last, i, 0, i) + step(i, last, i, 0);
        }
        EXPECT_LT(across, inside * 2.0 + 4.0 * size.Width) << "inside " << inside << ", across " << across;
        image->drop();
    }
}
