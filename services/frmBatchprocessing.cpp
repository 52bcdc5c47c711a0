/*
 * Builds the batch dialog and carries it from opening to closing: a file list, a preview, and four
 * pages of adjustments whose changes are stored for the files in FList. Preview loading goes
 * through the delay timer tmrLoadImage, which ends in LoadPreview. Each opening clears the list,
 * reads the saved defaults and only then prepares the file parameters. Closing stops the timer and
 * the loader before the views are emptied. The pictures are not processed here: Jobs and
 * OutputChoice hand out what a run needs.
 */
#include "services/frmBatchprocessing.h"

#include "adjust/ClickSlider.h"
#include "adjust/DialogParts.h"
#include "adjust/LevelsControls.h"
#include "adjust/SliderEdit.h"
#include "adjust/untAdjustColor.h"
#include "engine/levels_maps.h"
#include "platform/Settings.h"
#include "platform/SettingsValues.h"
#include "platform/Sinks.h"
#include "services/BatchPreviewPicture.h"
#include "services/BatchRetouchControls.h"
#include "services/SaveOptionDLG.h"
#include "services/ThreadLoad2ImageList.h"
#include "widgets/ProgramIcons.h"
#include "widgets/ThumbnailGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessel {

namespace {

// The skin targets offered, left to right and top to bottom (Shape9 .. Shape22): the
// colour balance dialog's but its eleventh.
std::array<std::array<uint8_t, 3>, 14> skinTargets() {
    std::array<std::array<uint8_t, 3>, 14> Targets{};
    const auto& All = TfrmAdjustColor::SkinColors;
    // The first ten colours keep their places and those from index 11 on move down by one, so
    // index 10 drops out. SkinColors must hold exactly 15 entries to fill the 14 slots.
    std::copy(All.begin(), All.begin() + 10, Targets.begin());
    std::copy(All.begin() + 11, All.end(), Targets.begin() + 10);
    return Targets;
}

// Hands back the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <class W> W* named(W* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

// The button starts without a caption; ApplyLanguage sets it when the dialog is shown.
QPushButton* textButton(QWidget* Parent, const char* Name, const char* Icon = nullptr) {
    auto* Button = named(new QPushButton(Parent), Name);
    if (Icon) Button->setIcon(ProgramIcon(Icon));
    return Button;
}

QToolButton* viewButton(QWidget* Parent, const char* Name) {
    auto* Button = named(new QToolButton(Parent), Name);
    Button->setCheckable(true);
    // Auto-exclusive buttons with the same parent release one another, so the view buttons need no
    // button group, but they must stay siblings.
    Button->setAutoExclusive(true);
    return Button;
}

// A small patch of colour beside a colour slider.
QLabel* legend(QWidget* Parent, const QColor& Colour) {
    auto* Patch = new QLabel(Parent);
    Patch->setFixedSize(12, 12);
    Patch->setStyleSheet(QString("background: %1; border: 1px solid gray;").arg(Colour.name()));
    return Patch;
}

std::string settingsKey() {
    return editionRoot() + "\\BatchProcess";
}

} // namespace

