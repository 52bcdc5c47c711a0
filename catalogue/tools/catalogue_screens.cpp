// Pictures of the garment pickers over the sample catalogue, and of a sample uniform and
// gown as composed, for the documentation:
//
//     xvfb-run -a build/release/bin/catalogue_screens docs
//
// writes catalogue-uniform-picker.png, catalogue-gown-picker.png,
// catalogue-faculty-colour.png, catalogue-composed-uniform.png and
// catalogue-composed-gown.png. Run it with its own XDG_CONFIG_HOME: the pickers store
// their choices as they close.
#include "catalogue/RadioGroup.h"
#include "catalogue/UniformLoader.h"
#include "catalogue/frmAddFaculty.h"
#include "catalogue/frmOpenAcadGrown.h"
#include "catalogue/frmOpenUniform.h"
#include "imaging/common.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <filesystem>
#include <iostream>

namespace {

using namespace tessel;

void Settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

void Grab(QWidget& Window, const std::filesystem::path& File) {
    Window.show();
    Window.raise();
    Window.activateWindow();
    Settle();
    Window.grab().save(QString::fromStdString(File.string()));
}

// A composed garment on a light backdrop, reduced to Height pixels.
void SaveGarment(const TDABLayer& Garment, int Height, const std::filesystem::path& File) {
    QImage Layer;
    Garment.SaveToBitmap(Layer);
    QImage Sheet(Layer.size(), QImage::Format_RGB32);
    Sheet.fill(QColor(226, 229, 233));
    QPainter(&Sheet).drawImage(0, 0, Layer);
    Sheet.scaledToHeight(Height, Qt::SmoothTransformation).save(QString::fromStdString(File.string()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: catalogue_screens OUTPUT_FOLDER\n";
        return 2;
    }
    QApplication App(argc, argv);
    const std::filesystem::path Out = argv[1];
    std::filesystem::create_directories(Out);
    LanguageIndex = 0; // Thai, as the pickers' own captions
    SelectLanguageFile();

    {
        TOpenUniformDlg Uniform;
        Uniform.show();
        Settle();
        Uniform.grpsex->Button(0)->click();
        Uniform.grplevel->Button(1)->click();
        Uniform.chkAddExtraSign->click();
        Uniform.cmbExtraSign->setCurrentIndex(1);
        Grab(Uniform, Out / "catalogue-uniform-picker.png");
        Uniform.reject();
    }
    {
        TOpenAcadGrownDlg Gown;
        Gown.show();
        Settle();
        Grab(Gown, Out / "catalogue-gown-picker.png");
        Gown.reject();
    }
    TAcadGrown Gowns;
    {
        TfrmAddFacultyItem Colour;
        Colour.HasSample = Gowns.HasOverlay();
        Colour.SampleLayerRef = &Gowns.OverlayLayer();
        Colour.ColourMode = Gowns.TemplateFaculty()->ColourMode;
        Colour.BaseHue = Gowns.TemplateFaculty()->Parts[0].Param1;
        Colour.BaseSat = Gowns.TemplateFaculty()->Parts[0].Param2;
        Colour.BaseLight = Gowns.TemplateFaculty()->Parts[0].Param3;
        Colour.show();
        Settle();
        Colour.Swatches[23]->click(); // pink
        Grab(Colour, Out / "catalogue-faculty-colour.png");
        Colour.reject();
    }
    TGovUniform Uniforms;
    Uniforms.SetMale(true);
    Uniforms.SetLevelIndex(1);
    Uniforms.SetBandListIndex(1);
    Uniforms.SetBandIndex(1);
    Uniforms.SetUseExtraSigns(true);
    Uniforms.SetExtraSignIndex(1);
    Uniforms.ComposeUniform();
    SaveGarment(*Uniforms.GarmentLayer(), 900, Out / "catalogue-composed-uniform.png");
    Gowns.SetFacultyIndex(2);
    Gowns.ComposeGown();
    SaveGarment(*Gowns.GownLayer(), 900, Out / "catalogue-composed-gown.png");
    return 0;
}
