// The Retouching edition's chain as a user meets it, on a virtual X screen: tesselhost hands
// the portrait through the Retouching plug-in to tesseltouch, which opens on the Retouch
// page; "Auto Select", "Apply" and "Apply To Photoshop" are clicked with the mouse through
// the X server (xdotool), and the photo the host writes back is retouched on the face. (Auto
// Select also takes the photo's other skin-coloured areas, the orange suit among them, so
// changes there are counted and told, not refused.)
//
// Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool on this machine). On a
// failure the last screen grab is kept as e2e-retouch-failure.png in the working folder.
// With TESSEL_E2E_SHOTS naming a folder, the screen before Auto Select and after Apply is
// kept there as retouch-before.png and retouch-after.png (the pictures of docs/).
#include "EndToEnd.h"
#include "imageio/ImageFile.h"
#include "platform/Folders.h"
#include "editions/Edition.h"

#include <QImage>

#include <string>

namespace tessel {
namespace {

using namespace e2e;

// The portrait's face (photo pixels), marked by hand.
const QRect kFaceArea(185, 85, 85, 90);

class TEndToEndRetouch {
public:
    TEndToEndRetouch(const TUser& User, QImage& LastGrab) : User_(User), LastGrab_(LastGrab) {}

    void Run() {
        const TSamplePortrait Portrait("portrait-touch");
        Say("starting tesselhost with the Retouching plug-in on " + Portrait.In.string());
        GiveSanitizersTheirOwnExitCode();
        const std::filesystem::path Bin = programFolder();
        TRunningHost Host(Bin, Portrait.In, Portrait.Out, Bin / std::string(kRetouchingEdition.PlugInLibrary),
                          std::string(kRetouchingEdition.EditorProgram));
        Host.WaitForEditorWindow(User_);

        QRect Shown;
        WaitFor(60s, "the Retouch page with the portrait", [&] {
            Host.CheckRunning("waiting for the Retouch page");
            LastGrab_ = GrabScreen();
            double Difference = 0;
            const auto Found = LocatePhoto(LastGrab_, Portrait.Photo, Difference);
            if (!Found) return false;
            Shown = *Found;
            return true;
        });
        Say("the portrait shows at " + Text(Shown));
        Keep(LastGrab_, "retouch-before.png");
        Click(WaitForButton(Host, "Auto Select"));

        // The preview shows in the view once the automatic selection is done, and Apply
        // then waits for the user.
        const QImage Before = LastGrab_.copy(Shown);
        const QPoint HandBack = WaitForButton(Host, "Apply To Photoshop");
        const QRect HandBackArea(HandBack - QPoint(110, 20), QSize(220, 40));
        const QPoint Apply = WaitForButton(Host, "Apply", {HandBackArea});
        WaitFor(10s, "the preview in the view", [&] {
            LastGrab_ = GrabScreen();
            return ChangedInside(LastGrab_.copy(Shown), Before) > 0;
        });
        Click(Apply);
        WaitFor(60s, "Apply to finish", [&] {
            Host.CheckRunning("waiting for Apply");
            LastGrab_ = GrabScreen();
            return !FindButton(LastGrab_, "Apply", {HandBackArea}); // greyed out again
        });
        Keep(LastGrab_, "retouch-after.png");
        Say("clicking Apply To Photoshop");
        Click(HandBack);
        Host.WaitForSuccess("Apply To Photoshop");
        const ImageBuffer Edited = Portrait.Result();
        const ImageBuffer& Original = Portrait.Original;
        int64_t Changed = 0, OnFace = 0;
        for (int y = 0; y < Original.height(); ++y)
            for (int x = 0; x < Original.width(); ++x) {
                const uint8_t *a = Original.row(y) + 3 * x, *b = Edited.row(y) + 3 * x;
                if (std::equal(a, a + 3, b)) continue;
                ++Changed;
                OnFace += kFaceArea.contains(x, y);
            }
        Say(std::to_string(Changed) + " pixels changed, " + std::to_string(OnFace) + " of them on the face");
        // Most of the face is skin: eyes, brows and mouth are left out of the selection.
        if (OnFace < kFaceArea.width() * kFaceArea.height() / 3)
            throw TFailure("the retouch did not reach the face in the host's photo");
    }

private:
    static void Keep(const QImage& Screen, const char* Name) {
        if (const char* Folder = std::getenv("TESSEL_E2E_SHOTS"))
            Screen.save(QString::fromStdString((std::filesystem::path(Folder) / Name).string()));
    }
    void Click(QPoint At) {
        User_.MoveTo(At);
        User_.Do({"click", "1"});
        User_.MoveTo({1, 1});
    }
    // Grabs the screen until the enabled button with Caption shows; returns its place.
    QPoint WaitForButton(TRunningHost& Host, const QString& Caption, const std::vector<QRect>& Hide = {}) {
        std::optional<QPoint> At;
        WaitFor(60s, "the enabled \"" + Caption.toStdString() + "\" button", [&] {
            Host.CheckRunning("waiting for " + Caption.toStdString());
            LastGrab_ = GrabScreen();
            At = FindButton(LastGrab_, Caption, Hide);
            return At.has_value();
        });
        return *At;
    }

    const TUser& User_;
    QImage& LastGrab_;
};

} // namespace
} // namespace tessel

int main(int argc, char** argv) {
    return tessel::e2e::RunOnVirtualScreen(argc, argv, "e2e-retouch-failure.png",
                                           [](const tessel::e2e::TUser& User, QImage& LastGrab) {
                                               tessel::TEndToEndRetouch(User, LastGrab).Run();
                                           });
}
