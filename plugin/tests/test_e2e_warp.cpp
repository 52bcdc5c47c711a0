// The whole chain as a user meets it, on a virtual X screen: tesselhost hands the portrait
// through the plug-in to tesselwarp, a push stroke is drawn across the face with the mouse
// through the X server (xdotool), OK on the face-warping page applies it, and the photo the
// host writes back differs from the one it handed over only within the stroke's reach.
//
// Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine). On a
// failure the last screen grab is kept as e2e-warp-failure.png in the working folder.
#include "EndToEnd.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>

namespace tessel {
namespace {

using namespace e2e;

// The push tool's brush on a fresh settings store: size 100, so radius 50 on the warp
// layer. That layer is the photo itself up to 1600 pixels on the longer side L, above that
// the photo at round(160000 / L) percent, about 1600 pixels long (27 %, 1620 × 1080, for a
// 6000 × 4000 photo).
constexpr double kPushRadius = 50;
constexpr int kWarpSideLimit = 1600;

// The stroke in photo pixels, and how far from it the warp may move pixels.
struct TStroke {
    QPointF From, To;
    double Reach;

    double Distance(double x, double y) const {
        const double dx = To.x() - From.x(), dy = To.y() - From.y();
        const double t =
            std::clamp(((x - From.x()) * dx + (y - From.y()) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - From.x() - t * dx, y - From.y() - t * dy);
    }
};

struct TComparison {
    int64_t Changed = 0, Outside = 0;
    QPoint FarthestPixel;
    double Farthest = 0;
};

TComparison Compare(const ImageBuffer& In, const ImageBuffer& Out, const TStroke& Stroke) {
    TComparison Result;
    for (int y = 0; y < In.height(); ++y) {
        const uint8_t *a = In.row(y), *b = Out.row(y);
        for (int x = 0; x < In.width(); ++x) {
            if (std::equal(a + 3 * x, a + 3 * x + 3, b + 3 * x)) continue;
            ++Result.Changed;
            const double d = Stroke.Distance(x, y);
            if (d > Stroke.Reach) ++Result.Outside;
            if (d > Result.Farthest) {
                Result.Farthest = d;
                Result.FarthestPixel = QPoint(x, y);
            }
        }
    }
    return Result;
}

class TEndToEndWarp {
public:
    TEndToEndWarp(const TUser& User, QImage& LastGrab) : User_(User), LastGrab_(LastGrab) {}

    void Run() {
        const TSamplePortrait Portrait("portrait");
        const ImageBuffer& Original = Portrait.Original;
        const QImage& Photo = Portrait.Photo;
        Say("starting tesselhost on " + Portrait.In.string());
        GiveSanitizersTheirOwnExitCode();
        TRunningHost Host(programFolder(), Portrait.In, Portrait.Out, {}, "tesselwarp");
        Host.WaitForEditorWindow(User_);
        // Its windows' class is the program's name, not the host's first parameter.
        if (!User_.Try({"search", "--onlyvisible", "--classname", "^tesselwarp$"}))
            throw TFailure("the editor's window class is not named tesselwarp");

        // The photo shows before the face-warping page opens: the page is up once its OK
        // button is, and the photo is then located in the same grab.
        const std::vector<QImage> OKLook{ButtonLook("OK", 120), ButtonLook("OK", 121)};
        QRect Shown;
        QPoint OK;
        WaitFor(60s, "the face-warping page with the portrait", [&] {
            Host.CheckRunning("waiting for the face-warping page");
            LastGrab_ = GrabScreen();
            double Difference = 0, Score = 0;
            const auto Found = LocatePhoto(LastGrab_, Photo, Difference);
            if (!Found) return false;
            OK = LocateButton(LastGrab_, OKLook, Score);
            if (Score < 0.9) return false;
            Shown = *Found;
            Say("the portrait shows at " + Text(Shown) + " (mean difference " + Text(Difference) +
                "), the OK button at " + Text(OK) + " (match " + Text(Score) + ")");
            return true;
        });

        const TStroke Stroke = DrawStroke(Shown, Photo.size());
        const QImage Before = LastGrab_.copy(Shown);
        WaitFor(10s, "the stroke to show in the view", [&] {
            LastGrab_ = GrabScreen();
            return ChangedInside(LastGrab_.copy(Shown), Before) > 0;
        });

        Say("clicking OK");
        User_.MoveTo(OK);
        User_.Do({"click", "1"});
        Host.WaitForSuccess("OK");
        const ImageBuffer Edited = Portrait.Result();
        const TComparison Change = Compare(Original, Edited, Stroke);
        Say(std::to_string(Change.Changed) + " pixels changed, the farthest " + Text(Change.Farthest) +
            " pixels from the stroke at " + Text(Change.FarthestPixel) + " (reach " + Text(Stroke.Reach) +
            ")");
        if (Change.Changed == 0) throw TFailure("OK applied nothing: the result equals the photo");
        if (Change.Outside > 0)
            throw TFailure(std::to_string(Change.Outside) + " changed pixels lie beyond the stroke's reach");
    }

private:
    // A push stroke across the face, from the left cheek towards the right, drawn with the
    // left button held; returns it in photo pixels.
    TStroke DrawStroke(const QRect& Shown, QSize PhotoSize) {
        const double Scale = double(PhotoSize.width()) / Shown.width(); // photo pixels per screen pixel
        const auto OnScreen = [&](QPointF P) {
            return QPoint(Shown.left() + int(std::lround(P.x() / Scale)),
                          Shown.top() + int(std::lround(P.y() / Scale)));
        };
        const auto InPhoto = [&](QPoint S) {
            return QPointF((S.x() - Shown.left()) * Scale, (S.y() - Shown.top()) * Scale);
        };
        const QPoint From = OnScreen({200, 130}), To = OnScreen({250, 130});
        const int Steps = 10;
        Say("push stroke from " + Text(From) + " to " + Text(To));
        User_.MoveTo(From);
        User_.Do({"mousedown", "1"});
        QPoint Last = From;
        for (int i = 1; i <= Steps; ++i) {
            const QPoint Next = From + (To - From) * i / Steps;
            if (Next == Last) continue; // xdotool waits for a move that never comes
            User_.MoveTo(Next);
            Last = Next;
        }
        User_.Do({"mouseup", "1"});
        User_.MoveTo({1, 1});

        const int Longer = std::max(PhotoSize.width(), PhotoSize.height());
        const double LayerScale = Longer > kWarpSideLimit ? 100 / std::nearbyint(160000.0 / Longer) : 1.0;
        // A pixel of the editor's view is up to one screen pixel off ours each way.
        return {InPhoto(From), InPhoto(Last), kPushRadius * LayerScale + 2 + 2 * Scale};
    }

    const TUser& User_;
    QImage& LastGrab_;
};

} // namespace
} // namespace tessel

int main(int argc, char** argv) {
    return tessel::e2e::RunOnVirtualScreen(argc, argv, "e2e-warp-failure.png",
                                           [](const tessel::e2e::TUser& User, QImage& LastGrab) {
                                               tessel::TEndToEndWarp(User, LastGrab).Run();
                                           });
}