TfrmBatch::TfrmBatch(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmBatch");
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The text source can be replaced after construction, because nothing here reads a caption
    // before showEvent calls ApplyLanguage.
    Texts = [](std::string_view Key) { return ReadLangText(Key); };
    FSaveOptions = new TSaveOptionDialog(this);

    // ApplyLanguage titles the pages by index, so the order of this list must match its GroupKeys.
    // A page added or moved here needs the same change there.
    RzGroupBar1 = named(new QToolBox(this), "RzGroupBar1");
    for (auto [Build, Name] : {std::pair{&TfrmBatch::BuildParameterGroup, "grpParameter"},
                               std::pair{&TfrmBatch::BuildLevelGroup, "grpLevel"},
                               std::pair{&TfrmBatch::BuildColorGroup, "grpColor"},
                               std::pair{&TfrmBatch::BuildOtherGroup, "grpOther"}}) {
        auto* Page = named(new QWidget(RzGroupBar1), Name);
        (this->*Build)(Page);
        RzGroupBar1->addItem(Page, QString());
    }
    RzGroupBar1->setMinimumWidth(330);
    BitBtn1 = textButton(this, "BitBtn1");
    BitBtn2 = textButton(this, "BitBtn2");
    auto* Right = new QVBoxLayout;
    Right->addWidget(RzGroupBar1, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(BitBtn1);
    Buttons->addWidget(BitBtn2);
    Right->addLayout(Buttons);

    Panel2 = named(new QWidget(this), "Panel2");
    Image2 = new TBatchPreviewPicture(Panel2);
    btnOrig = textButton(Panel2, "btnOrig");
    auto* PreviewColumn = new QVBoxLayout(Panel2);
    PreviewColumn->setContentsMargins(0, 0, 0, 0);
    PreviewColumn->addWidget(btnOrig, 0, Qt::AlignLeft);
    PreviewColumn->addWidget(Image2, 1);
    auto* Left = new QVBoxLayout;
    // The stretch factors 7 and 3 share out the height between the preview and the file area.
    Left->addWidget(Panel2, 7);
    Left->addWidget(BuildFileArea(), 3);
    auto* Whole = new QHBoxLayout(this);
    Whole->addLayout(Left, 1);
    Whole->addLayout(Right);

    tmrLoadImage = named(new QTimer(this), "tmrLoadImage");
    // One timeout gives one LoadPreview. Starting a running QTimer begins its 250 ms anew, so a
    // quick series of restarts ends in a single load.
    tmrLoadImage->setSingleShot(true);
    tmrLoadImage->setInterval(250);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmBatch::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmBatch::BitBtn2Click);
    connect(tmrLoadImage, &QTimer::timeout, this, &TfrmBatch::LoadPreview);
    // The unadjusted picture shows only while the button is held down, hence pressed and released
    // instead of clicked.
    connect(btnOrig, &QPushButton::pressed, this, [this] { ShowAdjusted(false); });
    connect(btnOrig, &QPushButton::released, this, [this] { ShowAdjusted(true); });
    connect(Image2, &TBatchPreviewPicture::Picked, this, &TfrmBatch::PickSkinAt);
    // The loader is given the dialog itself, so it is created last, when the widgets and
    // connections exist.
    FLoader = std::make_unique<Load2ImagelistThread>(*this);
}

// Defined here, where the loader's header is included: deleting through the unique_ptr FLoader
// needs the complete type.
TfrmBatch::~TfrmBatch() = default;

void TfrmBatch::BuildParameterGroup(QWidget* Page) {
    chkretouch = named(new QCheckBox(Page), "chkretouch");
    chkretouch->setChecked(true);
    pnParams = new TBatchRetouchControls(Page, "chkUseHighContrast");
    btnPreview = textButton(Page, "btnPreview");
    btnSetasDefault = textButton(Page, "btnSetasDefault");
    auto* Column = new QVBoxLayout(Page);
    Column->addWidget(chkretouch);
    Column->addWidget(pnParams);
    auto* Row = new QHBoxLayout;
    Row->addWidget(btnPreview);
    Row->addWidget(btnSetasDefault);
    Column->addLayout(Row);
    Column->addStretch();
    // QCheckBox::clicked comes from the user's click and not from setChecked, so code can set the
    // box without running the handler.
    connect(chkretouch, &QCheckBox::clicked, this, &TfrmBatch::chkretouchClick);
    connect(pnParams, &TBatchRetouchControls::Changed, this, [this] { StoreRetouchParams(false); });
    connect(btnPreview, &QPushButton::clicked, this, &TfrmBatch::btnPreviewClick);
    connect(btnSetasDefault, &QPushButton::clicked, this, &TfrmBatch::btnSetasDefaultClick);
}

