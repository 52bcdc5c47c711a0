// The scanner dialog: its controls, texts, remembered settings and the print size choice.
#include "services/frmAcquire.h"

#include "adjust/DialogParts.h"
#include "platform/PhysicalMemory.h"
#include "platform/Sinks.h"
#include "widgets/ViewCanvas.h"
#include "widgets/myshape.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessel {

namespace {

// The unit in which the constructor counts physical memory, 2 MB: a machine with 8 GB has 4096 of
// them.
constexpr uint64_t kMemoryUnit = 2 * 1024 * 1024;

// Gives a new widget its object name and returns it with its own type, so that creating, naming
// and storing it fit in one statement.
template <class W> W* Named(W* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
}

} // namespace

TFrmAcquireImage::TFrmAcquireImage(QWidget* Parent) : QDialog(Parent) {
    setObjectName("FrmAcquireImage");
    FMemoryUnits = PhysicalMemoryBytes() / kMemoryUnit;
    auto* ViewHost = new QWidget(this);
    BuildView(ViewHost);
    FOptionsPanel = new QWidget(this);
    BuildOptions(FOptionsPanel);
    auto* Row = new QHBoxLayout(this);
    Row->addWidget(ViewHost, 1);
    Row->addWidget(FOptionsPanel);
    resize(1100, 760);

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setSingleShot(true);
    // The timer is started at the end of showEvent, so Timer1Timer runs from the event loop after
    // showEvent has returned rather than inside it.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TFrmAcquireImage::Timer1Timer);
    // Both read the controls, so they come after BuildView and BuildOptions.
    ReadSize();
    UpdateButtons();
}

TFrmAcquireImage::~TFrmAcquireImage() {
    // Covers a dialog destroyed without passing through done, which otherwise removes the filter.
    // qApp is null once the application object is gone.
    if (qApp) qApp->removeEventFilter(this);
}

void TFrmAcquireImage::BuildView(QWidget* Host) {
    FToolRow = new QWidget(Host);
    // A button group is exclusive by default, so checking one tool unchecks the one before it.
    FTools = new QButtonGroup(this);
    const auto Tool = [&](const char* Name) {
        auto* B = Named(new QToolButton(FToolRow), Name);
        B->setCheckable(true);
        // Clicking a tool leaves the keyboard focus where it was.
        B->setFocusPolicy(Qt::NoFocus);
        FTools->addButton(B);
        return B;
    };
    btnCrop = Tool("btnCrop");
    btnHand = Tool("btnHand");
    btnZoom = Tool("btnZoom");
    btnCrop->setChecked(true);
    Button5 = Named(new QPushButton(FToolRow), "Button5");
    Button4 = Named(new QPushButton(FToolRow), "Button4");
    btnflip = Named(new QPushButton(FToolRow), "btnflip");
    chkAutoLevel = Named(new QCheckBox(FToolRow), "chkAutoLevel");
    auto* Tools = new QHBoxLayout(FToolRow);
    Tools->setContentsMargins(0, 0, 0, 0);
    for (QWidget* W : std::initializer_list<QWidget*>{btnCrop, btnHand, btnZoom, Button4, Button5, btnflip})
        Tools->addWidget(W);
    Tools->addSpacing(12);
    Tools->addWidget(chkAutoLevel);
    Tools->addStretch();

    ImageEnView1 = Named(new TViewCanvas(Host), "ImageEnView1");
    ImageEnView1->setMinimumSize(480, 400);
    // A child of the view that lies over the picture and covers all of it. Nothing resizes it by
    // itself, so the handler of Resized below must do so.
    DMShape1 = Named(new TQvShape(ImageEnView1), "DMShape1");
    DMShape1->SetShape(stLayerFrame);
    DMShape1->SetPen(QPen(QColor(0, 255, 0)));
    DMShape1->SetInvertingPen(true);
    DMShape1->setGeometry(ImageEnView1->rect());
    DMShape1->hide();
    ProgressBar1 = Named(new QProgressBar(Host), "ProgressBar1");
    // Its place stays kept, so that the view does not change its size around a scan.
    QSizePolicy Kept = ProgressBar1->sizePolicy();
    Kept.setRetainSizeWhenHidden(true);
    ProgressBar1->setSizePolicy(Kept);
    ProgressBar1->hide();

    auto* Column = new QVBoxLayout(Host);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->addWidget(FToolRow);
    Column->addWidget(ImageEnView1, 1);
    Column->addWidget(ProgressBar1);

    // Sent for the user's clicks but not for setChecked, so code that checks a tool itself has to
    // call UpdateMode afterwards, as showEvent and UpdateButtons do.
    connect(FTools, &QButtonGroup::buttonClicked, this, [this] { UpdateMode(QApplication::keyboardModifiers()); });
    connect(Button5, &QPushButton::clicked, this, &TFrmAcquireImage::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &TFrmAcquireImage::Button4Click);
    connect(btnflip, &QPushButton::clicked, this, &TFrmAcquireImage::btnflipClick);
    // Uses clicked and not toggled, so that LoadSettings can set the box without running the
    // handler.
    connect(chkAutoLevel, &QCheckBox::clicked, this, &TFrmAcquireImage::chkAutoLevelClick);
    connect(ImageEnView1, &TViewCanvas::Resized, this, [this] {
        DMShape1->setGeometry(ImageEnView1->rect());
        SetOrigin(FOrigin);
        PaintView();
        PlaceFrame();
    });
    connect(ImageEnView1, &TViewCanvas::MouseDown, this, &TFrmAcquireImage::ViewMouseDown);
    connect(ImageEnView1, &TViewCanvas::MouseMove, this, &TFrmAcquireImage::ViewMouseMove);
    connect(ImageEnView1, &TViewCanvas::MouseUp, this, &TFrmAcquireImage::ViewMouseUp);
}

