/*
 * Checks that orientImage undoes each stored orientation, by letting storedForOrientation turn a
 * known picture away from upright and comparing the pixels after the turn back.
 */
#include "CodecTestImages.h"

#include "imageio/Orientation.h"

#include <gtest/gtest.h>

using namespace tessel;
using namespace tessel::codectest;

TEST(Orientation, EveryOrientationTurnsColourAndAlphaUpright) {
    const ImageBuffer upright = patternImage(7, 4, true); // sides of different lengths and parity
    // 0 and 9 lie outside the EXIF range of 1 to 8.
    for (int orientation = 0; orientation <= 9; ++orientation) {
        SCOPED_TRACE(orientation);
        ImageBuffer image = storedForOrientation(upright, orientation);
        orientImage(image, orientation);
        EXPECT_TRUE(image.samePixels(upright));
    }
}

TEST(Orientation, TilesCoverImagesLargerThanOneTile) {
    const ImageBuffer upright = patternImage(131, 70);
    // These four swap the sides, so 131 by 70 is stored as 70 by 131.
    for (const int orientation : {5, 6, 7, 8}) {
        ImageBuffer image = storedForOrientation(upright, orientation);
        orientImage(image, orientation);
        EXPECT_TRUE(image.samePixels(upright)) << orientation;
    }
}