void TfrmBatch::BuildLevelGroup(QWidget* Page) {
    trbLevelLow = new TClickSlider("trbLevelLow", 0, 255, TClickForm::B, Page);
    trbLevelHigh = new TClickSlider("trbLevelHigh", 0, 255, TClickForm::B, Page);
    // The starting values are neutral: low 0, high 255 and gamma 1 leave the tones as they are.
    // Slider and edit are both set by hand, as their pairs are made only further down.
    trbLevelHigh->setValue(255);
    trbGamma = new TClickSlider("trbGamma", 0, GammaSliderMax, TClickForm::B, Page);
    // The middle of the slider belongs to gamma 1, the value edtGamma starts with, which leaves
    // equal travel for darker and lighter.
    trbGamma->setValue(GammaSliderMax / 2);
    edtLevelLow = NewNumberEdit(Page, "edtLevelLow", 0, 255);
    edtLevelHigh = NewNumberEdit(Page, "edtLevelHigh", 0, 255);
    edtLevelHigh->setValue(255);
    edtGamma = NewNumberEdit(Page, "edtGamma", 0.01, 10, 2);
    // Gamma cannot be typed; the edit only displays what the slider stands for.
    edtGamma->setReadOnly(true);
    edtGamma->setValue(1);
    Image1 = new THistogramView("Image1", FShownHistograms, QSize(161, 79), Page);
    auto* Grid = new QGridLayout(Page);
    Grid->addWidget(Image1, 0, 0, 1, 3, Qt::AlignHCenter);
    lblLevelLow = AddSliderRow(Grid, "lblLevelLow", trbLevelLow, edtLevelLow);
    lblLevelHigh = AddSliderRow(Grid, "lblLevelHigh", trbLevelHigh, edtLevelHigh);
    lblGamma = AddSliderRow(Grid, "lblGamma", trbGamma, edtGamma);
    // The row after the last one takes up the spare height, which keeps the sliders together at
    // the top.
    Grid->setRowStretch(Grid->rowCount(), 1);
    FLevelPair = new TLevelPointPair(trbLevelLow, edtLevelLow, trbLevelHigh, edtLevelHigh,
                                     FWorking.Levels.Master.InLow, FWorking.Levels.Master.InHigh);
    FGammaPair = new TGammaPair(trbGamma, edtGamma);
    // Values are stored when a pair reports Settled, not through the sliders' own change signals.
    connect(FLevelPair, &TLevelPointPair::Settled, this, [this] { StoreLevels(true); });
    connect(FGammaPair, &TGammaPair::Settled, this, [this] { StoreLevels(true); });
}

