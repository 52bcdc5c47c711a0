// TInpaint: fills the masked pixels of a layer from their surroundings by fast marching
// (after Telea): pixels are filled from the outside of the area inwards, each as a
// weighted mean of the known pixels around it extrapolated along their gradients. The
// area is marched at a reduced size (its smaller side about 20 pixels), smoothed,
// enlarged back and given fine texture from a high-pass copy of a displaced area, so
// its cost does not grow with the spot's size.
#pragma once

#include "imaging/dabElement.h"

namespace tessel {

class TInpaint {
public:
    // An inpainter for a Width × Height document.
    TInpaint(int Width, int Height);

    // Fills Target where Mask is non-zero (a partial mask value mixes the fill into
    // Source's pixel), with Source supplying the known pixels. (DX, DY) displaces the
    // area the texture is taken from; Radius widens the working area; Strength (> 0)
    // divides the texture's high-pass radius. Pixels outside the mask never change.
    void Inpaint(const TDABLayer& Source, TDABLayer& Target, const TDABSelect& Mask, int DX, int DY,
                 double Radius, double Strength);

    // The area the last Inpaint may have changed, right and bottom exclusive; empty when
    // it found nothing to fill.
    TRect ChangedRect() const { return {WorkLeft, WorkTop, WorkRight + 1, WorkBottom + 1}; }
    // The scale the last Inpaint marched at (1 = full size).
    double WorkingScale() const { return Scale; }

private:
    int ImageW;
    int ImageH;
    // The working rectangle, inclusive, in document coordinates.
    int WorkLeft;
    int WorkTop;
    int WorkRight = 0;
    int WorkBottom = 0;
    double Scale = 1;
};

} // namespace tessel