void TFrmAcquireImage::BuildOptions(QWidget* Host) {
    // The print size.
    grpSize = Named(new QGroupBox(Host), "grpSize");
    RbtnStandardsize = Named(new QRadioButton(grpSize), "RbtnStandardsize");
    cmbStandardsize = Named(new QComboBox(grpSize), "cmbStandardsize");
    // The entries follow the order of the table, since ReadSize uses the index of the chosen entry
    // as an index into kStandardPictureSizes.
    for (const TPictureSize& Size : kStandardPictureSizes)
        cmbStandardsize->addItem(QString::fromStdString(Size.Caption));
    cmbStandardsize->setCurrentIndex(kDefaultStandardSize);
    rbtnCustomSize = Named(new QRadioButton(grpSize), "rbtnCustomSize");
    pnCustomSize = Named(new QWidget(grpSize), "pnCustomSize");
    lblWidth = Named(new QLabel(pnCustomSize), "lblWidth");
    edtwidth = Named(new QDoubleSpinBox(pnCustomSize), "edtwidth");
    lblHeight = Named(new QLabel(pnCustomSize), "lblHeight");
    edtHeight = Named(new QDoubleSpinBox(pnCustomSize), "edtHeight");
    cmbUnit = Named(new QComboBox(pnCustomSize), "cmbUnit");
    // Three empty entries hold the places; ApplyLanguage fills in their texts. The index of an
    // entry is the unit's value, luInch, luCm or luPixel, so their order must not change.
    cmbUnit->addItems({QString(), QString(), QString()});
    // Comes before the values, because a spin box rounds a value to its decimals and forces it
    // into its range when it is set.
    SetUnitLimits(luInch);
    edtwidth->setValue(4);
    edtHeight->setValue(6);
    auto* Custom = new QGridLayout(pnCustomSize);
    Custom->setContentsMargins(16, 0, 0, 0);
    Custom->addWidget(lblWidth, 0, 0);
    Custom->addWidget(edtwidth, 0, 1);
    Custom->addWidget(lblHeight, 1, 0);
    Custom->addWidget(edtHeight, 1, 1);
    Custom->addWidget(cmbUnit, 0, 2, 2, 1, Qt::AlignVCenter);
    rbtnFreeSize = Named(new QRadioButton(grpSize), "rbtnFreeSize");
    RbtnStandardsize->setChecked(true);
    auto* Sizes = new QVBoxLayout(grpSize);
    Sizes->addWidget(RbtnStandardsize);
    Sizes->addWidget(cmbStandardsize);
    Sizes->addWidget(rbtnCustomSize);
    Sizes->addWidget(pnCustomSize);
    Sizes->addWidget(rbtnFreeSize);

    // The resolution.
    CheckBox1 = Named(new QCheckBox(Host), "CheckBox1");
    GroupBox1 = Named(new QGroupBox(Host), "GroupBox1");
    rbtnAutoDpi = Named(new QRadioButton(GroupBox1), "rbtnAutoDpi");
    rbtnCustomdpi = Named(new QRadioButton(GroupBox1), "rbtnCustomdpi");
    edtDpi = Named(new QSpinBox(GroupBox1), "edtDpi");
    // The range comes first here too: a new spin box ends at 99 and would cut 150 down to that.
    edtDpi->setRange(TAcquireSettings::kMinDpi, TAcquireSettings::kMaxDpi);
    edtDpi->setValue(150);
    rbtnAutoDpi->setChecked(true);
    auto* Dpi = new QGridLayout(GroupBox1);
    Dpi->addWidget(rbtnAutoDpi, 0, 0, 1, 2);
    Dpi->addWidget(rbtnCustomdpi, 1, 0);
    Dpi->addWidget(edtDpi, 1, 1);
    // Shown and hidden by CheckBox1 through the connection to setVisible below; it starts hidden
    // because the box starts unchecked.
    GroupBox1->hide();

    // Where the scan is written.
    grpTempFile = Named(new QGroupBox(Host), "grpTempFile");
    rbtntmpfolder = Named(new QRadioButton(grpTempFile), "rbtntmpfolder");
    rbtnCustomfolder = Named(new QRadioButton(grpTempFile), "rbtnCustomfolder");
    edtCustomtempfolder = Named(new QLineEdit(QDir::homePath(), grpTempFile), "edtCustomtempfolder");
    // The folder can be changed only through the folder dialog of btnCustomFolder, so no typed
    // text has to be checked.
    edtCustomtempfolder->setReadOnly(true);
    btnCustomFolder = Named(new QPushButton(grpTempFile), "btnCustomFolder");
    rbtntmpfolder->setChecked(true);
    auto* Files = new QGridLayout(grpTempFile);
    Files->addWidget(rbtntmpfolder, 0, 0, 1, 2);
    Files->addWidget(rbtnCustomfolder, 1, 0, 1, 2);
    Files->addWidget(edtCustomtempfolder, 2, 0);
    Files->addWidget(btnCustomFolder, 2, 1);

    // The commands.
    btnDocrop = Named(new QPushButton(Host), "btnDocrop");
    btnpreview = Named(new QPushButton(Host), "btnpreview");
    Button3 = Named(new QPushButton(Host), "Button3");
    btnSavefile = Named(new QPushButton(Host), "btnSavefile");
    BitBtn1 = Named(new QPushButton(Host), "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = Named(new QPushButton(Host), "BitBtn2"); // also cancels a scan in progress

    auto* Column = new QVBoxLayout(Host);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->addWidget(grpSize);
    Column->addWidget(CheckBox1);
    Column->addWidget(GroupBox1);
    Column->addWidget(grpTempFile);
    Column->addStretch();
    for (QPushButton* B : {btnDocrop, btnpreview, Button3, btnSavefile, BitBtn1, BitBtn2})
        Column->addWidget(B);
    Host->setFixedWidth(300);

    // The connections are made last, so that the starting values set above run no handler while
    // the controls are still being built.
    for (QRadioButton* B : {RbtnStandardsize, rbtnCustomSize, rbtnFreeSize})
        connect(B, &QRadioButton::toggled, this, [this](bool On) {
            // Choosing another button toggles two of them, one off and one on. Only the one going
            // on is handled, so the size is read once and after the change.
            if (!On) return;
            ShowSizeChoice();
            SizeChanged();
        });
    connect(cmbStandardsize, &QComboBox::currentIndexChanged, this, &TFrmAcquireImage::SizeChanged);
    for (QDoubleSpinBox* E : {edtwidth, edtHeight})
        connect(E, &QDoubleSpinBox::valueChanged, this, &TFrmAcquireImage::SizeChanged);
    connect(cmbUnit, &QComboBox::currentIndexChanged, this, &TFrmAcquireImage::UnitChanged);
    connect(CheckBox1, &QCheckBox::toggled, GroupBox1, &QWidget::setVisible);
    for (QRadioButton* B : {rbtnAutoDpi, rbtnCustomdpi})
        connect(B, &QRadioButton::toggled, this, &TFrmAcquireImage::ResultOutdated);
    connect(edtDpi, &QSpinBox::valueChanged, this, &TFrmAcquireImage::ResultOutdated);
    connect(btnCustomFolder, &QPushButton::clicked, this, &TFrmAcquireImage::btnCustomFolderClick);
    connect(btnDocrop, &QPushButton::clicked, this, &TFrmAcquireImage::btnDocropClick);
    connect(btnpreview, &QPushButton::clicked, this, &TFrmAcquireImage::btnpreviewClick);
    connect(Button3, &QPushButton::clicked, this, &TFrmAcquireImage::Button3Click);
    connect(btnSavefile, &QPushButton::clicked, this, &TFrmAcquireImage::btnSavefileClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmAcquireImage::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmAcquireImage::BitBtn2Click);
}

QString TFrmAcquireImage::Text(std::string_view Key) const {
    // Without a text source the key itself is shown, so the dialog still works and a missing
    // translation can be recognised.
    return QString::fromStdString(Texts ? Texts(Key) : std::string(Key));
}

void TFrmAcquireImage::ApplyLanguage() {
    setWindowTitle(Text("frm_acquire_caption"));
    grpSize->setTitle(Text("frm_acquire_SizeOptions_text"));
    RbtnStandardsize->setText(Text("frm_acquire_StandardSize_text"));
    rbtnCustomSize->setText(Text("frm_acquire_CustomSize_text"));
    rbtnFreeSize->setText(Text("frm_acquire_Undefined_text"));
    lblWidth->setText(Text("width_text"));
    lblHeight->setText(Text("height_text"));
    cmbUnit->setItemText(luInch, Text("inches_text"));
    cmbUnit->setItemText(luCm, Text("cm_text"));
    cmbUnit->setItemText(luPixel, Text("pixels_text"));
    btnCrop->setText(Text("frm_acquire_Crop_text"));
    btnHand->setText(Text("act_Hand"));
    btnZoom->setText(Text("act_Zoom"));
    Button5->setText(Text("Menu_Adjustments_RotateCW"));
    Button4->setText(Text("Menu_Adjustments_RotateCCW"));
    btnflip->setText(Text("frm_acquire_Flip_text"));
    rbtnAutoDpi->setText(Text("frm_acquire_autodpi_text"));
    chkAutoLevel->setText(Text("act_AutoLevel"));
    CheckBox1->setText(Text("frm_acquire_dpiSetting_text"));
    rbtnCustomdpi->setText(Text("frm_acquire_Customdpi_text"));
    grpTempFile->setTitle(Text("frm_acquire_TempFileDest_text"));
    rbtntmpfolder->setText(Text("frm_acquire_TempFolder_text"));
    rbtnCustomfolder->setText(Text("frm_acquire_CustomFolder_text"));
    btnCustomFolder->setText(Text("frm_acquire_Browse_text"));
    btnDocrop->setText(Text("frm_acquire_CropPreview_text"));
    btnpreview->setText(Text("frm_acquire_PreviewScan_text"));
    BitBtn1->setText(Text("frm_acquire_Scan_text"));
    btnSavefile->setText(Text("frm_acquire_SavetoFile_text"));
    Button3->setText(Text("Reset_text"));
    BitBtn2->setText(Text("Cancel_text"));
}

void TFrmAcquireImage::ShowError(const QString& Message) {
    reporter().showMessage(Message.toStdString());
}

QString TFrmAcquireImage::ScanErrorText(const TScanError& Error) const {
    // A status with a text of its own gets that text. For the others the general message is
    // followed by the error's own words in brackets, so the detail is not lost.
    if (const char* Key = ScanErrorKey(Error.Status())) return Text(Key);
    return Text("frm_acquire_ScanFailed_text") + " (" + QString::fromUtf8(Error.what()) + ")";
}

// ---- showing and closing ----

void TFrmAcquireImage::showEvent(QShowEvent* Event) {
    ApplyLanguage();
    DMShape1->hide();
    // The same dialog object can be shown again, so the marks, pictures and mouse state of the
    // last session are cleared before the settings are loaded.
    FFrameActive = FScanned = FCropped = FResultReady = false;
    FFrame = {};
    FDrag.reset();
    FDrawing = FPanning = FSpaceDown = false;
    ScanImage = {};
    ScanFile.clear();
    LoadSettings();
    btnCrop->setChecked(true);
    UpdateMode(Qt::NoModifier);
    UpdateButtons();
    // Installed on the application, so the dialog sees events whichever of its controls has the
    // focus. It also sees those of other windows, so it is removed again in done.
    qApp->installEventFilter(this);
    QDialog::showEvent(Event);
    // Comes last, so that the handler finds the settings loaded and the buttons up to date.
    Timer1->start();
}

void TFrmAcquireImage::done(int Result) {
    // A scan in progress is cancelled first; the dialog closes once it has ended.
    if (FScanning) {
        // The result asked for is not remembered: this call only cancels the scan, and done has to
        // be called again to close the dialog.
        BitBtn2Click();
        return;
    }
    Timer1->stop();
    qApp->removeEventFilter(this);
    // Saved whatever Result is, so the choices are remembered after Cancel as well. This and
    // closing the scanner come before QDialog::done, which ends the dialog for its caller.
    SaveSettings();
    CloseScanner();
    QDialog::done(Result);
}

void TFrmAcquireImage::ClearScan() {
    FRawPreview = {};
    // Emptied before PaintView, so that the view is painted without the old picture.
    FView = {};
    FScanned = false;
    DMShape1->hide();
    PaintView();
    ScanImage = {};
}

// ---- settings ----

void TFrmAcquireImage::LoadSettings() {
    LoadAcquireSettings(FSettings);
    const TAcquireSettings& S = FSettings;
    {
        // Without the blockers each value set here would run SizeChanged or UnitChanged, and the
        // latter would convert lengths that are already stored in the loaded unit.
        const QSignalBlocker Quiet1(cmbUnit), Quiet2(edtwidth), Quiet3(edtHeight), Quiet4(cmbStandardsize);
        FUnit = S.LengthUnit;
        cmbUnit->setCurrentIndex(FUnit);
        // The limits of the loaded unit come before its lengths; with those of pixels still in
        // force, 4.25 inches would be rounded to 4.
        SetUnitLimits(FUnit);
        edtwidth->setValue(S.CustomWidth);
        edtHeight->setValue(S.CustomHeight);
        cmbStandardsize->setCurrentIndex(S.StdSizeIndex);
    }
    // SizeOptions is the index here, so the order must match the values of soStandard, soCustom
    // and soFree that SaveSettings stores.
    QRadioButton* const Sizes[] = {RbtnStandardsize, rbtnCustomSize, rbtnFreeSize};
    for (QRadioButton* B : Sizes) {
        // Silences the button being set. Checking it may uncheck another one that is not silenced,
        // but the handler ignores a button going off.
        const QSignalBlocker Quiet(B);
        B->setChecked(B == Sizes[S.SizeOptions]);
    }
    chkAutoLevel->setChecked(S.AutoLevel);
    (S.DpiSetting == 1 ? rbtnCustomdpi : rbtnAutoDpi)->setChecked(true);
    edtDpi->setValue(S.CustomDpi);
    (S.TmpFolderOptions == 1 ? rbtnCustomfolder : rbtntmpfolder)->setChecked(true);
    edtCustomtempfolder->setText(S.CustomFolder.empty() ? QDir::homePath() : QString::fromStdString(S.CustomFolder));
    // Done by hand, because the signals that would have led to both calls were blocked above.
    ShowSizeChoice();
    ReadSize();
}

void TFrmAcquireImage::SaveSettings() {
    // Writes into the settings that were loaded, so a value without a control here is saved as it
    // was.
    TAcquireSettings& S = FSettings;
    S.SizeOptions = rbtnCustomSize->isChecked() ? soCustom : rbtnFreeSize->isChecked() ? soFree : soStandard;
    S.StdSizeIndex = cmbStandardsize->currentIndex();
    S.CustomWidth = edtwidth->value();
    S.CustomHeight = edtHeight->value();
    S.LengthUnit = cmbUnit->currentIndex();
    S.AutoLevel = chkAutoLevel->isChecked();
    S.DpiSetting = rbtnCustomdpi->isChecked() ? 1 : 0;
    S.CustomDpi = edtDpi->value();
    S.TmpFolderOptions = rbtnCustomfolder->isChecked() ? 1 : 0;
    S.CustomFolder = edtCustomtempfolder->text().toStdString();
    SaveAcquireSettings(S);
}

void TFrmAcquireImage::btnCustomFolderClick() {
    const QString Folder = QFileDialog::getExistingDirectory(this, rbtnCustomfolder->text(), edtCustomtempfolder->text());
    // The folder dialog gives an empty text when the user cancels it, and the old folder then
    // stays.
    if (!Folder.isEmpty()) edtCustomtempfolder->setText(Folder);
}

// ---- the print size ----

void TFrmAcquireImage::ReadSize() {
    // The index is -1 while nothing is selected, so it is limited to the table and the first size
    // is used. With the free choice the print size is left empty.
    if (RbtnStandardsize->isChecked())
        FPrintSize = kStandardPictureSizes[size_t(std::clamp(cmbStandardsize->currentIndex(), 0, 4))];
    else if (rbtnCustomSize->isChecked())
        FPrintSize = {{}, edtwidth->value(), edtHeight->value(), uint8_t(FUnit)};
    else
        FPrintSize = {};
}

void TFrmAcquireImage::ShowSizeChoice() {
    cmbStandardsize->setVisible(RbtnStandardsize->isChecked());
    pnCustomSize->setVisible(rbtnCustomSize->isChecked());
}

void TFrmAcquireImage::SizeChanged() {
    // The size is read first, because ReshapeFrame works from FPrintSize. When it returns nothing,
    // the frame stays as it is.
    ReadSize();
    ResultOutdated();
    if (!FFrameActive) return;
    if (const auto Reshaped = ReshapeFrame(FFrame, FPrintSize)) {
        FFrame = *Reshaped;
        PlaceFrame();
    }
}

void TFrmAcquireImage::SetUnitLimits(int Unit) {
    for (QDoubleSpinBox* E : {edtwidth, edtHeight}) {
        // New decimals or a new range can change the value by themselves, for instance 4.25 to 4
        // for pixels, and that must not reach SizeChanged.
        const QSignalBlocker Quiet(E);
        if (Unit == luPixel) {
            E->setDecimals(0);
            E->setRange(1, TAcquireSettings::kMaxLength);
            E->setSingleStep(1);
        } else {
            E->setDecimals(2);
            E->setRange(0.1, TAcquireSettings::kMaxLength);
            E->setSingleStep(0.1);
        }
    }
}

void TFrmAcquireImage::UnitChanged() {
    const int Unit = cmbUnit->currentIndex();
    // The index is -1 when no unit is selected. For the unit already in force there is nothing to
    // convert.
    if (Unit < 0 || Unit == FUnit) return;
    // Both lengths converted before the edits take the new unit's steps and limits. Without a
    // preview resolution pixels have no length: the numbers stay.
    const auto Convert = [&](const QDoubleSpinBox* E) {
        return ConvertLength(E->value(), TLengthUnit(FUnit), TLengthUnit(Unit), FPreviewDpi).value_or(E->value());
    };
    // FUnit still names the old unit here and changes only after both conversions. From inches to
    // centimetres, 4 by 6 becomes 10.16 by 15.24.
    const double Width = Convert(edtwidth), Height = Convert(edtHeight);
    SetUnitLimits(Unit);
    SetEditQuietly(edtwidth, Width);
    SetEditQuietly(edtHeight, Height);
    FUnit = Unit;
    // Not done through SizeChanged: the lengths are the same in another unit, so the frame is not
    // reshaped.
    ReadSize();
    ResultOutdated();
}

void TFrmAcquireImage::UpdateButtons() {
    // While a scan runs only its Cancel works.
    const bool Idle = !FScanning, Ready = Idle && FScanned;
    // Ready means that no scan runs and a picture is there. Disabling the row disables all the
    // tools in it at once. BitBtn2 is not touched here, so it can still cancel.
    FToolRow->setEnabled(Ready);
    for (QWidget* W : std::initializer_list<QWidget*>{CheckBox1, GroupBox1, grpTempFile})
        W->setEnabled(Idle);
    for (QPushButton* B : {btnDocrop, Button3, btnSavefile, BitBtn1})
        B->setEnabled(Ready);
    // Needs a device but no picture, since the preview is what provides the first one.
    btnpreview->setEnabled(Idle && FDevice);
    btnCrop->setEnabled(!FCropped);
    // A disabled button can stay checked, so after a crop the hand takes over from the crop tool.
    // This sends no buttonClicked, hence the call of UpdateMode at the end.
    if (FCropped && btnCrop->isChecked()) btnHand->setChecked(true);
    btnDocrop->setVisible(!FCropped);
    btnpreview->setVisible(!FCropped);
    grpSize->setEnabled(Idle && !FCropped);
    UpdateMode(QApplication::keyboardModifiers());
}

} // namespace tessel