void TfrmBatch::BuildColorGroup(QWidget* Page) {
    // The zone index 0 to 3 is shared by these buttons, the entries of RzComboBox1 and ZoneKeys in
    // ApplyLanguage. All three must keep the same order.
    const char* ZoneNames[4] = {"rbtnSHighlight", "RBtnHighlight", "RbtnMidtones", "RbtnShadow"};
    for (size_t Zone = 0; Zone < 4; ++Zone)
        ZoneButtons[Zone] = named(new QRadioButton(Page), ZoneNames[Zone]);
    ZoneButtons[1]->setChecked(true);
    RzComboBox1 = named(new QComboBox(Page), "RzComboBox1");
    // Empty entries hold the four places, because ApplyLanguage later replaces texts with
    // setItemText, which does nothing for an index that does not exist.
    for (int Zone = 0; Zone < 4; ++Zone)
        RzComboBox1->addItem(QString());
    // Must agree with the radio button checked above, since both show the same zone.
    RzComboBox1->setCurrentIndex(1);
    trbred = new TClickSlider("trbred", -100, 100, TClickForm::B, Page);
    trbgre = new TClickSlider("trbgre", -100, 100, TClickForm::B, Page);
    trbBlu = new TClickSlider("trbBlu", -100, 100, TClickForm::B, Page);
    edtRed = named(new QSpinBox(Page), "edtRed");
    edtGreen = named(new QSpinBox(Page), "edtGreen");
    edtBlue = named(new QSpinBox(Page), "edtBlue");
    chkpreserveL = named(new QCheckBox(Page), "chkpreserveL");
    auto* Grid = new QGridLayout(Page);
    auto* Zones = new QGridLayout;
    for (int Zone = 0; Zone < 4; ++Zone)
        Zones->addWidget(ZoneButtons[size_t(Zone)], Zone / 2, Zone % 2);
    Grid->addLayout(Zones, 0, 0, 1, 4);
    Grid->addWidget(RzComboBox1, 1, 0, 1, 4);
    // Each slider runs between complementary colours. The first patch stands at the negative end
    // and the second at the positive one, so moving the first slider to the right goes from cyan
    // toward red.
    const std::array<std::pair<QColor, QColor>, 3> Legends{
        {{Qt::cyan, Qt::red}, {Qt::magenta, Qt::green}, {Qt::yellow, Qt::blue}}};
    const std::array<std::pair<TClickSlider*, QSpinBox*>, 3> Rows{
        {{trbred, edtRed}, {trbgre, edtGreen}, {trbBlu, edtBlue}}};
    for (size_t i = 0; i < 3; ++i) {
        // Rows 0 and 1 hold the zone choices, so the sliders take rows 2 to 4 and the check box
        // below them row 5.
        const int Row = int(i) + 2;
        Rows[i].second->setRange(-100, 100);
        Rows[i].second->setButtonSymbols(QAbstractSpinBox::NoButtons);
        Grid->addWidget(legend(Page, Legends[i].first), Row, 0);
        Grid->addWidget(Rows[i].first, Row, 1);
        Grid->addWidget(legend(Page, Legends[i].second), Row, 2);
        Grid->addWidget(Rows[i].second, Row, 3);
        auto* Pair = new TSliderEdit(Rows[i].first, Rows[i].second);
        connect(Pair, &TSliderEdit::Settled, this, [this] { StoreColorBalance(true); });
    }
    Grid->addWidget(chkpreserveL, 5, 0, 1, 4);

    auto* Skin = GroupBox2 = named(new QGroupBox(Page), "GroupBox2");
    btnColorpick = named(new QToolButton(Skin), "btnColorpick");
    btnColorpick->setCheckable(true);
    btnColorpick->setIcon(ProgramIcon("eyedropper"));
    Shape7 = named(new QPushButton(Skin), "Shape7");
    Shape8 = named(new QPushButton(Skin), "Shape8");
    for (QPushButton* Swatch : {Shape7, Shape8}) {
        Swatch->setFlat(true);
        Swatch->setFixedSize(40, 24);
    }
    auto* SkinGrid = new QGridLayout(Skin);
    SkinGrid->addWidget(btnColorpick, 0, 0);
    SkinGrid->addWidget(Shape7, 0, 1, 1, 2);
    SkinGrid->addWidget(Shape8, 0, 4, 1, 2);
    // Being static, the table outlives this method, and the swatch handlers below can read it long
    // afterwards without capturing it.
    static const std::array<std::array<uint8_t, 3>, 14> Targets = skinTargets();
    for (size_t i = 0; i < SkinSwatches.size(); ++i) {
        const std::string Name = "Shape" + std::to_string(9 + i);
        auto* Swatch = named(new QPushButton(Skin), Name.c_str());
        Swatch->setFlat(true);
        Swatch->setFixedSize(22, 18);
        // The colour is packed with red in the lowest byte: 240, 200, 180 becomes 0xB4C8F0.
        PaintSwatch(Swatch, Targets[i][0] | Targets[i][1] << 8 | Targets[i][2] << 16);
        // Seven swatches go in a row below the pick button: index 9 lands in grid row 2, column 2.
        SkinGrid->addWidget(Swatch, 1 + int(i) / 7, int(i) % 7);
        SkinSwatches[i] = Swatch;
        connect(Swatch, &QPushButton::pressed, this, [this, i] {
            ChooseTarget(Targets[i]);
            // Before a skin colour has been picked, a swatch only changes the target and nothing
            // is stored for the files.
            if (FSkinPicked) StoreColorBalance(true);
        });
    }
    Grid->addWidget(Skin, 6, 0, 1, 4);
    Grid->setRowStretch(7, 1);

    for (QRadioButton* Zone : ZoneButtons)
        connect(Zone, &QRadioButton::clicked, this, &TfrmBatch::rbtnSHighlightClick);
    // The signal activated comes only from the user's choice. Checking the radio button from code
    // sends no clicked, so its handler is called by hand.
    connect(RzComboBox1, &QComboBox::activated, this, [this](int Zone) {
        ZoneButtons[size_t(std::clamp(Zone, 0, 3))]->setChecked(true);
        rbtnSHighlightClick();
    });
    connect(chkpreserveL, &QCheckBox::clicked, this, [this] { StoreColorBalance(true); });
    connect(btnColorpick, &QToolButton::clicked, this, &TfrmBatch::btnColorpickClick);
    connect(Shape8, &QPushButton::clicked, this, [this] {
        const QColor Chosen = QColorDialog::getColor(QColor(FTarget[0], FTarget[1], FTarget[2]), this);
        // A cancelled colour dialog returns an invalid colour, and the target then stays as it
        // was.
        if (Chosen.isValid())
            ChooseTarget({uint8_t(Chosen.red()), uint8_t(Chosen.green()), uint8_t(Chosen.blue())});
    });
}

void TfrmBatch::BuildOtherGroup(QWidget* Page) {
    rbtnNoadjust = named(new QRadioButton(Page), "rbtnNoadjust");
    rbtnAutoLevel = named(new QRadioButton(Page), "rbtnAutoLevel");
    rbtnAutoColor = named(new QRadioButton(Page), "rbtnAutoColor");
    rbtnNoadjust->setChecked(true);
    chklimitAutoColor = named(new QCheckBox(Page), "chklimitAutoColor");
    chklimitAutoColor->setChecked(true);
    // A hidden widget takes no room in the layout, so the column shows no gap where the box
    // stands.
    chklimitAutoColor->hide();
    btnRotateCWall = textButton(Page, "btnRotateCWall", "rotate-right");
    btnRotateCCWAll = textButton(Page, "btnRotateCCWAll", "rotate-left");
    btnSaveOption = textButton(Page, "btnSaveOption", "save");
    btnReset = textButton(Page, "btnReset");
    auto* Column = new QVBoxLayout(Page);
    for (QWidget* W : std::initializer_list<QWidget*>{rbtnNoadjust, rbtnAutoLevel, rbtnAutoColor, chklimitAutoColor,
                                                      btnRotateCWall, btnRotateCCWAll, btnSaveOption, btnReset})
        Column->addWidget(W);
    Column->addStretch();
    // Radio buttons exclude one another among siblings. These three share Page and the zone
    // buttons have another parent, so the two groups do not disturb each other.
    for (QRadioButton* B : {rbtnNoadjust, rbtnAutoLevel, rbtnAutoColor})
        connect(B, &QRadioButton::clicked, this, [this] { StoreAutoAdjust(true); });
    connect(chklimitAutoColor, &QCheckBox::clicked, this,
            [this](bool On) { FList.StoreLimitAutoColor(SelectedIndices(), On); });
    connect(btnRotateCWall, &QPushButton::clicked, this, &TfrmBatch::btnRotateCWallClick);
    connect(btnRotateCCWAll, &QPushButton::clicked, this, &TfrmBatch::btnRotateCCWAllClick);
    connect(btnSaveOption, &QPushButton::clicked, this, &TfrmBatch::btnSaveOptionClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmBatch::btnResetClick);
}

// Builds the tool row and both file views, and returns the panel for the constructor to place
// under the preview.
QWidget* TfrmBatch::BuildFileArea() {
    auto* Panel4 = named(new QWidget(this), "Panel4");
    btnAddFolder = textButton(Panel4, "btnAddFolder", "open");
    btnAddFiles = textButton(Panel4, "btnAddFiles", "open");
    btnRemove = textButton(Panel4, "btnRemove");
    btnRemoveAll = textButton(Panel4, "btnRemoveAll");
    btnSelectAll = textButton(Panel4, "btnSelectAll");
    btnList = viewButton(Panel4, "btnList");
    btnThumb = viewButton(Panel4, "btnThumb");
    btnReport = viewButton(Panel4, "btnReport");
    btnReport->setChecked(true);
    ListView1 = named(new QTreeWidget(Panel4), "ListView1");
    ListView1->setColumnCount(2);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setUniformRowHeights(true);
    ImageEnMView1 = new TThumbnailGrid(Panel4, 128);
    ImageEnMView1->setObjectName("ImageEnMView1");
    ImageEnMView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list and the grid sit side by side in one layout. With one of them hidden the other gets
    // the whole width.
    ImageEnMView1->hide();
    RzProgressBar1 = named(new QProgressBar(Panel4), "RzProgressBar1");
    RzProgressBar1->setOrientation(Qt::Vertical);
    RzProgressBar1->setTextVisible(false);
    // A range from 0 to 0 turns a QProgressBar into a busy indicator with no end point, which
    // suits work of unknown length.
    RzProgressBar1->setRange(0, 0);
    actSelectAll = named(new QAction(this), "actSelectAll");
    actSelectAll->setShortcut(QKeySequence::SelectAll);
    // The action has no menu or toolbar to live in. Adding it to the dialog is what makes its
    // shortcut work.
    addAction(actSelectAll);

    auto* Tools = new QHBoxLayout;
    for (QWidget* W : std::initializer_list<QWidget*>{btnAddFolder, btnAddFiles, btnRemove, btnRemoveAll, btnSelectAll})
        Tools->addWidget(W);
    Tools->addStretch();
    for (QToolButton* W : {btnList, btnThumb, btnReport})
        Tools->addWidget(W);
    auto* Files = new QHBoxLayout;
    Files->addWidget(ListView1, 1);
    Files->addWidget(ImageEnMView1, 1);
    Files->addWidget(RzProgressBar1);
    auto* Column = new QVBoxLayout(Panel4);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->addLayout(Tools);
    Column->addLayout(Files, 1);

    connect(btnAddFolder, &QPushButton::clicked, this, &TfrmBatch::btnAddFolderClick);
    connect(btnAddFiles, &QPushButton::clicked, this, &TfrmBatch::btnAddFilesClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmBatch::btnRemoveClick);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TfrmBatch::btnRemoveAllClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmBatch::actSelectAllExecute);
    connect(actSelectAll, &QAction::triggered, this, &TfrmBatch::actSelectAllExecute);
    for (QToolButton* B : {btnList, btnThumb, btnReport})
        connect(B, &QToolButton::clicked, this, &TfrmBatch::ApplyViewMode);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TfrmBatch::ListSelectionChanged);
    // The connection is to the grid's present selection model. Giving the grid another model later
    // would create a new one, and this connection would have to be made again.
    connect(ImageEnMView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmBatch::GridSelectionChanged);
    return Panel4;
}

// Runs at each opening, so a changed text source takes effect the next time the dialog is shown.
// The same source is passed on to the retouch controls and the save options.
void TfrmBatch::ApplyLanguage() {
    auto Text = [this](std::string_view Key) { return QString::fromStdString(Texts(Key)); };
    setWindowTitle(Text("frmBatch_caption"));
    const char* GroupKeys[4] = {"frmBatch_Parameter", "frmBatch_Level", "frmBatch_Color", "frmBatch_Other"};
    for (int Group = 0; Group < 4; ++Group)
        RzGroupBar1->setItemText(Group, Text(GroupKeys[Group]));
    chkretouch->setText(Text("frmBatch_Retouch"));
    pnParams->ApplyLanguage(Texts);
    btnPreview->setText(Text("frmBatch_Preview"));
    btnSetasDefault->setText(Text("frmBatch_SetDefault"));
    lblLevelLow->setText(Text("frmLevel_LowInput_text"));
    lblLevelHigh->setText(Text("frmLevel_HighInput_text"));
    lblGamma->setText(Text("frmLevel_Gamma_text"));
    const char* ZoneKeys[4] = {"LightZone_SHighlight_text", "LightZone_Highlight_text", "LightZone_Midtone_text",
                               "LightZone_Shadow_text"};
    for (int Zone = 0; Zone < 4; ++Zone) {
        ZoneButtons[size_t(Zone)]->setText(Text(ZoneKeys[Zone]));
        RzComboBox1->setItemText(Zone, Text(ZoneKeys[Zone]));
    }
    chkpreserveL->setText(Text("frmAdjusColor_preserveLum_text"));
    GroupBox2->setTitle(Text("frmAdjusColor_FaceAdjust_text"));
    btnColorpick->setToolTip(Text("frmAdjusColor_Faceregion_text"));
    Shape8->setToolTip(Text("frmAdjusColor_FaceColor_text"));
    rbtnNoadjust->setText(Text("frmBatch_NoAdjust"));
    rbtnAutoLevel->setText(Text("act_AutoLevel"));
    rbtnAutoColor->setText(Text("act_AutoColor"));
    btnRotateCWall->setText(Text("RotateCW"));
    btnRotateCCWAll->setText(Text("RotateCCW"));
    btnSaveOption->setText(Text("frmBatch_SaveOptions"));
    btnReset->setText(Text("Reset_text"));
    BitBtn1->setText(Text("OK_text"));
    BitBtn2->setText(Text("Cancel_text"));
    btnOrig->setText(Text("Button_Orig_text"));
    btnAddFolder->setText(Text("frmBatch_AddFolder"));
    btnAddFiles->setText(Text("frmBatch_AddFiles"));
    btnRemove->setText(Text("frmBatch_Remove"));
    btnRemoveAll->setText(Text("frmBatch_RemoveAll"));
    btnSelectAll->setText(Text("frmBatch_SelectAll"));
    btnList->setText(Text("frmBatch_List"));
    btnThumb->setText(Text("frmBatch_Thumbnails"));
    btnReport->setText(Text("frmBatch_Details"));
    ListView1->setHeaderLabels({Text("frmBatch_FileName"), Text("frmBatch_Folder")});
    FSaveOptions->Texts = Texts;
}

// ---- life cycle ----

void TfrmBatch::showEvent(QShowEvent* Event) {
    ApplyLanguage();
    // A key let go while the dialog was closed never sent its release here, so the flags must not
    // carry over from the last time.
    FCtrlDown = FShiftDown = false;
    FList.Clear();
    LoadSettings();
    // Runs after LoadSettings, so that the defaults are in place when the parameters are prepared.
    // It covers the full capacity, not only the slots in use, as the list is still empty.
    FList.InitFileParams(0, FList.Capacity() - 1);
    ListView1->clear();
    ImageEnMView1->Model()->Clear();
    btnResetClick();
    FLoader->Stop();
    RzProgressBar1->setRange(0, 0);
    RzProgressBar1->setValue(0);
    // No file has index -1, so nothing counts as shown at the start, and the first file is the one
    // pending.
    ShownIndex = -1;
    PendingIndex = 0;
    // View mode 0 is the list, 1 the thumbnails and 2 the details. The buttons keep their state
    // between openings, so the last view comes back.
    ViewMode = btnList->isChecked() ? 0 : btnThumb->isChecked() ? 1 : 2;
    ApplyViewMode();
    ListView1->setEnabled(false);
    // The dialog fills the screen, also where no window manager maximises it.
    if (QScreen* Screen = screen()) setGeometry(Screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    QDialog::showEvent(Event);
}

// OK and Cancel both end here, through accept and reject, so the settings are saved either way.
// The timer and the loader stop first, before the views they serve are emptied. FList is not
// cleared here, which leaves Jobs readable after closing; the next opening clears it.
void TfrmBatch::done(int Result) {
    tmrLoadImage->stop();
    FLoader->Stop();
    SaveSettings();
    ImageEnMView1->Model()->Clear();
    ClearPreview();
    QDialog::done(Result);
}

void TfrmBatch::BitBtn1Click() {
    // The current state of the controls is stored before the check below, because OutputChoice
    // reads FList and not the widgets.
    StoreRetouchParams(false);
    StoreLevels(false);
    StoreColorBalance(false);
    StoreSaveOptions(false);
    // With no files there is nothing to write, so the dialog closes without asking for an output
    // choice.
    if (FileCount() > 0 && !OutputChoiceComplete(OutputChoice())) {
        // Without an output choice the run would write under names nobody chose: ask for one.
        QMessageBox::information(this, windowTitle(), QString::fromStdString(Texts("frmBatch_ChooseOutput")));
        btnSaveOptionClick();
        // If the choice is still incomplete after the options dialog, this dialog stays open and
        // nothing is lost.
        if (!OutputChoiceComplete(OutputChoice())) return;
    }
    accept();
}

void TfrmBatch::BitBtn2Click() {
    reject();
}

// Gives one job per file in list order, pairing its name with the parameters for the run. An empty
// list gives no jobs.
std::vector<TBatchJob> TfrmBatch::Jobs() const {
    std::vector<TBatchJob> Jobs;
    for (int i = 0; i < FList.FileCount(); ++i)
        Jobs.push_back({FList.FileParams(i).FileName, FList.RunParams(i)});
    return Jobs;
}

// The output choice is taken from DefaultParams, so one choice holds for the whole run and not per
// file.
TBatchOutputChoice TfrmBatch::OutputChoice() const {
    const TGeneralParam& D = FList.DefaultParams;
    return {D.SaveMode, D.SaveFolder, D.SavePrefix, D.SaveSuffix};
}

void TfrmBatch::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Control) FCtrlDown = true;
    if (Event->key() == Qt::Key_Shift) FShiftDown = true;
    const bool InFiles = ListView1->hasFocus() || ImageEnMView1->hasFocus();
    // Delete removes files only when one of the file views has the focus. Keys that another
    // control leaves unhandled reach the dialog too, and they must not empty the list.
    if (Event->key() == Qt::Key_Delete && InFiles) return btnRemoveClick();
    QDialog::keyPressEvent(Event);
}

void TfrmBatch::keyReleaseEvent(QKeyEvent* Event) {
    const int Key = Event->key();
    if (Key == Qt::Key_Control) FCtrlDown = false;
    if (Key == Qt::Key_Shift) FShiftDown = false;
    const bool Arrow = Key == Qt::Key_Up || Key == Qt::Key_Down || Key == Qt::Key_Left || Key == Qt::Key_Right;
    // While Ctrl or Shift is held a selection is still being made, so the arrows do not restart
    // the timer. Shift with Down pressed three times restarts it once, when Shift is released. The
    // flags are updated above first, so they no longer count the key just let go.
    if (Key == Qt::Key_Control || Key == Qt::Key_Shift ||
        (Arrow && ViewMode != 1 && ListView1->hasFocus() && !FCtrlDown && !FShiftDown))
        RestartLoadTimer();
    QDialog::keyReleaseEvent(Event);
}

void TfrmBatch::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    // The picture is the same and only its room has changed, so the reload is forced. Going
    // through the timer turns a drag of the window's edge into few loads.
    ForceReload = true;
    RestartLoadTimer();
}

// ---- settings ----

void TfrmBatch::LoadSettings() {
    const SettingsStore& Store = SettingsStore::user();
    const std::string Key = settingsKey();
    TGeneralParam& D = FList.RetouchDefaults;
    // Any whole number is accepted here and all but 0 mean true; SaveSettings writes 0 or 1.
    if (const auto V = readIntegerWithin(Store, Key, "AutoparamIdx", INT32_MIN, INT32_MAX)) D.MediumSkin = *V != 0;
    // When a reader returns nothing, the field keeps the value it had. The limits keep a
    // hand-edited file from bringing in a mode that does not exist, such as SkinType 7.
    if (const auto V = readIntegerWithin(Store, Key, "LightMode", 0, 3)) D.LightMode = uint8_t(*V);
    if (const auto V = readIntegerWithin(Store, Key, "SkinType", 0, 2)) D.SkinStyle = uint8_t(*V);
    if (const auto V = readFloatWithin(Store, Key, "SkinSize", 0.5, 2.5)) D.Multiplier = *V;
    if (const auto V = readIntegerWithin(Store, Key, "smoothness", 5, 30)) D.Smoothness = *V;
    if (const auto V = readBoolean(Store, Key, "UseHighContrast")) D.UseHighContrast = *V;
    if (const auto V = readIntegerWithin(Store, Key, "HighContrastOPA", 1, 255)) D.HighContrastOpacity = *V;
    // The controls are filled once, after all the retouch values have been read, so they show one
    // consistent set.
    pnParams->Show(D);

    TGeneralParam& Out = FList.DefaultParams;
    if (const auto V = readIntegerWithin(Store, Key, "SaveMode", 0, 255)) Out.SaveMode = uint8_t(*V);
    // A folder never chosen is the user's pictures folder.
    Out.SaveFolder = Store.readString(Key, "savedpathname")
                         .value_or(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString());
    // Unlike the numbers above, a missing prefix or suffix is set to empty and does not keep its
    // earlier value.
    Out.SavePrefix = Store.readString(Key, "saveprefix").value_or("");
    Out.SaveSuffix = Store.readString(Key, "savesuffix").value_or("");
    // The options dialog is brought in line with the values just read, so it opens with the same
    // choice that OutputChoice reports.
    FSaveOptions->ShowChoice(Out.SaveMode, QString::fromStdString(Out.SaveFolder),
                             QString::fromStdString(Out.SavePrefix), QString::fromStdString(Out.SaveSuffix));
}

void TfrmBatch::SaveSettings() {
    SettingsStore& Store = SettingsStore::user();
    // The value names and the key must match those in LoadSettings, or a choice is written and
    // never read back.
    const std::string Key = settingsKey();
    const TGeneralParam& D = FList.RetouchDefaults;
    const TGeneralParam& Out = FList.DefaultParams;
    // The first write that throws skips the ones after it. The exception goes no further, so done
    // can still close the dialog.
    try {
        Store.writeInteger(Key, "AutoparamIdx", D.MediumSkin ? 1 : 0);
        Store.writeInteger(Key, "LightMode", D.LightMode);
        Store.writeInteger(Key, "SkinType", D.SkinStyle);
        Store.writeFloat(Key, "SkinSize", D.Multiplier);
        Store.writeInteger(Key, "smoothness", D.Smoothness);
        Store.writeInteger(Key, "UseHighContrast", D.UseHighContrast ? 1 : 0);
        Store.writeInteger(Key, "HighContrastOPA", D.HighContrastOpacity);
        Store.writeInteger(Key, "SaveMode", Out.SaveMode);
        Store.writeString(Key, "savedpathname", Out.SaveFolder);
        Store.writeString(Key, "saveprefix", Out.SavePrefix);
        Store.writeString(Key, "savesuffix", Out.SaveSuffix);
    } catch (const std::exception& Error) {
        // The settings file cannot be replaced: the choices hold for this run of the program.
        logNotice(std::string("batch settings not saved: ") + Error.what());
    }
}

} // namespace tessel
